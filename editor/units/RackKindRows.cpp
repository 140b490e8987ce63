/*
 * Holds one constant table with a row for each module kind: faceplate colours and meter, place in
 * the module browser, unit screen layout and knobs, and for one kind a curve of its own for the
 * transfer plot. Callers reach a row through a lookup by kind number, and read the browser's list
 * as a pointer plus a count. That list is derived from the table at compile time, so a kind's
 * browser place is written once, in its row. Static assertions check the table's length, order,
 * needed fields and browser places, so a row that breaks one of these rules stops the build.
 * Nothing here changes at run time, and no setup call is needed before the lookups.
 */
#include "editor/units/RackKindRows.h"

#include "dsp/rack/RackSlotParams.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rackkinds
{
    namespace
    {
        // The steps are in dB, rising, and finer at the low end: 1 dB apart up to 4, 2 dB apart up
        // to 10, then a jump of 4 to 14. The array stands at namespace scope because a LedSteps
        // keeps only a pointer to it, so it has to outlive every row that refers to it.
        constexpr float ledDb8[] { 1, 2, 3, 4, 6, 8, 10, 14 };
        // The first eight steps equal those of ledDb8; 20 and 30 are added on top, so the bar
        // reaches further without changing its lower part. A change to the shared steps in one
        // array does not carry over to the other.
        constexpr float ledDb10[] { 1, 2, 3, 4, 6, 8, 10, 14, 20, 30 };
        // A finer scale: 1 dB apart up to 8, 2 dB apart up to 14, then 3 dB apart up to 26. It has
        // more steps than ledDb10 but ends lower, at 26 instead of 30.
        constexpr float ledDb15[] { 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 17, 20, 23, 26 };
        // For kinds whose meter is not an LED bar. The null pointer and the zero count belong
        // together: everyModuleHasItsFields() accepts an LED bar only with a count above 0 and a
        // non-null array, and any other meter only when that pair is not there.
        constexpr LedSteps noSteps { nullptr, 0 };
        // The count is written by hand beside the array, because the pointer in LedSteps no longer
        // carries the length. Add or remove a step in ledDb8 and the 8 must follow, since the
        // field check asks only whether the count is above 0. The plain compressor row uses this
        // one.
        constexpr LedSteps ledSteps8 { ledDb8, 8 };
        // Used by the stardrift row. The same rule holds as for ledSteps8: the count must equal
        // the number of entries in its array, because a larger one would describe steps past the
        // array's end.
        constexpr LedSteps ledSteps10 { ledDb10, 10 };
        // Used by the xc8 row, the longest bar in the table. The 15 is made up of eight steps from
        // 1 to 8, three from 10 to 14 and four from 17 to 26.
        constexpr LedSteps ledSteps15 { ledDb15, 15 };

        // For rows whose unit screen is not the compressor layout: the empty bay, saturation and
        // multiband. The compressor layout asks for at least one knob suffix, so a row there fills
        // in three lists instead. Those lists run in parallel by position: entry 0 of the
        // suffixes, of the labels and of the help texts belong to the same knob, and a null suffix
        // marks a position without a parameter. When a knob moves to another position, all three
        // entries have to move with it.
        constexpr KnobSet noKnobs {};

        /** A gain knob's dB as the transfer plot reads it: held to +-48 dB, 0 when not finite. */
        double plotGainDb (float v) noexcept
        {
            // The finite test has to come first: a NaN compares false with both bounds, so the
            // clamp alone would hand it on and the plotted level would become NaN too. An infinite
            // value gives 0 as well, not the nearest bound. So 60 becomes 48, -100 becomes -48, 6
            // stays 6 and +infinity becomes 0. The cast to double gives the clamp three arguments
            // of one type, which its template needs.
            return std::isfinite (v) ? std::clamp ((double) v, -48.0, 48.0) : 0.0;
        }

        // The level curve of the ds1 row, stored there as the optional last field; the other rows
        // leave that field out. It adds the two gains to the level v, so the result is a straight
        // line with a slope of 1 that only shifts up or down. With v = -20, an input gain of +6
        // and an output gain of -3 the result is -17. Each gain is held to 48 dB on its own, so
        // together they can move the line by up to 96 dB. The threshold, range and mix in p have
        // no effect here.
        double ds1Curve (const RackSlotParams& p, double v) noexcept
        {
            // The de-esser listens above 2 kHz: the 1 kHz tone of the plot passes through
            // its input and output gains untouched.
            return v + plotGainDb (p.ds1.ds_in) + plotGainDb (p.ds1.ds_out);
        }

        // The limiter texts the two tube-and-FET limiters share; the tube one then
        // replaces two of them.
        constexpr const char* limiterInputHelp = "INPUT: drives the fixed threshold - more input = more limiting";
        // Read by the fet76 row only. The tl17 row has its own attack text, because its scale
        // starts at 0.25 and its OFF position means no compression. Mind the direction: here a
        // higher number is faster, while on the attack knobs of dualComp, stardrift and xc8 a
        // higher number is slower.
        constexpr const char* limiterAttackHelp = "ATTACK 1 (slow) .. 7 (fast); fully left = OFF (Rev A / Rev E) or SLO (AE)";
        // Also read by the fet76 row only. The tl17 row spells out its release text itself, so an
        // edit here does not reach that row. As with the attack, a higher number means faster.
        constexpr const char* limiterReleaseHelp = "RELEASE 1 (slow) .. 7 (fast)";
        // Read by both the fet76 and the tl17 row, in the sixth knob position, where their output
        // parameters f_out and u_out stand. An edit here changes both units, as it does for the
        // input text, so wording that fits only one of them belongs in that row.
        constexpr const char* limiterOutputHelp = "OUTPUT: the level after the limiter";

        // One row per kind, read as a table.
        // clang-format off
        // Each row: the kind;
        //   faceplate { face, ink, label colours, meter, LED steps, lamp caption, lamp's full-heat
        //               reduction, model or set parameter };
        //   module browser { place, group };
        //   unit screen { layout, title, meter panel title, knee band, threshold line, response };
        //   the unit screen's knobs { suffixes }, { labels }, { help texts };
        //   the transfer plot's level curve, for a kind that brings its own (optional).
        constexpr KindRow rows[] {
            { ModuleKind::empty,
              { 0xff383838u, 0xfff6f6f6u, 0xffc6c6c6u, Meter::none, noSteps, "", 0.0f, nullptr },
              { 0, BrowserGroup::compressors },
              { UnitLayout::none, "", nullptr, false, false, false },
              noKnobs },
            { ModuleKind::compressor,
              { 0xff383838u, 0xfff6f6f6u, 0xffc6c6c6u, Meter::ledBar, ledSteps8, "", 0.0f, nullptr },
              { 0, BrowserGroup::compressors },
              { UnitLayout::compressor, "VCA COMPRESSOR", nullptr, true, true, false },
              { { "c_thr", "c_ratio", "c_att", "c_rel", "c_knee", "c_makeup", "c_mix" },
                { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
                {} } },
            { ModuleKind::saturation,
              { 0xff4a4a4au, 0xffffffffu, 0xffd2d2d2u, Meter::lamp, noSteps, "HEAT", 0.0f, nullptr },
              { 38, BrowserGroup::colour },
              { UnitLayout::saturation, "SATURATION", nullptr, false, false, false },
              noKnobs },
            { ModuleKind::multiband,
              { 0xff2c2c2cu, 0xfff4f4f4u, 0xffbdbdbdu, Meter::none, noSteps, "", 0.0f, nullptr },
              { 37, BrowserGroup::compressors },
              { UnitLayout::multiband, "MULTIBAND COMPRESSION", nullptr, false, false, false },
              noKnobs },
            { ModuleKind::fetCompressor,
              { 0xff121212u, 0xfff2f2f2u, 0xffbdbdbdu, Meter::needle, noSteps, "", 0.0f, nullptr },
              { 0, BrowserGroup::compressors },
              { UnitLayout::compressor, "FET COMPRESSOR", nullptr, true, true, false },
              { { "c_thr", "c_ratio", "c_att", "c_rel", "c_knee", "c_makeup", "c_mix" },
                { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
                {} } },
            { ModuleKind::optoCompressor,
              { 0xffbdbdbdu, 0xff0a0a0au, 0xff2e2e2eu, Meter::needle, noSteps, "", 0.0f, nullptr },
              { 0, BrowserGroup::compressors },
              { UnitLayout::compressor, "OPTO COMPRESSOR", nullptr, true, true, false },
              { { "c_thr", "c_ratio", "c_att", "c_rel", "c_knee", "c_makeup", "c_mix" },
                { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
                {} } },
            { ModuleKind::variMuCompressor,
              { 0xff232323u, 0xfff0f0f0u, 0xffbababau, Meter::needle, noSteps, "", 0.0f, nullptr },
              { 0, BrowserGroup::compressors },
              { UnitLayout::compressor, "VARI-MU COMPRESSOR", nullptr, true, true, false },
              { { "c_thr", "c_ratio", "c_att", "c_rel", "c_knee", "c_makeup", "c_mix" },
                { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
                {} } },
            { ModuleKind::rms160Compressor,
              { 0xff161616u, 0xfff4f4f4u, 0xffbdbdbdu, Meter::none, noSteps, "", 0.0f, nullptr },
              { 1, BrowserGroup::compressors },
              { UnitLayout::compressor, "RMS 160 COMPRESSOR", nullptr, false, true, false },
              { { "r_thr", "r_comp", nullptr, nullptr, nullptr, "r_gain", "r_mix" },
                { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
                {} } },
            { ModuleKind::opto2a,
              { 0xffa4a4a4u, 0xff060606u, 0xff222222u, Meter::needle, noSteps, "", 0.0f, "o_model" },
              { 2, BrowserGroup::compressors },
              { UnitLayout::compressor, "OPTO 2A LEVELER", nullptr, false, false, false },
              { { "o_pr", "o_gain", nullptr, nullptr, nullptr, "o_emph", "o_mix" },
                { "PEAK RED.", "GAIN", nullptr, nullptr, nullptr, "EMPHASIS", nullptr },
                { "PEAK REDUCTION: how hard the cell is driven - more = more leveling",
                  "GAIN: the output level (the unit's own gain law)",
                  nullptr,
                  nullptr,
                  nullptr,
                  "EMPHASIS: the side chain listens less to the lows and mids (MK1 / GRAY / SILVER)",
                  nullptr } } },
            { ModuleKind::fet76,
              { 0xff0a0a0au, 0xfff8f8f8u, 0xffc4c4c4u, Meter::needle, noSteps, "", 0.0f, "f_model" },
              { 3, BrowserGroup::compressors },
              { UnitLayout::compressor, "FET 76 LIMITER", nullptr, true, false, false },
              { { "f_in", nullptr, "f_att", "f_rel", nullptr, "f_out", "f_mix" },
                { "INPUT", nullptr, nullptr, nullptr, nullptr, "OUTPUT", nullptr },
                { limiterInputHelp,
                  nullptr,
                  limiterAttackHelp,
                  limiterReleaseHelp,
                  nullptr,
                  limiterOutputHelp,
                  nullptr } } },
            { ModuleKind::tube1b,
              { 0xff2f2f2fu, 0xfff4f4f4u, 0xffc8c8c8u, Meter::needle, noSteps, "", 0.0f, nullptr },
              { 4, BrowserGroup::compressors },
              { UnitLayout::compressor, "TUBE 1B COMPRESSOR", nullptr, true, true, false },
              { { "t_thr", "t_ratio", "t_att", "t_rel", nullptr, "t_gain", "t_mix" },
                { nullptr, nullptr, nullptr, nullptr, nullptr, "GAIN", nullptr },
                { "THRESHOLD: where the compression starts (the unit's legend; fully left = OFF)",
                  "RATIO 2 : 1 .. 10 : 1",
                  "ATTACK 0 (fast) .. 10 (slow) - used in MAN and F/M (FIX has its own fast timing)",
                  "RELEASE 0 (fast) .. 10 (slow) - used in MAN and F/M",
                  nullptr,
                  "GAIN: the output level after the compressor (0.0 dB at about a third of the knob)",
                  nullptr } } },
            { ModuleKind::dualComp,
              { 0xff262626u, 0xfff4f4f4u, 0xffc0c0c0u, Meter::needle, noSteps, "", 0.0f, nullptr },
              { 5, BrowserGroup::compressors },
              { UnitLayout::compressor, "DUAL COMP LIMITER", nullptr, false, false, false },
              { { "d_in1", nullptr, "d_att1", "d_rel1", nullptr, "d_out1", "d_mix" },
                { "INPUT", nullptr, nullptr, nullptr, nullptr, "OUTPUT", nullptr },
                { "INPUT (channel 1): drives the fixed threshold and the saturation - more input = more compression and colour",
                  nullptr,
                  "ATTACK 1 (fast) .. 11 (slow), stepped; the times depend on the mode (COMP 1 / COMP 2 / LIMIT)",
                  "RELEASE 1 (fast) .. 11 (slow)",
                  nullptr,
                  "OUTPUT (channel 1): the level after the compressor (AUTO GAIN sets it for you)",
                  nullptr } } },
            { ModuleKind::stardrift,
              { 0xff141414u, 0xfff6f6f6u, 0xffbcbcbcu, Meter::ledBar, ledSteps10, "", 0.0f, nullptr },
              { 6, BrowserGroup::compressors },
              { UnitLayout::compressor, "STARDRIFT DISTORTION COMPRESSOR", nullptr, false, false, false },
              { { "e_in", nullptr, "e_att", "e_rel", nullptr, "e_out", "e_mix" },
                { "INPUT", nullptr, nullptr, nullptr, nullptr, "OUTPUT", nullptr },
                { "INPUT 0 .. 10: drives the fixed threshold - more input = more compression and distortion",
                  nullptr,
                  "ATTACK 0 (fast) .. 10 (slow)",
                  "RELEASE 0 (fast) .. 10 (slow); the unit adds a slower, program-dependent tail",
                  nullptr,
                  "OUTPUT: above the middle it drives the output clipper, below it turns the level down after it",
                  nullptr } } },
            { ModuleKind::vodidu,
              { 0xff1f1f1fu, 0xfff4f4f4u, 0xffbebebeu, Meter::needle, noSteps, "", 0.0f, nullptr },
              { 7, BrowserGroup::compressors },
              { UnitLayout::compressor, "VODIDU M / V COMPRESSOR", nullptr, false, false, false },
              { { "v_in", nullptr, nullptr, "v_rec", nullptr, "v_out", "v_mix" },
                { "INPUT", nullptr, nullptr, nullptr, nullptr, "OUTPUT", nullptr },
                { "INPUT 0 .. 20: drives the fixed threshold - more input = more compression",
                  nullptr,
                  nullptr,
                  "V RECOVERY 0 (slow) .. 5 (fast)",
                  nullptr,
                  "OUTPUT 0 .. 20 (10 = unity)",
                  nullptr } } },
            { ModuleKind::fc670,
              { 0xff2a2a2au, 0xfff2f2f2u, 0xffbdbdbdu, Meter::needle, noSteps, "", 0.0f, "k_model" },
              { 8, BrowserGroup::compressors },
              { UnitLayout::compressor, "FC-670 VARI-MU LIMITER", nullptr, false, false, false },
              { { "k_in", "k_thr", nullptr, nullptr, nullptr, "k_out", "k_mix" },
                { "INPUT", "THRESHOLD", nullptr, nullptr, nullptr, "OUTPUT", nullptr },
                { "INPUT: drives the tube's fixed threshold",
                  "THRESHOLD: where the compression starts (higher = more compression)",
                  nullptr,
                  nullptr,
                  nullptr,
                  "OUTPUT: the level after the unit",
                  nullptr } } },
            { ModuleKind::xc8,
              { 0xff181818u, 0xfff4f4f4u, 0xffbababau, Meter::ledBar, ledSteps15, "", 0.0f, nullptr },
              { 11, BrowserGroup::compressors },
              { UnitLayout::compressor, "XC-8 MULTI-RATIO COMPRESSOR", nullptr, false, false, false },
              { { "x_in", nullptr, "x_att", "x_rel", nullptr, "x_out", "x_cmix" },
                { "INPUT", nullptr, nullptr, nullptr, nullptr, "OUTPUT", nullptr },
                { "INPUT -10 .. +10: drives the ratio's own threshold and the colour (GAIN LINK moves the OUTPUT the other way)",
                  nullptr,
                  "ATTACK 0 (fast) .. 10 (slow); the times change a little with the ratio",
                  "RELEASE 0 (fast) .. 10 (slow); the times change with the ratio",
                  nullptr,
                  "OUTPUT -10 .. +10: the level into the output stage (it saturates when pushed)",
                  "COMP MIX: the compressor blended with the dry signal (before SAT and the output stage)" } } },
            { ModuleKind::sk1,
              { 0xffd0d0d0u, 0xff0a0a0au, 0xff303030u, Meter::lamp, noSteps, "", 9.0f, nullptr },
              { 12, BrowserGroup::compressors },
              { UnitLayout::compressor, "SK-1 TUBE SATURATOR", "SATURATION (PEAKS HELD DOWN)", false, false, false },
              { { "n_sat", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
                { "SATURATION", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
                { "SATURATION OFF .. 10: drive into the tube stage (the output is levelled by the unit's own law); TYPE on the faceplate",
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr } } },
            { ModuleKind::nv73,
              { 0xff5e5e5eu, 0xfff8f8f8u, 0xffd4d4d4u, Meter::lamp, noSteps, "HEAT", 9.0f, nullptr },
              { 13, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, "DRIVE (PEAKS HELD DOWN)", false, false, false },
              { { "a_hf", "a_mf", "a_lf", nullptr, nullptr, "a_level", "a_out" },
                { "HF 12K", "MF", "LF", nullptr, nullptr, "LEVEL", "OUTPUT" },
                {} } },
            { ModuleKind::mq4,
              { 0xffe6e6e6u, 0xff0a0a0au, 0xff3a3a3au, Meter::none, noSteps, "", 0.0f, nullptr },
              { 14, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, "LEVELS (AN EQ: NO GAIN REDUCTION)", false, false, true },
              { { "q_sub", "q_40", "q_160", "q_650", "q_2k5", "q_air", "q_trim" },
                { "SUB", "40", "160", "650", "2.5K", "AIR", "TRIM" },
                {} } },
            { ModuleKind::fr4,
              { 0xff8a8a8au, 0xff060606u, 0xff262626u, Meter::none, noSteps, "", 0.0f, nullptr },
              { 15, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, "LEVELS (AN EQ: NO GAIN REDUCTION)", false, false, true },
              { { "r_40", "r_150", "r_1k8", "r_16k", nullptr, "r_out", "r_mix" },
                { "40", "150", "1.8K", "16K", nullptr, "OUTPUT", "MIX" },
                {} } },
            { ModuleKind::mg4,
              { 0xff444444u, 0xfff6f6f6u, 0xffcfcfcfu, Meter::none, noSteps, "", 0.0f, nullptr },
              { 16, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, "DRIVE (PEAKS HELD DOWN)", false, false, true },
              { { "g_low", "g_mid", "g_high", "g_air", "g_cal", "g_tc", "g_out" },
                { "LOW", "MID", "HIGH", "AIR", "CALIB", "TUBE COMP", "OUTPUT" },
                {} } },
            { ModuleKind::vs212,
              { 0xff6c6c6cu, 0xfffafafau, 0xffdadadau, Meter::lamp, noSteps, "CLIP", 3.0f, nullptr },
              { 17, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, "CLIP (PEAKS HELD DOWN)", false, false, true },
              { { "p_mic", "p_line", nullptr, nullptr, nullptr, "p_out", "p_mix" },
                { "MIC GAIN", "LINE GAIN", nullptr, nullptr, nullptr, "OUTPUT", "MIX" },
                {} } },
            { ModuleKind::gb4k,
              { 0xff353535u, 0xfff6f6f6u, 0xffc8c8c8u, Meter::needle, noSteps, "", 0.0f, nullptr },
              { 10, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, false, false, false },
              { { "b_thr", "b_ratio", "b_att", "b_rel", nullptr, "b_makeup", "b_mix" },
                { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
                { "THRESHOLD -15 .. +15 (the unit's legend; HEADROOM on the faceplate moves where it sits)",
                  "RATIO 2 / 4 / 10 : 1 (the ratio gets a little steeper the deeper it compresses, like the unit)",
                  "ATTACK 0.1 / 0.3 / 1 / 3 / 10 / 30 ms",
                  "RELEASE 0.1 / 0.3 / 0.6 / 1.2 s / AUTO (fast after short peaks, slow after long compression)",
                  nullptr,
                  "MAKE UP 0 .. +15 dB",
                  nullptr } } },
            { ModuleKind::tl17,
              { 0xff1f1f1fu, 0xfff4f4f4u, 0xffc2c2c2u, Meter::needle, noSteps, "", 0.0f, "u_model" },
              { 9, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, true, false, false },
              { { "u_in", nullptr, "u_att", "u_rel", nullptr, "u_out", "u_mix" },
                { "INPUT", nullptr, nullptr, nullptr, nullptr, "OUTPUT", nullptr },
                { limiterInputHelp,
                  nullptr,
                  "ATTACK: fully left = OFF (no compression); 0.25 .. 7 (0.25 and 0.5 are very slow)",
                  "RELEASE 1 (slow) .. 7 (fast)",
                  nullptr,
                  limiterOutputHelp,
                  nullptr } } },
            { ModuleKind::tp610,
              { 0xff767676u, 0xfffafafau, 0xffe0e0e0u, Meter::lamp, noSteps, "CLIP", 3.0f, "z_model" },
              { 18, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, "CLIP (PEAKS HELD DOWN)", false, false, true },
              { { "z_la", "z_lb", nullptr, nullptr, nullptr, "z_out", "z_mix" },
                { "610-A LEVEL", "610-B LEVEL", nullptr, nullptr, nullptr, "OUTPUT", "MIX" },
                {} } },
            { ModuleKind::cs4k,
              { 0xff2e2e30u, 0xfff6f6f6u, 0xffc4c4c4u, Meter::lamp, noSteps, "SIGNAL", 0.0f, nullptr },
              { 35, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, "LEVELS (A CLEAN STAGE: NO GAIN REDUCTION)", false, false, true },
              { { "j_in", nullptr, nullptr, nullptr, nullptr, nullptr, "j_mix" },
                { "INPUT", nullptr, nullptr, nullptr, nullptr, nullptr, "MIX" },
                {} } },
            { ModuleKind::sx1,
              { 0xff1a1a1cu, 0xfff6f6f6u, 0xffbdbdbdu, Meter::lamp, noSteps, "S DETECT", 9.0f, nullptr },
              { 0, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, "S DETECT (THE SHARE SENT TO THE S CHANNEL)", false, false, false },
              { { "w_bright", "w_loud", "w_noise", "w_window", "w_xfade", "w_lvln", "w_lvls" },
                { "BRIGHT", "LOUD", "NOISE", "WINDOW", "XFADE", "NON-S", "S" },
                { "BRIGHT|DARK 0 .. 100: how bright (high band vs low band) the input must be to count as S",
                  "QUIET|LOUD -100 .. 0 dB: the level the input must reach to count as S",
                  "TONE|NOISE 0 .. 100: how unpitched (noisy) the input must be to count as S",
                  "WINDOW 2 .. 20 ms: S events shorter than this are ignored (more latency when longer)",
                  "CROSSFADE 0.1 .. 100 ms: the cosine fades between the two channels (more latency when longer)",
                  "NON-S level -oo .. +12 dB",
                  "S level -oo .. +12 dB" } } },
            { ModuleKind::dl88,
              { 0xff3a3b3du, 0xfff8f8f8u, 0xffcacacau, Meter::lamp, noSteps, "LIMIT", 3.0f, "y_ir" },
              { 36, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, true, true, true },
              { { "y_in", "y_blend", "y_lf", "y_hf", "y_harm", "y_out", "y_mix" },
                { "INPUT", "IR BLEND", "LF TILT", "HF TILT", "HARMONICS", "OUTPUT", "MIX" },
                { nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  "HARMONICS: shapes DEGRADE (0 = the positive half bends, 50 % = straight, 100 % = both halves bend)",
                  nullptr,
                  nullptr } } },
            { ModuleKind::hx69,
              { 0xff2f3a4au, 0xfff4f1e8u, 0xffc9c4b6u, Meter::lamp, noSteps, "CLIP", 3.0f, nullptr },
              { 20, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, false, false, true },
              { { "h_mid", "h_bassg", nullptr, nullptr, nullptr, "h_level", "h_mix" },
                { "MID GAIN", "BASS GAIN", nullptr, nullptr, nullptr, "LEVEL", "MIX" },
                { nullptr,
                  "BASS GAIN: only with a BASS boost frequency selected (0 = off; just above 0 the bass boost's minimum lift is already there, like the unit)",
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr } } },
            { ModuleKind::ax102,
              { 0xff8e9196u, 0xff15171au, 0xff3a3d42u, Meter::lamp, noSteps, "CLIP", 3.0f, nullptr },
              { 21, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, false, false, true },
              { { "l_rec", nullptr, nullptr, nullptr, nullptr, "l_repro", "l_mix" },
                { "REC LEVEL", nullptr, nullptr, nullptr, nullptr, "REPRO LEVEL", "MIX" },
                { nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  "REPRO LEVEL: only with AUTO GAIN off (with it on, the machine keeps the level and REC only drives the tape)",
                  nullptr } } },
            { ModuleKind::ox15,
              { 0xff2b2723u, 0xffe9dcc4u, 0xffb3a487u, Meter::lamp, noSteps, "SAT", 3.0f, nullptr },
              { 22, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, true, true, true },
              { { "ox_in", nullptr, nullptr, nullptr, nullptr, "ox_out", "ox_mix" },
                { "INPUT", nullptr, nullptr, nullptr, nullptr, "OUTPUT", "MIX" },
                { "INPUT -12 .. +24 dB: how hard the tape is driven (the output is not compensated)",
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr } } },
            { ModuleKind::cl13,
              { 0xff1e2124u, 0xfff2f2f2u, 0xffb8bcc0u, Meter::lamp, noSteps, "CLIP", 3.0f, nullptr },
              { 23, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, "CLIP (PEAKS HELD DOWN)", false, false, false },
              { { "cl_in", "cl_ceil", nullptr, nullptr, "cl_lift", "cl_out", "cl_mix" },
                { "INPUT", "CEILING", nullptr, nullptr, "LIFT", "OUTPUT", "MIX" },
                { "INPUT 0 .. +12 dB: drive into the clipper",
                  "CEILING: where the clip sits; the output never passes it",
                  nullptr,
                  nullptr,
                  "LIFT 0 .. 100 %: raises the quieter parts under the ceiling (applied after the clip)",
                  nullptr,
                  nullptr } } },
            { ModuleKind::pq1a,
              { 0xff6c7d8eu, 0xfff7f6f0u, 0xffd3d9deu, Meter::none, noSteps, "", 0.0f, nullptr },
              { 25, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, false, false, true },
              { { "pq_lfb", "pq_lfa", "pq_hfb", "pq_hfq", "pq_hfa", nullptr, "pq_mix" },
                { "LF BOOST", "LF ATTEN", "HF BOOST", "BANDWIDTH", "HF ATTEN", nullptr, "MIX" },
                { "LF BOOST 0 .. 10 at the LOW FREQ selected on the faceplate (boost and atten together: the low end lifts and the low mids dip)",
                  "LF ATTEN 0 .. 10 at the LOW FREQ selected on the faceplate",
                  "HF BOOST 0 .. 10 at the HIGH FREQ selected on the faceplate",
                  "BANDWIDTH of the HF boost: 0 sharp .. 10 broad",
                  "HF ATTEN 0 .. 10: a shelf down at the ATTEN SEL frequency (5 / 10 / 20 kcs) on the faceplate",
                  nullptr,
                  nullptr } } },
            { ModuleKind::tb252,
              { 0xff2d3a33u, 0xfff2efe4u, 0xffbfc6bdu, Meter::none, noSteps, "", 0.0f, nullptr },
              { 34, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, false, false, true },
              { { "tb_50", "tb_130", "tb_320", "tb_800", "tb_2k", "tb_5k", "tb_12k" },
                { "50", "130", "320", "800", "2K", "5K", "12.5K" },
                {} } },
            { ModuleKind::ar4,
              { 0xff34373cu, 0xfff4f3eeu, 0xffc2c5cau, Meter::none, noSteps, "", 0.0f, nullptr },
              { 33, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, false, false, true },
              { { "ar_lf", "ar_lmf", "ar_hmf", "ar_hf", nullptr, "ar_out", "ar_mix" },
                { "LF", "LMF", "HMF", "HF", nullptr, "OUTPUT", "MIX" },
                { "LF shelf -15 .. +15 dB at the LF FREQ on the faceplate (50 / 80 / 100 / 150 Hz; it shares a stage with HF, so the two interact)",
                  "LMF peak -15 .. +15 dB at 250 / 500 / 1K / 2K (faceplate)",
                  "HMF peak -15 .. +15 dB at 3K / 5K / 7K / 9K (faceplate)",
                  "HF shelf -15 .. +15 dB at 8K / 10K / 12K / 15K (faceplate)",
                  nullptr,
                  "OUTPUT -24 .. +12 dB (6 dB per doubling)",
                  nullptr } } },
            { ModuleKind::mm1,
              { 0xff23262bu, 0xffeef2f6u, 0xffaab4c0u, Meter::needle, noSteps, "", 0.0f, nullptr },
              { 24, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, true, true, false },
              { { "mm_amount", "mm_lgain", nullptr, nullptr, "mm_lift", "mm_trim", "mm_mix" },
                { "AMOUNT", "LIMITER GAIN", nullptr, nullptr, "LIFT", "OUT TRIM", "PARALLEL MIX" },
                { "AMOUNT 0 .. 100 %: how much of the STYLE (chosen on the faceplate) is applied before the brick-wall limiter",
                  "LIMITER GAIN -18 .. +18 dB: drives the brick-wall limiter (ceiling -0.0005 dBFS)",
                  nullptr,
                  nullptr,
                  "LIFT 0 .. 100 %: the Clipper's lift, inside the limiter - quiet passages come up (up to +6 dB at 100 %), loud ones less and less, the ceiling stays put; a smooth level gain, no extra distortion (0 = off)",
                  "OUT TRIM 0 .. -1 dB after the limiter (-0.1 / -0.3 / -1 for the usual delivery ceilings)",
                  "PARALLEL MIX: 100 % = processed only; lower adds the unprocessed signal back in (the limiter is not affected)" } } },
            { ModuleKind::rm1,
              { 0xff1b1c1eu, 0xffe6c98au, 0xffb09a6cu, Meter::lamp, noSteps, "CLIP", 3.0f, nullptr },
              { 19, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, "DRIVE (PEAKS HELD DOWN)", false, false, true },
              { { "rm_in", nullptr, nullptr, nullptr, nullptr, "rm_out", "rm_mix" },
                { "INPUT", nullptr, nullptr, nullptr, nullptr, "OUTPUT", nullptr },
                { "INPUT 0 .. 10: the drive into the tube stage (with GAIN 40 .. 60 on the faceplate); the pot is silent below ~1.5",
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr,
                  "OUTPUT -60 .. +12 dB (0 dB at the centre)",
                  nullptr } } },
            { ModuleKind::te2,
              { 0xff9a9fa4u, 0xff17181au, 0xff4a4e53u, Meter::none, noSteps, "", 0.0f, nullptr },
              { 28, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, false, false, true },
              { { "te_lfb", "te_lfa", "te_hfb", "te_hfa", "te_mlp", "te_mdip", "te_mhp" },
                { "LF BOOST", "LF ATTEN", "HF BOOST", "HF ATTEN", "LOW PEAK", "MID DIP", "HIGH PEAK" },
                { "PE 1C LF BOOST 0 .. 10 at the LOW FREQ on the faceplate (boost and atten together: the low end lifts and the low mids dip)",
                  "PE 1C LF ATTEN 0 .. 10 at the LOW FREQ on the faceplate",
                  "PE 1C HF BOOST 0 .. 10 at the HIGH FREQ on the faceplate (BANDWIDTH on the faceplate)",
                  "PE 1C HF ATTEN 0 .. 10: a shelf down at the ATTEN SEL frequency (5 / 10 / 20 kHz) on the faceplate",
                  "ME 1B LOW PEAK 0 .. 10 at the LOW frequency on the faceplate (0.2 .. 1 kHz)",
                  "ME 1B MID DIP 0 .. 10 at the MID frequency on the faceplate (0.2 .. 7 kHz)",
                  "ME 1B HIGH PEAK 0 .. 10 at the HIGH frequency on the faceplate (1.5 .. 5 kHz)" } } },
            { ModuleKind::ds1,
              { 0xff2a1f3au, 0xfff0ecf8u, 0xffb6a9ccu, Meter::needle, noSteps, "", 0.0f, nullptr },
              { 26, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, true, true, false },
              { { "ds_thr", "ds_range", "ds_look", "ds_in", "ds_link", "ds_out", "ds_mix" },
                { "THRESHOLD", "RANGE", "LOOKAHEAD", "INPUT", "LINK", "OUTPUT", "MIX" },
                { "THRESHOLD -90 .. 0 dB: the level of the sibilance band (peak) above which the de-essing starts; the gain reduction grows up to RANGE as the level reaches 0 dBFS",
                  "RANGE 0 .. 24 dB: the most gain reduction",
                  "LOOKAHEAD 0 .. 15 ms: how early the gain reduction reaches the audio (the audio is always delayed 15 ms)",
                  nullptr,
                  "STEREO LINK 0 .. 100 %",
                  nullptr,
                  nullptr } },
              ds1Curve },
            { ModuleKind::cx3,
              { 0xffe8e8e6u, 0xff1a1a1au, 0xff55585cu, Meter::needle, noSteps, "", 0.0f, nullptr },
              { 27, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, true, true, false },
              { { "cx_amb", "cx_voice", "cx_rev", nullptr, nullptr, "cx_out", "cx_mix" },
                { "AMBIENCE", "VOICE", "REVERB", nullptr, nullptr, "OUTPUT", "MIX" },
                { "AMBIENCE: everything that is not the voice - noise, room, music (off .. 0 dB at the middle .. +12 dB)",
                  "VOICE: the voice itself (off .. 0 dB .. +12 dB)",
                  "VOICE REVERB: the voice's own reverberation (off .. 0 dB .. +12 dB)",
                  nullptr,
                  nullptr,
                  nullptr,
                  nullptr } } },
            { ModuleKind::px5,
              { 0xff1d1e20u, 0xffe6e6e2u, 0xff9a9da1u, Meter::none, noSteps, "", 0.0f, "px_ms" },
              { 29, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, false, false, true },
              { { "px_lfb", "px_lfa", "px_hfb", "px_hfq", "px_hfa", "px_pad", "px_mix" },
                { "LF BOOST", "LF ATTEN", "HF BOOST", "BANDWIDTH", "HF ATTEN", "PAD", "MIX" },
                { "LF BOOST 0 .. 10 at the CPS on the faceplate (below 1 it is a flat gain, from 1 a low shelf; boost and atten together: the low end lifts and the low mids dip)",
                  "LF ATTEN 0 .. 10 at the CPS on the faceplate (nothing below 1)",
                  "HF BOOST 0 .. 10 at the KCS on the faceplate (a resonant boost: BANDWIDTH sets how wide)",
                  "HF BANDWIDTH 0 .. 10: 0 = narrow and high, 10 = wide and lower",
                  "HF ATTEN 0 .. 10: a shelf down at the KCS ATT frequency (10 / 15 / 20 kHz) on the faceplate",
                  "PAD -20 .. 0 dB (the input pad)",
                  "Dry / wet. This is the NORMAL set; the SET selector on the faceplate shows the MID and SIDE sets" } } },
            { ModuleKind::bt2,
              { 0xff2b1a16u, 0xfff2dcc4u, 0xffb78e72u, Meter::none, noSteps, "", 0.0f, nullptr },
              { 30, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, false, false, true },
              { { "bt_beauty", "bt_beast", "bt_sens", "bt_relief", "bt_pre", "bt_out", "bt_mix" },
                { "BEAUTY", "BEAST", "SENS", "BASS RELIEF", "TONE PRE", "OUT", "MIX" },
                { "BEAUTY 0 .. 100: a gentle, mostly even-harmonic tube stage (+0 .. +7 dB of gain into it)",
                  "BEAST 0 .. 100: the aggressive, mostly odd-harmonic stage (+0 .. +13 dB); TYPE A / B on the faceplate",
                  "SENSITIVITY -12 .. +12 dB: how hard the tubes are driven (the level is given back at the end)",
                  "BASS RELIEF 0 .. 100: keeps the low end out of the tubes (a shelf before them, and part of it given back after)",
                  "TONE PRE -9 .. +9 dB: a 10 kHz-ish shelf before the tubes (TONE POST after them is on the faceplate)",
                  "OUT -18 .. +18 dB",
                  "Dry / wet" } } },
            { ModuleKind::hg2,
              { 0xff1c1f24u, 0xffe6e2d6u, 0xff9a9fa8u, Meter::none, noSteps, "", 0.0f, nullptr },
              { 31, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, false, false, true },
              { { "hg_pent", "hg_tri", "hg_sat", "hg_air", "hg_dens", "hg_out", "hg_mix" },
                { "PENTODE", "TRIODE", "SATURATION", "AIR", "DENSITY", "OUTPUT", "MIX" },
                { "PENTODE 0 .. 100: the first tube stage - thicker, odd-harmonic weight",
                  "TRIODE 0 .. 100: the second tube stage - smoother, even-harmonic bloom",
                  "SATURATION 0 .. 100: the parallel 12AX7 path (switch it in on the faceplate; LOW / FLAT / HIGH and ALT there too)",
                  "AIR 0 .. 100: the top-end lift (switch it in on the faceplate)",
                  "DENSITY -100 .. +100: pushes (+) or relaxes (-) the tubes; the level is compensated",
                  "OUTPUT 0 .. 100 (50 = 0 dB)",
                  "Dry / wet" } } },
            { ModuleKind::cm5511,
              { 0xff2f3a40u, 0xfff0ead8u, 0xffaeb6b4u, Meter::needle, noSteps, "", 0.0f, nullptr },
              { 32, BrowserGroup::compressors },
              { UnitLayout::compressor, nullptr, nullptr, false, true, false },
              { { "cm_thr", "cm_ratio", "cm_att", "cm_rel", "cm_inp", "cm_out", "cm_mix" },
                { "THRESHOLD", "RATIO", "ATTACK", "RELEASE", "INPUT", "OUTPUT", "MIX" },
                { "THRESHOLD 0 .. -11 dB (steps): lower = more compression",
                  "RATIO 2, 3, 4, 6, 10 : 1",
                  "ATTACK: slow, medium slow, medium, medium fast, fast",
                  "RELEASE: slow, medium slow, medium, medium fast, fast (a slower release memory follows long compression)",
                  "INPUT 1 .. 5: the drive into the tube stage and the compressor (about +2.7 .. +16.4 dB)",
                  "OUTPUT -11.5 .. 0 dB (0.5 dB steps): the level into the output amp",
                  "Dry / wet (the dry signal is untouched)" } } },

        };
        // clang-format on

        // --- The checks: a kind without a full row does not build ---------------------------

        static_assert (std::size (rows) == moduleKindCount, "one row per module kind");

        // Compares each row's own kind with its position in the table. row() depends on this: it
        // uses the kind's number directly as an index and never searches. With two rows swapped,
        // the length check would still pass, but each of the two kinds would get the other's
        // colours, knobs and texts.
        constexpr bool rowsInKindOrder()
        {
            // The bound is the number of kinds, not the table's length. The assertion just before
            // has shown the two to be equal, so rows[k] stays inside the table and no row is left
            // out.
            for (int k = 0; k < moduleKindCount; ++k)
                if (rows[k].kind != (ModuleKind) k)
                    return false;
            // Reached only when every position matched, so from here on the number of a kind and
            // the index of its row can be used for one another.
            return true;
        }
        // A new kind therefore needs its row at the same position as its entry in the enum, not
        // simply at the end of the table. A kind put in the middle of the enum shifts those after
        // it, and their rows have to shift in the same way.
        static_assert (rowsInKindOrder(), "the rows stand in ModuleKind order");

        // Catches rows that were started but not filled in: fields left out of a braced
        // initialiser become zero or null unless the type gives them a default, and those are the
        // values looked for here. It returns false at the first row that breaks a rule, without
        // telling which one. The unit title and the meter panel title are not tested, and many
        // rows leave them null, so code that reads them has to expect null.
        constexpr bool everyModuleHasItsFields()
        {
            // Starts at 1 because row 0, the empty bay, has no unit screen: its layout is
            // UnitLayout::none, which the test further down refuses. The start at 1 is right only
            // as long as the empty kind is number 0, which the order check ensures.
            for (int k = 1; k < moduleKindCount; ++k)
            {
                // A reference, so the row is read in place; r and f serve only to keep the
                // conditions short.
                const auto& r = rows[k];
                const auto& f = r.faceplate;
                // The colours in the table all begin with ff, so a 0 can only be a field that was
                // not filled in. The caption may be empty but not null: rows without a lamp text
                // give "" and pass, which lets a reader use the pointer as a string without
                // testing it first.
                if (f.face == 0 || f.ink == 0 || f.label == 0 || f.lampCaption == nullptr)
                    return false;
                // Both sides are yes-or-no values, and they have to agree. An LED bar without
                // steps fails, and so do steps on a needle, a lamp or a row with no meter. For
                // example, Meter::needle with ledSteps8 gives false on the left and true on the
                // right, so the build stops. Changing a row's meter to or from ledBar therefore
                // means changing its steps in the same edit.
                if ((f.meter == Meter::ledBar) != (f.ledSteps.count > 0 && f.ledSteps.db != nullptr))
                    return false;
                // Zero is allowed for two of these fields: a full-heat reduction of 0 stands in
                // rows without a lamp and also in the lamp rows of saturation and cs4k, and a
                // browser place of 0 means the kind is not offered. Only negative values are
                // refused. The layout has to be a real one, since UnitLayout::none belongs to the
                // empty bay alone.
                if (f.heatFullDb < 0.0f || r.browser.place < 0 || r.unit.layout == UnitLayout::none)
                    return false;
                // Only the compressor layout takes its knobs from this table's lists, as far as
                // this check is concerned. The saturation and multiband rows have layouts of their
                // own and carry noKnobs, so they must not be tested for a suffix.
                if (r.unit.layout == UnitLayout::compressor)
                {
                    // Starts as false and can only turn true, so the result does not depend on
                    // which position holds the knob.
                    bool anyKnob = false;
                    // Null entries are normal and are simply passed over: a row keeps its knobs at
                    // fixed positions and leaves gaps for those it lacks. The sk1 row passes with
                    // a single suffix, n_sat, followed by six nulls.
                    for (auto* s : r.knobs.suffix)
                        anyKnob = anyKnob || s != nullptr;
                    // One suffix is enough. Whether a suffix names a parameter that exists is not
                    // tested here, and neither is a label or a help text without a suffix, so a
                    // misspelt suffix still builds.
                    if (! anyKnob)
                        return false;
                }
            }
            // Row 0 has not been looked at when this is returned. Its browser place gets an
            // assertion of its own further down; its other fields have none.
            return true;
        }
        // The message covers several rules at once. When it appears, go through the row edited
        // last: colours not 0, caption not null, LED steps only with an LED bar, no negative
        // reduction or place, and a layout, with at least one suffix if that layout is the
        // compressor one.
        static_assert (everyModuleHasItsFields(), "every module kind has colours, a meter, a unit layout and its knobs");

        // Counts the rows with a browser place above 0. The result becomes the size of an array,
        // so it has to be computable at compile time, and both the count and the list then follow
        // the table without a number kept by hand.
        constexpr int countOffered()
        {
            // A constexpr function can change a local variable while it is evaluated, so an
            // ordinary counting loop works here.
            int n = 0;
            // A place of 0 adds nothing. Besides the empty bay, this leaves out the plain
            // compressor, the FET, opto and vari-mu compressors and sx1: those kinds keep full
            // rows and can still be looked up, but are not part of the browser's list.
            for (const auto& r : rows)
                n += r.browser.place > 0 ? 1 : 0;
            return n;
        }
        // With the present table this is 38: 44 rows less the six whose place is 0. It is at once
        // the size of the list, the highest place allowed and the number handed to callers.
        constexpr int offeredCount = countOffered();

        // Shows that the places form an unbroken run with no number used twice. There are as many
        // numbers to test as there are offered rows, so if each number has exactly one holder, no
        // row is left over that could have a place above the count. That is what lets the list
        // below use place - 1 as an index and leave no entry unfilled.
        constexpr bool placesRunOneToCount()
        {
            // Places count from 1, because 0 already means not offered. The upper bound is
            // included, so with 38 offered kinds the numbers 1 to 38 are tested.
            for (int place = 1; place <= offeredCount; ++place)
            {
                // Set back to 0 for each place, since the holders are counted separately for every
                // number.
                int holders = 0;
                // Goes through the whole table for each place. The rows stand in kind order, not
                // in browser order, so the holder can be anywhere: place 38 belongs to saturation,
                // the third row. The cost falls on the build alone.
                for (const auto& r : rows)
                    holders += r.browser.place == place ? 1 : 0;
                // No holder is a gap, two or more are a duplicate, and both are refused. If
                // saturation moved from 38 to 39, there would still be 38 offered kinds and place
                // 38 would have no holder. If two rows had place 5, that number would have two
                // holders.
                if (holders != 1)
                    return false;
            }
            // An empty run would also end here: with no kind offered the loop does not start, and
            // the result is true.
            return true;
        }
        // Putting a kind in the middle of the browser means raising the place of each later kind
        // by one, and withdrawing a kind by setting it to 0 means lowering them by one. A kind
        // added at the end takes the present count plus one.
        static_assert (placesRunOneToCount(), "the browser's places run 1, 2, ... with one kind each");
        // Needed as a separate check because everyModuleHasItsFields() starts at row 1. The empty
        // kind is also the value of unfilled list entries and the answer to an unknown kind
        // number, so it must not appear as a choice as well.
        static_assert (rows[0].browser.place == 0, "the empty bay is never offered");

        // Turns the table round, from rows in kind order with a place each into kinds in place
        // order. The lambda is called on the spot and its result is a constant, so the list exists
        // before any code runs, and static objects elsewhere can read it during their own
        // start-up. The first entry is rms160Compressor with place 1, the second opto2a with place
        // 2 and the last saturation with place 38.
        constexpr std::array<ModuleKind, offeredCount> offered = []
        {
            // The braces set every entry to kind 0 first. This is required in C++17, where a
            // constexpr function may not hold an uninitialised variable. None of these zeros
            // remain, since the places have been shown to fill the whole run.
            std::array<ModuleKind, offeredCount> a {};
            // The order of the rows does not matter, because each one writes to the position its
            // own place gives: tl17 has place 9 and goes to index 8, gb4k has place 10 and goes to
            // index 9, although gb4k comes first in the table. Rows with place 0 have to be
            // skipped, as 0 - 1 turned into a size_t would be a huge index.
            for (const auto& r : rows)
                if (r.browser.place > 0)
                    a[(size_t) (r.browser.place - 1)] = r.kind;
            // Returned by value into the constant, so the lambda's local array does not have to
            // outlive the call.
            return a;
        }();
    }

    // Gives the row for a kind number and always has one to give, so callers need no null test.
    // The reference points into the constant table and stays valid for the life of the program; it
    // can be kept, and threads can read it without a lock.
    const KindRow& row (int kind) noexcept
    {
        // The number is a plain int, so it may come from outside the enum's range. Anything below
        // 0 or from moduleKindCount upwards gets row 0, the empty bay: row(-1) and
        // row(moduleKindCount) both do, while row(7) gives rms160Compressor. A caller that must
        // tell an unknown kind from an empty bay has to check the number itself, or compare it
        // with the kind in the returned row.
        return rows[kind >= 0 && kind < moduleKindCount ? kind : 0];
    }

    // Gives the heading text for a browser group. The result is a string literal, so it is never
    // null, lives as long as the program and must not be freed.
    const char* browserHeading (BrowserGroup group) noexcept
    {
        // Anything other than colour gets the compressor heading, including a group added later,
        // so a new group needs its own case here; the compiler will not ask for one. In the table
        // only saturation is in the colour group, and as it holds the last place, its heading
        // comes after all the compressors when the list is walked in order.
        return group == BrowserGroup::colour ? "COLOUR" : "COMPRESSORS";
    }

    // The kinds to offer, in browser order. There is no end marker, so the pointer has to be used
    // together with offeredKindCount(): valid indexes run from 0 to that count less one, and a
    // kind's index is its place less one. To get a kind's group and texts, pass its number to
    // row().
    const ModuleKind* offeredKinds() noexcept
    {
        // Points into the constant list itself, not into a copy, so it stays valid after the call,
        // is the same on each call and must not be freed.
        return offered.data();
    }
    // The length of the array behind offeredKinds(). It is smaller than moduleKindCount, because
    // kinds with place 0 are left out, so the two must not be swapped as loop bounds: a loop over
    // this list up to moduleKindCount would read past its end.
    int offeredKindCount() noexcept
    {
        return offeredCount;
    }
}
