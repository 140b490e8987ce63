/*
 * Pins down the exact wording of the unit texts: titles, readouts, graph labels, lane titles,
 * settings and info lines and the splitter's lines, plus the numbers behind the transfer-curve
 * overlays. No processor or screen is built. Where a text depends on settings, a map of parameter
 * suffixes and values goes through reader, which turns it into the lookup the text function is
 * given along with the kind number. A suffix left out reads as 0, so a case can list just the
 * values that matter to it.
 */
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackSlotParams.h"
#include "editor/rack/RackNames.h"
#include "editor/units/UnitTexts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
    using Values = std::map<std::string, float>;

    // The lambda captures the map by copy, so the returned function stays valid after a temporary
    // map passed in the call is gone. An unknown suffix gives 0 and no error, so a misspelt one
    // shows only as unexpected text.
    unittexts::ValueOf reader (const Values& values)
    {
        return [values] (const char* suffix) {
            const auto it = values.find (suffix);
            return it != values.end() ? it->second : 0.0f;
        };
    }

    // The values are plain, not normalised: a selector holds its index, such as 13 for a_mic, and
    // an amount its own unit, such as 50 for a lift of 50 %.
    struct LineCase
    {
        int kind;
        Values values;
        const char* text;
    };
}

TEST (UnitTexts, TitlesOfTheLaterKindsAreTheRacksModelAndCategory)
{
    EXPECT_EQ (unittexts::title (28), "HX-69 MIC / LINE PREAMP + EQ");
    EXPECT_EQ (unittexts::title (29), "AX-102 MASTERING TAPE MACHINE");
    EXPECT_EQ (unittexts::title (2), "SATURATION");
    EXPECT_EQ (unittexts::title (16), "SK-1 TUBE SATURATOR");
    // Kinds run from 1 to 43; 0 and 44 lie just outside and give an empty title.
    EXPECT_EQ (unittexts::title (0), "");
    EXPECT_EQ (unittexts::title (44), "");
    // From 17 on the title is the rack's model code, a space and the rack's category, so renaming
    // a module there changes the title too. The loop after this one asks only for some text, which
    // also covers kinds 1 to 16.
    for (int kind = 17; kind <= 43; ++kind)
        EXPECT_EQ (unittexts::title (kind), juce::String (moduleModelCode ((unsigned) kind)) + " " + moduleCategoryName ((unsigned) kind)) << kind;
    for (int kind = 1; kind <= 43; ++kind)
        EXPECT_FALSE (unittexts::title (kind).isEmpty()) << kind;
}

TEST (UnitTexts, ReadoutsAndMarkerLabels)
{
    struct Case { int kind; float r; const char* text; };
    // Reductions come in as positive dB and are printed with a minus. Up to 0.05 the text is a
    // plain 0.0 dB, so no "-0.0" appears. Kind 26 shows a share of 9 instead: 4.5 / 9 = 50 %, held
    // within 0 .. 100 %.
    for (const auto& c : { Case { 1, 0.05f, "0.0 dB" }, Case { 1, 0.0f, "0.0 dB" }, Case { 1, 3.4f, "-3.4 dB" },
                           Case { 9, 0.06f, "-0.1 dB" }, Case { 26, 9.0f, "S 100 %" }, Case { 26, 20.0f, "S 100 %" },
                           Case { 26, 4.5f, "S 50 %" }, Case { 26, -1.0f, "S 0 %" } })
        EXPECT_EQ (unittexts::reductionReadout (c.kind, c.r), c.text) << c.kind << " " << c.r;

    // From 1000 Hz up the label changes to kHz with two decimals; below that, 180.25 and 999.9
    // keep just the decimals they have.
    EXPECT_EQ (unittexts::crossoverLabel (2500.0), "2.50 kHz");
    EXPECT_EQ (unittexts::crossoverLabel (180.25), "180.25 Hz");
    EXPECT_EQ (unittexts::crossoverLabel (1000.0), "1.00 kHz");
    EXPECT_EQ (unittexts::crossoverLabel (999.9), "999.9 Hz");
    EXPECT_EQ (unittexts::bandLabel (2, 3.4f), "2   -3.4 dB");
    EXPECT_EQ (unittexts::bandLabel (1, 0.05f), "1   0.0 dB");

    // The two grids differ in case: a small k for the band grid, a capital K for the response
    // grid.
    EXPECT_EQ (unittexts::bandGridLabel (1000), "1k");
    EXPECT_EQ (unittexts::bandGridLabel (500), "500");
    EXPECT_EQ (unittexts::responseGridLabel (20000), "20K");
    EXPECT_EQ (unittexts::signedDbLabel (6), "+6");
    EXPECT_EQ (unittexts::signedDbLabel (0), "0");
    EXPECT_EQ (unittexts::signedDbLabel (-12), "-12");
}

TEST (UnitTexts, LaneTitles)
{
    struct Case { int kind; const char* text; };
    // Where the lane holds something other than plain gain reduction, the title says what; kinds 1
    // and 43 keep the plain one.
    for (const auto& c : { Case { 26, "S DETECT (THE SHARE SENT TO THE S CHANNEL)" }, Case { 25, "LEVELS (A CLEAN STAGE: NO GAIN REDUCTION)" },
                           Case { 16, "SATURATION (PEAKS HELD DOWN)" }, Case { 36, "DRIVE (PEAKS HELD DOWN)" },
                           Case { 19, "LEVELS (AN EQ: NO GAIN REDUCTION)" }, Case { 31, "CLIP (PEAKS HELD DOWN)" },
                           Case { 1, "GAIN REDUCTION" }, Case { 43, "GAIN REDUCTION" } })
        EXPECT_EQ (unittexts::laneTitle (c.kind), c.text) << c.kind;
}

TEST (UnitTexts, SettingsLines)
{
    // Several rows convert a value before printing: n_sat 0.5 reads 5.0, t_ratio 0.25 is inverted
    // to 4.0 : 1 and cl_lift 12.6 rounds to 13 %. A c_ratio of 0.5 is raised to 1.0, and 5000
    // reads Inf. Where a model lacks an option, its stored value is ignored.
    const LineCase cases[] {
        { 8, { { "o_model", 1.0f }, { "o_lim", 1.0f } }, "GRAY  LIMIT" },
        { 8, { { "o_model", 0.0f }, { "o_lim", 1.0f } }, "MK1  COMP" },           // the first model has no limit
        { 17, { { "a_input", 1.0f }, { "a_mic", 2.0f } }, "MIC -30  EQ OUT" },
        { 17, { { "a_input", 1.0f }, { "a_mic", 13.0f }, { "a_eql", 1.0f } }, "MIC OFF  EQ IN" },
        { 17, { { "a_input", 0.0f }, { "a_line", 5.0f } }, "LINE +5  EQ OUT" },
        { 16, { { "n_sat", 0.5f }, { "n_type", 1.0f } }, "SATURATION 5.0  NEUTRAL" },
        { 16, { { "n_sat", 0.0f }, { "n_type", 9.0f } }, "OFF  KEEP HIGH" },
        { 15, { { "x_ratio", 3.0f }, { "x_knee", 1.0f }, { "x_brit", 1.0f } }, "4:1  NORM  BRIT" },
        { 14, { { "k_model", 2.0f } }, "670 LEGACY" },
        { 13, { { "v_mode", 3.0f } }, "MODE M + V" },
        { 12, { { "e_ratio", 3.0f }, { "e_head", 3.0f } }, "4 : 1   HEADROOM 16 dB" },
        { 11, { { "d_mode1", 2.0f } }, "CH 1  COMP 2" },
        { 10, { { "t_ratio", 0.25f }, { "t_mode", 2.0f } }, "4.0 : 1   MAN" },
        { 9, { { "f_model", 2.0f }, { "f_ratio", 4.0f } }, "AE   2+20 : 1" },
        { 9, { { "f_model", 3.0f }, { "f_ratio", 4.0f } }, "CLASSIC   ALL" },
        { 9, { { "f_model", 4.0f }, { "f_ratio", 0.0f } }, "LN LEGACY   4 : 1" },
        { 23, { { "u_model", 1.0f }, { "u_pos", 3.0f } }, "176   12 : 1" },
        { 23, { { "u_model", 0.0f }, { "u_pos", 3.0f } }, "175-B   HI" },             // the 175-B has two positions
        { 31, { { "cl_mode", 1.0f }, { "cl_lift", 50.0f }, { "cl_os", 1.0f } }, "HARD   LIFT 50 %   4X OS" },
        { 31, { { "cl_lift", 12.6f } }, "SOFT   LIFT 13 %   OS OFF" },
        { 22, { { "b_ratio", 1.0f }, { "b_head", 3.0f }, { "b_rel", 4.0f } }, "4 : 1   HEADROOM 16   AUTO" },
        { 7, { { "r_comp", 1.0f } }, "Inf : 1" },
        { 1, { { "c_ratio", 0.5f } }, "1.0 : 1" },
        { 1, { { "c_ratio", 4.0f } }, "4.0 : 1" },
        { 1, { { "c_ratio", 5000.0f } }, "Inf : 1" },
        { 43, { { "cm_ratio", 4.0f } }, "10 : 1" },
        { 43, { { "cm_ratio", 0.0f } }, "2 : 1" },
    };
    // The message gives only the kind, and several rows share one, so a failing row is found by
    // its expected text.
    for (const auto& c : cases)
        EXPECT_EQ (unittexts::settingsLine (c.kind, reader (c.values)), c.text) << c.kind;
}

TEST (UnitTexts, InfoLines)
{
    // Selectors round to the nearest index, so y_ir 2.6 reads IR 3, while a blend of 12.5 keeps
    // its decimal. With the seven bands of kind 33 at +2 dB the average is 2, and the output line
    // shows -2.0 dB. An empty map gives the text for settings that are all zero.
    const LineCase cases[] {
        { 27, { { "y_ir", 3.0f }, { "y_blend", 50.0f } }, "IR 3  BLEND 50 %  LOW-LEVEL RESPONSE (TILTS + IR)" },
        { 27, { { "y_ir", 2.6f }, { "y_blend", 12.5f } }, "IR 3  BLEND 12.5 %  LOW-LEVEL RESPONSE (TILTS + IR)" },
        { 30, { { "ox_path", 1.0f }, { "ox_ips", 1.0f }, { "ox_eq", 1.0f } }, "15 IPS  CCIR  (SMALL SIGNAL, RE 1 KHZ)" },
        { 30, { { "ox_path", 1.0f } }, "7.5 IPS  NAB  (SMALL SIGNAL, RE 1 KHZ)" },
        { 33, { { "tb_50", 2.0f }, { "tb_130", 2.0f }, { "tb_320", 2.0f }, { "tb_800", 2.0f }, { "tb_2k", 2.0f }, { "tb_5k", 2.0f }, { "tb_12k", 2.0f } },
          "OUTPUT -2.0 dB (LEVEL COMPENSATION, INCLUDED)" },
        { 18, { { "q_airf", 3.0f } }, "AIR 10K   EQ OUT" },
        { 18, { { "q_airf", 0.0f }, { "q_in", 1.0f } }, "AIR OFF" },
        { 25, { { "j_in", 3.0f }, { "j_phase", 1.0f } }, "INPUT +3.0 dB   PHASE" },
        { 25, { { "j_in", -1.5f } }, "INPUT -1.5 dB" },
        { 29, { { "l_path", 1.0f }, { "l_ips", 2.0f }, { "l_tape", 3.0f }, { "l_width", 0.0f }, { "l_emph", 1.0f } },
          "REPRO  15 IPS  GP9  1/4 IN  CCIR  (RELATIVE TO 1 KHZ)" },
        { 37, { { "te_min", 1.0f } }, "PE 1C + ME 1B IN SERIES" },
        { 37, {}, "BOTH EQS OUT" },
        { 34, {}, "EQ OUT" },
        { 32, { { "pq_in", 1.0f } }, "THE BANDS INTERACT, AS ON THE UNIT" },
        { 24, { { "z_model", 1.0f } }, "610-B  LOW-LEVEL RESPONSE (EQ, GAIN STEPS)" },
        { 36, {}, "LINE  LOW-LEVEL RESPONSE (RE 1 KHZ)" },
        { 20, {}, "LOW-LEVEL RESPONSE" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (unittexts::infoLine (c.kind, reader (c.values)), c.text) << c.kind;

    // The preamp's gain and the equaliser's output come from their own gain laws.
    const auto vs212 = unittexts::infoLine (21, reader ({ { "p_input", 1.0f }, { "p_mic", 0.5f }, { "p_pad", 1.0f } }));
    // Only the fixed words are compared, so a change to the gain law does not break this check.
    EXPECT_TRUE (vs212.startsWith ("VISION MIC  ")) << vs212;
    EXPECT_TRUE (vs212.endsWith (" dB  PAD")) << vs212;
    EXPECT_TRUE (unittexts::infoLine (19, reader ({ { "r_out", 0.5f } })).startsWith ("OUTPUT "));
}

TEST (UnitTexts, SplitterLines)
{
    // The result is indexed by line, and the blank lines at 4 and 8 are part of the layout, so a
    // line inserted above them shifts the indices that follow.
    Sx1Params p;
    p.w_lvln = 0.0f;           // the level table's first entry is silence
    p.w_lvls = 0.7f;           // 0 dB
    p.w_solos = true;
    p.w_srange = false;
    p.w_bright = 0.5f;
    const auto lines = unittexts::sx1Lines (p, 48000.0);
    EXPECT_EQ (lines[0], "S WHEN ALL THREE ARE MET:");
    EXPECT_EQ (lines[1], "BRIGHTNESS  >= 50.0");
    EXPECT_EQ (lines[4], "");
    EXPECT_EQ (lines[6], "S-RANGE  OFF");
    EXPECT_EQ (lines[7], "NON-S  -oo dB     S  0.0 dB SOLO");
    EXPECT_EQ (lines[8], "");
    EXPECT_TRUE (lines[9].startsWith ("LATENCY  ") && lines[9].endsWith (" SAMPLES")) << lines[9];

    p.w_srange = true;
    p.w_smax = 1.0f;
    p.w_smin = 0.0f;
    EXPECT_EQ (unittexts::sx1Lines (p, 0.0)[6], "S-RANGE  MAX 6.0 dB   MIN -80.0 dB");
}

TEST (UnitTexts, TransferOverlaysOfTheTubeMasteringCompressor)
{
    // Its threshold steps read 0 .. -11 dB and its ratio five steps; it draws no knee band.
    const auto o = unittexts::overlays (43, reader ({ { "cm_thr", 5.0f }, { "cm_ratio", 3.0f }, { "c_knee", 12.0f }, { "c_thr", -30.0f } }));
    // Step 5 of cm_thr gives -5 dB and step 3 of cm_ratio gives 6 : 1. The c_thr of -30 and the
    // c_knee of 12 in the same map must leave no trace, as kind 43 does not take its overlay from
    // them.
    EXPECT_TRUE (o.thresholdLine);
    EXPECT_FLOAT_EQ (o.threshold, -5.0f);
    EXPECT_FLOAT_EQ (o.ratio, 6.0f);
    EXPECT_FLOAT_EQ (o.knee, 0.0f);

    // Kind 1 takes the same two c_ values as they stand, in dB.
    const auto vc1 = unittexts::overlays (1, reader ({ { "c_thr", -30.0f }, { "c_knee", 6.0f } }));
    EXPECT_TRUE (vc1.thresholdLine);
    EXPECT_FLOAT_EQ (vc1.threshold, -30.0f);
    EXPECT_FLOAT_EQ (vc1.knee, 6.0f);
    // Kind 8 draws no threshold line at all, and kind 22 reports no knee even when c_knee is set.
    EXPECT_FALSE (unittexts::overlays (8, reader ({})).thresholdLine);
    EXPECT_FLOAT_EQ (unittexts::overlays (22, reader ({ { "c_knee", 6.0f } })).knee, 0.0f);
}
