/*
 * Feeds noise and sine signals through the unmasking stage and checks the audio that comes out,
 * the dips it reports and whether it counts as settled. The rig prepares one instance and pushes
 * whole signals through it block by block, in place, so its state carries on from one run to the
 * next. Several tests rely on that: a first run builds up dips, and a later one shows how they
 * release or recover. Bit-exact comparison with the input is how the tests prove that a settled
 * instance leaves audio alone.
 */
#include "dsp/eq/Unmask.h"

#include "GlobalBlockTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

using namespace blocktest;

namespace
{
    /** Stereo programme and stereo side chain run through one instance in 512-sample blocks. */
    struct UnmaskRig
    {
        std::unique_ptr<Unmask> u = std::make_unique<Unmask>();
        double fs;

        explicit UnmaskRig (double rate = 48000.0) : fs (rate) { u->prepare (rate); }

        /** Processes main (1 or 2 channels) against sc (0, 1 or 2 channels) in place. */
        void run (std::vector<std::vector<float>>& main, const std::vector<std::vector<float>>& sc, float amount,
                  int block = 512)
        {
            // The first main channel sets the length for all. The other channels must be at least
            // as long, because the pointers below advance without a check of their own.
            const int n = (int) main[0].size();
            inBlocks (n, block, [&] (int start, int m)
            {
                // Two slots each, so neither signal may have more than two channels; slots not
                // filled stay null.
                float* ch[2] {};
                const float* side[2] {};
                for (size_t c = 0; c < main.size(); ++c)
                    ch[c] = main[c].data() + start;
                for (size_t c = 0; c < sc.size(); ++c)
                    side[c] = sc[c].data() + start;
                // An empty sc reaches process as a null pointer with a count of zero, which is a
                // different case from a side chain that is present but silent.
                u->process (ch, (int) main.size(), m, sc.empty() ? nullptr : side, (int) sc.size(), amount);
            });
        }

        float lowestBandGain() const
        {
            // Starting from 0 dB means that a rig without dips returns 0. Dips are negative here,
            // while deepestDipDb gives their depth as a positive number.
            float g = 0.0f;
            for (int b = 0; b < Unmask::numBands; ++b)
                g = std::min (g, u->bandGainDb (b));
            return g;
        }
    };

    std::vector<std::vector<float>> stereoNoise (int n, unsigned seed, float amplitude)
    {
        // Uses up two seeds, so a caller wanting four different channels steps by two, as with 1
        // and 3.
        return { noise (n, seed, amplitude), noise (n, seed + 1, amplitude) };
    }
}

//==============================================================================
struct UnmaskRateCase { double fs; int hop; };

class UnmaskAtRate : public ::testing::TestWithParam<UnmaskRateCase> {};

TEST_P (UnmaskAtRate, HopFollowsTheRateAndSettledPassesBitExactly)
{
    const auto c = GetParam();
    UnmaskRig rig (192000.0);
    auto warm = stereoNoise (4096, 1, 0.5f);
    rig.run (warm, stereoNoise (4096, 3, 0.5f), 1.0f);   // dips at the old rate
    // The instance still holds dips from 192 kHz here. Preparing again has to clear them, or the
    // bit-exact check below would fail.
    rig.u->prepare (c.fs);
    EXPECT_EQ (rig.u->hopSamples(), c.hop);
    EXPECT_TRUE (rig.u->isSettled());

    const auto input = stereoNoise (3000, 7, 0.8f);
    auto output = input;
    // 333 is not a multiple of any hop in the cases (15, 16, 32 or 64), so block edges fall inside
    // hops.
    rig.run (output, {}, 1.0f, 333);
    EXPECT_EQ (output, input);

    // With a side chain it dips; without it releases, settles and passes untouched again.
    auto busy = stereoNoise ((int) c.fs / 2, 9, 0.5f);
    rig.run (busy, stereoNoise ((int) c.fs / 2, 11, 0.5f), 1.0f);
    EXPECT_GT (rig.u->deepestDipDb(), 1.0f);
    // Amount 1 without side chain: the dips follow the envelopes' 94 ms release down.
    for (int i = 0; i < 1000 && ! rig.u->isSettled(); ++i)
    {
        auto quiet = stereoNoise (512, 13u + (unsigned) i, 0.5f);
        rig.run (quiet, {}, 1.0f);
    }
    EXPECT_TRUE (rig.u->isSettled());
    output = input;
    rig.run (output, {}, 1.0f);
    EXPECT_EQ (output, input);
}

// The expected hops are a three-thousandth of the rate, rounded: 44100 / 3000 = 14.7 gives 15, and
// 48000 / 3000 gives 16.
INSTANTIATE_TEST_SUITE_P (Rates, UnmaskAtRate, ::testing::Values (
    UnmaskRateCase { 44100.0, 15 }, UnmaskRateCase { 48000.0, 16 },
    UnmaskRateCase { 96000.0, 32 }, UnmaskRateCase { 192000.0, 64 }));

//==============================================================================
TEST (Unmask, AmountZeroWithSideChainReleasesAndSettles)
{
    UnmaskRig rig;
    auto main = stereoNoise (24000, 1, 0.5f);
    const auto sc = stereoNoise (24000, 2, 0.5f);
    rig.run (main, sc, 1.0f);
    // Stops the test if nothing dipped, since a release could not be shown then.
    ASSERT_GT (rig.u->deepestDipDb(), 3.0f);
    EXPECT_FALSE (rig.u->isSettled());
    EXPECT_TRUE (rig.u->isActing());

    // The dips release with the 2 ms smoothing; settling waits for the analysis
    // band-passes (the lowest rings for about 1250 samples per neper) to die away.
    main = stereoNoise (48000, 3, 0.5f);
    // 48000 samples are about 38 of those 1250-sample spans, a decay of some 330 dB. The side
    // chain keeps playing, so only the amount of 0 can bring the release.
    rig.run (main, stereoNoise (48000, 4, 0.5f), 0.0f);
    EXPECT_TRUE (rig.u->isSettled());
    EXPECT_FALSE (rig.u->isActing());
    EXPECT_EQ (rig.u->deepestDipDb(), 0.0f);

    const auto input = stereoNoise (2048, 5, 0.5f);
    auto output = input;
    rig.run (output, stereoNoise (2048, 6, 0.5f), 0.0f);
    EXPECT_EQ (output, input);
}

TEST (Unmask, NoBandDipsDeeperThanTheSoftLimitHoweverLoudTheSideChain)
{
    // 34 / 30 is 1.133, whose tanh is about 0.812, and 30 times that gives the 24.36 dB.
    const float limit = 30.0f * std::tanh (34.0f / 30.0f);   // about 24.36 dB
    for (float level : { 1.0f, 100.0f, 1.0e6f })
    {
        UnmaskRig rig;
        auto main = stereoNoise (24000, 1, 0.5f);
        rig.run (main, stereoNoise (24000, 2, level), 1.0f);
        EXPECT_GE (rig.lowestBandGain(), -limit - 1.0e-4f) << level;
        EXPECT_LE (rig.u->deepestDipDb(), limit + 1.0e-4f) << level;
        if (level >= 100.0f)
        {
            // The upper bound alone would also pass if the dips stayed shallow, so loud side
            // chains must come within 0.5 dB of the limit.
            EXPECT_GT (rig.u->deepestDipDb(), limit - 0.5f) << level;
        }
        EXPECT_TRUE (cleanSignal (main[0]) && cleanSignal (main[1])) << level;
    }
}

//==============================================================================
struct RangeCase { const char* what; float lo, hi; double firstHz, lastHz; };

class UnmaskRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P (UnmaskRange, BandCentresSpanTheRange)
{
    const auto c = GetParam();
    Unmask u;
    u.prepare (48000.0);
    u.setRange (c.lo, c.hi);
    // The outer bands sit on the edges of the range themselves. The tolerance is relative: 0.001
    // Hz at 100 Hz.
    EXPECT_NEAR (u.bandCentreHz (0), c.firstHz, c.firstHz * 1.0e-5) << c.what;
    EXPECT_NEAR (u.bandCentreHz (31), c.lastHz, c.lastHz * 1.0e-5) << c.what;
}

// The 21600 Hz case depends on the 48 kHz the test prepares: 0.45 x 48000. The quarter octave
// around 1000 Hz runs from about 917 to 1090.5 Hz.
INSTANTIATE_TEST_SUITE_P (Edges, UnmaskRange, ::testing::Values (
    RangeCase { "in order", 100.0f, 8000.0f, 100.0, 8000.0 },
    RangeCase { "low above high is swapped", 8000.0f, 100.0f, 100.0, 8000.0 },
    RangeCase { "equal edges give a quarter octave", 1000.0f, 1000.0f, 1000.0 * std::pow (2.0, -0.125), 1000.0 * std::pow (2.0, 0.125) },
    RangeCase { "cut at 0.45 fs", 20.0f, 30000.0f, 20.0, 21600.0 },
    RangeCase { "floored at 10 Hz", 1.0f, 1000.0f, 10.0, 1000.0 },
    RangeCase { "non-finite edges fall back to the defaults", std::numeric_limits<float>::quiet_NaN(),
                std::numeric_limits<float>::infinity(), 20.0, 20000.0 }));

//==============================================================================
TEST (Unmask, OneSideChainChannelIsUsedAsIsTwoAreAveraged)
{
    const auto sc = noise (24000, 2, 0.5f);
    std::vector<float> inverted (sc.size());
    std::transform (sc.begin(), sc.end(), inverted.begin(), [] (float x) { return -x; });
    const auto input = stereoNoise (24000, 1, 0.5f);

    UnmaskRig mono, pair, opposite;
    auto outMono = input, outPair = input, outOpposite = input;
    mono.run (outMono, { sc }, 1.0f);
    // The mean of two equal samples is that sample exactly, so the outputs can be compared bit for
    // bit; a plain sum would double the side chain.
    pair.run (outPair, { sc, sc }, 1.0f);
    opposite.run (outOpposite, { sc, inverted }, 1.0f);

    EXPECT_GT (mono.u->deepestDipDb(), 3.0f);
    EXPECT_EQ (outMono, outPair);
    EXPECT_EQ (opposite.u->deepestDipDb(), 0.0f);   // the mean of opposite channels is silence
    EXPECT_EQ (outOpposite, input);
}

TEST (Unmask, AutomaticTimingIgnoresAttackAndRelease)
{
    const auto input = stereoNoise (12000, 1, 0.5f);
    std::vector<std::vector<float>> sc { sine (1000.0, 48000.0, 12000, 0.5f) };
    for (int i = 6000; i < 12000; ++i)
        sc[0][(size_t) i] = 0.0f;   // the release shows too

    auto render = [&] (bool automatic, float attack, float release)
    {
        // A fresh rig for each render, so two outputs can differ only through the timing
        // arguments.
        UnmaskRig rig;
        rig.u->setTiming (automatic, attack, release);
        auto out = input;
        rig.run (out, sc, 1.0f);
        return out;
    };
    EXPECT_EQ (render (true, 5.0f, 30.0f), render (true, 500.0f, 3000.0f));
    EXPECT_EQ (render (true, 5.0f, 30.0f), render (true, std::numeric_limits<float>::quiet_NaN(), 1.0f));
    // The control for the checks above: manual times must change the output, or a setTiming
    // without any effect would pass them too.
    EXPECT_NE (render (false, 5.0f, 30.0f), render (false, 500.0f, 3000.0f));
    // Non-finite manual times fall back to the prepared 5 ms and 30 ms.
    EXPECT_EQ (render (false, 5.0f, 30.0f),
               render (false, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()));
}

TEST (Unmask, NonFiniteAmountCountsAsZero)
{
    UnmaskRig rig;
    const auto input = stereoNoise (4096, 1, 0.5f);
    auto out = input;
    rig.run (out, stereoNoise (4096, 2, 0.5f), std::numeric_limits<float>::quiet_NaN());
    // NaN never equals itself, so this comparison also fails if a single NaN reaches the output.
    EXPECT_EQ (out, input);
    EXPECT_TRUE (rig.u->isSettled());
}

TEST (Unmask, ExtremeInputStaysFiniteAndRecovers)
{
    // 1.0e30 is finite, but its square is beyond the float range, so it tests overflow inside the
    // processing.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f })
    {
        UnmaskRig rig;
        auto main = stereoNoise (4800, 1, 0.5f);
        auto sc = stereoNoise (4800, 2, 0.5f);
        rig.run (main, sc, 1.0f);
        // Main already holds the output of the first run and is processed again, now with 40 bad
        // samples in every channel of both signals.
        for (int i = 100; i < 140; ++i)
            main[0][(size_t) i] = main[1][(size_t) i] = sc[0][(size_t) i] = sc[1][(size_t) i] = bad;
        rig.run (main, sc, 1.0f);
        EXPECT_TRUE (cleanSignal (main[0]) && cleanSignal (main[1])) << bad;

        main = stereoNoise (24000, 3, 0.5f);
        rig.run (main, stereoNoise (24000, 4, 0.5f), 1.0f);
        EXPECT_TRUE (cleanSignal (main[0]) && cleanSignal (main[1])) << bad;
        EXPECT_GT (rig.u->deepestDipDb(), 3.0f) << bad;
        // Reads the last 4000 of the 24000 samples, leaving 20000 for recovery. With the dip check
        // above, it shows the stage working again, not merely finite.
        EXPECT_LT (rms (main[0].data() + 20000, 4000), 0.5) << bad;
    }
}
