#include "dsp/rack/RackLatency.h"
#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack_tone/Rm1Engine.h"
#include "dsp/rack_tone/Rm1Tables.h"

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
    using toneTest::rmsDb;
    using toneTest::sine;

    Rm1Params defaults()
    {
        Rm1Params p;
        return defaultRm1Params (p);
    }

    /** Runs a stereo copy of `signal` through a fresh engine; returns the left output. */
    std::vector<float> render (const Rm1Params& p, std::vector<float> signal, double fs = 48000.0, float mix = 1.0f,
                               Rm1Engine* engineOut = nullptr)
    {
        auto engine = std::make_unique<Rm1Engine>();
        auto out = toneTest::renderLeft (*engine, p, std::move (signal), fs, mix);
        if (engineOut != nullptr)
            *engineOut = *engine;
        return out;
    }
}

TEST (Rm1Tables, AnchorsOfTheGeneratedCurvesAndTaper)
{
    EXPECT_DOUBLE_EQ (rm1CoreCurveLine[14], 389.93439);
    EXPECT_DOUBLE_EQ (rm1CoreCurveMic[14], 45.85963);
    EXPECT_DOUBLE_EQ (rm1CoreCurveLine[0], 0.0);
    for (int i = 1; i < 15; ++i)
    {
        EXPECT_GT (rm1CoreCurveLine[i], rm1CoreCurveLine[i - 1]);
        EXPECT_GT (rm1CoreCurveMic[i], rm1CoreCurveMic[i - 1]);
    }
    EXPECT_LT (rm1CoreCurveLine[10], 0.1);   // nearly linear core up to 0.1

    for (int i = 0; i <= 153; ++i)
        ASSERT_EQ (rm1InputTaper[i], 0.0) << i;
    EXPECT_GT (rm1InputTaper[154], 0.0);
    EXPECT_NEAR (rm1InputTaper[300], 0.98, 0.01);
    EXPECT_DOUBLE_EQ (rm1InputTaper[500], 3.4756);
    for (int i = 900; i <= 1000; ++i)
        ASSERT_DOUBLE_EQ (rm1InputTaper[i], 33.92046342) << i;
    for (int i = 1; i <= 1000; ++i)
        ASSERT_GE (rm1InputTaper[i], rm1InputTaper[i - 1]) << i;

    for (int i = 0; i < 39; ++i)
    {
        const double x = rm1TubeKnots[i], y = rm1TubeValues[i];
        if (x >= -16.0 && x <= -5.0)
            EXPECT_TRUE (y >= -5.5 && y <= -4.0) << x;
        if (x >= 3.5)
            EXPECT_TRUE (y >= 2.4 && y <= 2.9) << x;
    }
}

TEST (Rm1Tables, ResponseSectionsLieInTheirStatedRanges)
{
    for (int e = 0; e < 20; ++e)
    {
        const double* s = rm1ResponseSections + 4 * e;
        EXPECT_TRUE (s[0] / (2 * M_PI) >= 3.2 && s[0] / (2 * M_PI) <= 3.5) << e;
        EXPECT_TRUE (s[1] >= 1.1 && s[1] <= 1.4) << e;
        EXPECT_LT (s[2] / (2 * M_PI), 5.0);
        EXPECT_LT (s[3] / (2 * M_PI), 5.0);
    }
}

TEST (Rm1Tables, CorrectionKernelsAreSymmetricAboutTheLatencyTapWithZerosBeyond)
{
    const double rates[6] { 44100, 48000, 88200, 96000, 176400, 192000 };
    for (int r = 0; r < 6; ++r)
    {
        const int centre = rm1LatencySamples (rates[r]), length = rm1CorrectionKernelLength (r);
        for (int k = 0; k < 4; ++k)
        {
            const double* h = rm1CorrectionKernel (r, k);
            double dc = 0.0;
            for (int i = 0; i < length; ++i)
                dc += h[i];
            EXPECT_NEAR (dc, 1.0, 1e-12);
            for (int i = 1; i <= centre; ++i)
                ASSERT_EQ (h[centre - i], h[centre + i]);
            for (int i = 2 * centre + 1; i < length; ++i)
                ASSERT_EQ (h[i], 0.0);
            for (int i = 0; i < length; ++i)
                ASSERT_LE (std::abs (h[i]), h[centre]);
        }
    }
}

TEST (Rm1Curves, HermiteCurvesAreC1AndTheTubeCurvePassesZeroWithSlopeOne)
{
    struct Curve { const double* knots; const double* values; int count; double first; };
    const Curve curves[] { { rm1CoreKnots, rm1CoreCurveLine, 15, 0.0 }, { rm1CoreKnots, rm1CoreCurveMic, 15, 0.0 },
                           { rm1TubeKnots, rm1TubeValues, 39, rm1TubeFirstTangent } };
    for (const auto& c : curves)
        for (int i = 1; i < c.count; ++i)
        {
            const double x = c.knots[i], e = 1e-9 * std::max (1.0, std::abs (x));
            const auto below = hermiteCurveAt (x - e, c.knots, c.values, c.count, c.first);
            const auto at = hermiteCurveAt (x, c.knots, c.values, c.count, c.first);
            EXPECT_NEAR (at.value, c.values[i], 1e-12 * std::max (1.0, std::abs (c.values[i])));
            EXPECT_NEAR (below.value, at.value, 1e-6 * std::max (1.0, std::abs (at.value)));
            EXPECT_NEAR (below.slope, at.slope, 1e-5 * std::max (1.0, std::abs (at.slope))) << "knot " << x;
        }

    const auto zero = hermiteCurveAt (0.0, rm1TubeKnots, rm1TubeValues, 39, rm1TubeFirstTangent);
    EXPECT_EQ (zero.value, 0.0);
    EXPECT_NEAR (zero.slope, 1.0, 0.02);
    EXPECT_EQ (hermiteCurveAt (-40.0, rm1TubeKnots, rm1TubeValues, 39, rm1TubeFirstTangent).slope, rm1TubeFirstTangent);
    // Past the last knot: the last segment's straight line.
    const auto a = hermiteCurveAt (0.6, rm1CoreKnots, rm1CoreCurveLine), b = hermiteCurveAt (0.7, rm1CoreKnots, rm1CoreCurveLine);
    EXPECT_NEAR (b.value - a.value, 0.1 * (389.93439 - rm1CoreCurveLine[13]) / 0.2, 1e-9);
}

TEST (Rm1Engine, LatencyPerRateAndTheRackReportAgree)
{
    const double rates[] { 0.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const int expected[] { 24, 24, 24, 48, 96 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (rm1LatencySamples (rates[i]), expected[i]);
        EXPECT_EQ (rackKindLatencySamples (ModuleKind::rm1, rates[i], Sx1Params {}), expected[i]);
    }
}

TEST (Rm1Engine, InputAtOrBelow153SilencesTheWetButTheDryStillMixes)
{
    auto p = defaults();
    const auto in = sine (8192, 440.0, 48000.0, 0.5f);
    for (float knob : { 0.0f, 1.0f, 1.53f })
    {
        p.rm_in = knob;
        for (float v : render (p, in))
            ASSERT_EQ (v, 0.0f) << knob;
        const auto half = render (p, in, 48000.0, 0.5f);
        EXPECT_FLOAT_EQ (half[2000], 0.5f * in[2000 - 24]);
    }
    p.rm_in = 1.6f;
    EXPECT_GT (rmsDb (render (p, in), 4096), -100.0);
}

TEST (Rm1Engine, MicPadIsTwentyDbBeforeTheTransformerAndLinePadDoesNothing)
{
    const auto in = sine (24000, 1000.0, 48000.0, 0.001f);
    auto p = defaults();
    p.rm_src = 0;
    const auto lineOff = render (p, in);
    p.rm_pad = true;
    EXPECT_EQ (render (p, in), lineOff);

    p.rm_src = 1;
    p.rm_pad = false;
    const double off = rmsDb (render (p, in), 12000);
    p.rm_pad = true;
    EXPECT_NEAR (rmsDb (render (p, in), 12000) - off, -20.0, 0.05);
}

TEST (Rm1Engine, TransformerOffUsesTheThirdEntryForEveryGainStepButKeepsTheInputGain)
{
    auto p = defaults();
    p.rm_xfmr = false;
    Rm1Engine engine;
    engine.prepare (48000.0);
    p.rm_gain = 0;
    engine.setParams (p);
    const double hp[] { engine.hpB0, engine.hpA1, engine.hpA2, engine.shB0, engine.shA1 }, in0 = engine.inTarget;
    for (int step = 1; step < 5; ++step)
    {
        p.rm_gain = step;
        engine.setParams (p);
        const double now[] { engine.hpB0, engine.hpA1, engine.hpA2, engine.shB0, engine.shA1 };
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (now[i], hp[i]) << step;
        EXPECT_GT (engine.inTarget, in0);
    }
    p.rm_gain = 2;
    engine.setParams (p);
    const double off2 = engine.hpA1;
    p.rm_xfmr = true;
    p.rm_gain = 0;
    engine.setParams (p);
    const double on0 = engine.hpA1;
    p.rm_gain = 4;
    engine.setParams (p);
    EXPECT_NE (engine.hpA1, on0);   // with the transformer the step changes the response
    EXPECT_NE (off2, on0);
    // The gain steps: 60 dB on Line is 10.194078 dB over unity into the tube stage at input 9.
    p.rm_in = 9.0f;
    engine.setParams (p);
    EXPECT_NEAR (engine.inTarget, std::pow (10.0, 10.194078 / 20.0) * 33.92046342, 1e-9);
}

TEST (Rm1Engine, CompressionIsZeroForSilenceAndAtMost24)
{
    auto p = defaults();
    Rm1Engine engine;
    render (p, std::vector<float> (4096, 0.0f), 48000.0, 1.0f, &engine);
    EXPECT_EQ (engine.compression, 0.0f);

    p.rm_in = 10.0f;
    p.rm_gain = 4;
    render (p, sine (4096, 1000.0, 48000.0, 1.0f), 48000.0, 1.0f, &engine);
    EXPECT_GT (engine.compression, 6.0f);
    EXPECT_LE (engine.compression, 24.0f);

    p.rm_in = 3.0f;
    p.rm_gain = 2;
    render (p, sine (4096, 1000.0, 48000.0, 0.001f), 48000.0, 1.0f, &engine);
    EXPECT_LT (engine.compression, 0.1f);
}

TEST (Rm1Engine, InvertGlidesAndOutputKnobSetsTheLevel)
{
    auto p = defaults();
    const auto in = sine (24000, 1000.0, 48000.0, 0.01f);
    const auto base = render (p, in);
    p.rm_phase = true;
    const auto inverted = render (p, in);
    for (size_t i = 12000; i < 12100; ++i)
        ASSERT_FLOAT_EQ (inverted[i], -base[i]);
    p.rm_phase = false;
    p.rm_out = 1.0f;
    EXPECT_NEAR (rmsDb (render (p, in), 12000) - rmsDb (base, 12000), 12.04119983, 0.01);
}

TEST (Rm1Engine, ADriveLoweredWhileTheOutputRisesStaysBetweenTheSettings)
{
    // The tube's bias, built by a hot drive, held the tube far off its rest after the
    // drive was turned down; the output raised in the same change played that swing as
    // it decayed, 20 dB and more above both settings. The bias now keeps its share of the
    // lowered drive: the 100 ms after the change stay within 6 dB of the louder setting.
    auto hot = defaults(), quiet = defaults();
    hot.rm_in = 8.1f;
    hot.rm_gain = 4;
    hot.rm_xfmr = false;
    hot.rm_out = 0.05f;
    quiet.rm_in = 0.5f;
    quiet.rm_gain = 1;
    quiet.rm_lc = 1;
    quiet.rm_out = 0.9f;
    using toneTest::peak;
    Rm1Engine engine;
    const auto before = toneTest::renderLeft (engine, hot, toneTest::noise (48000, 0.5f, 1), 48000.0);
    const auto after = toneTest::renderLeft (engine, quiet, toneTest::noise (48000, 0.5f, 2), 48000.0);
    const double steady = std::max (peak (before, 36000, 48000), peak (after, 36000, 48000));
    EXPECT_LE (peak (after, 0, 4800), 2.0f * steady);
}

TEST (Rm1Engine, AWetFallingThroughZeroLeavesWithTheDryItCancelled)
{
    // A polarity-flipped wet cancelling most of the dry, switched to an unflipped one a
    // drive lowered tens of decibels leaves nearly silent, with the mix raised to all wet:
    // the drive on its own pace took the cancelling wet away within milliseconds, while
    // the dry share, on the pace of the weight after the tube (raised through zero), stood
    // near its old value for tens of milliseconds (12 dB over both settings). The 50 ms
    // after the change stay within 6 dB of the louder setting.
    auto cancelling = defaults(), quiet = defaults();
    cancelling.rm_src = 1;
    cancelling.rm_phase = true;
    cancelling.rm_pad = true;
    cancelling.rm_in = 7.82f;
    cancelling.rm_out = 0.466f;
    quiet.rm_lc = 1;
    quiet.rm_in = 1.55f;
    quiet.rm_gain = 4;
    quiet.rm_out = 0.407f;
    using toneTest::peak;
    Rm1Engine engine;
    const auto before = toneTest::renderLeft (engine, cancelling, toneTest::noise (72000, 0.5f, 1), 48000.0, 0.316f);
    const auto after = toneTest::renderLeft (engine, quiet, toneTest::noise (72000, 0.5f, 2), 48000.0, 0.999f);
    const double steady = std::max (peak (before, 48000, 72000), peak (after, 48000, 72000));
    ASSERT_LT (steady, 0.5f * 0.3f);   // the settings are quiet against the input
    EXPECT_LE (peak (after, 0, 2400), 2.0f * steady) << "steady " << steady;
}

namespace
{
    /** One side of a jump: the knobs, and the mix (below 0: the mix at which the dry and
        the polarity-flipped wet cancel at 1 kHz). */
    struct Rm1Side
    {
        float input, output, mix;
    };

    struct Rm1CancelJump
    {
        const char* name;
        Rm1Side before, after;
    };

    void PrintTo (const Rm1CancelJump& c, std::ostream* os)
    {
        *os << c.name;
    }

    Rm1Params flipped (const Rm1Side& side)
    {
        auto p = defaults();
        p.rm_phase = true;
        p.rm_in = side.input;
        p.rm_out = side.output;
        return p;
    }

    /** The mix at which the side's flipped wet cancels the dry at 1 kHz: 1 / (1 + wet gain). */
    float cancellingMix (const Rm1Side& side)
    {
        if (side.mix >= 0.0f)
            return side.mix;
        const auto in = sine (24000, 1000.0, 48000.0, 0.02f);
        const auto wet = render (flipped (side), in);
        return (float) (1.0 / (1.0 + toneTest::rms (wet, 12000) / toneTest::rms (in, 12000)));
    }
}

class Rm1CancellingJumps : public ::testing::TestWithParam<Rm1CancelJump>
{
};

TEST_P (Rm1CancellingJumps, StayNearTheSettingsOnEitherSide)
{
    // Where the dry and the polarity-flipped wet nearly cancel, both settings play far
    // below the input; the moments of a jump between them must not weigh the two in
    // proportions neither setting has. The 50 ms after the jump stay within 6 dB of the
    // louder setting's steady level.
    const auto& c = GetParam();
    const float mixBefore = cancellingMix (c.before), mixAfter = cancellingMix (c.after);
    constexpr size_t half = 24000;
    using toneTest::peak;
    Rm1Engine engine;
    const auto before
        = toneTest::renderLeft (engine, flipped (c.before), sine (half, 1000.0, 48000.0, 0.02f), 48000.0, mixBefore);
    const auto after
        = toneTest::renderLeft (engine, flipped (c.after), sine (half, 1000.0, 48000.0, 0.02f, half), 48000.0, mixAfter);
    const double steady = std::max (peak (before, half - 4800, half), peak (after, half - 4800, half));
    ASSERT_LT (steady, 0.02f * 0.3f);   // the settings do cancel
    EXPECT_LE (peak (after, 0, 2400), 2.0f * steady) << "steady " << steady;
}

INSTANTIATE_TEST_SUITE_P (
    Jumps, Rm1CancellingJumps,
    ::testing::Values (Rm1CancelJump { "OutputRaisedMixLowered", { 3.0f, 0.3f, -1.0f }, { 3.0f, 0.7f, -1.0f } },
                       Rm1CancelJump { "OutputLoweredMixRaised", { 3.0f, 0.7f, -1.0f }, { 3.0f, 0.3f, -1.0f } },
                       // Input knob at 1.0: the wet path silenced, the dry at the mix's share.
                       Rm1CancelJump { "InputSilencedMixRaised", { 3.0f, 0.5f, -1.0f }, { 1.0f, 0.5f, 0.9f } },
                       Rm1CancelJump { "InputBackFromSilence", { 1.0f, 0.5f, 0.9f }, { 3.0f, 0.5f, -1.0f } },
                       // The drive lowered, the wet weight raised to make up for it.
                       Rm1CancelJump { "InputLoweredOutputRaised", { 6.0f, 0.3f, -1.0f }, { 3.0f, 0.7f, -1.0f } },
                       Rm1CancelJump { "InputRaisedOutputLowered", { 3.0f, 0.7f, -1.0f }, { 6.0f, 0.3f, -1.0f } }),
    [] (const ::testing::TestParamInfo<Rm1CancelJump>& i) { return std::string (i.param.name); });

namespace
{
    /** A jump that moves the drive into or out of the tube's curve while the output and mix
        move the weight after it the other way. */
    struct Rm1TubeJump
    {
        const char* name;
        float inputBefore, outputBefore, mixBefore;
        int gainBefore;
        float inputAfter, outputAfter, mixAfter;
        int gainAfter;
    };

    void PrintTo (const Rm1TubeJump& c, std::ostream* os)
    {
        *os << c.name;
    }
}

class Rm1TubeCurveJumps : public ::testing::TestWithParam<Rm1TubeJump>
{
};

TEST_P (Rm1TubeCurveJumps, StayNearTheSettingsOnEitherSide)
{
    // A polarity-flipped wet, its drive moved some 40 dB into (or out of) the tube's curve,
    // where it compresses 15 dB and more, while the weight after the tube moves 23 to 26 dB
    // the other way: on the weights' progress the whole gain moves at an even pace in dB,
    // but the compression does not; it comes with the drive's last decibels into the curve
    // and leaves with its first decibels out of it. Played so, the moments between stood
    // 8.3 and 6.9 dB over both settings. The 50 ms after the change stay within 6 dB of
    // the louder setting.
    const auto& c = GetParam();
    auto before = defaults();
    before.rm_lc = 1;
    before.rm_phase = true;
    before.rm_in = c.inputBefore;
    before.rm_out = c.outputBefore;
    before.rm_gain = c.gainBefore;
    auto after = before;
    after.rm_in = c.inputAfter;
    after.rm_out = c.outputAfter;
    after.rm_gain = c.gainAfter;
    const auto jump = toneTest::noiseJumpPeaks<Rm1Engine> (before, after, 2400, c.mixBefore, c.mixAfter);
    EXPECT_LE (jump.transition, 2.0 * jump.settled) << 20.0 * std::log10 (jump.transition / jump.settled) << " dB";
}

INSTANTIATE_TEST_SUITE_P (
    Jumps, Rm1TubeCurveJumps,
    ::testing::Values (Rm1TubeJump { "DriveRaisedIntoTheCurveOutputLowered", 2.5f, 0.95f, 0.6f, 2, 8.0f, 0.6f, 0.1f, 4 },
                       Rm1TubeJump { "DriveLoweredOutOfTheCurveOutputRaised", 9.3f, 0.4f, 0.1f, 4, 2.5f, 0.95f, 0.45f, 2 }),
    [] (const ::testing::TestParamInfo<Rm1TubeJump>& i) { return std::string (i.param.name); });

namespace
{
    /** A jump from an upright wet at a drive just above the input's silence to a flipped
        one at a drive raised some 20 dB, the weight after the tube lowered: the wet's whole
        gain rises through zero while the tube plays as a plain gain. The mix after it below
        0: the mix at which the flipped wet cancels the dry at 1 kHz. */
    using Rm1RisingFlip = Rm1TubeJump;
}

class Rm1RisingFlipJumps : public ::testing::TestWithParam<Rm1RisingFlip>
{
};

TEST_P (Rm1RisingFlipJumps, TheWetComesWithTheDryItCancels)
{
    // The dry share, raised, and the weight after the tube, lowered on the 2 ms pace, were
    // at their new values within milliseconds, while the drive rose on its own 15 ms pace
    // in dB: the raised dry share played without most of the flipped wet that cancels it
    // (8 to 9.4 dB over both settings). The 50 ms after the change stay within 6 dB of
    // the louder setting.
    const auto& c = GetParam();
    auto before = defaults();
    before.rm_in = c.inputBefore;
    before.rm_out = c.outputBefore;
    before.rm_gain = c.gainBefore;
    auto after = before;
    after.rm_phase = true;
    after.rm_in = c.inputAfter;
    after.rm_out = c.outputAfter;
    after.rm_gain = c.gainAfter;
    float mixAfter = c.mixAfter;
    if (mixAfter < 0.0f)
    {
        const auto in = sine (24000, 1000.0, 48000.0, 0.02f);
        mixAfter = (float) (1.0 / (1.0 + toneTest::rms (render (after, in), 12000) / toneTest::rms (in, 12000)));
    }
    const auto jump = toneTest::noiseJumpPeaks<Rm1Engine> (before, after, 2400, c.mixBefore, mixAfter);
    EXPECT_LE (jump.transition, 2.0 * jump.settled) << 20.0 * std::log10 (jump.transition / jump.settled) << " dB";
}

INSTANTIATE_TEST_SUITE_P (
    Jumps, Rm1RisingFlipJumps,
    ::testing::Values (Rm1RisingFlip { "GainStepLoweredOutputRaised", 1.6f, 0.667f, 0.849f, 2, 3.5f, 0.884f, 0.248f, 1 },
                       Rm1RisingFlip { "OutputHeldCancelling", 1.6f, 0.7f, 0.9f, 2, 3.0f, 0.7f, -1.0f, 2 },
                       Rm1RisingFlip { "OutputLoweredCancelling", 1.6f, 0.9f, 0.9f, 2, 5.0f, 0.4f, -1.0f, 2 }),
    [] (const ::testing::TestParamInfo<Rm1RisingFlip>& i) { return std::string (i.param.name); });

TEST (Rm1Engine, AWetRaisedThroughZeroWaitsForTheHotDriveToFall)
{
    // A polarity-flipped wet at a drive compressing in the tube's curve, switched upright
    // with the pad in and the input lowered some 30 dB while the output and mix rise: the
    // weight after the tube, a plain gain raised 38 dB through zero, crossed within a tenth
    // of a millisecond and rose in phase with the dry share while the drive still stood
    // hot (6.6 dB over both settings in the rack). The 50 ms after the change stay within
    // 6 dB of the louder setting.
    auto before = defaults();
    before.rm_lc = 1;
    before.rm_xfmr = false;
    before.rm_phase = true;
    before.rm_in = 7.45f;
    before.rm_gain = 2;
    before.rm_out = 0.088f;
    auto after = before;
    after.rm_src = 1;
    after.rm_phase = false;
    after.rm_pad = true;
    after.rm_in = 2.81f;
    after.rm_gain = 1;
    after.rm_out = 0.979f;
    const auto jump = toneTest::noiseJumpPeaks<Rm1Engine> (before, after, 2400, 0.248f, 0.966f);
    EXPECT_LE (jump.transition, 2.0 * jump.settled) << 20.0 * std::log10 (jump.transition / jump.settled) << " dB";
}
