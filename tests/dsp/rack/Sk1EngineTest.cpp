// The SK-1: its tapers, the oversampled path and its fixed gain, the dry delay it
// reports, the gains that glide (but not after a reset), the tone types and the bias.

#include "EngineTestSupport.h"

#include "dsp/rack/RackLatency.h"
#include "dsp/rack/Sk1Engine.h"

#include <gtest/gtest.h>

#include <random>

using namespace enginetest;

namespace
{
    RackSlotParams sk1Params (float saturation, int type = 1)
    {
        auto p = paramsFor (ModuleKind::sk1);
        p.sk1.n_sat = saturation;
        p.sk1.n_type = type;
        return p;
    }

    constexpr double outputAnchors[11] { 19.7384618, 1.81611383, -1.60849772, -3.72670014, -5.27251976, -8.15152538,
                                         -10.2058357, -12.501892, -15.2543692, -17.2555509, -19.3915941 };
}

TEST (Sk1Tapers, OutputTaperPassesItsPointsAndBendsAtMostAFraction)
{
    double largest = 0.0;
    for (int k = 0; k <= 100; ++k)
    {
        const int seg = std::min (k / 10, 9);
        const double chord = outputAnchors[seg] + (outputAnchors[seg + 1] - outputAnchors[seg]) * (k - 10 * seg) / 10.0;
        if (k % 10 == 0)
            EXPECT_EQ (sk1OutputTaper[k], outputAnchors[k / 10]) << k;
        largest = std::max (largest, std::abs (sk1OutputTaper[k] - chord));
        if (k > 0)
            EXPECT_LT (sk1OutputTaper[k], sk1OutputTaper[k - 1]) << k;   // more drive, less output
    }
    EXPECT_LE (largest, 0.385 + 1e-9);
    EXPECT_GT (largest, 0.3);
}

TEST (Sk1Tapers, DriveTaperIsTheStraightLineBetweenItsPoints)
{
    EXPECT_NEAR (sk1DriveTaperDb (0.0), -19.9210879, 1e-9);
    EXPECT_NEAR (sk1DriveTaperDb (0.05), (-19.9210879 + 0.0417347289) / 2, 1e-9);
    EXPECT_NEAR (sk1DriveTaperDb (0.37), 9.76463811 + 0.7 * (12.9538345 - 9.76463811), 1e-9);
    EXPECT_NEAR (sk1DriveTaperDb (1.0), 38.7049094, 1e-9);
    EXPECT_NEAR (sk1DriveTaperDb (2.0), 38.7049094, 1e-9);
}

TEST (Sk1Tapers, TubeCurveIsSmoothThroughItsBreakpoints)
{
    EXPECT_EQ (sk1TubeCurve (0.0), 0.0);
    EXPECT_NEAR (sk1TubeCurve (1.0), 0.745270167, 1e-6);   // reached from below without a step
    EXPECT_NEAR (sk1TubeCurve (-6.5), -0.776602253 - 0.5 * 6.14421235e-06, 1e-12);
    EXPECT_NEAR (sk1TubeCurve (25.0), 1.29622272 + 5 * 0.000680350648, 1e-12);
    for (double h = -7.0; h < 22.0; h += 0.01)
        ASSERT_GE (sk1TubeCurve (h + 0.01), sk1TubeCurve (h)) << h;
}

TEST (Sk1, SaturationZeroAtNinetySixKilohertzIsTheFixedGainExactly)
{
    auto bay = preparedBay (96000.0);
    Block b (1024);
    fillSine (b.left, 0.7, 1234.0, 96000.0);
    fillSine (b.right, -0.2, 50.0, 96000.0);
    const auto left = b.left, right = b.right;
    b.run (*bay, sk1Params (0.0f));
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (b.left[i], (float) ((double) left[i] * 1.0049)) << i;
        ASSERT_EQ (b.right[i], (float) ((double) right[i] * 1.0049)) << i;
    }
}

TEST (Sk1, SaturationZeroAtFortyEightKilohertzRunsTheHalfBandFilters)
{
    auto bay = preparedBay (48000.0);
    Block b (8192);
    fillSine (b.left, 0.5, 1000.0, 48000.0);
    b.right = b.left;
    const auto dry = b.left;
    b.run (*bay, sk1Params (0.0f));

    bool identical = true;
    for (size_t i = 0; i < dry.size(); ++i)
        identical = identical && b.left[i] == (float) ((double) dry[i] * 1.0049);
    EXPECT_FALSE (identical);

    // The level is the half-band pair's passband (the up and the down filter) plus 0.0424 dB.
    std::complex<double> h = 1.0;
    for (const auto& s : bay->sk1.halfBand)
        h *= sectionResponse (s, 1000.0, 96000.0);
    const double expected = 2.0 * db (std::abs (h)) + 0.04245692450323273;
    EXPECT_NEAR (db (peakOf (b.left, 4096) / 0.5), expected, 0.002);
    EXPECT_NEAR (expected, 0.0424, 0.05);
}

struct Sk1DelayCase
{
    double rate;
    bool zeroLatency;
    int delay;
};

class Sk1Delay : public ::testing::TestWithParam<Sk1DelayCase> {};

TEST_P (Sk1Delay, SwitchedOutTheBayPlaysTheDryAtTheReportedLatency)
{
    const auto c = GetParam();
    auto bay = preparedBay (c.rate);
    auto p = sk1Params (0.6f);
    p.zeroLatency = c.zeroLatency;
    Block b (64);
    b.left[0] = 0.5f;
    b.right[0] = -0.25f;
    std::fill (b.ramp.begin(), b.ramp.end(), 0.0f);
    b.run (*bay, p);
    EXPECT_EQ (peakIndex (b.left), (size_t) c.delay);
    EXPECT_EQ (b.left[(size_t) c.delay], 0.5f);
    EXPECT_EQ (b.right[(size_t) c.delay], -0.25f);

    const int reported = c.zeroLatency ? 0 : rackKindLatencySamples (ModuleKind::sk1, c.rate, Sx1Params {});
    EXPECT_EQ (reported, c.delay);
}

INSTANTIATE_TEST_SUITE_P (Table, Sk1Delay, ::testing::Values (
    Sk1DelayCase { 44100.0, false, 4 }, Sk1DelayCase { 48000.0, false, 4 }, Sk1DelayCase { 59999.0, false, 4 },
    Sk1DelayCase { 60000.0, false, 0 }, Sk1DelayCase { 96000.0, false, 0 }, Sk1DelayCase { 192000.0, false, 0 },
    Sk1DelayCase { 48000.0, true, 0 }, Sk1DelayCase { 44100.0, true, 0 }));

TEST (Sk1, TheWetImpulsePeaksAtTheDryDelay)
{
    auto bay = preparedBay (48000.0);
    Block b (64);
    b.left[0] = 0.5f;
    b.run (*bay, sk1Params (0.0f));
    EXPECT_EQ (peakIndex (b.left), 4u);
}

TEST (Sk1, GainsStartAtTheirTargetsAfterAResetAndGlideOtherwise)
{
    auto bay = preparedBay (48000.0);
    Block b (256, 0.0f);
    b.run (*bay, sk1Params (0.5f));
    const double drive = std::pow (10.0, sk1DriveTaperDb (0.5) / 20.0);
    const double output = std::pow (10.0, sk1OutputTaperDb (0.5) / 20.0);
    EXPECT_NEAR (bay->sk1.driveGain, drive, 1e-12 * drive);
    EXPECT_NEAR (bay->sk1.outputGain, output, 1e-12 * output);

    // A new setting glides with a 20 ms time constant, in decibels (the make-up falls as
    // the drive rises, and their product must not swell mid-way): after 960 samples the
    // make-up is 63 % of the way. A rising drive follows, on the same time constant, a
    // lead that glides to the target, so that the tube saturates behind the make-up's
    // fall: 1 - 2/e of the way.
    Block second (960, 0.0f);
    second.run (*bay, sk1Params (0.8f));
    const double target = std::pow (10.0, sk1DriveTaperDb ((double) 0.8f) / 20.0);
    const double outputTarget = std::pow (10.0, sk1OutputTaperDb ((double) 0.8f) / 20.0);
    EXPECT_NEAR (std::log (bay->sk1.driveGain / drive) / std::log (target / drive), 1.0 - 2.0 * std::exp (-1.0), 0.002);
    EXPECT_NEAR (std::log (bay->sk1.outputGain / output) / std::log (outputTarget / output), 1.0 - std::exp (-1.0), 0.002);

    // Back down: the make-up rises on its 20 ms, the drive falls ahead of it in 2 ms, so
    // the tube leaves saturation before the make-up has risen.
    Block arrive (9600, 0.0f);
    arrive.run (*bay, sk1Params (0.8f));
    Block down (96, 0.0f);
    down.run (*bay, sk1Params (0.5f));
    EXPECT_NEAR (std::log (bay->sk1.driveGain / target) / std::log (drive / target), 1.0 - std::exp (-1.0), 0.002);
    EXPECT_NEAR (std::log (bay->sk1.outputGain / outputTarget) / std::log (output / outputTarget), 1.0 - std::exp (-96.0 / 960.0),
                 0.002);

    resetSlotEngines (*bay);
    Block third (16, 0.0f);
    third.run (*bay, sk1Params (0.8f));
    EXPECT_NEAR (bay->sk1.driveGain, target, 1e-12 * target);
}

TEST (Sk1, GlidingSaturationNeverSteps)
{
    // A small steady level while the knob jumps from 0.1 to 0.9: the output moves over
    // some tens of ms, no single sample taking more than a small part of the whole move.
    auto bay = preparedBay (48000.0);
    std::vector<float> out;
    for (int k = 0; k < 16; ++k)
    {
        Block b (512, 0.001f);
        b.run (*bay, sk1Params (k < 4 ? 0.1f : 0.9f));
        if (k >= 2)
            out.insert (out.end(), b.left.begin(), b.left.end());
    }
    double largest = 0.0;
    for (size_t i = 1; i < out.size(); ++i)
        largest = std::max (largest, (double) std::abs (out[i] - out[i - 1]));
    const auto [lo, hi] = std::minmax_element (out.begin(), out.end());
    EXPECT_LT (largest, 0.02 * (*hi - *lo));
    EXPECT_GT (db (out.back() / out.front()), 15.0);
}

TEST (Sk1, KeepLowAndKeepHighKeepTheSmallSignalLevel)
{
    for (double hz : { 60.0, 1000.0, 8000.0 })
    {
        double level[3] {};
        for (int type = 0; type < 3; ++type)
        {
            auto bay = preparedBay (48000.0);
            Block b (9600);
            fillSine (b.left, 0.001, hz, 48000.0);
            b.right = b.left;
            b.run (*bay, sk1Params (0.4f, type));
            level[type] = peakOf (b.left, 4800);
        }
        EXPECT_NEAR (db (level[0] / level[1]), 0.0, 0.02) << hz;
        EXPECT_NEAR (db (level[2] / level[1]), 0.0, 0.02) << hz;
    }
}

TEST (Sk1, BiasBuildsUnderDriveAndDecaysOverThreeAndFourMilliseconds)
{
    auto bay = preparedBay (48000.0);
    Block loud (4800);
    fillSine (loud.left, 0.9, 200.0, 48000.0);
    loud.right = loud.left;
    loud.run (*bay, sk1Params (1.0f));
    const double a0 = bay->sk1.channel[0].biasA, b0 = bay->sk1.channel[0].biasB;
    ASSERT_GT (a0, 0.1);
    ASSERT_GT (b0, 0.1);

    // Silence: the grid current stops and each shift decays with its own time constant.
    Block quiet (480, 0.0f);
    quiet.run (*bay, sk1Params (1.0f));
    const double seconds = 480.0 / 48000.0;
    EXPECT_NEAR (std::log (bay->sk1.channel[0].biasA / a0), -seconds / 0.0030382767, 0.02);
    EXPECT_NEAR (std::log (bay->sk1.channel[0].biasB / b0), -seconds / 0.00404522828, 0.02);
}

namespace
{
    struct Sk1Jump
    {
        float fromSaturation;
        int fromType;
        float toSaturation;
        int toType;
    };

    void PrintTo (const Sk1Jump& j, std::ostream* os)
    {
        *os << "saturation " << j.fromSaturation << " type " << j.fromType << " to " << j.toSaturation << " type " << j.toType;
    }

    /** Loud noise through one setting, then another: the peaks of the steady level before,
        of the 100 ms after the jump and of the steady level after. */
    struct JumpPeaks
    {
        double before = 0.0, transition = 0.0, after = 0.0;
    };

    JumpPeaks playJump (const Sk1Jump& jump)
    {
        auto bay = preparedBay (48000.0);
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        JumpPeaks peaks;
        constexpr int blocks = 60, transitionBlocks = 10, steadyBlocks = 20;
        for (int k = 0; k < 2 * blocks; ++k)
        {
            Block b (480);
            for (size_t i = 0; i < b.left.size(); ++i)
            {
                b.left[i] = noise (rng);
                b.right[i] = noise (rng);
            }
            const bool second = k >= blocks;
            b.run (*bay, second ? sk1Params (jump.toSaturation, jump.toType) : sk1Params (jump.fromSaturation, jump.fromType));
            const double peak = std::max (peakOf (b.left), peakOf (b.right));
            const int at = k % blocks;
            if (! second && at >= blocks - steadyBlocks)
                peaks.before = std::max (peaks.before, peak);
            if (second && at < transitionBlocks)
                peaks.transition = std::max (peaks.transition, peak);
            if (second && at >= blocks - steadyBlocks)
                peaks.after = std::max (peaks.after, peak);
        }
        return peaks;
    }
}

class Sk1SaturationJumps : public ::testing::TestWithParam<Sk1Jump>
{
};

// The drive into the tube and the make-up after it move opposite ways. Strong saturation
// to almost none: a drive falling no faster than the make-up rises kept the tube saturated
// under a make-up already risen tens of dB. Almost none to strong: a drive rising as fast
// as the make-up falls saturated the tube while the make-up was still high. The drive
// falls ahead of the make-up's rise and rises behind its fall. Strong saturation on "Keep
// Low" to almost none: the grid-current bias the hot drive had built held the tube on its
// negative rail for some 8 ms under the rising make-up (6.3 dB); it falls with the drive.
TEST_P (Sk1SaturationJumps, TheGlideStaysWithinSixDecibelsOfTheSettingsAround)
{
    const auto peaks = playJump (GetParam());
    EXPECT_LE (peaks.transition, 2.0 * std::max (peaks.before, peaks.after))
        << "before " << peaks.before << ", after " << peaks.after;
}

INSTANTIATE_TEST_SUITE_P (Jumps, Sk1SaturationJumps,
                          ::testing::Values (Sk1Jump { 0.8855f, 2, 0.0436f, 2 }, Sk1Jump { 0.0273f, 0, 0.9067f, 2 },
                                             Sk1Jump { 0.9799f, 0, 0.0002f, 0 }));
