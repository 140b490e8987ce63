// The response graph against the sound: each response kind with three settings, its
// engine fed settled -60 dBFS sines from 30 Hz to 16 kHz (a stepped sweep), the measured
// gain within 0.5 dB of the curve (relative kinds both taken against 1 kHz).

#include "editor/units/UnitCurveSupport.h"
#include "editor/units/UnitResponses.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace unitcurvetest;

namespace
{
    // One row of the table. Its kind number builds a FakeBay, its settings are laid over that
    // bay's defaults, and the same bay then gives both the computed curve and the measured engine
    // gain. The rows below name only the first three members, so each runs with the 0.5 dB default
    // tolerance.
    struct ResponseCase
    {
        const char* name;
        int kind;
        // Suffix and plain value pairs. FakeBay::set stores the number as it stands, so -4.0f
        // means -4 in the parameter's own units and not a 0 to 1 position. A suffix the bay table
        // doesn't know makes set throw, which fails that case.
        std::vector<std::pair<const char*, float>> settings;
        // The largest difference allowed at each single frequency, in either direction; it is not
        // an average over the sweep.
        double toleranceDb = 0.5;
    };

    // GoogleTest puts this string at the end of the test's name, as in
    // Kinds/ResponseAgainstEngine.SteppedSweepFollowsTheCurve/Mq4Default. Names must therefore be
    // unique in the table and hold only letters, digits and underscores.
    std::string caseName (const ::testing::TestParamInfo<ResponseCase>& info) { return info.param.name; }

    class ResponseAgainstEngine : public ::testing::TestWithParam<ResponseCase> {};

    // Each entry is a multiple of 10 Hz, so engineGainDb's 4800 sample window at 48 kHz holds
    // whole periods: 30 Hz gives 3 and 250 Hz gives 25. At 33 Hz it would hold 3.3 and the sine
    // and cosine sums would pick up an error. Entries must also stay below 24 kHz, half the sample
    // rate.
    constexpr double sweep[] { 30, 60, 120, 250, 500, 1000, 2000, 4000, 8000, 12000, 16000 };
}

// Compares two routes from the same parameter values: snapshot, mirror and absoluteResponseDb on
// one side, the slot engine run on real samples on the other.
TEST_P (ResponseAgainstEngine, SteppedSweepFollowsTheCurve)
{
    const auto& c = GetParam();
    FakeBay bay (c.kind);
    // All settings go in before the snapshot and before the first measurement, so the curve and
    // the engine work from the same values.
    for (const auto& [suffix, value] : c.settings)
        bay.set (suffix, value);
    // Both rates are 48 kHz because engineGainDb runs its engine at that fixed rate. Another rate
    // here would compare the curve with an engine running under different conditions.
    const auto snapshot = bay.snapshot (48000.0, 48000.0);
    unitcurves::EngineMirror mirror;
    mirror.update (snapshot);

    // For a relative kind each side loses its own 1 kHz value, so a constant level offset cancels
    // and only the shape counts. With a curve of -3 dB at 1 kHz and -1 dB at 8 kHz, and an engine
    // at 5 and 7.2 dB, the comparison is 2 against 2.2 and passes. Other kinds subtract 0, so
    // their overall gain has to match too.
    const bool relative = unitcurves::isRelativeKind (c.kind);
    const double curveRef = relative ? unitcurves::absoluteResponseDb (snapshot, mirror, 1000.0) : 0.0;
    const double measuredRef = relative ? engineGainDb (bay, 1000.0) : 0.0;
    for (double hz : sweep)
    {
        const double curve = unitcurves::absoluteResponseDb (snapshot, mirror, hz) - curveRef;
        // Each call prepares and resets a fresh engine state, so nothing rings over from the
        // previous frequency and the order of the sweep doesn't matter.
        const double measured = engineGainDb (bay, hz) - measuredRef;
        // An EXPECT rather than an ASSERT lets the sweep go on, so one run lists each frequency
        // that is out of tolerance.
        EXPECT_NEAR (measured, curve, c.toleranceDb) << c.name << " at " << hz << " Hz";
    }
}

// An empty settings list tests the kind at its defaults, and a suffix a row doesn't name keeps its
// starting value. That value is the layout default, except that FakeBay skips rows flagged as
// shared and leaves those parameters at 0 unless the case sets them.
INSTANTIATE_TEST_SUITE_P (Kinds, ResponseAgainstEngine, ::testing::Values (
    ResponseCase { "Mq4Default", 18, {} },
    ResponseCase { "Mq4Boosts", 18, { { "q_sub", 0.9f }, { "q_650", 0.2f }, { "q_2k5", 0.8f }, { "q_airf", 3.0f }, { "q_air", 0.7f } } },
    ResponseCase { "Mq4Trimmed", 18, { { "q_40", 0.75f }, { "q_160", 0.3f }, { "q_trim", 0.8f } } },
    ResponseCase { "Fr4Flat", 19, {} },
    ResponseCase { "Fr4Boosts", 19, { { "r_40", 0.8f }, { "r_16k", 0.7f }, { "r_out", 0.6f } } },
    ResponseCase { "Fr4Cuts", 19, { { "r_150", 0.2f }, { "r_1k8", 0.3f }, { "r_16k", 0.9f } } },
    ResponseCase { "Vs212Default", 21, {} },
    ResponseCase { "Vs212Mic", 21, { { "p_input", 1.0f }, { "p_cut", 1.0f } } },
    ResponseCase { "Vs212Legacy", 21, { { "p_model", 1.0f } } },
    ResponseCase { "Tp610Default", 24, {} },
    ResponseCase { "Tp610Shelves", 24, { { "z_lo", 3.0f }, { "z_hi", 4.0f } } },
    ResponseCase { "Tp610ChannelB", 24, { { "z_model", 1.0f }, { "z_hi", 2.0f } } },
    ResponseCase { "Cs4kDefault", 25, {} },
    ResponseCase { "Cs4kHot", 25, { { "j_in", 12.0f } } },
    ResponseCase { "Cs4kPhase", 25, { { "j_in", -6.0f }, { "j_phase", 1.0f } } },
    ResponseCase { "Pq1aDefault", 32, {} },
    ResponseCase { "Pq1aBoosts", 32, { { "pq_lfb", 6.0f }, { "pq_hfb", 5.0f }, { "pq_hff", 4.0f } } },
    ResponseCase { "Pq1aOut", 32, { { "pq_in", 0.0f } } },
    ResponseCase { "Tb252Flat", 33, {} },
    ResponseCase { "Tb252Smile", 33, { { "tb_50", 6.0f }, { "tb_800", -4.0f }, { "tb_12k", 5.0f } } },
    ResponseCase { "Tb252Mids", 33, { { "tb_320", 3.0f }, { "tb_2k", -6.0f }, { "tb_5k", 2.5f } } },
    ResponseCase { "Px5Default", 40, {} },
    ResponseCase { "Px5Low", 40, { { "px_lfb", 0.6f }, { "px_lff", 1.0f } } },
    ResponseCase { "Px5High", 40, { { "px_hfb", 0.5f }, { "px_hff", 3.0f }, { "px_hfa", 0.4f }, { "px_pad", -6.0f } } },
    ResponseCase { "Hg2Default", 42, {} },
    ResponseCase { "Hg2Saturated", 42, { { "hg_satin", 1.0f }, { "hg_sat", 70.0f }, { "hg_satf", 2.0f }, { "hg_pent", 70.0f }, { "hg_dens", 40.0f } } },
    ResponseCase { "Hg2CalAir", 42, { { "hg_cal", 2.0f }, { "hg_airin", 1.0f }, { "hg_air", 73.0f }, { "hg_out", 30.0f }, { "hg_alt", 1.0f } } },
    ResponseCase { "Bt2Default", 41, {} },
    ResponseCase { "Bt2Tones", 41, { { "bt_pre", 6.0f }, { "bt_post", -4.0f } } },
    ResponseCase { "Bt2Relief", 41, { { "bt_relief", 60.0f }, { "bt_xfmr", 1.0f } } },
    ResponseCase { "Rm1Default", 36, {} },
    ResponseCase { "Rm1LowCut", 36, { { "rm_lc", 2.0f } } },
    ResponseCase { "Rm1Line", 36, { { "rm_src", 1.0f }, { "rm_gain", 0.0f } } },
    ResponseCase { "Te2Default", 37, {} },
    ResponseCase { "Te2Program", 37, { { "te_lfb", 0.6f }, { "te_hfb", 0.5f }, { "te_hff", 6.0f }, { "te_pin", 1.0f } } },
    ResponseCase { "Te2Mid", 37, { { "te_mlp", 0.7f }, { "te_mdip", 0.4f }, { "te_min", 1.0f }, { "te_pin", 0.0f } } },
    ResponseCase { "Ar4Default", 34, {} },
    ResponseCase { "Ar4Bands", 34, { { "ar_lf", 6.0f }, { "ar_lmf", -4.0f }, { "ar_hmf", 5.0f }, { "ar_hf", -3.0f }, { "ar_lmff", 2.0f } } },
    ResponseCase { "Ar4Filters", 34, { { "ar_hp100", 1.0f }, { "ar_lp12", 1.0f }, { "ar_out", 3.0f } } },
    ResponseCase { "Mg4Default", 20, {} },
    ResponseCase { "Mg4Bands", 20, { { "g_low", 0.8f }, { "g_mid", 0.3f }, { "g_high", 0.7f }, { "g_air", 0.9f }, { "g_msh", 0.0f } } },
    ResponseCase { "Mg4Driven", 20, { { "g_agg", 0.7f }, { "g_bl", 0.6f }, { "g_in", 6.0f }, { "g_out", -4.0f }, { "g_trim", 0.3f } } },
    ResponseCase { "Hx69Default", 28, {} },
    ResponseCase { "Hx69MicPeak", 28, { { "h_input", 1.0f }, { "h_gain", 1.0f }, { "h_mid", 0.6f }, { "h_midf", 2.0f }, { "h_hi", 6.0f } } },
    ResponseCase { "Hx69TroughBass", 28, { { "h_midtype", 1.0f }, { "h_mid", 0.5f }, { "h_bass", 2.0f }, { "h_bassg", 0.5f }, { "h_pad", 1.0f } } },
    ResponseCase { "Ax102Default", 29, {} },
    ResponseCase { "Ax102SyncCcir", 29, { { "l_path", 0.0f }, { "l_ips", 1.0f }, { "l_emph", 1.0f }, { "l_tape", 3.0f }, { "l_xfmr", 0.0f } } },
    ResponseCase { "Ax102Input", 29, { { "l_path", 2.0f }, { "l_width", 0.0f }, { "l_xtalk", 0.0f } } },
    ResponseCase { "Ox15Default", 30, {} },
    ResponseCase { "Ox15Input", 30, { { "ox_path", 0.0f } } },
    ResponseCase { "Ox15SlowCcir", 30, { { "ox_ips", 0.0f }, { "ox_eq", 1.0f } } },
    // The DL-88's graph is its tone: the library response blended in and the two tilts. Its
    // drive, dirt, degrade and limiter stages change with the level and stay out of it.
    ResponseCase { "Dl88Plain", 27, { { "y_in", 0.0f }, { "y_out", 0.0f }, { "y_dirt", 0.0f }, { "y_sat", 0.0f }, { "y_deg", 0.0f }, { "y_lim", 0.0f }, { "y_hum", 0.0f }, { "y_hiss", 0.0f } } },
    ResponseCase { "Dl88Tilted", 27, { { "y_in", 0.0f }, { "y_out", 0.0f }, { "y_dirt", 0.0f }, { "y_sat", 0.0f }, { "y_deg", 0.0f }, { "y_lim", 0.0f }, { "y_hum", 0.0f }, { "y_hiss", 0.0f }, { "y_lf", 4.0f }, { "y_hf", -3.0f }, { "y_blend", 0.0f } } },
    ResponseCase { "Dl88OtherIr", 27, { { "y_in", 0.0f }, { "y_out", 0.0f }, { "y_dirt", 0.0f }, { "y_sat", 0.0f }, { "y_deg", 0.0f }, { "y_lim", 0.0f }, { "y_hum", 0.0f }, { "y_hiss", 0.0f }, { "y_ir", 12.0f }, { "y_blend", 70.0f } } }),
    caseName);
