/*
 * Pins the parameter list as a host sees it: how many entries there are, which ID sits at which
 * index, and the name, class, range, default, text and automation flag of chosen ones. The tests
 * read shared LayoutHost instances, one per edition, and convert values without setting any
 * parameter. Index checks rest on a few block sizes, from which the totals and the start of the
 * section after the rack are computed. A parameter added, removed or moved in the layout therefore
 * shows up here as a wrong count or a shifted index, and the constants and tables have to change
 * with it.
 */
#include "LayoutHost.h"

#include "dsp/eq/CreativeModelNames.h"
#include "dsp/rack/ModuleKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using layoutTest::LayoutHost;
using layoutTest::plainDefault;

// Covers the first group of 63 and the 426 parameters of the module groups. The two parts do not
// lie together: the first groups of all bays come first, then the module groups.
constexpr int paramsPerBay = 489;
// 2 + 7 compressor + 6 saturation + 8 shared multiband + 4 * 10 per multiband band = 63, which is
// why "ins2_type" sits at 4940 + 63 = 5003.
constexpr int firstBayGroupSize = 63;   // "type", "on" and the Compressor, Saturation and Multiband groups

namespace
{
    constexpr int bayCount = 8;
    // Parameters that belong to neither a band nor a bay, such as "out_gain", "mask_on" and
    // "rack_zero".
    constexpr int globalsCount = 61;
    // Equals the sum of the perBand column in EveryBandBlockRunsBandsInOrder; a new band parameter
    // has to be entered in both places.
    constexpr int bandCountEdition1 = 73;
    // Two fewer than edition 1, which alone has "sdepth" and "bview".
    constexpr int bandCountOtherEditions = 71;

    // Host index of "in_gain", the first parameter after the rack-bay section.
    constexpr int afterRack = 4940 + bayCount * paramsPerBay;

    // Edition 1 gives 61 + 7300 + 3912 = 11273. Any other number takes the smaller band count and
    // gives 61 + 7100 + 3912 = 11073.
    constexpr int expectedCount (int edition)
    {
        return globalsCount + 100 * (edition == 1 ? bandCountEdition1 : bandCountOtherEditions) + bayCount * paramsPerBay;
    }

    // Repeats the totals as plain numbers, so a constant edited above stops the build until the
    // new totals are entered here as well.
    static_assert (expectedCount (1) == 11273 && expectedCount (0) == 11073);

    // The parameter class is checked along with the range because a Choice, an Int and a Bool can
    // share the same limits and step.
    enum class Cls { Float, Bool, Choice, Int };

    // The four JUCE classes are siblings under RangedAudioParameter, so the order of the casts
    // does not matter, and a class derived from one of them still counts as that one.
    Cls classOf (const juce::RangedAudioParameter& p)
    {
        if (dynamic_cast<const juce::AudioParameterFloat*> (&p) != nullptr) return Cls::Float;
        if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr) return Cls::Bool;
        if (dynamic_cast<const juce::AudioParameterChoice*> (&p) != nullptr) return Cls::Choice;
        if (dynamic_cast<const juce::AudioParameterInt*> (&p) != nullptr) return Cls::Int;
        // Records the failure and carries on with Float, so the caller can still compare the rest
        // of the row.
        ADD_FAILURE() << "unexpected parameter class for " << p.getParameterID();
        return Cls::Float;
    }

    // Gives the comparison in expectPosition words to print, where a bare enum class value would
    // be hard to read in a failure message.
    const char* className (Cls c)
    {
        switch (c)
        {
            case Cls::Float: return "Float";
            case Cls::Bool: return "Bool";
            case Cls::Choice: return "Choice";
            case Cls::Int: return "Int";
        }
        // Reached only by a value outside the enum; each named case returns above.
        return "?";
    }

    // One row of expectations for a single parameter, read by expectPosition.
    struct Position
    {
        int index;          // 0-based host index; with relativeToRack, the offset from "in_gain"
        // Set for rows behind the rack bays. Their offsets stay right when paramsPerBay changes,
        // because afterRack moves with it.
        bool relativeToRack;
        const char* id;
        // Full display name, with nothing cut off.
        const char* name;
        Cls cls;
        // In plain units. A Choice runs from 0 to its number of entries minus 1 in steps of 1, so
        // the 18 slopes read 0, 17, 1; a Bool reads 0, 1, 1.
        float min, max, interval;
        // Also in plain units, not the normalised 0..1 value: the entry's index for a Choice, 0 or
        // 1 for a Bool.
        float defaultValue;
        bool automatable;
    };

    // Short forms for the two bool columns, so that the long table below keeps its alignment.
    constexpr bool no = false;
    constexpr bool yes = true;

    // Edition 1, the build both deliverables use. Every block and group boundary.
    const Position positions[] {
        { 0,    no, "b1_freq",            "Band 1 Frequency",              Cls::Float,  10.0f, 30000.0f, 0.1f,   28.0f,  yes },
        { 1,    no, "b1_gain",            "Band 1 Gain",                   Cls::Float,  -25.0f, 25.0f, 0.1f,     0.0f,   yes },
        { 2,    no, "b1_q",               "Band 1 Q",                      Cls::Float,  0.025f, 40.0f, 0.001f,   1.0f,   yes },
        { 4,    no, "b1_slope",           "Band 1 Cut slope",              Cls::Choice, 0.0f, 17.0f, 1.0f,       3.0f,   yes },
        { 5,    no, "b1_place",           "Band 1 Placement",              Cls::Choice, 0.0f, 4.0f, 1.0f,        2.0f,   yes },
        { 21,   no, "b1_spec_tilt",       "Band 1 Spectral Tilt",          Cls::Bool,   0.0f, 1.0f, 1.0f,        0.0f,   yes },
        { 22,   no, "b2_freq",            "Band 2 Frequency",              Cls::Float,  10.0f, 30000.0f, 0.1f,   180.0f, yes },
        { 2199, no, "b100_spec_tilt",     "Band 100 Spectral Tilt",        Cls::Bool,   0.0f, 1.0f, 1.0f,        0.0f,   yes },
        { 2200, no, "out_gain",           "Output",                        Cls::Float,  -12.0f, 12.0f, 0.1f,     0.0f,   yes },
        { 2207, no, "phase_mode",         "Phase Mode",                    Cls::Choice, 0.0f, 2.0f, 1.0f,        0.0f,   yes },
        { 2208, no, "b1_lfo",             "Band 1 Automation",             Cls::Bool,   0.0f, 1.0f, 1.0f,        0.0f,   yes },
        { 2213, no, "b1_lfo_rate",        "Band 1 Automation Rate",        Cls::Float,  0.02f, 20.0f, 0.001f,    1.0f,   yes },
        { 2907, no, "b100_lfo_depth",     "Band 100 Automation Depth",     Cls::Float,  0.0f, 100.0f, 0.1f,      50.0f,  yes },
        { 2908, no, "harm_on",            "Harmonics",                     Cls::Bool,   0.0f, 1.0f, 1.0f,        0.0f,   no  },
        { 2909, no, "res_on",             "Resonance Control",             Cls::Bool,   0.0f, 1.0f, 1.0f,        0.0f,   yes },
        { 2910, no, "b1_bphase",          "Band 1 Phase Mode",             Cls::Choice, 0.0f, 3.0f, 1.0f,        0.0f,   yes },
        { 3009, no, "b100_bphase",        "Band 100 Phase Mode",           Cls::Choice, 0.0f, 3.0f, 1.0f,        0.0f,   yes },
        { 3010, no, "b1_adv",             "Band 1 Advanced Type",          Cls::Choice, 0.0f, 35.0f, 1.0f,       0.0f,   yes },
        { 3016, no, "b1_adv_rep",         "Band 1 Repeats",                Cls::Int,    1.0f, 16.0f, 1.0f,       4.0f,   yes },
        { 4509, no, "b100_adv_thick",     "Band 100 Thickness",            Cls::Float,  0.0f, 100.0f, 0.1f,      0.0f,   yes },
        { 4510, no, "mask_on",            "Unmask",                        Cls::Bool,   0.0f, 1.0f, 1.0f,        0.0f,   yes },
        { 4525, no, "mask_hi",            "Unmask High",                   Cls::Float,  20.0f, 20000.0f, 0.1f,   20000.0f, yes },
        { 4526, no, "b1_cust",            "Band 1 Custom Filter",          Cls::Bool,   0.0f, 1.0f, 1.0f,        0.0f,   no  },
        { 4625, no, "b100_cust",          "Band 100 Custom Filter",        Cls::Bool,   0.0f, 1.0f, 1.0f,        0.0f,   no  },
        { 4626, no, "tt_on",              "Tonal Transient Split",         Cls::Bool,   0.0f, 1.0f, 1.0f,        0.0f,   yes },
        { 4632, no, "tt_solo_n",          "Tonal Solo",                    Cls::Bool,   0.0f, 1.0f, 1.0f,        0.0f,   no  },
        { 4633, no, "b1_tt_mode",         "Band 1 Split Source",           Cls::Choice, 0.0f, 2.0f, 1.0f,        0.0f,   yes },
        { 4932, no, "b100_tt_n",          "Band 100 Tonal Gain",           Cls::Float,  -24.0f, 24.0f, 0.1f,     0.0f,   yes },
        { 4933, no, "env_lo",             "Envelope Low",                  Cls::Float,  20.0f, 20000.0f, 0.1f,   20.0f,  yes },
        { 4938, no, "tgt_band",           "Target Band",                   Cls::Int,    1.0f, 100.0f, 1.0f,      1.0f,   no  },
        { 4939, no, "link_macro",         "Link Macro",                    Cls::Float,  0.0f, 100.0f, 0.1f,      0.0f,   yes },
        { 4940, no, "ins1_type",          "Instance 1 Type",               Cls::Choice, 0.0f, 43.0f, 1.0f,       0.0f,   no  },
        { 4941, no, "ins1_on",            "Instance 1 On",                 Cls::Bool,   0.0f, 1.0f, 1.0f,        1.0f,   yes },
        { 4942, no, "ins1_c_thr",         "Instance 1 Comp Threshold",     Cls::Float,  -60.0f, 0.0f, 0.1f,      -18.0f, yes },
        { 4949, no, "ins1_s_drive",       "Instance 1 Sat Drive",          Cls::Float,  0.0f, 36.0f, 0.1f,       9.0f,   yes },
        { 4955, no, "ins1_m_in",          "Instance 1 MB Input",           Cls::Float,  -24.0f, 24.0f, 0.01f,    0.0f,   yes },
        { 4959, no, "ins1_m_link",        "Instance 1 MB Link Bands",      Cls::Bool,   0.0f, 1.0f, 1.0f,        0.0f,   no  },
        { 4960, no, "ins1_m_x1",          "Instance 1 MB Crossover 1",     Cls::Float,  20.0f, 20000.0f, 0.1f,   100.0f, yes },
        { 4963, no, "ins1_m1_gain",       "Instance 1 MB Band 1 Gain",     Cls::Float,  -24.0f, 24.0f, 0.01f,    0.0f,   yes },
        { 5002, no, "ins1_m4_on",         "Instance 1 MB Band 4 On",       Cls::Bool,   0.0f, 1.0f, 1.0f,        1.0f,   yes },
        { 5003, no, "ins2_type",          "Instance 2 Type",               Cls::Choice, 0.0f, 43.0f, 1.0f,       0.0f,   no  },
        { 5443, no, "ins8_m4_on",         "Instance 8 MB Band 4 On",       Cls::Bool,   0.0f, 1.0f, 1.0f,        1.0f,   yes },
        { 0,    yes, "in_gain",           "Input",                         Cls::Float,  -12.0f, 12.0f, 0.1f,     0.0f,   yes },
        { 1,    yes, "b1_sat_on",         "Band 1 Saturation On",          Cls::Bool,   0.0f, 1.0f, 1.0f,        0.0f,   yes },
        { 2,    yes, "b1_sat_model",      "Band 1 Saturation Model",       Cls::Choice, 0.0f, 9.0f, 1.0f,        2.0f,   yes },
        { 500,  yes, "b100_sat_out",      "Band 100 Saturation Output",    Cls::Float,  -24.0f, 24.0f, 0.1f,     0.0f,   yes },
        { 501,  yes, "wd_on",             "Stereo Widener On",             Cls::Bool,   0.0f, 1.0f, 1.0f,        0.0f,   yes },
        { 515,  yes, "wd_bassg",          "Stereo Widener Bass Bypass Gain", Cls::Float, -24.0f, 15.5f, 0.1f,    0.0f,   yes },
        { 516,  yes, "wd_level",          "Stereo Widener Output Level",   Cls::Float,  -24.0f, 13.9f, 0.1f,     0.0f,   yes },
        { 517,  yes, "wd_mode",           "Stereo Widener Global or Bands Mode", Cls::Choice, 0.0f, 1.0f, 1.0f,  0.0f,   yes },
        { 518,  yes, "b1_width",          "Stereo Widener Band 1 Width",   Cls::Float,  0.0f, 300.0f, 0.1f,      100.0f, yes },
        { 617,  yes, "b100_width",        "Stereo Widener Band 100 Width", Cls::Float,  0.0f, 300.0f, 0.1f,      100.0f, yes },
        { 618,  yes, "b1_wrot",           "Band 1 Widener Rotation",       Cls::Float,  -100.0f, 100.0f, 0.1f,   0.0f,   yes },
        { 1717, yes, "b100_wwarm",        "Band 100 Widener Expander Warm", Cls::Bool,  0.0f, 1.0f, 1.0f,        1.0f,   yes },
        { 1718, yes, "ph_mode",           "Phase Module Mode",             Cls::Choice, 0.0f, 1.0f, 1.0f,        0.0f,   yes },
        { 1719, yes, "b1_prot",           "Band 1 Phase Rotate",           Cls::Float,  -180.0f, 180.0f, 0.1f,   0.0f,   yes },
        { 1918, yes, "b100_pinv",         "Band 100 Phase Invert",         Cls::Bool,   0.0f, 1.0f, 1.0f,        0.0f,   yes },
        { 1919, yes, "b1_sdepth",         "Band 1 Depth",                  Cls::Float,  0.0f, 100.0f, 0.1f,      0.0f,   yes },
        { 2018, yes, "b100_sdepth",       "Band 100 Depth",                Cls::Float,  0.0f, 100.0f, 0.1f,      0.0f,   yes },
        { 2019, yes, "b1_bview",          "Band 1 View",                   Cls::Int,    0.0f, 3.0f, 1.0f,        0.0f,   yes },
        { 2118, yes, "b100_bview",        "Band 100 View",                 Cls::Int,    0.0f, 3.0f, 1.0f,        0.0f,   yes },
        { 2119, yes, "b1_spec_amt",       "Band 1 Spectral Amount",        Cls::Float,  0.0f, 24.0f, 0.1f,       6.0f,   yes },
        { 2418, yes, "b100_spec_speed",   "Band 100 Spectral Speed",       Cls::Float,  0.0f, 100.0f, 0.1f,      50.0f,  yes },
        { 2419, yes, "lin_res",           "Linear Phase Resolution",       Cls::Choice, 0.0f, 4.0f, 1.0f,        1.0f,   yes },
        { 2420, yes, "rack_zero",         "Rack Zero Delay",               Cls::Bool,   0.0f, 1.0f, 1.0f,        0.0f,   yes },
    };

    // Compares one row with the parameter at its index. It has to return void, because ASSERT_NE
    // leaves the function with a bare return.
    void expectPosition (const LayoutHost& host, const Position& row)
    {
        // afterRack is 4940 + 3912 = 8852, so "in_gain" is looked up at 8852 and "rack_zero" at
        // 8852 + 2420 = 11272, the last index of edition 1.
        const int index = row.relativeToRack ? afterRack + row.index : row.index;
        SCOPED_TRACE (juce::String (row.id) + " at " + juce::String (index));
        auto* p = host.at (index);
        // An index past the end makes at() return null. Only this row is abandoned then; the loop
        // in the calling test goes on to the next one.
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String (row.id));
        // getName takes a maximum length, and 1000 is far above the longest name in the table, so
        // nothing is cut.
        EXPECT_EQ (p->getName (1000), juce::String (row.name));
        EXPECT_STREQ (className (classOf (*p)), className (row.cls));
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.min);
        EXPECT_FLOAT_EQ (range.end, row.max);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        // Relative for large defaults, with a floor of 1e-4 for small ones: 20000 may be off by 2,
        // -18 by 0.0018, and 0 by 0.0001.
        EXPECT_NEAR (plainDefault (*p), row.defaultValue, 1.0e-4f * std::max (1.0f, std::abs (row.defaultValue)));
        EXPECT_EQ (p->isAutomatable(), row.automatable);
        EXPECT_EQ (p->getVersionHint(), 1);
    }
}

// Edition 2 is here to show that whatever is not 1 gets the smaller layout, not just 0.
TEST (ParameterLayout, CountsPerEdition)
{
    EXPECT_EQ (LayoutHost::forEdition (1).count(), expectedCount (1));
    EXPECT_EQ (LayoutHost::forEdition (0).count(), expectedCount (0));
    EXPECT_EQ (LayoutHost::forEdition (2).count(), expectedCount (2));
}

TEST (ParameterLayout, HostPositionsAtEveryBoundary)
{
    const auto& host = LayoutHost::forEdition (1);
    // Stops before the table when the total is off, since one extra or lost parameter would shift
    // many rows and bury the cause under failures.
    ASSERT_EQ (host.count(), expectedCount (1));
    for (const auto& row : positions)
        expectPosition (host, row);
}

// Checks both ends of the module groups. They start at 4940 + 504 = 5444, right after "ins8_m4_on"
// at 5443, and end at 8851, just before "in_gain".
TEST (ParameterLayout, RackSectionIsClosedByInputGain)
{
    const auto& host = LayoutHost::forEdition (1);
    ASSERT_EQ (host.at (afterRack)->getParameterID(), "in_gain");
    // The hardware-style module groups start right after bay 8's first group.
    EXPECT_EQ (host.at (4940 + 8 * firstBayGroupSize)->getParameterID(), "ins1_r_thr");
    EXPECT_EQ (host.at (afterRack - 1)->getParameterID(), "ins8_cm_mix");
}

// Counts back from the end for the last two, because the total differs between editions while the
// closing pair stays the same.
TEST (ParameterLayout, FirstAndLastParameters)
{
    for (int edition : { 0, 1, 2 })
    {
        SCOPED_TRACE (edition);
        const auto& host = LayoutHost::forEdition (edition);
        const int n = host.count();
        EXPECT_EQ (host.at (0)->getParameterID(), "b1_freq");
        EXPECT_EQ (host.at (0)->getName (100), "Band 1 Frequency");
        EXPECT_EQ (host.at (n - 2)->getParameterID(), "lin_res");
        EXPECT_EQ (host.at (n - 1)->getParameterID(), "rack_zero");
        // A missing ID cannot pass here: indexOf returns -1 for it, so the comparison becomes
        // either -1 against an index above it or a real index against 0, which belongs to
        // "b1_freq".
        EXPECT_EQ (host.indexOf ("out_gain"), host.indexOf ("b100_spec_tilt") + 1);
    }
}

// Each first index is tied to the last one of the block before it, which proves the order and that
// nothing lies between. Edition 1 runs pinv, sdepth, bview, spec_amt; the others go straight from
// pinv to spec_amt.
TEST (ParameterLayout, EditionDecidesDepthAndViewBlocks)
{
    const auto& one = LayoutHost::forEdition (1);
    EXPECT_EQ (one.indexOf ("b1_sdepth"), one.indexOf ("b100_pinv") + 1);
    EXPECT_EQ (one.indexOf ("b1_bview"), one.indexOf ("b100_sdepth") + 1);
    EXPECT_EQ (one.indexOf ("b1_spec_amt"), one.indexOf ("b100_bview") + 1);
    EXPECT_NE (one.byId ("b7_sdepth"), nullptr);
    EXPECT_NE (one.byId ("b7_bview"), nullptr);

    for (int edition : { 0, 2 })
    {
        SCOPED_TRACE (edition);
        const auto& other = LayoutHost::forEdition (edition);
        EXPECT_EQ (other.indexOf ("b1_spec_amt"), other.indexOf ("b100_pinv") + 1);
        // The parameters are absent altogether in these editions, not merely hidden, so code that
        // looks them up must expect null.
        EXPECT_EQ (other.byId ("b7_sdepth"), nullptr);
        EXPECT_EQ (other.byId ("b7_bview"), nullptr);
        // Only the two band blocks differ: everything before them keeps its host index.
        EXPECT_EQ (other.indexOf ("b100_pinv"), one.indexOf ("b100_pinv"));
        // Two blocks of 100 bands are gone, so later parameters move down by 200: "rack_zero" goes
        // from 11272 to 11072.
        EXPECT_EQ (other.indexOf ("rack_zero"), one.indexOf ("rack_zero") - 200);
    }
}

// Walks the list by index and not by ID, since a lookup by ID could never reveal that two entries
// share one.
TEST (ParameterLayout, IdsAreUniqueAndWellFormed)
{
    for (int edition : { 0, 1 })
    {
        const auto& host = LayoutHost::forEdition (edition);
        std::set<juce::String> ids;
        for (int i = 0; i < host.count(); ++i)
        {
            const auto id = host.at (i)->getParameterID();
            // insert reports false in second when the set already holds the ID.
            EXPECT_TRUE (ids.insert (id).second) << "duplicate " << id;
            // Comparing with the lower-case form also rules out two IDs that differ only in case.
            EXPECT_TRUE (id.isNotEmpty() && id == id.toLowerCase()) << id;
        }
    }
}

TEST (ParameterLayout, OnlyTheListedParametersAreNotAutomatable)
{
    // With the loops below this makes 4 globals + 100 "cust" switches + 2 for each of 8 bays = 120
    // IDs.
    std::set<juce::String> expected { "harm_on", "tt_solo_t", "tt_solo_n", "tgt_band" };
    for (int band = 0; band < 100; ++band)
        expected.insert (bandParamId (band, "cust"));
    for (int bay = 0; bay < 8; ++bay)
    {
        expected.insert (bayParamId (bay, "type"));
        expected.insert (bayParamId (bay, "m_link"));
    }

    const auto& host = LayoutHost::forEdition (1);
    std::set<juce::String> found;
    for (int i = 0; i < host.count(); ++i)
        if (! host.at (i)->isAutomatable())
            found.insert (host.at (i)->getParameterID());

    // Comparing whole sets fails both ways: when a listed parameter has become automatable and
    // when an unlisted one has stopped being so.
    EXPECT_EQ (found, expected);
}

TEST (ParameterLayout, EveryBandBlockRunsBandsInOrder)
{
    // Within a block band N+1's first parameter follows band N's last, so a block of k
    // parameters per band puts band N's copy of a suffix exactly k places after band N-1's.
    struct Block { const char* first; const char* last; int perBand; };
    // In layout order. The perBand values add up to 73; without "sdepth" and "bview" they give the
    // 71 of the other editions. A block of one parameter has the same suffix as first and last.
    const Block blocks[] {
        { "freq", "spec_tilt", 22 }, { "lfo", "lfo_depth", 7 }, { "bphase", "bphase", 1 },
        { "adv", "adv_thick", 15 }, { "cust", "cust", 1 }, { "tt_mode", "tt_n", 3 },
        { "sat_on", "sat_out", 5 }, { "width", "width", 1 }, { "wrot", "wwarm", 11 },
        { "prot", "pinv", 2 }, { "sdepth", "sdepth", 1 }, { "bview", "bview", 1 },
        { "spec_amt", "spec_speed", 3 },
    };

    const auto& host = LayoutHost::forEdition (1);
    for (const auto& block : blocks)
    {
        SCOPED_TRACE (block.first);
        const int start = host.indexOf (bandParamId (0, block.first));
        // indexOf returns -1 for an unknown ID, and the sums below would then be built on a false
        // start.
        ASSERT_GE (start, 0);
        // For the first block this is 0 + 22 - 1 = 21, the index of "b1_spec_tilt"; band 2 then
        // begins at 22.
        EXPECT_EQ (host.indexOf (bandParamId (0, block.last)), start + block.perBand - 1);
        for (int band = 1; band < 100; ++band)
            EXPECT_EQ (host.indexOf (bandParamId (band, block.first)), start + band * block.perBand);
    }
}

// Checks the first group of every bay entry by entry, where the positions table only samples its
// boundaries.
TEST (ParameterLayout, BayFirstGroupOrderAndNames)
{
    const auto& host = LayoutHost::forEdition (1);
    const juce::StringArray firstGroup {
        "type", "on", "c_thr", "c_ratio", "c_att", "c_rel", "c_knee", "c_makeup", "c_mix",
        "s_drive", "s_type", "s_tone", "s_out", "s_mix", "s_auto",
        "m_in", "m_out", "m_phl", "m_phr", "m_link", "m_x1", "m_x2", "m_x3" };
    // Repeated for each of the four multiband bands, so a bay has 23 + 4 * 10 = 63 entries,
    // matching firstBayGroupSize.
    const juce::StringArray subBand { "gain", "thr", "ratio", "knee", "bite", "att", "rel", "tc", "solo", "on" };

    for (int bay = 0; bay < 8; ++bay)
    {
        // Bay 8 starts at 4940 + 7 * 63 = 5381 and the running index ends on 5443. Each comparison
        // moves it on by one, so an inserted entry makes the following ones fail too.
        int index = 4940 + bay * firstBayGroupSize;
        for (const auto& suffix : firstGroup)
            EXPECT_EQ (host.at (index++)->getParameterID(), bayParamId (bay, suffix));
        // k starts at 1 because it goes into the ID as it is, unlike bay, which is zero-based and
        // raised by bayParamId.
        for (int k = 1; k <= 4; ++k)
            for (const auto& suffix : subBand)
                EXPECT_EQ (host.at (index++)->getParameterID(), bayParamId (bay, "m" + juce::String (k) + "_" + suffix));
    }

    auto* x2 = host.byId ("ins3_m_x2");
    ASSERT_NE (x2, nullptr);
    EXPECT_EQ (x2->getName (100), "Instance 3 MB Crossover 2");
    EXPECT_NEAR (plainDefault (*x2), 1000.0f, 0.01f);
    EXPECT_NEAR (plainDefault (*host.byId ("ins3_m_x1")), 100.0f, 0.01f);
    EXPECT_NEAR (plainDefault (*host.byId ("ins3_m_x3")), 10000.0f, 0.1f);
    // Logarithmic: the middle of the control is the geometric mean.
    EXPECT_NEAR (x2->convertFrom0to1 (0.5f), std::sqrt (20.0f * 20000.0f), 0.1f);

    auto* tc = dynamic_cast<juce::AudioParameterChoice*> (host.byId ("ins5_m4_tc"));
    ASSERT_NE (tc, nullptr);
    EXPECT_EQ (tc->getName (100), "Instance 5 MB Band 4 Release Type");
    EXPECT_EQ (tc->choices, juce::StringArray ({ "R1", "R2", "Auto" }));
    // getIndex reads the current value, not the default. The two agree as long as nothing has set
    // the parameter on the shared host.
    EXPECT_EQ (tc->getIndex(), 1);

    EXPECT_EQ (host.byId ("ins2_m3_thr")->getName (100), "Instance 2 MB Band 3 Threshold");
    // The knee range reaches below zero, so code that reads it cannot assume a width of 0 or more.
    EXPECT_FLOAT_EQ (host.byId ("ins1_m1_knee")->getNormalisableRange().start, -10.0f);

    // Skew centre 4: half way along the ratio control reads 4 : 1.
    EXPECT_NEAR (host.byId ("ins1_c_ratio")->convertFrom0to1 (0.5f), 4.0f, 0.005f);
}

TEST (ParameterLayout, ChoiceLists)
{
    const auto& host = LayoutHost::forEdition (1);
    // Returns an empty list for an ID that is missing or not a Choice, so the checks that follow
    // fail without a null access.
    auto choices = [&] (const juce::String& id)
    {
        auto* c = dynamic_cast<juce::AudioParameterChoice*> (host.byId (id));
        // An ASSERT cannot be used here, because it returns without a value and this lambda has to
        // return a list.
        EXPECT_NE (c, nullptr) << id;
        return c != nullptr ? c->choices : juce::StringArray();
    };

    const auto kinds = choices ("ins1_type");
    ASSERT_EQ (kinds.size(), 44);
    EXPECT_EQ (kinds[0], "Empty");
    EXPECT_EQ (kinds[12], "STARDRIFT");
    EXPECT_EQ (kinds[43], "CM-5511");

    const auto models = choices ("b1_adv");
    ASSERT_EQ (models.size(), 36);
    // Ties the parameter's entries to creativeFilterName index by index, so the two cannot drift
    // apart in order or spelling.
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ (models[i], juce::String (creativeFilterName (i)));
    EXPECT_EQ (models[35], "Gain");
    EXPECT_EQ (choices ("b1_adv_mode").size(), 15);
    EXPECT_EQ (choices ("b1_adv_mode")[14], "Phase 3 + LP 1");
    EXPECT_EQ (choices ("b1_adv_dtype"), juce::StringArray ({ "Soft", "Hard", "Asymmetric", "Diode" }));

    // The order is not by steepness: index 3 is 24 dB/oct, 8 is 30 and 12 is 3. A stored choice is
    // a position in this list, so sorting it or inserting an entry would give saved settings
    // another slope.
    const auto slopes = choices ("b1_slope");
    ASSERT_EQ (slopes.size(), 18);
    EXPECT_EQ (slopes[0], "6 dB/oct");
    EXPECT_EQ (slopes[3], "24 dB/oct");
    EXPECT_EQ (slopes[8], "30 dB/oct");
    EXPECT_EQ (slopes[12], "3 dB/oct");
    EXPECT_EQ (slopes[17], "Brickwall");

    EXPECT_EQ (choices ("b1_type")[9], "All pass");
    EXPECT_EQ (choices ("b1_lfo_div")[5], "1 bar");
    EXPECT_EQ (choices ("b1_sat_model")[2], "Dark Iron");
    EXPECT_EQ (choices ("mask_mode"), juce::StringArray ({ "Stereo", "Mid / Side", "Left / Right" }));
    EXPECT_EQ (choices ("lin_res")[1], "Medium");
    EXPECT_EQ (choices ("ins1_s_type"), juce::StringArray ({ "Silk", "Glow", "Bite", "Velvet" }));
}

// Covers indices outside the lists. For filter names -4 gives the first entry and both 36 and 59
// give the last, but 60 has a name of its own, "Custom", which is not among the parameter's 36
// choices.
TEST (ParameterLayout, CreativeNameLookupsClamp)
{
    EXPECT_STREQ (creativeFilterName (60), "Custom");
    EXPECT_STREQ (creativeFilterName (-4), "Off");
    EXPECT_STREQ (creativeFilterName (36), "Gain");
    EXPECT_STREQ (creativeFilterName (59), "Gain");
    EXPECT_STREQ (xpanderModeName (-1), "LP 4-pole");
    // The list has 15 entries, so 15 is one past the end and falls back to index 14.
    EXPECT_STREQ (xpanderModeName (15), "Phase 3 + LP 1");
    EXPECT_STREQ (creativeClipShapeName (2), "Asymmetric");
    EXPECT_STREQ (creativeClipShapeName (9), "Diode");
}

TEST (ParameterLayout, DefaultBandFrequencies)
{
    // Code counts bands and bays from 0 while IDs count from 1; the helpers add the one, so
    // callers must not.
    EXPECT_EQ (bandParamId (0, "freq"), "b1_freq");
    EXPECT_EQ (bandParamId (99, "q"), "b100_q");
    EXPECT_EQ (bayParamId (7, "on"), "ins8_on");

    const float firstFive[] { 28.0f, 180.0f, 1000.0f, 3800.0f, 9500.0f };
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ (defaultBandFrequency (i), firstFive[i]);
    // From index 5 on, the expected values fit 20 * 1000^(i / 99): 28.35 at 5, 610.77 at 49 and
    // 20000 at 99. The first five are fixed picks outside that curve.
    EXPECT_NEAR (defaultBandFrequency (5), 28.35f, 0.01f);
    EXPECT_NEAR (defaultBandFrequency (49), 610.77f, 0.01f);
    EXPECT_FLOAT_EQ (defaultBandFrequency (99), 20000.0f);
    // The sixth band therefore starts near the bottom again, between bands 1 and 2, so band order
    // must not be taken for frequency order.
    EXPECT_LT (defaultBandFrequency (5), defaultBandFrequency (4));
    EXPECT_GT (defaultBandFrequency (5), defaultBandFrequency (0));
    EXPECT_LT (defaultBandFrequency (5), defaultBandFrequency (1));

    // The host sees the same defaults on the freq parameters.
    const auto& host = LayoutHost::forEdition (1);
    // The parameter snaps to steps of 0.1, so 28.35 can come back up to 0.05 away; the extra 0.001
    // leaves room for float rounding.
    for (int band : { 0, 2, 4, 5, 50, 99 })
        EXPECT_NEAR (plainDefault (*host.byId (bandParamId (band, "freq"))), defaultBandFrequency (band), 0.051f) << band;
}

TEST (ParameterLayout, SkewedAndLogDefaultPositions)
{
    const auto& host = LayoutHost::forEdition (1);
    // The default as a host stores it, on the 0..1 scale. It shifts when the range or taper
    // changes, even if the plain default stays the same.
    struct Case { const char* id; float normalisedDefault; };
    const Case cases[] {
        { "wd_shift", 0.5052f }, { "wd_tight", 0.7022f }, { "wd_bassf", 0.3349f },
        { "b1_wshift", 0.5052f }, { "b1_wtight", 0.7022f },
        { "res_lo", 0.0f }, { "mask_lo", 0.0f }, { "env_lo", 0.0f },
        { "res_hi", 1.0f }, { "mask_hi", 1.0f }, { "env_hi", 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (host.byId (c.id)->getDefaultValue(), c.normalisedDefault, 1.0e-4f) << c.id;

    // Continuous skewed ranges have no step.
    EXPECT_EQ (host.byId ("wd_size")->getNormalisableRange().interval, 0.0f);
    // In a plain JUCE range a skew of 0.25 raises the position to the 4th power, so the middle of
    // the control lies 0.5^4 = 1/16 of the way up the range.
    EXPECT_FLOAT_EQ (host.byId ("wd_size")->getNormalisableRange().skew, 0.25f);
}

TEST (ParameterLayout, NonZeroChoiceAndBoolDefaults)
{
    const auto& host = LayoutHost::forEdition (1);
    struct Case { const char* id; float value; };
    // A Choice is given by its index and a Bool by 0 or 1. The last four rows default to zero and
    // serve as a contrast to the rest.
    const Case cases[] {
        { "b1_slope", 3 }, { "b1_place", 2 }, { "b1_lfo_div", 5 }, { "b1_sat_model", 2 },
        { "b1_on", 1 }, { "b1_lfo_sync", 1 }, { "b1_wwarm", 1 }, { "lin_res", 1 },
        { "mask_auto", 1 }, { "res_auto", 1 }, { "wd_warm", 1 }, { "ins1_s_auto", 1 },
        { "ins4_m2_on", 1 }, { "ins1_m1_tc", 1 },
        { "b1_used", 0 }, { "phase_mode", 0 }, { "b1_bphase", 0 }, { "ins1_type", 0 },
    };
    // Exact comparison works because both kinds snap to whole numbers on the way out of
    // plainDefault.
    for (const auto& c : cases)
        EXPECT_EQ (plainDefault (*host.byId (c.id)), c.value) << c.id;
}

TEST (ParameterLayout, FloatParametersShowTheirTextFamilies)
{
    const auto& host = LayoutHost::forEdition (1);
    struct Case { const char* id; float plain; const char* text; };
    // The text need not show the stored number: 50 for "b1_spec_den" reads "5 parts", 6 for
    // "b1_spec_amt" reads "-6.0 dB", and a rotation of 0 reads "C".
    const Case cases[] {
        { "b1_freq", 1000.0f, "1.000 kHz" },
        { "b1_freq", 440.0f, "440.0 Hz" },
        { "b1_gain", 0.0f, "+0.00 dB" },
        { "b1_q", 1.0f, "1.000" },
        { "b1_dyn_thr", -24.0f, "-24.0 dB" },
        { "b1_spec_den", 50.0f, "5 parts" },
        { "b1_spec_amt", 6.0f, "-6.0 dB" },
        { "b1_wrot", 0.0f, "C" },
        { "b1_lfo_rate", 1.0f, "1.0 Hz" },
        { "out_gain", 0.0f, "+0.00 dB" },
        { "mask_hi", 20000.0f, "20.0 kHz" },
        { "wd_bassg", 0.0f, "0.0 dB" },
        { "ins1_c_thr", 0.0f, "0.0 dB" },
        { "ins1_c_ratio", 4.0f, "4.0 : 1" },
        { "ins1_c_att", 10.0f, "10 ms" },
        { "ins1_m_x2", 1000.0f, "1.00 kHz" },
        { "ins1_s_tone", 0.0f, "0" },
        // No family of their own: JUCE's number text at the step's decimals.
        { "ins1_m1_knee", -2.5f, "-2.50" },
        { "ins1_m1_bite", 1.0f, "1.00" },
    };
    for (const auto& c : cases)
    {
        auto* p = host.byId (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        // getText expects a normalised value, so the plain one is converted first and passes
        // through the range's snapping. The 0 asks for text without a length limit.
        EXPECT_EQ (p->getText (p->convertTo0to1 (c.plain), 0), juce::String (c.text)) << c.id;
    }
}

// The reverse direction of the text test. Where the display rescales or flips the sign, reading
// has to undo it: "5" becomes 50 for "b1_spec_den" and "-6 dB" becomes 6 for "b1_spec_amt".
TEST (ParameterLayout, TypedTextIsReadByTheParameterFamilies)
{
    const auto& host = LayoutHost::forEdition (1);
    struct Case { const char* id; const char* typed; float plain; };
    const Case cases[] {
        { "b1_freq", "2 kHz", 2000.0f },
        { "b1_freq", "1.5k", 1500.0f },
        { "b1_gain", "-3.5 dB", -3.5f },
        { "b1_spec_den", "5", 50.0f },
        { "b1_spec_amt", "-6 dB", 6.0f },
        { "b1_prot", "-45\xc2\xb0", -45.0f },
        { "in_gain", "30", 12.0f },     // clamped by the range
    };
    for (const auto& c : cases)
    {
        auto* p = host.byId (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        // fromUTF8 is needed for the row with the degree sign, which takes two bytes.
        // getValueForText returns a normalised value, hence the conversion back. The tolerance is
        // 2 at 2000, and negative values get the floor of 0.001.
        EXPECT_NEAR (p->convertFrom0to1 (p->getValueForText (juce::String::fromUTF8 (c.typed))), c.plain, 1.0e-3f * std::max (1.0f, c.plain))
            << c.id << " <- " << c.typed;
    }
}
