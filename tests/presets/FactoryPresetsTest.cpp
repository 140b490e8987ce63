/*
 * Checks the built-in presets, from their text rows up to the parameters they set. The table tests
 * need no processor: they parse the band notation and look at names, order and helper values. The
 * fixture tests turn presets into entries against a real parameter tree, then apply those entries
 * and save them again, expecting the same values back. Band indices start at 0 while parameter ids
 * start at b1, so index 0 goes with b1_freq.
 */
#include "presets/FactoryPresets.h"

#include "parameters/ParameterLayout.h"
#include "processor/PresetApply.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace
{
    // appData is declared before processor, so the app-data folder is already redirected when the
    // processor is built and stays so until it is gone.
    struct FactoryPresets : ::testing::Test
    {
        TempAppData appData;
        std::unique_ptr<TAVIAudioProcessor> processor = std::make_unique<TAVIAudioProcessor>();
        juce::AudioProcessorValueTreeState& tree() { return processor->parameters; }

        // Returns a reference into the table, which stays valid because buildFactoryPresets hands
        // out the same object on each call. An unknown name fails the test but still returns the
        // first preset, so the caller has something to refer to.
        const FactoryPreset& preset (const juce::String& name)
        {
            for (const auto& p : buildFactoryPresets())
                if (p.name == name)
                    return p;
            ADD_FAILURE() << "no factory preset " << name;
            return buildFactoryPresets().front();
        }

        PresetEntry entry (const juce::String& name) { return makeFactoryPresetEntry (tree(), preset (name)); }

        float normalised (const char* id, float plain)
        {
            auto* p = tree().getParameter (id);
            return p->convertTo0to1 (plain);
        }

        float plain (int band, const char* suffix)
        {
            auto* p = tree().getParameter (bandParamId (band, suffix));
            return p->convertFrom0to1 (p->getValue());
        }
    };

    bool has (const PresetValues& v, const char* key) { return v.count (key) != 0; }
}

TEST (FactoryTable, SixtyThreeRowsThatAllParseGroupedByCategory)
{
    const auto& rows = factoryPresetRows();
    ASSERT_EQ (rows.size(), 63u);

    for (const auto& row : rows)
    {
        std::vector<FactoryBandEntry> bands;
        juce::String error;
        EXPECT_TRUE (parseFactoryBands (row.bands, bands, error)) << row.name << ": " << error;
    }

    const juce::StringArray order { "", "Vocals", "Drums", "Bass & Guitar", "Keys & Synths", "Mix Bus", "Mastering",
                                    "Tone", "Utility", "Creative" };
    const auto& table = buildFactoryPresets();
    ASSERT_EQ (table.size(), 63u);
    std::set<juce::String> names;
    int last = 0;
    for (const auto& p : table)
    {
        // The category's place in the list may stay or grow but never fall: a Vocals preset (1)
        // after a Drums one (2) would fail.
        const int at = order.indexOf (p.category);
        ASSERT_GE (at, 0) << p.category;
        EXPECT_GE (at, last) << p.name << " stands apart from its category";
        last = at;
        EXPECT_TRUE (names.insert (p.name).second) << p.name;
    }
    EXPECT_EQ (table.front().name, "Init (flat)");
    EXPECT_EQ (&buildFactoryPresets(), &table);
}

TEST (FactoryTable, NotationReadsTypesDefaultsPlacesAndExtras)
{
    std::vector<FactoryBandEntry> b;
    juce::String error;
    // The cuts, LC and HC, take a quoted slope where B takes a gain, and N takes neither. Without
    // its own text, Q falls back to 0.71 on the first cut and the place to 2. The slope is stored
    // as an index: 12 dB/oct is 1 and 18 dB/oct is 2.
    ASSERT_TRUE (parseFactoryBands (R"(LC 80 "18 dB/oct"; N 50 Q 8; HC 2000 "12 dB/oct" Q 2 lfo(0, 6, 70) ["Side"];)"
                                    R"( B 6800 0 Q 2.2 dyn(-7, 1, 60) +spec; TS 1000 -3 Q 0.7)", b, error)) << error;
    ASSERT_EQ (b.size(), 5u);
    EXPECT_EQ (b[0].type, 3); EXPECT_EQ (b[0].slope, 2); EXPECT_EQ (b[0].gain, 0.0f); EXPECT_EQ (b[0].q, 0.71f);
    EXPECT_EQ (b[0].place, 2);
    EXPECT_EQ (b[1].type, 5); EXPECT_EQ (b[1].gain, 0.0f); EXPECT_EQ (b[1].q, 8.0f); EXPECT_EQ (b[1].slope, 1);
    EXPECT_EQ (b[2].type, 4); EXPECT_EQ (b[2].slope, 1); EXPECT_EQ (b[2].q, 2.0f); EXPECT_EQ (b[2].place, 4);
    EXPECT_EQ (b[2].extras, lfoBandValues (0, 6, 70.0f));
    EXPECT_EQ (b[3].frequency, 6800.0f);
    EXPECT_EQ (b[3].extras, dynamicBandValues (-7.0f, 1.0f, 60.0f, true));
    EXPECT_EQ (b[4].type, 7); EXPECT_EQ (b[4].gain, -3.0f);

    // In turn: an unknown type, a missing Q, a cut without a slope, a slope that is not offered,
    // an unknown place and a number left over at the end.
    for (const char* bad : { "X 100 1 Q 1", "B 100 2", "LC 80", R"(LC 80 "17 dB/oct")", R"(B 1 2 Q 1 ["Up"])", "B 1 2 Q 1 3" })
        EXPECT_FALSE (parseFactoryBands (bad, b, error)) << bad;
}

TEST (FactoryTable, BandValueHelpers)
{
    const std::vector<BandValue> dyn { { "dyn", 1.0f }, { "dyn_range", -3.0f }, { "dyn_auto", 1.0f },
                                       { "dyn_att", 5.0f }, { "dyn_rel", 120.0f } };
    EXPECT_EQ (dynamicBandValues (-3.0f, 5.0f, 120.0f, false), dyn);
    auto withSpec = dyn;
    withSpec.push_back ({ "spec", 1.0f });
    EXPECT_EQ (dynamicBandValues (-3.0f, 5.0f, 120.0f, true), withSpec);

    // The arguments go to lfo_shape, lfo_div and lfo_depth, while lfo_target is fixed at 0. The
    // order of the list counts too, as vectors are compared element by element.
    const std::vector<BandValue> lfo { { "lfo", 1.0f }, { "lfo_target", 0.0f }, { "lfo_shape", 1.0f },
                                       { "lfo_div", 3.0f }, { "lfo_depth", 55.0f } };
    EXPECT_EQ (lfoBandValues (1, 3, 55.0f), lfo);
}

//==============================================================================
TEST_F (FactoryPresets, EveryEntryHoldsUsedForItsBandsAndOnlyValuesOffTheirDefaults)
{
    for (const auto& p : buildFactoryPresets())
    {
        const auto e = makeFactoryPresetEntry (tree(), p);
        EXPECT_TRUE (e.factory);
        EXPECT_EQ (e.name, p.name);
        EXPECT_EQ (e.category, p.category);
        EXPECT_TRUE (e.file.getFullPathName().isEmpty());

        for (int m = 0; m < (int) p.bands.size(); ++m)
            EXPECT_EQ (e.values.count (bandParamId (m, "used")), 1u) << p.name << " band " << m + 1;

        for (const auto& [key, value] : e.values)
        {
            const int band = bandIndexFromParamId (key);
            EXPECT_TRUE (band >= 0 && band < (int) p.bands.size()) << p.name << " " << key;
            auto* param = tree().getParameter (key);
            ASSERT_NE (param, nullptr) << key;
            // Value and default are both on the 0 to 1 scale. A value at its default need not be
            // stored, as applying a preset resets whatever it leaves out.
            EXPECT_GT (std::abs (value - param->getDefaultValue()), 1e-6f) << p.name << " " << key;
            // Stored values are already snapped to the parameter's steps, so converting to plain
            // and back changes nothing. That lets a saved preset match its entry.
            EXPECT_FLOAT_EQ (param->convertTo0to1 (param->convertFrom0to1 (value)), value) << key;
        }
    }
    EXPECT_TRUE (entry ("Init (flat)").values.empty());
}

TEST_F (FactoryPresets, StoredValuesFollowTheRecordRule)
{
    // A Bell at Stereo stores neither type nor place, but "used".
    const auto presence = entry ("Vocal Presence");
    EXPECT_TRUE (has (presence.values, "b1_used"));
    EXPECT_FALSE (has (presence.values, "b1_type"));
    EXPECT_FALSE (has (presence.values, "b1_place"));
    EXPECT_EQ (presence.values.at ("b1_freq"), normalised ("b1_freq", 200.0f));
    EXPECT_EQ (presence.values.at ("b1_gain"), normalised ("b1_gain", -2.0f));

    // "Telephone": cuts store their type; the bell stores used and no type, place or
    // slope. Both cuts are 24 dB/oct, the slope's default, so they store no slope either.
    const auto phone = entry ("Telephone");
    EXPECT_EQ (phone.values.at ("b1_type"), normalised ("b1_type", 3.0f));
    EXPECT_EQ (phone.values.at ("b2_type"), normalised ("b2_type", 4.0f));
    EXPECT_TRUE (has (phone.values, "b3_used"));
    for (const char* absent : { "b3_type", "b3_place", "b3_slope", "b1_slope", "b2_slope" })
        EXPECT_FALSE (has (phone.values, absent)) << absent;

    // A cut at another slope stores it; only cuts ever do.
    const auto cleanUp = entry ("Vocal Clean-Up");
    EXPECT_EQ (cleanUp.values.at ("b1_slope"), normalised ("b1_slope", 2.0f));
    for (const auto& p : buildFactoryPresets())
    {
        const auto e = makeFactoryPresetEntry (tree(), p);
        // Types 3 and 4 are the cuts. Another type can carry a slope index that differs from the
        // parameter's default of 3, as N does with 1 in the notation test, so leaving out defaults
        // would not by itself keep the slope away.
        for (int m = 0; m < (int) p.bands.size(); ++m)
            if (p.bands[(size_t) m].type != 3 && p.bands[(size_t) m].type != 4)
            {
                EXPECT_FALSE (has (e.values, bandParamId (m, "slope").toRawUTF8())) << p.name;
            }
    }

    const auto sweep = entry ("Filter Sweep");
    EXPECT_EQ (sweep.values.at ("b2_lfo"), 1.0f);
    EXPECT_EQ (sweep.values.at ("b2_lfo_div"), normalised ("b2_lfo_div", 6.0f));
    EXPECT_EQ (sweep.values.at ("b2_lfo_depth"), normalised ("b2_lfo_depth", 70.0f));
    // The band notation's LFO also sets a shape and a target, but both match their defaults here
    // and are left out.
    EXPECT_FALSE (has (sweep.values, "b2_lfo_shape"));
    EXPECT_FALSE (has (sweep.values, "b2_lfo_target"));

    const auto spread = entry ("Stereo Spread");
    for (const char* id : { "b1_place", "b2_place", "b3_place", "b4_place" })
        EXPECT_TRUE (has (spread.values, id)) << id;
    EXPECT_EQ (spread.values.at ("b1_place"), normalised ("b1_place", 0.0f));
    EXPECT_EQ (spread.values.at ("b2_place"), normalised ("b2_place", 1.0f));
}

TEST_F (FactoryPresets, ValuesOutsideARangeStoreItsNearestEnd)
{
    PresetEntry e;
    FactoryEntryWriter writer { tree(), e };
    // 40 is above the gain range and 2 below the frequency range, so they end at 1.0 and 0.0. The
    // unknown suffix and band 100, one past the last, are ignored without an error.
    writer.setBandParameter (0, "gain", 40.0f);
    writer.setBandParameter (0, "freq", 2.0f);
    writer.setBandParameter (0, "lfo_depth", 50.04f);   // snaps to its default 50
    writer.setBandParameter (0, "no_such", 1.0f);
    writer.setBandParameter (100, "gain", 3.0f);
    EXPECT_EQ (e.values, (PresetValues { { "b1_freq", 0.0f }, { "b1_gain", 1.0f } }));
}

TEST_F (FactoryPresets, AppliedPresetsSaveAsTheirEntriesSay)
{
    applyPresetValues (tree(), entry ("Telephone"));
    EXPECT_EQ (plain (0, "type"), 3.0f);
    // The entry stores no slope, so this 3 comes from the reset of parameters the entry does not
    // name.
    EXPECT_EQ (plain (0, "slope"), 3.0f);
    EXPECT_NEAR (plain (1, "freq"), 3500.0f, 0.1f);
    EXPECT_EQ (plain (2, "gain"), 3.0f);

    const auto phone = writePresetBands (tree());
    EXPECT_TRUE (has (phone, "b3_used"));
    for (const char* absent : { "b3_type", "b3_place", "b3_slope" })
        EXPECT_FALSE (has (phone, absent)) << absent;
    // Saving what was applied gives the entry's map again, with exactly the same floats.
    EXPECT_EQ (phone, entry ("Telephone").values);

    applyPresetValues (tree(), entry ("Filter Sweep"));
    EXPECT_EQ (plain (1, "lfo"), 1.0f);
    EXPECT_EQ (plain (1, "lfo_div"), 6.0f);
    EXPECT_NEAR (plain (1, "lfo_depth"), 70.0f, 1e-4f);
    EXPECT_EQ (plain (2, "used"), 0.0f);   // Telephone's third band is gone

    const auto file = writePresetFile ("Sweep", writePresetBands (tree()));
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("id=\"b2_lfo\"") && text.contains ("id=\"b2_lfo_div\"") && text.contains ("id=\"b2_lfo_depth\""));
    EXPECT_FALSE (text.contains ("b2_lfo_shape"));
    EXPECT_FALSE (text.contains ("b2_lfo_target"));

    applyPresetValues (tree(), entry ("Dynamic De-Ess"));
    EXPECT_EQ (plain (1, "dyn"), 1.0f);
    EXPECT_NEAR (plain (1, "dyn_range"), -7.0f, 1e-4f);
    EXPECT_EQ (plain (1, "dyn_auto"), 1.0f);
    EXPECT_NEAR (plain (1, "dyn_att"), 1.0f, 1e-4f);
    EXPECT_NEAR (plain (1, "dyn_rel"), 60.0f, 1e-3f);
    EXPECT_EQ (plain (1, "spec"), 0.0f);
    // The LFO that Filter Sweep switched on for this band has to be off again, though an entry
    // never stores an LFO that is off.
    EXPECT_EQ (plain (1, "lfo"), 0.0f);

    applyPresetValues (tree(), entry ("Spectral Smooth"));
    EXPECT_EQ (plain (0, "spec"), 1.0f);
    // The preset before used this band, and the reset switches it off.
    EXPECT_EQ (plain (1, "used"), 0.0f);
}
