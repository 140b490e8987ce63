// A preset on the processor: the snapshot of the bands in use with their drawn filters,
// and a preset applied as gestures in one undo step.

#include "processor/PresetApply.h"

#include "parameters/ParameterLayout.h"
#include "presets/GestureRecorder.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include "processor/PresetRig.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{
    // Band numbers in the calls count from 0 while the ids count from 1: band 2 here is "b3_" in a
    // preset.
    struct PresetApply : presettest::PresetRig
    {
        static CustomFilterDef drawnFilter()
        {
            CustomFilterDef d;
            d.layerCount = 1;
            d.layers[0] = { 2, 1.5f, 50.0f, -3.0f, 2.0f, 5 };
            d.pointCount = 3;
            d.points[0] = { -2.0f, 4.0f };
            d.points[1] = { 0.5f, -6.0f };
            d.points[2] = { 3.0f, 2.5f };
            d.bankCount = 2;
            d.bank[0] = { 1, -2.0f, 3.5f, 0.7071f };
            d.bank[1] = { 0, 0.25f, -4.0f, 6.0f };
            d.followBandGain = true;
            return d;
        }
    };
}

//==============================================================================
TEST_F (PresetApply, SnapshotHoldsUsedBandsValuesThatDifferAndNoSolo)
{
    EXPECT_TRUE (writePresetBands (tree()).empty());

    setPlain (2, "used", 1.0f);
    EXPECT_EQ (writePresetBands (tree()), (PresetValues { { "b3_used", 1.0f } }));

    setPlain (2, "gain", 4.0f);
    setPlain (2, "solo", 1.0f);
    setPlain (5, "gain", -3.0f);   // an unused band is not part of the preset
    const auto values = writePresetBands (tree());
    EXPECT_EQ (values.size(), 2u);
    // A preset holds the parameter's 0 to 1 value, not the plain one: the 4 set above is stored as
    // getValue() reports it.
    EXPECT_FLOAT_EQ (values.at ("b3_gain"), param (2, "gain")->getValue());
    EXPECT_EQ (values.count ("b3_solo"), 0u);
    EXPECT_EQ (values.count ("b6_gain"), 0u);
}

TEST_F (PresetApply, DrawnFiltersTravelAsKeysAndComeBackThroughTheStore)
{
    setPlain (0, "used", 1.0f);
    setPlain (0, "cust", 1.0f);
    processor->customFilters.store (processor->parameters.state, 0, drawnFilter(), "Mine");

    // Only the point count is cleared; the two bank entries and the follow flag stay set in the
    // struct. Their absence from band 2 further down therefore shows that neither survives without
    // points, while the layer does.
    auto layersOnly = drawnFilter();
    layersOnly.pointCount = 0;
    setPlain (1, "used", 1.0f);
    setPlain (1, "cust", 1.0f);
    processor->customFilters.store (processor->parameters.state, 1, layersOnly, "Layers");

    processor->customFilters.store (processor->parameters.state, 2, drawnFilter(), "Unused band");   // cust off: not saved
    setPlain (2, "used", 1.0f);

    // In the keys the band counts from 1 and the parts from 0: b1_cdef_p1_1 is the y of points[1],
    // -6, and b1_cdef_b1_3 is the q of bank[1], 6. Unlike the parameters, these numbers are stored
    // plain, so the gain share is 50.
    const auto values = writePresetBands (tree());
    EXPECT_EQ (values.at ("b1_cdef_n"), 1.0f);
    EXPECT_EQ (values.at ("b1_cdef_0_2"), 50.0f);
    EXPECT_EQ (values.at ("b1_cdef_np"), 3.0f);
    EXPECT_EQ (values.at ("b1_cdef_p1_1"), -6.0f);
    EXPECT_EQ (values.at ("b1_cdef_nb"), 2.0f);
    EXPECT_EQ (values.at ("b1_cdef_b1_3"), 6.0f);
    EXPECT_EQ (values.at ("b1_cdef_follow"), 1.0f);
    EXPECT_EQ (values.count ("b2_cdef_np"), 0u);
    EXPECT_EQ (values.count ("b2_cdef_nb"), 0u);
    EXPECT_EQ (values.count ("b2_cdef_0_5"), 1u);
    EXPECT_EQ (values.count ("b3_cdef_n"), 0u);

    // Onto a second processor through a file, and back out of its store.
    ASSERT_TRUE (writePresetFile ("Drawn", values).existsAsFile());
    const auto list = listPresetFiles();
    ASSERT_EQ (list.size(), 1u);

    auto otherOwner = std::make_unique<TAVIAudioProcessor>();   // far too large for the stack
    auto& other = *otherOwner;
    applyPresetValues (other.parameters, list[0]);
    // Preset values are floats under keys and carry no name, so "Mine" is lost on the way and the
    // applied filter is called "Custom".
    EXPECT_EQ (other.customFilters.getName (0), "Custom");
    const auto back = other.customFilters.read (0);
    const auto sent = drawnFilter();
    ASSERT_EQ (back.layerCount, 1);
    EXPECT_EQ (back.layers[0].shape, 2);
    EXPECT_FLOAT_EQ (back.layers[0].gainShare, 50.0f);
    ASSERT_EQ (back.pointCount, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ (back.points[(size_t) i].y, sent.points[(size_t) i].y);
    ASSERT_EQ (back.bankCount, 2);
    EXPECT_FLOAT_EQ (back.bank[0].q, 0.7071f);
    EXPECT_TRUE (back.followBandGain);

    const auto band2 = other.customFilters.read (1);
    EXPECT_EQ (band2.layerCount, 1);
    EXPECT_EQ (band2.bankCount, 0);
    EXPECT_FALSE (band2.followBandGain);
}

TEST_F (PresetApply, DrawnFilterKeysAreRoundedHeldAndSorted)
{
    struct Case { float layers; int expected; };
    // Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4, and the count is held within 0 to 6.
    // 1e30 does not fit an int, so converting it before applying the limit would not give a
    // dependable 6.
    for (const auto c : { Case { 2.5f, 2 }, Case { 3.5f, 4 }, Case { -1.0f, 0 }, Case { 9.0f, 6 }, Case { 1e30f, 6 } })
    {
        readPresetBands (tree(), { { "b4_cdef_n", c.layers } });
        EXPECT_EQ (processor->customFilters.read (3).layerCount, c.expected) << c.layers;
    }

    // Here q 50 is held at 10, slope -3 at 0, bank type 7 at 2 and bank q 0 at 0.1, and a follow
    // of 0.6 counts as on. Layer 0 has no key for its gain share, and point 2 has none for its y.
    readPresetBands (tree(), { { "b4_cdef_n", 1.0f }, { "b4_cdef_0_4", 50.0f }, { "b4_cdef_0_5", -3.0f },
                               { "b4_cdef_np", 3.0f }, { "b4_cdef_p0_0", 5.0f }, { "b4_cdef_p0_1", 50.0f },
                               { "b4_cdef_p1_0", -20.0f }, { "b4_cdef_p1_1", 1.0f }, { "b4_cdef_p2_0", 0.5f },
                               { "b4_cdef_nb", 1.0f }, { "b4_cdef_b0_0", 7.0f }, { "b4_cdef_b0_3", 0.0f },
                               { "b4_cdef_follow", 0.6f } });
    const auto d = processor->customFilters.read (3);
    EXPECT_EQ (d.layers[0].q, 10.0f);
    EXPECT_EQ (d.layers[0].slope, 0);
    EXPECT_EQ (d.layers[0].gainShare, 100.0f);   // missing: the default
    ASSERT_EQ (d.pointCount, 3);
    // The points were given as x 5, -20 and 0.5. With -20 held at -10 and the list sorted by x
    // they read -10, 0.5, 5, and each y moves along with its x.
    EXPECT_EQ (d.points[0].x, -10.0f);
    EXPECT_EQ (d.points[0].y, 1.0f);
    EXPECT_EQ (d.points[1].x, 0.5f);
    EXPECT_EQ (d.points[1].y, 0.0f);
    EXPECT_EQ (d.points[2].x, 5.0f);
    EXPECT_EQ (d.points[2].y, 30.0f);
    ASSERT_EQ (d.bankCount, 1);
    EXPECT_EQ (d.bank[0].type, 2);
    EXPECT_EQ (d.bank[0].q, 0.1f);
    EXPECT_TRUE (d.followBandGain);
    EXPECT_EQ (processor->customFilters.getName (3), "Custom");
}

TEST_F (PresetApply, ApplySwitchesOffThenSetsValuesThenSwitchesOnInOneUndoStep)
{
    // Before: band 1 used and soloed (the preset uses it), band 2 used and soloed (it
    // does not), band 4 used with a changed gain (it does not).
    setPlain (0, "used", 1.0f);
    setPlain (0, "solo", 1.0f);
    setPlain (1, "used", 1.0f);
    setPlain (1, "solo", 1.0f);
    setPlain (3, "used", 1.0f);
    setPlain (3, "gain", 6.0f);
    // Closes the setup as a step of its own, so the undo below takes back the preset alone and
    // returns to this state.
    processor->history.commitPending (true);
    const auto recordsBefore = processor->history.getNumUndoRecords();

    PresetEntry entry;
    entry.values = { { "b1_used", 1.0f }, { "b1_gain", param (0, "gain")->convertTo0to1 (-4.0f) },
                     { "b3_used", 1.0f }, { "b3_freq", param (2, "freq")->convertTo0to1 (500.0f) } };

    // Created after the setup, so it sees only the writes made by the preset.
    GestureRecorder recorder (*processor);
    applyPresetValues (tree(), entry);

    EXPECT_TRUE (recorder.everyWriteIsAGesture());
    // Bands 2 and 4 go off first, then the values follow in band order, and band 3 goes on last,
    // when it already has its 500 Hz. b1_used has no gesture because it is on already.
    EXPECT_EQ (recorder.gestureOrder().joinIntoString (","), "b2_used,b4_used,b1_gain,b2_solo,b3_freq,b4_gain,b3_used");

    // Band 1 stays soloed, since the preset uses it and says nothing about solo; band 2 loses its
    // solo because the preset leaves the band out.
    EXPECT_EQ (plain (0, "solo"), 1.0f);
    EXPECT_EQ (plain (1, "solo"), 0.0f);
    EXPECT_EQ (plain (1, "used"), 0.0f);
    EXPECT_EQ (plain (3, "gain"), 0.0f);
    EXPECT_NEAR (plain (2, "freq"), 500.0f, 0.1f);
    EXPECT_EQ (plain (2, "used"), 1.0f);

    // Applying the same preset again changes nothing.
    recorder.events.clear();
    applyPresetValues (tree(), entry);
    EXPECT_TRUE (recorder.events.empty());

    // Still one record after both calls: the second wrote nothing, so it added no empty step.
    ASSERT_EQ (processor->history.getNumUndoRecords(), recordsBefore + 1);
    ASSERT_TRUE (processor->history.undo());
    EXPECT_EQ (plain (1, "solo"), 1.0f);
    EXPECT_EQ (plain (1, "used"), 1.0f);
    EXPECT_EQ (plain (3, "gain"), 6.0f);
    EXPECT_EQ (plain (2, "used"), 0.0f);
    EXPECT_EQ (plain (0, "gain"), 0.0f);
}

TEST_F (PresetApply, AnEmptyPresetSwitchesEveryBandOffAndResetsItsValues)
{
    setPlain (7, "gain", -2.0f);   // changed, but its band is not in use
    ASSERT_TRUE (writePresetFile ("Nothing", writePresetBands (tree())).existsAsFile());
    const auto saved = juce::parseXML (presetFolder().getChildFile ("Nothing.tavipreset"));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getNumChildElements(), 0);

    setPlain (4, "used", 1.0f);
    setPlain (4, "gain", 3.0f);

    PresetEntry empty;
    empty.values = { { "b5_gain", std::numeric_limits<float>::quiet_NaN() } };   // a NaN is the default
    applyPresetValues (tree(), empty);
    EXPECT_EQ (plain (4, "used"), 0.0f);
    EXPECT_EQ (plain (4, "gain"), 0.0f);
    // Band 8 was off all along and the preset does not name it, yet its gain is reset too.
    EXPECT_EQ (plain (7, "gain"), 0.0f);
}
