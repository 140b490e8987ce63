#include "dsp/rack/ChannelCompressor.h"
#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/RackSlotState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
    constexpr double fs = 48000.0;

    /** One bay running the channel compressor on a stereo signal, block by block. */
    struct CompressorRig
    {
        RackSlotState state;
        RackSlotParams params;
        int mode = channelCompVca;
        std::vector<float> left, right, ramp;

        CompressorRig()
        {
            state.sampleRate = fs;
            params.threshold = -20.0f;
            params.ratio = 4.0f;
            params.attack = 10.0f;
            params.release = 150.0f;
            params.knee = 0.0f;
            params.makeup = 0.0f;
            params.mix = 1.0f;
        }

        /** Runs n samples of a square wave of the given peak level (dB) and returns the
            processed samples of the left channel. */
        std::vector<float> square (double levelDb, int n, int period = 96)
        {
            const float a = (float) std::pow (10.0, levelDb / 20.0);
            left.resize ((size_t) n);
            for (int i = 0; i < n; ++i)
                left[(size_t) i] = (i / (period / 2)) % 2 == 0 ? a : -a;
            right = left;
            return run();
        }

        std::vector<float> run()
        {
            ramp.assign (left.size(), 1.0f);
            float* channels[] { left.data(), right.data() };
            // In blocks of 512, as the rack pass hands them over.
            for (size_t start = 0; start < left.size(); start += 512)
            {
                float* part[] { channels[0] + start, channels[1] + start };
                const int n = (int) std::min<size_t> (512, left.size() - start);
                processChannelCompressor (state.channelComp, state, part, 2, n, params, ramp.data() + start, mode);
            }
            return left;
        }
    };

    /** The gain the compressor applied at sample i of a square wave of amplitude a, in dB. */
    double appliedDb (const std::vector<float>& out, size_t i, double levelDb)
    {
        return 20.0 * std::log10 (std::abs (out[i])) - levelDb;
    }

    /** The largest magnitude of samples from..to (to the end by default). */
    double peakOf (const std::vector<float>& out, size_t from, size_t to = std::numeric_limits<size_t>::max())
    {
        double p = 0.0;
        for (size_t i = from; i < std::min (to, out.size()); ++i)
            p = std::max (p, (double) std::abs (out[i]));
        return p;
    }
}

TEST (ChannelCompressor, SoftKneeCurve)
{
    EXPECT_FLOAT_EQ (softKneeGainComputer (-30.0f, -18.0f, 4.0f, 6.0f), -30.0f);
    EXPECT_FLOAT_EQ (softKneeGainComputer (-18.0f, -18.0f, 4.0f, 6.0f), -18.5625f);
    EXPECT_FLOAT_EQ (softKneeGainComputer (0.0f, -18.0f, 4.0f, 6.0f), -13.5f);
    // Inside the knee the parabola meets both straight lines at its ends.
    EXPECT_NEAR (softKneeGainComputer (-21.0f, -18.0f, 4.0f, 6.0f), -21.0f, 1e-5f);
    EXPECT_NEAR (softKneeGainComputer (-15.0f, -18.0f, 4.0f, 6.0f), -18.0f + 3.0f / 4.0f, 1e-5f);
    // A knee of 0.01 dB or less is a hard corner.
    EXPECT_FLOAT_EQ (softKneeGainComputer (-17.999f, -18.0f, 4.0f, 0.01f), -18.0f + 0.001f / 4.0f);
    EXPECT_FLOAT_EQ (softKneeGainComputer (-18.001f, -18.0f, 4.0f, 0.01f), -18.001f);
}

// A square wave has a constant peak and mean square, so each mode settles exactly on its
// static curve: VCA and FET on the peak level, OPTO and VARI-MU on the mean square + 3 dB.
struct SettleCase
{
    const char* mode;
    int modeIndex;
    float threshold, ratio, knee;
    double levelDb;
    double expectReductionDb;
};

class CompressorSettles : public ::testing::TestWithParam<SettleCase> {};

TEST_P (CompressorSettles, GainReductionAfterAttack)
{
    const auto c = GetParam();
    CompressorRig rig;
    rig.mode = c.modeIndex;
    rig.params.threshold = c.threshold;
    rig.params.ratio = c.ratio;
    rig.params.knee = c.knee;
    rig.square (c.levelDb, 48000);
    EXPECT_NEAR (rig.state.gainReduction.load(), c.expectReductionDb, 0.01) << c.mode;
    EXPECT_NEAR (rig.state.inputDb.load(), c.levelDb, 1e-3) << c.mode;
}

INSTANTIATE_TEST_SUITE_P (Modes, CompressorSettles, ::testing::Values (
    // 12 dB over a hard threshold at 4:1 keeps 3 dB of it.
    SettleCase { "VCA hard knee", channelCompVca, -20, 4, 0, -8, 9.0 },
    // 2 dB over inside a 6 dB knee: (1/4 - 1) (2 + 3)^2 / 12.
    SettleCase { "VCA inside the knee", channelCompVca, -20, 4, 6, -18, 0.75 * 25.0 / 12.0 },
    SettleCase { "FET detector as VCA", channelCompFet, -20, 4, 0, -8, 9.0 },
    // OPTO: level -8 + 3 = -5 dB, 15 dB over, knee raised to 9 dB: 15 (1 - 1/4).
    SettleCase { "OPTO", channelCompOpto, -20, 4, 0, -8, 11.25 },
    // VARI-MU: 15 dB over, soft floor 3 ln (1 + e^5) = 15.0202, slope 0.22 x 15.0202 + 1.5.
    SettleCase { "VARI-MU", channelCompVariMu, -20, 4, 0, -8, 15.020177 * (1.0 - 1.0 / (0.22 * 15.020177 + 1.5)) },
    SettleCase { "ratio below 1 does not compress", channelCompVca, -20, 0.5f, 0, -8, 0.0 }));

TEST (ChannelCompressor, AttackAndReleaseFollowTheirTimeConstants)
{
    CompressorRig rig;   // VCA, -20 dB, 4:1, hard knee, 10 ms attack, 150 ms release
    const double target = -9.0;
    auto out = rig.square (-8.0, 24000);

    // The envelope moves by (1 - e^-1) of the way in one attack time (480 samples).
    const double c = std::exp (-1.0 / (fs * 0.010));
    for (size_t n : { size_t (0), size_t (100), size_t (479), size_t (1500) })
        EXPECT_NEAR (appliedDb (out, n, -8.0), target * (1.0 - std::pow (c, (double) n + 1.0)), 1e-3) << n;
    EXPECT_NEAR (appliedDb (out, 479, -8.0), target * (1.0 - std::exp (-1.0)), 0.01);

    // Then below threshold: the reduction falls to e^-1 of itself in one release time.
    const double start = rig.state.channelComp.envelope;
    EXPECT_NEAR (start, target, 1e-3);
    out = rig.square (-40.0, 14400);
    EXPECT_NEAR (appliedDb (out, 7199, -40.0), start * std::exp (-1.0), 0.01);
    EXPECT_NEAR (appliedDb (out, 14399, -40.0), start * std::exp (-2.0), 0.01);
}

TEST (ChannelCompressor, FetReleaseDependsOnTheReduction)
{
    // The FET's release coefficient is raised to 1 / (1 + 0.03 x reduction): the deeper the
    // reduction, the longer the first part of the release takes.
    CompressorRig fet;
    fet.mode = channelCompFet;
    fet.square (-8.0, 24000);
    double e = fet.state.channelComp.envelope;
    ASSERT_NEAR (e, -9.0, 1e-3);
    fet.square (-60.0, 2400);

    const double r = std::exp (-1.0 / (fs * 0.150));
    for (int n = 0; n < 2400; ++n)
        e = e * std::pow (r, 1.0 / (1.0 + 0.03 * std::min (-e, 20.0)));
    EXPECT_NEAR (fet.state.channelComp.envelope, e, 1e-3);

    CompressorRig vca;
    vca.square (-8.0, 24000);
    vca.square (-60.0, 2400);
    EXPECT_LT (fet.state.channelComp.envelope, vca.state.channelComp.envelope - 0.1f);
}

TEST (ChannelCompressor, OptoRaisesKneeAndFixesAttack)
{
    CompressorRig a, b;
    a.mode = b.mode = channelCompOpto;
    a.params.knee = 2.0f;
    a.params.attack = 50.0f;
    b.params.knee = 9.0f;
    b.params.attack = 10.0f;
    const auto outA = a.square (-15.0, 9600);
    const auto outB = b.square (-15.0, 9600);
    for (size_t i = 0; i < outA.size(); ++i)
        ASSERT_EQ (outA[i], outB[i]) << i;
}

TEST (ChannelCompressor, NoMixOrNoRampPassesTheInputYetMeters)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        CompressorRig rig;
        rig.mode = mode;
        rig.params.mix = 0.0f;
        std::vector<float> in (4800);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = 0.5f * (float) std::sin (0.05 * (double) i);
        rig.left = in;
        rig.right = in;
        const auto out = rig.run();
        EXPECT_EQ (out, in) << mode;
        EXPECT_GT (rig.state.gainReduction.load(), 1.0f) << mode;
    }

    CompressorRig rig;
    std::vector<float> in (512, 0.7f);
    rig.left = rig.right = in;
    std::vector<float> zeroRamp (512, 0.0f);
    float* channels[] { rig.left.data(), rig.right.data() };
    processChannelCompressor (rig.state.channelComp, rig.state, channels, 2, 512, rig.params, zeroRamp.data(), channelCompVca);
    EXPECT_EQ (rig.left, in);
    EXPECT_GT (rig.state.gainReduction.load(), 1.0f);
}

TEST (ChannelCompressor, VariMuBlocksDcEvenWithoutReduction)
{
    CompressorRig rig;
    rig.mode = channelCompVariMu;
    rig.params.threshold = 0.0f;
    rig.left.assign (48000, 0.01f);
    rig.right = rig.left;
    const auto out = rig.run();
    EXPECT_GT (std::abs (out[0]), 0.009f);
    EXPECT_LT (std::abs (out.back()), 1e-4f);
}

TEST (ChannelCompressor, SilenceStaysSilentAndMetersFloor)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        CompressorRig rig;
        rig.mode = mode;
        rig.left.assign (2048, 0.0f);
        rig.right = rig.left;
        const auto out = rig.run();
        for (float v : out)
            ASSERT_EQ (v, 0.0f);
        EXPECT_EQ (rig.state.gainReduction.load(), 0.0f) << mode;
        EXPECT_FLOAT_EQ (rig.state.inputDb.load(), -180.0f);
        EXPECT_FLOAT_EQ (rig.state.outputDb.load(), -180.0f);
    }
}

TEST (ChannelCompressor, ExtremeInputLeavesNoNonFiniteStateBehind)
{
    const float extremes[] { 1.0e30f, -1.0e30f, std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
    for (int mode = 0; mode < 4; ++mode)
    {
        CompressorRig rig;
        rig.mode = mode;
        rig.left.assign (512, 0.0f);
        for (size_t i = 0; i < rig.left.size(); ++i)
            rig.left[i] = extremes[i % 5];
        rig.right = rig.left;
        for (float v : rig.run())
            ASSERT_TRUE (std::isfinite (v)) << mode;

        const auto& s = rig.state.channelComp;
        for (float v : { s.envelope, s.fastStage, s.slowStage, s.meanSquare, s.memory, s.dcInput[0], s.dcOutput[0], s.dcOutput[1] })
            EXPECT_TRUE (std::isfinite (v)) << mode;

        // The bay plays on afterwards.
        rig.square (-30.0, 4800);
        for (float v : rig.left)
            ASSERT_TRUE (std::isfinite (v)) << mode;
        EXPECT_TRUE (std::isfinite (rig.state.gainReduction.load()));
    }
}

TEST (ChannelCompressor, ResetClearsEveryMemoryButTheDcCoefficient)
{
    CompressorRig rig;
    rig.mode = channelCompOpto;
    rig.square (-5.0, 4800);
    rig.state.channelComp.dcOutput[1] = 0.3f;
    resetSlotEngines (rig.state);
    const auto& s = rig.state.channelComp;
    EXPECT_EQ (s.envelope, 0.0f);
    EXPECT_EQ (s.fastStage, 0.0f);
    EXPECT_EQ (s.slowStage, 0.0f);
    EXPECT_EQ (s.meanSquare, 0.0f);
    EXPECT_EQ (s.memory, 0.0f);
    EXPECT_EQ (s.dcOutput[1], 0.0f);
    EXPECT_FLOAT_EQ (s.dcCoefficient, 0.999f);
    EXPECT_EQ (rig.state.gainReduction.load(), 0.0f);
    EXPECT_EQ (rig.state.inputDb.load(), -120.0f);
    EXPECT_EQ (rig.state.outputDb.load(), -120.0f);
}

TEST (ChannelCompressor, LongSilenceLeavesNoDenormals)
{
    for (int mode = 0; mode < 4; ++mode)
    {
        CompressorRig rig;
        rig.mode = mode;
        rig.square (-3.0, 48000);
        rig.left.assign (48000 * 20, 0.0f);
        rig.right = rig.left;
        rig.run();
        const auto& s = rig.state.channelComp;
        for (float v : { s.envelope, s.fastStage, s.slowStage, s.meanSquare, s.memory, s.dcInput[0], s.dcInput[1], s.dcOutput[0], s.dcOutput[1] })
            EXPECT_NE (std::fpclassify (v), FP_SUBNORMAL) << mode;
    }
}

TEST (ChannelCompressor, AJumpToMoreMakeupAndReductionDoesNotPlayTheMakeupOnTheOldReduction)
{
    // Held at a light setting, then threshold, ratio, makeup and mix jump together to a
    // heavy one with a fast attack: the louder makeup must not sound before the deeper
    // reduction has reached it.
    CompressorRig rig;
    rig.params.threshold = -10.0f;
    rig.params.ratio = 1.2f;
    rig.params.attack = 0.8f;
    rig.params.release = 22.0f;
    rig.params.makeup = -7.0f;
    rig.params.mix = 0.45f;
    const double steadyBefore = peakOf (rig.square (-6.0, 24000), 12000);

    rig.params.threshold = -37.0f;
    rig.params.ratio = 8.7f;
    rig.params.makeup = 11.5f;
    rig.params.mix = 0.75f;
    const auto after = rig.square (-6.0, 24000);
    const double transition = peakOf (after, 0, 4800), steadyAfter = peakOf (after, 12000);
    EXPECT_LE (transition, 2.0 * std::max (steadyBefore, steadyAfter))
        << "steady before " << steadyBefore << ", after " << steadyAfter;
}

TEST (ChannelCompressor, AHarderRatioAtASlowAttackIsReducedFromItsFirstMilliseconds)
{
    // Each peak-detecting mode held at a light ratio, then a harder ratio and knee with
    // 26 dB more makeup at a 220 ms attack: the makeup glides in tens of milliseconds, and
    // taken at the attack the deeper reduction came far behind it (10 dB over both
    // settings). The first tenth of a second stays within 6 dB of the larger steady peak.
    for (int mode : { (int) channelCompVca, (int) channelCompFet })
    {
        CompressorRig rig;
        rig.mode = mode;
        rig.params.threshold = -59.6f;
        rig.params.ratio = 1.7f;
        rig.params.attack = 270.0f;
        rig.params.release = 117.0f;
        rig.params.knee = 10.8f;
        rig.params.makeup = -8.5f;
        rig.params.mix = 0.86f;
        const double steadyBefore = peakOf (rig.square (-6.0, 48000), 36000);

        rig.params.ratio = 10.3f;
        rig.params.attack = 219.0f;
        rig.params.release = 302.0f;
        rig.params.knee = 17.9f;
        rig.params.makeup = 17.7f;
        const auto after = rig.square (-6.0, 48000);
        const double transition = peakOf (after, 0, 4800), steadyAfter = peakOf (after, 36000);
        EXPECT_LE (transition, 2.0 * std::max (steadyBefore, steadyAfter))
            << "mode " << mode << ": steady before " << steadyBefore << ", after " << steadyAfter;
    }
}

TEST (ChannelCompressor, ANewKindInsideLoudProgramStartsAtTheReductionItCallsFor)
{
    // Each mode into a square wave 30 dB over its threshold at a slow attack: started at
    // rest it passes the first block at full level; started by a kind change, the first
    // block stays within 3 dB of where the detector holds the wave a moment later.
    for (int mode : { (int) channelCompVca, (int) channelCompFet, (int) channelCompOpto, (int) channelCompVariMu })
    {
        SCOPED_TRACE (mode);
        auto firstOverSettled = [mode] (bool kindChange)
        {
            CompressorRig rig;
            rig.mode = mode;
            rig.params.threshold = -36.0f;
            rig.params.ratio = 10.0f;
            rig.params.attack = 200.0f;
            rig.params.release = 2000.0f;
            if (kindChange)
                settleSlotEnginesOnStart (rig.state);
            const auto out = rig.square (-6.0, 48000);
            return 20.0 * std::log10 (peakOf (out, 0, 512) / peakOf (out, 38400));
        };
        EXPECT_LT (firstOverSettled (true), 3.0);
        EXPECT_GT (firstOverSettled (false), 6.0);
    }
}

TEST (ChannelCompressor, AMixRaisedOverALoweredMakeupDoesNotWeighTheOldMakeup)
{
    // Below the threshold, so nothing is reduced: the mix raised from nearly none to
    // nearly all while the makeup falls 29 dB. Glided on one pace, the raised mix met the
    // makeup still near its old, hot value (7 dB over both settings); the other way round
    // (the mix lowered under a raised makeup) likewise. The first tenth of a second stays
    // within 6 dB of the larger steady peak.
    struct Case
    {
        float mixBefore, makeupBefore, mixAfter, makeupAfter;
    };
    for (const Case& c : { Case { 0.004f, 23.4f, 0.988f, -5.7f }, Case { 0.988f, -5.7f, 0.004f, 23.4f } })
        for (int mode : { (int) channelCompVca, (int) channelCompFet, (int) channelCompOpto, (int) channelCompVariMu })
        {
            CompressorRig rig;
            rig.mode = mode;
            rig.params.threshold = 0.0f;
            rig.params.ratio = 12.0f;
            rig.params.attack = 8.0f;
            rig.params.release = 60.0f;
            rig.params.knee = 2.0f;
            rig.params.mix = c.mixBefore;
            rig.params.makeup = c.makeupBefore;
            const double steadyBefore = peakOf (rig.square (-12.0, 24000), 12000);

            rig.params.mix = c.mixAfter;
            rig.params.makeup = c.makeupAfter;
            const auto after = rig.square (-12.0, 24000);
            const double transition = peakOf (after, 0, 4800), steadyAfter = peakOf (after, 12000);
            EXPECT_LE (transition, 2.0 * std::max (steadyBefore, steadyAfter))
                << "mode " << mode << ", mix " << c.mixBefore << " to " << c.mixAfter << ": steady before " << steadyBefore
                << ", after " << steadyAfter << ", transition " << transition;
        }
}

TEST (ChannelCompressor, AnotherKneeFarBelowTheLevelLeavesTheGainAlone)
{
    // Noise held 40 dB over the threshold, far above either knee, at a slow attack: the
    // knee moved from 18 to 10 dB calls for no other reduction, yet it was taken as a
    // call for deeper reduction at once, so for 5 ms the gain followed every ripple of the
    // detector, a click (2 to 42 dB under the program). Each mode, and the vari-mu's ratio
    // (its curve has none): over the first tenth of a second, the run changed differs from
    // the same run held by at most 40 dB under the held run's RMS.
    struct Case
    {
        int mode;
        float kneeAfter, ratioAfter;
    };
    for (const Case& c : { Case { channelCompOpto, 10.3f, 2.7f }, Case { channelCompVca, 10.3f, 2.7f },
                           Case { channelCompFet, 10.3f, 2.7f }, Case { channelCompVariMu, 18.1f, 6.0f } })
    {
        auto run = [&c] (bool change)
        {
            CompressorRig rig;
            rig.mode = c.mode;
            rig.params.threshold = -47.5f;
            rig.params.ratio = 2.7f;
            rig.params.attack = 222.0f;
            rig.params.release = 78.9f;
            rig.params.knee = 18.1f;
            rig.params.makeup = 21.8f;
            rig.params.mix = 0.471f;
            std::minstd_rand random (24);
            std::vector<float> noise (96000);
            // Dark noise (one pole at about 300 Hz), near 0.3 RMS, so the detector's level moves.
            float low = 0.0f;
            for (float& v : noise)
            {
                const float white = 2.0f * (float) (random() - random.min()) / (float) (random.max() - random.min()) - 1.0f;
                low += 0.04f * (white - low);
                v = 3.7f * low;
            }
            rig.left.assign (noise.begin(), noise.begin() + 48000);
            rig.right = rig.left;
            rig.run();
            if (change)
            {
                rig.params.knee = c.kneeAfter;
                rig.params.ratio = c.ratioAfter;
            }
            rig.left.assign (noise.begin() + 48000, noise.end());
            rig.right = rig.left;
            return rig.run();
        };
        const auto held = run (false), changed = run (true);
        double worstStep = 0.0, sumSquares = 0.0;
        for (size_t i = 0; i < 4800; ++i)
        {
            worstStep = std::max (worstStep, (double) std::abs (changed[i] - held[i]));
            sumSquares += (double) held[i] * held[i];
        }
        const double stepDb = 20.0 * std::log10 (std::max (worstStep, 1.0e-12) / std::sqrt (sumSquares / 4800.0));
        EXPECT_LT (stepDb, -40.0) << "mode " << c.mode;
    }
}
