#include "presets/PresetFiles.h"

#include "GestureRecorder.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    struct PresetFiles : ::testing::Test
    {
        TempAppData appData;   // before the processor, which reads its settings from there
        std::unique_ptr<TAVIAudioProcessor> processor = std::make_unique<TAVIAudioProcessor>();

        juce::AudioProcessorValueTreeState& tree() { return processor->parameters; }

        juce::RangedAudioParameter* param (int band, const char* suffix)
        {
            auto* p = tree().getParameter (bandParamId (band, suffix));
            EXPECT_NE (p, nullptr) << suffix;
            return p;
        }

        void setPlain (int band, const char* suffix, float plain)
        {
            if (auto* p = param (band, suffix))
                p->setValueNotifyingHost (p->convertTo0to1 (plain));
        }

        float plain (int band, const char* suffix)
        {
            auto* p = param (band, suffix);
            return p != nullptr ? p->convertFrom0to1 (p->getValue()) : -9999.0f;
        }

        void writeRaw (const juce::String& fileName, const juce::String& text)
        {
            presetFolder().createDirectory();
            ASSERT_TRUE (presetFolder().getChildFile (fileName).replaceWithText (text));
        }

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

    const PresetEntry* named (const std::vector<PresetEntry>& list, const juce::String& name)
    {
        for (const auto& e : list)
            if (e.name == name)
                return &e;
        return nullptr;
    }
}

//==============================================================================
TEST (PresetNames, FileNamesAreTrimmedLegalisedAndCut)
{
    TempAppData appData;
    EXPECT_EQ (presetFolder(), appData.folder.getChildFile ("Presets"));

    struct Case { const char* name; juce::String file; };
    const Case cases[] = {
        { "  a:b/c?d  ", "abcd.tavipreset" },
        { "Warm \"Mix\" #2", "Warm Mix 2.tavipreset" },
        { "Warm", "Warm.tavipreset" },
        { "warm", "warm.tavipreset" },   // file names keep their case
    };
    for (const auto& c : cases)
        EXPECT_EQ (presetFileFor (c.name), presetFolder().getChildFile (c.file)) << c.name;

    const auto longName = juce::String::repeatedString ("x", 70);
    EXPECT_EQ (presetFileFor (longName).getFileName(), juce::String::repeatedString ("x", 60) + ".tavipreset");
}

TEST (PresetNames, BandIndexFromParamId)
{
    struct Case { const char* id; int band; };
    const Case cases[] = {
        { "b1_freq", 0 }, { "b100_used", 99 }, { "b150_gain", 149 }, { "b7_", 6 }, { "b0_freq", -1 }, { "bx_freq", -1 },
        { "b_freq", -1 }, { "b12", -1 }, { "freq", -1 }, { "", -1 }, { "B1_freq", -1 }, { "b99999999999_x", -1 },
        { "b2147483648_x", -1 }, { "b2147483647_x", 2147483646 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bandIndexFromParamId (c.id), c.band) << c.id;
}

TEST (PresetDocument, RootVersionNameThenValuesInByteOrderWithEightDecimals)
{
    const PresetValues values { { "b1_used", 1.0f }, { "b10_freq", 0.5f }, { "b1_freq", 0.25f }, { "b2_cdef_n", 3.0f } };
    const auto text = presetDocumentText ("My Preset", values);

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);
    EXPECT_TRUE (text.contains ("<TAVIPreset version=\"1\" name=\"My Preset\">\r\n")) << text;
    EXPECT_TRUE (text.contains ("\r\n  <P id=\"b10_freq\" v=\"0.50000000\"/>\r\n  <P id=\"b1_freq\" v=\"0.25000000\"/>\r\n"
                                "  <P id=\"b1_used\" v=\"1.00000000\"/>\r\n  <P id=\"b2_cdef_n\" v=\"3.00000000\"/>\r\n"))
        << text;

    // What is written to a file is exactly this text.
    TempAppData appData;
    const auto file = writePresetFile ("My Preset", values);
    ASSERT_EQ (file, presetFolder().getChildFile ("My Preset.tavipreset"));
    EXPECT_EQ (file.loadFileAsString(), text);
}

//==============================================================================
TEST_F (PresetFiles, SnapshotHoldsUsedBandsValuesThatDifferAndNoSolo)
{
    EXPECT_TRUE (writePresetBands (tree()).empty());

    setPlain (2, "used", 1.0f);
    EXPECT_EQ (writePresetBands (tree()), (PresetValues { { "b3_used", 1.0f } }));

    setPlain (2, "gain", 4.0f);
    setPlain (2, "solo", 1.0f);
    setPlain (5, "gain", -3.0f);   // an unused band is not part of the preset
    const auto values = writePresetBands (tree());
    EXPECT_EQ (values.size(), 2u);
    EXPECT_FLOAT_EQ (values.at ("b3_gain"), param (2, "gain")->getValue());
    EXPECT_EQ (values.count ("b3_solo"), 0u);
    EXPECT_EQ (values.count ("b6_gain"), 0u);
}

TEST_F (PresetFiles, DrawnFiltersTravelAsKeysAndComeBackThroughTheStore)
{
    setPlain (0, "used", 1.0f);
    setPlain (0, "cust", 1.0f);
    processor->customFilters.store (processor->parameters.state, 0, drawnFilter(), "Mine");

    auto layersOnly = drawnFilter();
    layersOnly.pointCount = 0;
    setPlain (1, "used", 1.0f);
    setPlain (1, "cust", 1.0f);
    processor->customFilters.store (processor->parameters.state, 1, layersOnly, "Layers");

    processor->customFilters.store (processor->parameters.state, 2, drawnFilter(), "Unused band");   // cust off: not saved
    setPlain (2, "used", 1.0f);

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

TEST_F (PresetFiles, SaveListApplyRoundTripsTheBands)
{
    setPlain (0, "used", 1.0f);
    setPlain (0, "freq", 250.0f);
    setPlain (0, "gain", -3.5f);
    setPlain (0, "type", 7.0f);
    setPlain (9, "used", 1.0f);
    setPlain (9, "q", 4.0f);
    setPlain (9, "lfo_div", 6.0f);
    const auto values = writePresetBands (tree());
    ASSERT_TRUE (writePresetFile ("Round trip", values).existsAsFile());

    const auto list = listPresetFiles();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].name, "Round trip");
    EXPECT_FALSE (list[0].factory);
    EXPECT_TRUE (list[0].category.isEmpty());
    ASSERT_EQ (list[0].values.size(), values.size());
    for (const auto& [key, value] : values)
        EXPECT_NEAR (list[0].values.at (key), value, 1e-8) << key;

    auto otherOwner = std::make_unique<TAVIAudioProcessor>();   // far too large for the stack
    auto& other = *otherOwner;
    applyPresetValues (other.parameters, list[0]);
    for (auto* any : processor->getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (any);
        auto* q = other.parameters.getParameter (p->getParameterID());
        ASSERT_NE (q, nullptr);
        EXPECT_FLOAT_EQ (q->convertFrom0to1 (q->getValue()), p->convertFrom0to1 (p->getValue())) << p->getParameterID();
    }
}

TEST_F (PresetFiles, ReadingFollowsTheKeyAndValueRules)
{
    writeRaw ("Spaces.tavipreset",
              "<TAVIPreset version=\"1\" name=\"  \">"
              "<P id=\"b0_freq\" v=\"0.5\"/><P id=\"bx_freq\" v=\"0.5\"/><P id=\"freq\" v=\"0.5\"/><P id=\"b2_gain\"/>"
              "<P id=\"b150_gain\" v=\"0.75\"/><P id=\"b1_gain\" v=\"1.5\"/><P id=\"b1_q\" v=\"-2\"/>"
              "<P id=\"b1_cdef_n\" v=\"3\"/><P id=\"b1_freq\" v=\"0.1\"/><P id=\"b1_freq\" v=\"0.2\"/>"
              "<P id=\"b1_lfo\" v=\"nan\"/><P id=\"b1_type\" v=\"0.3\"/><P id=\"b1_type\" v=\"inf\"/>"
              "<P id=\"b1_cdef_np\" v=\"1e999\"/><P id=\"b1_cdef_nb\" v=\"1e300\"/><p id=\"b4_used\" v=\"1\"/>"
              "</TAVIPreset>");
    writeRaw ("Named.TAVIPRESET", "<tavipreset name=\" Upper \"/>");
    writeRaw ("Other.tavipreset", "<SOMETHING name=\"Other\"/>");
    writeRaw ("Plain.txt", "<TAVIPreset name=\"Text\"/>");

    const auto list = listPresetFiles();
    ASSERT_EQ (list.size(), 2u);
    ASSERT_NE (named (list, "Upper"), nullptr);
    const auto* e = named (list, "Spaces");
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->file, presetFolder().getChildFile ("Spaces.tavipreset"));

    const PresetValues expected { { "b150_gain", 0.75f }, { "b1_gain", 1.0f }, { "b1_q", 0.0f }, { "b1_cdef_n", 3.0f },
                                  { "b1_freq", 0.2f }, { "b4_used", 1.0f } };
    EXPECT_EQ (e->values, expected);

    // Band 150 is carried but names no parameter: applying it touches nothing else.
    PresetEntry only150;
    only150.values = { { "b150_gain", 0.75f } };
    GestureRecorder recorder (*processor);
    applyPresetValues (tree(), only150);
    EXPECT_TRUE (recorder.events.empty());
}

TEST_F (PresetFiles, DrawnFilterKeysAreRoundedHeldAndSorted)
{
    struct Case { float layers; int expected; };
    for (const auto c : { Case { 2.5f, 2 }, Case { 3.5f, 4 }, Case { -1.0f, 0 }, Case { 9.0f, 6 }, Case { 1e30f, 6 } })
    {
        readPresetBands (tree(), { { "b4_cdef_n", c.layers } });
        EXPECT_EQ (processor->customFilters.read (3).layerCount, c.expected) << c.layers;
    }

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

//==============================================================================
TEST_F (PresetFiles, ApplySwitchesOffThenSetsValuesThenSwitchesOnInOneUndoStep)
{
    // Before: band 1 used and soloed (the preset uses it), band 2 used and soloed (it
    // does not), band 4 used with a changed gain (it does not).
    setPlain (0, "used", 1.0f);
    setPlain (0, "solo", 1.0f);
    setPlain (1, "used", 1.0f);
    setPlain (1, "solo", 1.0f);
    setPlain (3, "used", 1.0f);
    setPlain (3, "gain", 6.0f);
    processor->history.commitPending (true);
    const auto recordsBefore = processor->history.getNumUndoRecords();

    PresetEntry entry;
    entry.values = { { "b1_used", 1.0f }, { "b1_gain", param (0, "gain")->convertTo0to1 (-4.0f) },
                     { "b3_used", 1.0f }, { "b3_freq", param (2, "freq")->convertTo0to1 (500.0f) } };

    GestureRecorder recorder (*processor);
    applyPresetValues (tree(), entry);

    EXPECT_TRUE (recorder.everyWriteIsAGesture());
    EXPECT_EQ (recorder.gestureOrder().joinIntoString (","), "b2_used,b4_used,b1_gain,b2_solo,b3_freq,b4_gain,b3_used");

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

    ASSERT_EQ (processor->history.getNumUndoRecords(), recordsBefore + 1);
    ASSERT_TRUE (processor->history.undo());
    EXPECT_EQ (plain (1, "solo"), 1.0f);
    EXPECT_EQ (plain (1, "used"), 1.0f);
    EXPECT_EQ (plain (3, "gain"), 6.0f);
    EXPECT_EQ (plain (2, "used"), 0.0f);
    EXPECT_EQ (plain (0, "gain"), 0.0f);
}

TEST_F (PresetFiles, AnEmptyPresetSwitchesEveryBandOffAndResetsItsValues)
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
    EXPECT_EQ (plain (7, "gain"), 0.0f);
}

//==============================================================================
TEST_F (PresetFiles, SavesNeverLandOnAnotherPresetsFileAndDeletesTakeTheirOwn)
{
    const PresetValues one { { "b1_used", 1.0f } }, two { { "b2_used", 1.0f } };

    ASSERT_EQ (writePresetFile ("a/b", one), presetFolder().getChildFile ("ab.tavipreset"));
    ASSERT_EQ (writePresetFile ("ab", two), presetFolder().getChildFile ("ab (2).tavipreset"));
    ASSERT_EQ (writePresetFile ("ab", one), presetFolder().getChildFile ("ab (2).tavipreset"));   // its own file again
    ASSERT_EQ (writePresetFile ("Warm", one), presetFolder().getChildFile ("Warm.tavipreset"));
    ASSERT_EQ (writePresetFile ("warm", two), presetFolder().getChildFile ("warm.tavipreset"));

    auto list = listPresetFiles();
    ASSERT_EQ (list.size(), 4u);
    ASSERT_NE (named (list, "a/b"), nullptr);
    EXPECT_EQ (named (list, "a/b")->values, one);
    EXPECT_EQ (named (list, "ab")->values, one);
    EXPECT_EQ (named (list, "Warm")->values, one);
    EXPECT_EQ (named (list, "warm")->values, two);

    // Overwriting the entry read from "ab.tavipreset" writes that file, whatever the name.
    EXPECT_EQ (writePresetFile ("a/b", two, named (list, "a/b")->file), presetFolder().getChildFile ("ab.tavipreset"));
    // A replacing file outside the folder is not honoured.
    const auto outside = appData.folder.getChildFile ("elsewhere.tavipreset");
    EXPECT_NE (writePresetFile ("x", one, outside), outside);
    EXPECT_FALSE (outside.exists());

    EXPECT_TRUE (deletePresetFile (*named (list, "ab")));
    EXPECT_TRUE (presetFolder().getChildFile ("ab.tavipreset").existsAsFile());
    list = listPresetFiles();
    EXPECT_EQ (named (list, "ab"), nullptr);
    EXPECT_EQ (named (list, "a/b")->values, two);

    PresetEntry factory = *named (list, "Warm");
    factory.factory = true;
    EXPECT_FALSE (deletePresetFile (factory));
    PresetEntry stray;
    stray.file = outside;
    outside.replaceWithText ("keep");
    EXPECT_FALSE (deletePresetFile (stray));
    EXPECT_TRUE (outside.existsAsFile());
}

TEST_F (PresetFiles, AFolderThatCannotBeMadeFailsTheSaveAndListsNothing)
{
    const auto blocker = appData.folder.getChildFile ("a file");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    ScopedAppDataFolderOverride blocked { blocker };
    EXPECT_TRUE (writePresetFile ("x", { { "b1_used", 1.0f } }).getFullPathName().isEmpty());
    EXPECT_TRUE (listPresetFiles().empty());
}
