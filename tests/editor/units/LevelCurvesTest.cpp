// The unit screen's static level curves: the facts a user can read off the transfer
// plot, and the curve against what the bay's engine plays for settled sines.

#include "editor/units/RackLevelCurves.h"
#include "editor/units/UnitCurveSupport.h"
#include "editor/units/UnitCurves.h"

#include "dsp/rack/Fet76Engine.h"
#include "dsp/rack/Sk1LevelTable.h"
#include "dsp/rack/Tl17Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace unitcurvetest;
using unitcurves::levelCurveAt;

TEST (LevelCurves, Cl13OversamplingReadsHalfADecibelLower)
{
    FakeBay bay (ModuleKind::cl13);
    bay.set ("cl_in", 6.0f).set ("cl_os", 0.0f);
    const auto off = bay.snapshot();
    bay.set ("cl_os", 1.0f);
    const auto on = bay.snapshot();
    for (double v : { -40.0, -12.0, -3.0, 0.0 })
        EXPECT_NEAR (levelCurveAt (off, v) - levelCurveAt (on, v), -20.0 * std::log10 (0.9440608762859234), 1e-9) << v;
}

TEST (LevelCurves, Cl13CeilingHeldInsideItsRange)
{
    // The host range stops the ceiling at 0 and -24 dB; values beyond read as those ends.
    FakeBay bay (ModuleKind::cl13);
    bay.set ("cl_in", 12.0f).set ("cl_mode", 1.0f);
    bay.set ("cl_ceil", 0.0f);
    const double at0 = levelCurveAt (bay.snapshot(), 0.0);
    bay.set ("cl_ceil", 6.0f);
    EXPECT_DOUBLE_EQ (levelCurveAt (bay.snapshot(), 0.0), at0);
    bay.set ("cl_ceil", -24.0f);
    const double atMinus24 = levelCurveAt (bay.snapshot(), 0.0);
    bay.set ("cl_ceil", -40.0f);
    EXPECT_DOUBLE_EQ (levelCurveAt (bay.snapshot(), 0.0), atMinus24);
    // A hard clip at the ceiling: a loud input comes out at the ceiling (plus the output gain, 0 here).
    bay.set ("cl_out", 0.0f).set ("cl_os", 0.0f);
    EXPECT_NEAR (levelCurveAt (bay.snapshot(), 0.0), -24.0, 1e-6);
}

TEST (LevelCurves, Gb4kReleaseSettingsShiftTheCurve)
{
    struct Case { int release; double offset; };
    for (const auto c : { Case { 4, 0.051 }, Case { 3, 0.134 }, Case { 0, 0.028 } })
    {
        FakeBay bay (ModuleKind::gb4k);
        bay.set ("b_thr", 15.0f).set ("b_makeup", 0.0f).set ("b_rel", (float) c.release);
        // Far below the threshold nothing is reduced, so the curve is the level plus the offset.
        EXPECT_NEAR (levelCurveAt (bay.snapshot(), -60.0), -60.0 + c.offset, 1e-6) << c.release;
    }
}

TEST (LevelCurves, Sk1FullSaturationReadsTheLastRow)
{
    FakeBay bay (ModuleKind::sk1);
    bay.set ("n_sat", 1.0f);
    const auto& t = sk1LevelTable();
    for (int j = 0; j < 25; ++j)
        EXPECT_DOUBLE_EQ (levelCurveAt (bay.snapshot(), -60.0 + 3.0 * j), t.levelDb[20][j]) << j;
    // Halfway between two columns and two rows: the bilinear blend.
    EXPECT_NEAR (unitcurves::sk1LevelAt (0.025, -58.5),
                 0.25 * (t.levelDb[0][0] + t.levelDb[0][1] + t.levelDb[1][0] + t.levelDb[1][1]), 1e-9);
}

TEST (LevelCurves, Sk1TableIsWhatTheEnginePlays)
{
    // The checked-in table against the engine measured now: a change to the SK-1's sound
    // without regenerating the table shows here.
    const auto& t = sk1LevelTable();
    for (int i = 0; i < Sk1LevelTable::rows; ++i)
        for (int j = 0; j < Sk1LevelTable::columns; ++j)
            ASSERT_NEAR (t.levelDb[i][j], sk1MeasuredLevelDb (0.05 * i, -60.0 + 3.0 * j), 1e-6) << i << ", " << j;
    // Unity at rest, compression at full saturation: the table is not a flat copy.
    EXPECT_NEAR (t.levelDb[0][20], 0.0, 0.1);
    EXPECT_LT (t.levelDb[20][24] - t.levelDb[20][12], 30.0);
}

TEST (LevelCurves, ReferenceInputPositionsAddNothing)
{
    // TL-17 "Input" 0.725 rounds to step 15 and FET 76 "Input" 0.75 is the input curve's
    // reference: the gain element reads the level itself (plus the position's offset), and
    // with the output knobs at their references the output stage restores the reference.
    FakeBay tl (ModuleKind::tl17);
    tl.set ("u_in", 0.725f).set ("u_out", 0.75f).set ("u_head", 3.0f).set ("u_model", 1.0f).set ("u_pos", 1.0f);
    FakeBay fet (ModuleKind::fet76);
    fet.set ("f_in", 0.75f).set ("f_out", 0.75f).set ("f_model", 4.0f).set ("f_ratio", 2.0f);
    const auto& U = tl17Models[1];
    const auto& F = fet76Models[4];
    for (double v = -60.0; v <= 0.0; v += 4.0)
    {
        const double x = v + U.inputOffset[1];
        EXPECT_NEAR (levelCurveAt (tl.snapshot(), v), x + tl17GainReductionCurve (U, 1, (float) x) + U.inputGain[15], 1e-4) << v;
        EXPECT_NEAR (levelCurveAt (fet.snapshot(), v), v + fet76GainReductionCurve (F, 2, (float) v) + F.inputGain[60], 1e-4) << v;
    }
}

TEST (LevelCurves, Tube1bBothElementsDrawTheLowerCurve)
{
    FakeBay bay (ModuleKind::tube1b);
    bay.set ("t_thr", 0.6f).set ("t_ratio", 0.7f).set ("t_gain", 0.5f);
    bay.set ("t_mode", 0.0f);
    const auto fix = bay.snapshot();
    bay.set ("t_mode", 2.0f);
    const auto man = bay.snapshot();
    bay.set ("t_mode", 1.0f);
    const auto both = bay.snapshot();
    bool differ = false;
    for (double v = -60.0; v <= 0.0; v += 2.0)
    {
        EXPECT_DOUBLE_EQ (levelCurveAt (both, v), std::min (levelCurveAt (fix, v), levelCurveAt (man, v)));
        differ |= std::abs (levelCurveAt (fix, v) - levelCurveAt (man, v)) > 0.1;
    }
    EXPECT_TRUE (differ);
    // Compression only takes away: the gain change is never positive.
    for (double v = -60.0; v <= 20.0; v += 1.0)
        EXPECT_LE (levelcurves::tube1bGainChange (0.6, 0.7, true, v), 1e-9);
}

TEST (LevelCurves, Tube1bLowThresholdKnobNeverCompresses)
{
    for (double v = -60.0; v <= 0.0; v += 10.0)
        EXPECT_NEAR (levelcurves::tube1bGainChange (0.1, 1.0, false, v), levelcurves::tube1bGainChange (0.1, 1.0, false, -60.0), 1e-12);
}

TEST (LevelCurves, DualCompOutIsAStraightLine)
{
    const double t = levelcurves::dualCompTransferCurve (0, 0.7, 0.4, false, 0.0, 3.0, 5.0);
    for (double v = -60.0; v <= 0.0; v += 7.5)
        EXPECT_NEAR (levelcurves::dualCompTransferCurve (0, 0.7, 0.4, false, v, 3.0, 5.0), v + t, 1e-9);
    // With auto gain the input knob no longer matters.
    EXPECT_NEAR (levelcurves::dualCompTransferCurve (0, 0.1, 0.4, true, -20.0, 3.0, 5.0),
                 levelcurves::dualCompTransferCurve (0, 0.9, 0.4, true, -20.0, 3.0, 5.0), 1e-9);
    // At the input and output knobs' centres the offset is the mode's makeup plus the time offset.
    EXPECT_NEAR (levelcurves::dualCompTransferCurve (0, 0.5, 0.5, false, -30.0, 3.0, 6.0),
                 -30.0 - 2.707552 + dualCompCurveOffset (0, 3.0f, 6.0f), 1e-5);
}

TEST (LevelCurves, UncompressingSettingsHaveSlopeOne)
{
    for (double v = -60.0; v < 0.0; v += 5.0)
    {
        const double d = 5.0;
        EXPECT_NEAR (levelcurves::stardriftTransferCurve (0, 7.0, 3.0, 2, v + d) - levelcurves::stardriftTransferCurve (0, 7.0, 3.0, 2, v), d, 1e-9);
        EXPECT_NEAR (levelcurves::vodiduTransferCurve (0, 15.0, 4.0, 3.0, -2.0, v + d) - levelcurves::vodiduTransferCurve (0, 15.0, 4.0, 3.0, -2.0, v), d, 1e-9);
    }
}

TEST (LevelCurves, Xc8OneToOneReducesOnlyWithBrit)
{
    const auto curve = [] (bool brit, double v) { return levelcurves::xc8TransferCurve (0, 1, 0.5, 0.5, false, false, false, brit, v); };
    for (double v = -60.0; v <= 0.0; v += 1.0)
        EXPECT_NEAR (curve (false, v + 1.0) - curve (false, v), 1.0, 1e-9);
    // With Brit the detector (the level plus the detector taper at 0.5) is reduced above -23.456 dB.
    const double detectorShift = -0.1525848;
    const double knee = -23.45649 - detectorShift;
    EXPECT_NEAR (curve (true, knee - 5.0), curve (false, knee - 5.0), 1e-9);
    EXPECT_NEAR ((curve (false, knee + 10.0) - curve (true, knee + 10.0)), 10.0 * 0.8905804, 1e-4);
}

TEST (LevelCurves, Cm5511DetectorAndFigures)
{
    EXPECT_NEAR (levelcurves::cm5511DetectorConstantDb(), -3.1128, 5e-4);
    Cm5511Params p;
    p.cm_inp = 2; p.cm_thr = 0; p.cm_ratio = 0; p.cm_out = 23; p.cm_head = 3; p.cm_gain = 0.0f;
    EXPECT_NEAR (levelcurves::cm5511TransferCurve (p, -60.0), -50.754, 2e-3);
    EXPECT_NEAR (levelcurves::cm5511TransferCurve (p, -20.0), -10.918, 2e-3);
    EXPECT_NEAR (levelcurves::cm5511TransferCurve (p, 0.0), 6.518, 2e-3);
}

TEST (LevelCurves, Nv73OffSwitchesAndEqOut)
{
    // The selected input's gain switch at "Off" passes the level through unchanged.
    FakeBay line (ModuleKind::nv73);
    line.set ("a_line", 7.0f).set ("a_out", 1.0f);
    FakeBay mic (ModuleKind::nv73);
    mic.set ("a_input", 1.0f).set ("a_mic", 13.0f).set ("a_level", 1.0f);
    for (double v : { -60.0, -12.0, 0.0 })
    {
        EXPECT_DOUBLE_EQ (levelCurveAt (line.snapshot(), v), v);
        EXPECT_DOUBLE_EQ (levelCurveAt (mic.snapshot(), v), v);
    }
    // With "EQ In" off the band knobs change nothing; switched in, a boost shows at 1 kHz.
    FakeBay flat (ModuleKind::nv73), knobs (ModuleKind::nv73);
    knobs.set ("a_mf", 0.9f).set ("a_hf", 0.1f).set ("a_lf", 0.8f);
    EXPECT_DOUBLE_EQ (levelCurveAt (knobs.snapshot(), -30.0), levelCurveAt (flat.snapshot(), -30.0));
    knobs.set ("a_eql", 1.0f).set ("a_mff", 3.0f);
    EXPECT_GT (levelCurveAt (knobs.snapshot(), -30.0), levelCurveAt (flat.snapshot(), -30.0) + 3.0);
    Nv73Params p;
    p.a_eql = false;
    EXPECT_EQ (levelcurves::nv73EqGainAt (p, 1000.0), 0.0);
}

TEST (LevelCurves, EveryKindStaysFiniteForHostileValues)
{
    const float hostile[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, 0.0f };
    for (int kind = 0; kind < moduleKindCount; ++kind)
        for (float h : hostile)
        {
            FakeBay bay (kind);
            for (int i = 0; i < bayParamSuffixCount; ++i)
                if (i != bayParamSuffixIndex ("type"))
                    bay.store[(size_t) i].store (h);
            const auto s = bay.snapshot();
            for (double v : { -1.0e9, -60.0, -20.0, 0.0, 12.0, std::numeric_limits<double>::quiet_NaN() })
                ASSERT_TRUE (std::isfinite (levelCurveAt (s, v))) << "kind " << kind << " value " << h << " input " << v;
        }
}

TEST (LevelCurves, Ds1PlotPassesTheToneThroughItsGains)
{
    // The plot's 1 kHz tone sits below the de-esser's band: only INPUT and OUTPUT move it,
    // whatever the threshold and range say.
    struct Case
    {
        float inDb, outDb, threshold, range;
        double inputDb, expected;
    };
    const Case cases[] {
        { 0.0f, 0.0f, -36.0f, 6.0f, -20.0, -20.0 }, { 6.0f, -3.0f, -36.0f, 6.0f, -10.0, -7.0 },
        { -24.0f, 24.0f, -90.0f, 24.0f, 0.0, 0.0 }, { 24.0f, 24.0f, -90.0f, 24.0f, -40.0, 8.0 },
        { -12.5f, 0.0f, 0.0f, 0.0f, -3.0, -15.5 },
    };
    for (const auto& c : cases)
    {
        FakeBay bay (ModuleKind::ds1);
        bay.set ("ds_in", c.inDb).set ("ds_out", c.outDb).set ("ds_thr", c.threshold).set ("ds_range", c.range);
        EXPECT_NEAR (levelCurveAt (bay.snapshot(), c.inputDb), c.expected, 1e-5) << c.inDb << " " << c.outDb << " " << c.inputDb;
    }
}
