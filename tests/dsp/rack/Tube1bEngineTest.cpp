// The Tube 1B: its generated curves against their measured rows, and the engine's
// threshold, output gain, mode, feedback detector and low cut.

#include "EngineTestSupport.h"

#include "dsp/rack/RackFilters.h"
#include "dsp/rack/Tube1bEngine.h"
#include "dsp/rack/Tube1bTapers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace enginetest;

namespace
{
    /** Half a unit of the last digit a rounded value was printed with. */
    double halfUnit (const std::string& printed)
    {
        const auto dot = printed.find ('.');
        const int decimals = dot == std::string::npos ? 0 : (int) (printed.size() - dot - 1);
        return 0.5 * std::pow (10.0, -decimals) + 1e-7;
    }

    struct Row
    {
        const float* curve;
        int index;
        const char* printed;
    };

    void expectRows (const char* what, const float* curve, const std::vector<int>& indices, const std::vector<std::string>& printed)
    {
        for (size_t k = 0; k < indices.size(); ++k)
            EXPECT_NEAR (curve[indices[k]], std::stod (printed[k]), halfUnit (printed[k])) << what << " at point " << indices[k];
    }

    RackSlotParams tubeParams (float thr, float ratio = 0.5f, int mode = 2)
    {
        auto p = paramsFor (ModuleKind::tube1b);
        p.tube1b.t_thr = thr;
        p.tube1b.t_ratio = ratio;
        p.tube1b.t_mode = mode;
        return p;
    }

    /** Runs a 1 kHz sine for half a second and returns the last block. */
    Block runTone (RackSlotState& bay, const RackSlotParams& p, double amplitude, int blocks = 10)
    {
        Block b (2400);
        for (int k = 0; k < blocks; ++k)
        {
            fillSine (b.left, amplitude, 1000.0, 48000.0, (size_t) k * 2400);
            b.right = b.left;
            b.run (bay, p);
        }
        return b;
    }
}

TEST (Tube1bCurves, GainReductionCurvesPassTheirRows)
{
    const std::vector<int> rows { 100, 150, 200, 250, 300, 400, 700 };   // threshold +0, +5, .. +60 dB
    expectRows ("Man 1", tube1bManCurves[0], rows, { "0.0952", "8.38", "15.9", "21.6", "26.3", "29.6", "29.6" });
    expectRows ("Man 5", tube1bManCurves[4], rows, { "0.736", "17.1", "30.4", "31.1", "31", "31.1", "31.1" });
    expectRows ("Man 9", tube1bManCurves[8], rows, { "2.18", "31", "31.4", "31.4", "31.4", "31.4", "31.4" });
    expectRows ("Fix 1", tube1bFixCurves[0], rows, { "0.0118", "5.57", "13", "19.1", "24.2", "28.7", "28.7" });
    expectRows ("Fix 5", tube1bFixCurves[4], rows, { "0.111", "9.93", "24.8", "29.7", "30", "30.2", "30.2" });
    expectRows ("Fix 9", tube1bFixCurves[8], rows, { "0.748", "21.8", "30.3", "30.4", "30.7", "30.8", "30.8" });
}

TEST (Tube1bCurves, KneeAndShape)
{
    for (int n = 0; n < 9; ++n)
        for (const auto* curves : { tube1bManCurves, tube1bFixCurves })
        {
            const float* c = curves[n];
            for (int j = 0; j < 68; ++j)
                ASSERT_EQ (c[j], 0.0f) << n << " " << j;
            EXPECT_GT (c[69], 0.0f) << n;
            EXPECT_NEAR (c[700], 30.0f, 2.0f) << n;   // a ceiling near 30 dB
        }

    for (int n = 0; n < 9; ++n)
    {
        float highest = 0.0f, deepestDip = 0.0f;
        for (int j = 1; j < 701; ++j)
        {
            ASSERT_GE (tube1bFixCurves[n][j], tube1bFixCurves[n][j - 1]) << "Fix " << n << " at " << j;
            highest = std::max (highest, tube1bManCurves[n][j]);
            deepestDip = std::max (deepestDip, highest - tube1bManCurves[n][j]);
        }
        EXPECT_LT (deepestDip, 0.001f) << "Man " << n;
    }
}

TEST (Tube1bCurves, ReleaseCurvesPassTheirRows)
{
    const std::vector<int> rows { 0, 20, 40, 80, 160, 320 };   // 0, 2, 4, 8, 16, 32 dB
    expectRows ("release 0", tube1bManReleaseCurves[0], rows, { "3.178", "16.3", "33.33", "190.2", "307.8", "172.7" });
    expectRows ("release 0.5", tube1bManReleaseCurves[5], rows, { "2.399", "6.166", "7.798", "9.186", "9.876", "10.07" });
    expectRows ("release 1", tube1bManReleaseCurves[10], rows, { "0.1388", "0.3838", "0.5346", "0.8141", "1.463", "5.035" });
    expectRows ("Fix release", tube1bFixReleaseCurve[0], { 0, 20, 40, 80, 160, 280, 320 },
                { "3.1782", "16.32", "34.52", "170.7", "284.3", "808.6", "1281.5" });
    for (const auto& c : tube1bManReleaseCurves)
        for (float v : c)
            ASSERT_GT (v, 0.0f);
}

TEST (Tube1b, ThresholdBelowItsFirstPointNeverReduces)
{
    for (float thr : { 0.0f, 0.1f, 0.1249f })
        for (int mode : { 0, 1, 2 })
        {
            auto bay = preparedBay (48000.0);
            auto p = tubeParams (thr, 1.0f, mode);
            const auto b = runTone (*bay, p, 1.0, 4);
            EXPECT_EQ (bay->gainReduction.load(), 0.0f) << thr << " mode " << mode;
            const double outGain = std::pow (10.0, tube1bGainFromKnob (p.tube1b.t_gain) / 20.0);
            EXPECT_NEAR (peakOf (b.left), outGain, 1e-3 * outGain);
        }
}

TEST (Tube1b, GainKnobOffPositionsSilenceTheWet)
{
    for (float knob : { 0.0f, 0.05f, 0.09f })
    {
        auto bay = preparedBay (48000.0);
        auto p = tubeParams (0.4f);
        p.tube1b.t_gain = knob;
        const auto b = runTone (*bay, p, 0.5, 2);
        EXPECT_LT (peakOf (b.left), 1e-12) << knob;
        EXPECT_LT (tube1bGainFromKnob (knob), -250.0f);
    }
    EXPECT_GT (tube1bGainFromKnob (0.1f), -250.0f);
}

TEST (Tube1b, FixModeIgnoresAttackAndReleaseButNotTheRatio)
{
    auto outputWith = [] (float attack, float release, float ratio)
    {
        auto bay = preparedBay (48000.0);
        auto p = tubeParams (0.6f, ratio, 0);
        p.tube1b.t_att = attack;
        p.tube1b.t_rel = release;
        return runTone (*bay, p, 0.8, 4).left;
    };
    EXPECT_EQ (outputWith (0.0f, 0.0f, 0.5f), outputWith (1.0f, 1.0f, 0.5f));
    EXPECT_NE (outputWith (0.0f, 0.0f, 0.5f), outputWith (0.0f, 0.0f, 0.9f));
}

TEST (Tube1b, ManModeFollowsTheAttackKnob)
{
    auto reductionAfter = [] (float attack)
    {
        auto bay = preparedBay (48000.0);
        auto p = tubeParams (0.6f, 0.5f, 2);
        p.tube1b.t_att = attack;
        runTone (*bay, p, 0.8, 1);
        return bay->gainReduction.load();
    };
    EXPECT_GT (reductionAfter (0.0f), reductionAfter (0.8f) + 3.0f);
}

TEST (Tube1b, RaisingTheOutputGainLeavesTheReductionAlone)
{
    float reduction[2] {};
    double level[2] {};
    const float knobs[2] { 0.33027f, 0.8f };
    for (int k = 0; k < 2; ++k)
    {
        auto bay = preparedBay (48000.0);
        auto p = tubeParams (0.6f, 0.5f, 1);
        p.tube1b.t_gain = knobs[k];
        level[k] = peakOf (runTone (*bay, p, 0.8).left);
        reduction[k] = bay->gainReduction.load();
    }
    EXPECT_GT (reduction[0], 3.0f);
    EXPECT_FLOAT_EQ (reduction[0], reduction[1]);
    EXPECT_NEAR (db (level[1] / level[0]), tube1bGainFromKnob (knobs[1]) - tube1bGainFromKnob (knobs[0]), 1e-3);
}

TEST (Tube1b, LowCutSections)
{
    auto bay = preparedBay (48000.0);
    auto p = tubeParams (0.4f);
    Block b (16);

    p.tube1b.t_lc = 2;   // "220 Hz": one second-order high-pass
    b.run (*bay, p);
    BiquadCoeffs expected;
    designHighPass (expected, 102.803, 0.5, 48000.0);
    EXPECT_EQ (bay->tube1b.lowCutHighPass, expected);
    EXPECT_EQ (bay->tube1b.lowCutFirstOrder, BiquadCoeffs {});

    p.tube1b.t_lc = 1;   // "80 Hz": one first-order high-pass, -3 dB at its frequency
    b.run (*bay, p);
    EXPECT_EQ (bay->tube1b.lowCutHighPass, BiquadCoeffs {});
    EXPECT_EQ (bay->tube1b.lowCutFirstOrder.b2, 0.0);
    EXPECT_EQ (bay->tube1b.lowCutFirstOrder.a2, 0.0);
    EXPECT_NEAR (db (std::abs (sectionResponse (bay->tube1b.lowCutFirstOrder, 58.3643, 48000.0))), -3.0103, 1e-3);

    p.tube1b.t_lc = 0;
    b.run (*bay, p);
    EXPECT_EQ (bay->tube1b.lowCutHighPass, BiquadCoeffs {});
    EXPECT_EQ (bay->tube1b.lowCutFirstOrder, BiquadCoeffs {});

    // The low cut makes the detector deaf to a 30 Hz tone.
    float reduction[2] {};
    for (int lc = 0; lc < 2; ++lc)
    {
        auto bay2 = preparedBay (48000.0);
        auto q = tubeParams (0.6f);
        q.tube1b.t_lc = lc * 2;
        Block t (9600);
        fillSine (t.left, 0.8, 30.0, 48000.0);
        t.right = t.left;
        t.run (*bay2, q);
        reduction[lc] = bay2->gainReduction.load();
    }
    EXPECT_GT (reduction[0], reduction[1] + 3.0f);
}

TEST (Tube1b, ASwitchedInElementStartsFromTheProgramItFollowed)
{
    // Loud program held down in "Fix", then the switch to "Man" at its slowest attack: the
    // Man element has followed the program all along (at the level the Fix loop left), so
    // the first block after the switch stays within a few dB of a unit that ran "Man" from
    // the start, instead of passing the program some 24 dB above it for as long as the
    // slow attack takes.
    constexpr int fixMode = 0, manMode = 2;
    auto p = tubeParams (0.6f, 0.5f, manMode);
    p.tube1b.t_att = 1.0f;
    auto manAllAlong = preparedBay (48000.0);
    runTone (*manAllAlong, p, 0.8, 20);
    const double manLevel = peakOf (runTone (*manAllAlong, p, 0.8, 1).left);

    auto switched = preparedBay (48000.0);
    auto fixParams = p;
    fixParams.tube1b.t_mode = fixMode;
    runTone (*switched, fixParams, 0.8, 20);
    const double afterSwitch = peakOf (runTone (*switched, p, 0.8, 1).left);
    EXPECT_GT (manAllAlong->gainReduction.load(), 10.0f);
    EXPECT_LT (db (afterSwitch / manLevel), 7.0);
}

TEST (Tube1b, ANewKindInsideLoudProgramStartsWhereItsLoopSettles)
{
    // Man at its slowest attack, into a loud tone: started at rest the unit passes the tone
    // at full makeup for its attack time. Started by a kind change, its first block sits
    // within a dB or two of where the loop holds the tone a moment later; a plain reset
    // still starts at rest, its attack heard.
    auto firstAndSettled = [] (bool kindChange)
    {
        auto bay = preparedBay (48000.0);
        auto p = tubeParams (0.6f, 0.5f, tube1bMan);
        p.tube1b.t_att = 1.0f;
        p.tube1b.t_lc = 2;
        if (kindChange)
            settleSlotEnginesOnStart (*bay);
        const double first = peakOf (runTone (*bay, p, 0.8, 1).left);
        const double settled = peakOf (runTone (*bay, p, 0.8, 40).left);
        return db (first / settled);
    };
    EXPECT_LT (std::abs (firstAndSettled (true)), 2.0);
    EXPECT_GT (firstAndSettled (false), 10.0);
}

namespace
{
    /** Plays `blocks` blocks of `blockSize` samples of noise at +-0.5 (both channels) through
        the bay and gives the peak of the blocks from `from` on. */
    template<typename Bay>
    double noisePeak (Bay& bay, const RackSlotParams& p, std::mt19937& rng, int blockSize, int blocks, int from)
    {
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        double peak = 0.0;
        for (int k = 0; k < blocks; ++k)
        {
            Block b (blockSize);
            for (size_t i = 0; i < b.left.size(); ++i)
            {
                b.left[i] = noise (rng);
                b.right[i] = noise (rng);
            }
            b.run (bay, p);
            if (k >= from)
                peak = std::max ({ peak, peakOf (b.left), peakOf (b.right) });
        }
        return peak;
    }

    /** A jump of the bay's settings under that noise (seed 3), in half seconds of blocks:
        the steady peak of `before` (its last half second of one and a half), the peak of the
        half second after the jump, and the steady peak of `after` (its second half second). */
    struct JumpPeaks
    {
        double steadyBefore = 0.0, transition = 0.0, steadyAfter = 0.0;
    };

    template<typename Bay>
    JumpPeaks noiseJumpPeaks (Bay& bay, const RackSlotParams& before, const RackSlotParams& after, int blockSize)
    {
        std::mt19937 rng (3);
        const int half = (int) std::lround (24000.0 / blockSize);
        JumpPeaks j;
        j.steadyBefore = noisePeak (bay, before, rng, blockSize, 3 * half, 2 * half);
        j.transition = noisePeak (bay, after, rng, blockSize, half, 0);
        j.steadyAfter = noisePeak (bay, after, rng, blockSize, 2 * half, half);
        return j;
    }
}

TEST (Tube1b, NewLoopSettingsReleaseToWhereTheLoopSettlesNotPastIt)
{
    // Man at a slow attack (over 600 ms) and a fast release, loud noise held down some
    // 27 dB, then a threshold raised 16 dB with another ratio, release and a higher makeup.
    // The envelope the old, deep reduction left sits below where the new loop settles, so
    // the cell let go of nearly all its reduction while the slow attack caught up only
    // hundreds of ms later: the noise swelled 14 dB above the steady level of either
    // setting. The reduction now releases to the new loop's point and stops there.
    auto bay = preparedBay (48000.0);
    auto before = tubeParams (0.7257f, 0.5252f, tube1bMan);
    before.tube1b.t_att = 0.823f;
    before.tube1b.t_rel = 0.2522f;
    before.tube1b.t_gain = 0.6036f;
    before.tube1b.t_lc = 2;
    before.mix = 0.946f;
    auto after = tubeParams (0.4938f, 0.7092f, tube1bMan);
    after.tube1b.t_att = 0.899f;
    after.tube1b.t_rel = 0.1106f;
    after.tube1b.t_gain = 0.7155f;
    after.tube1b.t_lc = 2;
    after.mix = 0.985f;

    const auto [steadyBefore, transition, steadyAfter] = noiseJumpPeaks (*bay, before, after, 480);
    EXPECT_GT (db (steadyAfter / steadyBefore), 10.0);   // a lighter reduction: louder after
    EXPECT_LE (transition, 2.0 * std::max (steadyBefore, steadyAfter)) << "before " << steadyBefore << ", after " << steadyAfter;
}

TEST (Tube1b, AModeSwitchUnderALowerThresholdStopsAtTheNewLoopsPoint)
{
    // Loud noise in "Fix" with a 220 Hz low cut, then "Man" at a slow attack (some 500 ms)
    // and a fast release, the threshold lowered 14 dB, the low cut off and a higher makeup.
    // The Man envelope, left high by the old, lighter reduction, read far above the lower
    // threshold: the cell went 14 dB past where the new loop settles, the output it
    // detects fell, the fast release took the envelope below that point and the cell let
    // go of nearly all of it before the slow attack caught up: the noise swelled 13 dB above
    // the steady level of either setting. The envelope is now held at the new loop's point
    // until the reduction has come back to it from the deeper side.
    auto bay = preparedBay (48000.0);
    auto before = tubeParams (0.2871f, 0.5923f, tube1bFix);
    before.tube1b.t_att = 0.8106f;
    before.tube1b.t_rel = 0.1273f;
    before.tube1b.t_gain = 0.6584f;
    before.tube1b.t_lc = 2;
    before.mix = 0.326f;
    auto after = tubeParams (0.5225f, 0.8941f, tube1bMan);
    after.tube1b.t_att = 0.7611f;
    after.tube1b.t_rel = 0.0342f;
    after.tube1b.t_gain = 0.8455f;
    after.tube1b.t_lc = 0;
    after.mix = 0.619f;

    const auto [steadyBefore, transition, steadyAfter] = noiseJumpPeaks (*bay, before, after, 512);
    EXPECT_LE (transition, 2.0 * std::max (steadyBefore, steadyAfter)) << "before " << steadyBefore << ", after " << steadyAfter;
}

TEST (Tube1b, ASwitchToOneElementStartsItAtTheNewLoopsPoint)
{
    // Loud noise held down some 23 dB in "Fix / Man" (the Fix element holding the loop, the
    // Man one at a slow attack barely reducing under it), then "Man" alone: the switch let
    // go of the Fix reduction at once, and the Man envelope, kept low by it, called for 5 dB
    // and climbed at its attack, so the noise played 13 dB above the steady level of
    // either setting. The Man element now starts at the new loop's point.
    auto bay = preparedBay (48000.0);
    auto before = tubeParams (0.5451f, 0.9027f, tube1bFixAndMan);
    before.tube1b.t_att = 0.7108f;
    before.tube1b.t_rel = 0.1374f;
    before.tube1b.t_gain = 0.8784f;
    before.tube1b.t_lc = 1;
    before.mix = 0.754f;
    auto after = before;
    after.tube1b.t_mode = tube1bMan;

    const auto [steadyBefore, transition, steadyAfter] = noiseJumpPeaks (*bay, before, after, 512);
    EXPECT_LE (transition, 2.0 * std::max (steadyBefore, steadyAfter)) << "before " << steadyBefore << ", after " << steadyAfter;
}
