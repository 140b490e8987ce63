// The transfer plot against the sound: each level curve kind with three settings, its
// engine fed settled 1 kHz sines from -60 to 0 dB, the measured output level within 1 dB
// of the curve.

#include "editor/units/UnitCurveSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace unitcurvetest;

namespace
{
    // Filled by position in the list below, so a new field belongs at the end, with a default, or
    // the existing rows would change their meaning.
    struct LevelCase
    {
        // Becomes part of the test's name: it must be unique in the list and hold only letters,
        // digits and underscores, or GoogleTest rejects it.
        const char* name;
        int kind;
        // Parameter suffix and raw value, applied in order to a new bay. What is not named keeps
        // the bay's default, so an empty list tests the defaults.
        std::vector<std::pair<const char*, float>> settings;
        // The rows that limit topDb spell out this default too, because a positional initialiser
        // cannot skip a field.
        double toleranceDb = 1.0;
        /** The loudest input checked. Driven hard, a unit's output stages (transformers,
            the final clip) shape the peaks beyond what a static curve of its gain shows. */
        double topDb = 0.0;
    };

    // Replaces GoogleTest's running index, so a failure reads as .../CompressorHard and one case
    // can be picked with a filter whatever its place in the list.
    std::string caseName (const ::testing::TestParamInfo<LevelCase>& info) { return info.param.name; }

    // Holds no state: each case builds its own bay in the test body, and no settings carry over
    // from one case to the next.
    class LevelCurveAgainstEngine : public ::testing::TestWithParam<LevelCase> {};
}

// Compares two routes from the same settings: the static curve worked out from a snapshot, and the
// level measured by running the bay's engine. A failure tells only that they disagree, so either
// the curve or the engine may have changed.
TEST_P (LevelCurveAgainstEngine, SettledSinesFollowTheCurve)
{
    const auto& c = GetParam();
    FakeBay bay (c.kind);
    for (const auto& [suffix, value] : c.settings)
        bay.set (suffix, value);
    // Taken after the last setting and before the first measurement, so one snapshot serves all
    // levels. Settings changed later on the bay would reach the measurement but not this curve.
    const auto snapshot = bay.snapshot();
    // With topDb at 0 this checks seven levels, with -10 it checks six and leaves out 0 dB. The
    // step is a whole number, so the last level is hit exactly.
    for (double v = -60.0; v <= c.topDb; v += 10.0)
    {
        const double curve = unitcurves::levelCurveAt (snapshot, v);
        const double measured = engineLevelDb (bay, v);
        // An expectation rather than an assertion, so one run lists all the levels that miss and
        // shows whether the error is an offset or grows with the input.
        EXPECT_NEAR (measured, curve, c.toleranceDb) << c.name << " at " << v << " dB";
    }
}

// Kinds are given by number and values in each parameter's own units, so switches and stepped
// knobs appear as whole numbers. A row with two numbers after its settings gives the tolerance and
// then the loudest input: { ... }, 1.0, -10.0 keeps the tolerance at 1 dB and stops at -10 dB.
// Widening the tolerance would loosen all levels of a case, while lowering topDb gives up only the
// loud end.
INSTANTIATE_TEST_SUITE_P (Kinds, LevelCurveAgainstEngine, ::testing::Values (
    LevelCase { "CompressorDefault", 1, {} },
    LevelCase { "CompressorHard", 1, { { "c_thr", -30.0f }, { "c_ratio", 8.0f }, { "c_knee", 0.0f }, { "c_rel", 800.0f } } },
    LevelCase { "CompressorSoft", 1, { { "c_thr", -20.0f }, { "c_ratio", 3.0f }, { "c_knee", 12.0f }, { "c_makeup", 4.0f } } },
    LevelCase { "FetCompDefault", 4, {} },
    LevelCase { "FetCompHard", 4, { { "c_thr", -30.0f }, { "c_ratio", 8.0f }, { "c_knee", 0.0f } } },
    LevelCase { "FetCompSoft", 4, { { "c_thr", -20.0f }, { "c_ratio", 3.0f }, { "c_knee", 12.0f }, { "c_makeup", 4.0f } } },
    LevelCase { "OptoCompDefault", 5, {} },
    LevelCase { "OptoCompHard", 5, { { "c_thr", -30.0f }, { "c_ratio", 8.0f }, { "c_knee", 0.0f } } },
    LevelCase { "OptoCompSoft", 5, { { "c_thr", -20.0f }, { "c_ratio", 3.0f }, { "c_knee", 12.0f }, { "c_makeup", 4.0f } } },
    LevelCase { "VariMuDefault", 6, {} },
    LevelCase { "VariMuHard", 6, { { "c_thr", -30.0f }, { "c_ratio", 8.0f }, { "c_knee", 0.0f } } },
    LevelCase { "VariMuSoft", 6, { { "c_thr", -20.0f }, { "c_ratio", 3.0f }, { "c_knee", 12.0f }, { "c_makeup", 4.0f } } },
    LevelCase { "Ds1Default", 38, {} },
    LevelCase { "Ds1Deep", 38, { { "ds_thr", -60.0f }, { "ds_range", 12.0f }, { "ds_band", 1.0f } } },
    LevelCase { "Ds1Gains", 38, { { "ds_in", 6.0f }, { "ds_out", -4.0f } } },
    LevelCase { "Cx3Default", 39, {} },
    LevelCase { "Cx3Voice", 39, { { "cx_voice", 0.8f }, { "cx_amb", 0.2f } } },
    LevelCase { "Cx3Out", 39, { { "cx_out", 6.0f } } },
    LevelCase { "Rms160Default", 7, {} },
    LevelCase { "Rms160Deep", 7, { { "r_thr", -30.0f }, { "r_comp", 0.9f } } },
    LevelCase { "Rms160Light", 7, { { "r_thr", -10.0f }, { "r_comp", 0.3f } } },
    LevelCase { "Opto2aDefault", 8, {} },
    LevelCase { "Opto2aDeep", 8, { { "o_pr", 0.6f }, { "o_model", 1.0f } }, 1.0, -10.0 },
    LevelCase { "Opto2aLimit", 8, { { "o_pr", 0.6f }, { "o_model", 3.0f }, { "o_lim", 1.0f } } },
    LevelCase { "Fet76Default", 9, {} },
    LevelCase { "Fet76Driven", 9, { { "f_in", 0.8f }, { "f_ratio", 3.0f } }, 1.0, -10.0 },
    LevelCase { "Fet76Legacy", 9, { { "f_in", 0.6f }, { "f_model", 4.0f } } },
    LevelCase { "Tube1bDefault", 10, {} },
    LevelCase { "Tube1bFix", 10, { { "t_thr", 0.7f }, { "t_ratio", 0.8f }, { "t_mode", 0.0f } } },
    LevelCase { "Tube1bMan", 10, { { "t_thr", 0.5f }, { "t_ratio", 0.3f }, { "t_mode", 2.0f } } },
    LevelCase { "DualCompDefault", 11, {} },
    LevelCase { "DualCompComp2", 11, { { "d_mode1", 2.0f }, { "d_in1", 0.7f } } },
    LevelCase { "DualCompLimit", 11, { { "d_mode1", 3.0f }, { "d_in1", 0.6f }, { "d_out1", 0.4f } } },
    LevelCase { "StardriftDefault", 12, {} },
    LevelCase { "Stardrift4to1", 12, { { "e_ratio", 3.0f }, { "e_in", 7.0f } } },
    LevelCase { "StardriftNuke", 12, { { "e_ratio", 7.0f }, { "e_in", 6.0f }, { "e_out", 4.0f } } },
    LevelCase { "VodiduDefault", 13, {} },
    LevelCase { "VodiduM", 13, { { "v_mode", 1.0f }, { "v_in", 14.0f } } },
    LevelCase { "VodiduMV", 13, { { "v_mode", 3.0f }, { "v_in", 12.0f }, { "v_out", 8.0f } } },
    LevelCase { "Fc670Default", 14, {} },
    LevelCase { "Fc670Deep", 14, { { "k_thr", 0.3f }, { "k_in", 0.8f } } },
    LevelCase { "Fc670Legacy", 14, { { "k_model", 2.0f }, { "k_thr", 0.6f }, { "k_dc", 0.7f }, { "k_out", 0.4f } }, 1.0, -10.0 },
    LevelCase { "Xc8Default", 15, {} },
    LevelCase { "Xc8FourToOne", 15, { { "x_ratio", 3.0f }, { "x_in", 0.7f } } },
    LevelCase { "Xc8BritAlgo", 15, { { "x_ratio", 2.0f }, { "x_in", 0.55f }, { "x_algo", 1.0f } } },
    LevelCase { "Sk1Default", 16, {} },
    LevelCase { "Sk1Light", 16, { { "n_sat", 0.2f } } },
    LevelCase { "Sk1Full", 16, { { "n_sat", 1.0f } } },
    LevelCase { "Nv73Default", 17, {} },
    LevelCase { "Nv73MicHot", 17, { { "a_input", 1.0f }, { "a_mic", 6.0f }, { "a_level", 0.9f }, { "a_out", 0.4f } } },
    LevelCase { "Nv73LineEq", 17, { { "a_line", 2.0f }, { "a_eql", 1.0f }, { "a_hf", 0.7f }, { "a_mff", 3.0f }, { "a_mf", 0.8f }, { "a_lff", 2.0f }, { "a_lf", 0.3f } } },
    LevelCase { "Gb4kDefault", 22, {} },
    LevelCase { "Gb4kDeep", 22, { { "b_thr", 0.0f }, { "b_ratio", 2.0f } } },
    LevelCase { "Gb4kAuto", 22, { { "b_thr", 5.0f }, { "b_rel", 4.0f }, { "b_makeup", 3.0f } } },
    LevelCase { "Tl17Default", 23, {} },
    LevelCase { "Tl17Driven", 23, { { "u_in", 0.7f }, { "u_pos", 2.0f }, { "u_out", 0.6f } }, 1.0, -10.0 },
    LevelCase { "Tl17Other", 23, { { "u_model", 1.0f }, { "u_in", 0.7f } } },
    LevelCase { "Cl13Default", 31, {} },
    LevelCase { "Cl13Hard", 31, { { "cl_in", 9.0f }, { "cl_mode", 1.0f }, { "cl_ceil", -3.0f } } },
    LevelCase { "Cl13Oversampled", 31, { { "cl_in", 6.0f }, { "cl_os", 1.0f }, { "cl_lift", 50.0f } } },
    LevelCase { "Cm5511Default", 43, {} },
    LevelCase { "Cm5511Deep", 43, { { "cm_thr", 3.0f }, { "cm_ratio", 1.0f } } },
    LevelCase { "Cm5511Hot", 43, { { "cm_inp", 4.0f }, { "cm_out", 12.0f }, { "cm_head", 1.0f } } }),
    caseName);
