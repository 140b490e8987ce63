/*
 * Checks that the resonance control cuts a band that stands out, holds the cut at its depth limit
 * and leaves the rest alone. Some tests run audio in place through an instance, block by block,
 * and read band gains between blocks; others pass hand-made level arrays straight to
 * resonanceBandTargets, so the choice of cuts is tested apart from timing and filtering. An
 * instance carries its cuts from one call to the next, so each test prepares it first, and
 * bit-exact pass-through after a cut is expected only once it reports itself settled.
 */
#include "dsp/eq/ResonanceControl.h"

#include "GlobalBlockTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

using namespace blocktest;

namespace
{
    constexpr int bands = ResonanceControl::numBands;

    // Overwrites both vectors with the processed sound. The block positions come from l alone, so
    // rr must be at least as long.
    void runStereo (ResonanceControl& r, std::vector<float>& l, std::vector<float>& rr, float amount, int block = 512)
    {
        inBlocks ((int) l.size(), block, [&] (int start, int m)
        {
            float* ch[2] { l.data() + start, rr.data() + start };
            r.process (ch, 2, m, amount);
        });
    }

    // Compares frequency ratios, not differences: between centres at 2000 and 4000 Hz, 3000 Hz
    // goes to 4000 (ratio 1.33 against 1.5). hz must be above zero, and a tie keeps the lower
    // band.
    int nearestBand (const ResonanceControl& r, double hz)
    {
        int best = 0;
        for (int b = 1; b < bands; ++b)
            if (std::abs (std::log (r.bandCentreHz (b) / hz)) < std::abs (std::log (r.bandCentreHz (best) / hz)))
                best = b;
        return best;
    }

    // The search starts at 0 dB, so the result is 0 when no band is cut, and a boost would not
    // show.
    float lowestGain (const ResonanceControl& r)
    {
        float g = 0.0f;
        for (int b = 0; b < bands; ++b)
            g = std::min (g, r.bandGainDb (b));
        return g;
    }
}

//==============================================================================
struct ResonanceRateCase { double fs; int hop; };

class ResonanceAtRate : public ::testing::TestWithParam<ResonanceRateCase> {};

TEST_P (ResonanceAtRate, SineBandSettlesAtTheDepthLimitAndAmountZeroPassesOnceSettled)
{
    const auto c = GetParam();
    auto r = std::make_unique<ResonanceControl>();
    // The noise run gives the next prepare something to clear. In the 44100 case the rate stays
    // the same, so a repeated prepare has to clear it as well.
    r->prepare (44100.0);
    auto warm = noise (8192, 1, 0.5f), warmR = warm;
    runStereo (*r, warm, warmR, 1.0f);
    r->prepare (c.fs);   // a rate change clears everything the old rate left
    EXPECT_EQ (r->hopSamples(), c.hop);
    EXPECT_TRUE (r->isSettled());
    EXPECT_EQ (r->deepestCutDb(), 0.0f);

    // A steady 3 kHz sine: its band is cut to the 18 dB limit, never deeper.
    const int n = (int) c.fs;
    auto l = sine (3000.0, c.fs, n, 0.5f), rr = l;
    float deepest = 0.0f;
    inBlocks (n, 512, [&] (int start, int m)
    {
        float* ch[2] { l.data() + start, rr.data() + start };
        r->process (ch, 2, m, 1.0f);
        // Read after every block, because an overshoot on the way to the limit would no longer
        // show in the final gains.
        deepest = std::min (deepest, lowestGain (*r));
    });
    EXPECT_NEAR (r->bandGainDb (nearestBand (*r, 3000.0)), -18.0f, 0.05f);
    EXPECT_GE (deepest, -18.0f - 1.0e-3f);
    EXPECT_TRUE (r->isActing());
    // The cut shows in the output: the sine leaves several dB quieter than it came in.
    EXPECT_LT (db (rms (l.data() + n / 2, n / 2) / (0.5 / std::sqrt (2.0))), -6.0);

    // Amount 0: the cut releases, the instance settles, then the sine passes untouched.
    for (int i = 0; i < 200 && ! r->isSettled(); ++i)
    {
        auto a = sine (3000.0, c.fs, 512, 0.5f), b = a;
        runStereo (*r, a, b, 0.0f);
    }
    // Fatal on purpose: the exact comparison below means nothing while a cut is still releasing.
    // The loop above gives up after 200 blocks, 102400 samples or about 0.53 s at 192 kHz.
    ASSERT_TRUE (r->isSettled());
    const auto input = sine (3000.0, c.fs, 4096, 0.5f);
    auto a = input, b = input;
    // 300 is a multiple of none of the tested hops, so block edges also fall inside a hop.
    runStereo (*r, a, b, 0.0f, 300);
    EXPECT_EQ (a, input);
    EXPECT_EQ (b, input);
}

// The hop lasts about two thirds of a millisecond at each rate: 32 / 48000 and 128 / 192000 alike,
// with 29 the whole number below 29.4 at 44.1 kHz.
INSTANTIATE_TEST_SUITE_P (Rates, ResonanceAtRate, ::testing::Values (
    ResonanceRateCase { 44100.0, 29 }, ResonanceRateCase { 48000.0, 32 },
    ResonanceRateCase { 96000.0, 64 }, ResonanceRateCase { 192000.0, 128 }));

//==============================================================================
TEST (ResonanceTargets, LinearlySlopingLevelsGiveInteriorBandsNoCut)
{
    float threshold[bands], weight[bands], range[bands], target[bands];
    // With the threshold this low and all weights at 1, neither inaudibility nor a zero weight
    // accounts for a zero target.
    std::fill (threshold, threshold + bands, -300.0f);
    std::fill (weight, weight + bands, 1.0f);
    std::fill (range, range + bands, 1.0f);
    for (float slope : { -0.8f, -0.2f, 0.0f, 0.3f, 0.8f })
    {
        float level[bands];
        for (int b = 0; b < bands; ++b)
            level[b] = -30.0f + slope * (float) b;
        resonanceBandTargets (level, threshold, weight, range, 1.0f, target);
        // On a straight line a band equals the mean of its neighbours: at slope 0.3, bands 9 and
        // 11 hold -27.3 and -26.7 dB, and band 10 holds -27. Bands near the ends lack neighbours
        // on one side, so five at each end are left out.
        for (int b = 5; b < bands - 5; ++b)
            EXPECT_EQ (target[b], 0.0f) << "slope " << slope << " band " << b;
    }
}

struct GateCase { const char* what; int band; float peakDb, floorDb, loudestDb; bool cuts; };

class ResonanceGates : public ::testing::TestWithParam<GateCase> {};

TEST_P (ResonanceGates, OnlyAudibleLoudBandsAboveTheLowRangeCut)
{
    // One band 20 dB above a flat floor, everything else flat; the loudest band elsewhere
    // is set by a second peak at band 50.
    const auto c = GetParam();
    // Supplies only the threshold and weight of each band; no audio runs through it.
    ResonanceControl r;
    r.prepare (48000.0);
    float threshold[bands], weight[bands], range[bands], level[bands], target[bands];
    for (int b = 0; b < bands; ++b)
    {
        threshold[b] = r.hearingThresholdDb (b);
        weight[b] = r.frequencyWeight (b);
        range[b] = 1.0f;
        level[b] = c.floorDb;
    }
    level[50] = c.loudestDb;
    level[c.band] = c.peakDb;
    // The result must be true even in the cases where the tested band keeps a target of 0, so it
    // does not tell whether that band is cut.
    const bool gated = resonanceBandTargets (level, threshold, weight, range, 1.0f, target);
    EXPECT_TRUE (gated);
    if (c.cuts)
        EXPECT_LT (target[c.band], -1.0f) << c.what;
    else
        EXPECT_EQ (target[c.band], 0.0f) << c.what;
}

// The two hearing threshold cases differ only in the peak, -84 against -73 dB. Both lie within 24
// dB of the loudest band, so the 50 dB rule does not decide them.
INSTANTIATE_TEST_SUITE_P (Cases, ResonanceGates, ::testing::Values (
    GateCase { "a loud band at 2.6 kHz cuts", 36, -10.0f, -40.0f, 0.0f, true },
    GateCase { "50 dB below the loudest band", 36, -51.0f, -80.0f, 0.0f, false },
    GateCase { "10 dB above the hearing threshold at most", 36, -84.0f, -120.0f, -60.0f, false },
    GateCase { "20 dB above the hearing threshold", 36, -73.0f, -120.0f, -60.0f, true },
    GateCase { "the lowest band, below 250 Hz", 1, -10.0f, -40.0f, 0.0f, false }));

TEST (ResonanceControl, BandsBelow250HzNeverCut)
{
    ResonanceControl r;
    r.prepare (48000.0);
    int below = 0;
    for (int b = 0; b < bands; ++b)
        if (r.bandCentreHz (b) < 250.0f)
        {
            ++below;
            EXPECT_EQ (r.frequencyWeight (b), 0.0f) << b;
        }
    // Without this the weight check above could pass by finding no band to look at.
    EXPECT_GT (below, 1);

    // A loud 150 Hz sine drives nothing below 250 Hz.
    auto l = sine (150.0, 48000.0, 48000, 0.9f), rr = l;
    runStereo (r, l, rr, 1.0f);
    for (int b = 0; b < bands; ++b)
    {
        if (r.bandCentreHz (b) < 250.0f)
        {
            EXPECT_EQ (r.bandGainDb (b), 0.0f) << b;
        }
    }
}

TEST (ResonanceControl, NonFiniteSettingsFallBackToTheDefaults)
{
    auto input = noise (24000, 1, 0.3f);
    const auto tone = sine (2500.0, 48000.0, 24000, 0.5f);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] += tone[i];   // something for the cuts to act on
    // Builds a new instance for each call, so no state passes between renders and the outputs can
    // be compared exactly.
    auto render = [&] (float attack, float release, float lo, float hi, float amount)
    {
        ResonanceControl r;
        r.prepare (48000.0);
        r.setTiming (false, attack, release);
        r.setRange (lo, hi);
        auto l = input, rr = input;
        runStereo (r, l, rr, amount);
        return l;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto reference = render (5.0f, 80.0f, 20.0f, 20000.0f, 1.0f);
    EXPECT_EQ (render (nan, inf, nan, -inf, 1.0f), reference);
    // A NaN amount has to act as 0, not as full amount: the output equals the input from the first
    // sample.
    EXPECT_EQ (render (5.0f, 80.0f, 20.0f, 20000.0f, nan), input);
}

TEST (ResonanceControl, ExtremeInputStaysFiniteAndRecovers)
{
    // 1.0e30 is finite, but its square is beyond the float range, so it tests overflow inside the
    // processing.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f })
    {
        ResonanceControl r;
        r.prepare (48000.0);
        auto l = sine (3000.0, 48000.0, 24000, 0.5f), rr = l;
        // 40 bad samples outlast a whole 32-sample hop at 48 kHz.
        for (int i = 12000; i < 12040; ++i)
            l[(size_t) i] = rr[(size_t) i] = bad;
        runStereo (r, l, rr, 1.0f);
        EXPECT_TRUE (cleanSignal (l) && cleanSignal (rr)) << bad;

        // The same instance goes on without a new prepare, so recovery has to come from process
        // itself. A NaN left in the band gain would fail the depth check below.
        auto a = sine (3000.0, 48000.0, 48000, 0.5f), b = a;
        runStereo (r, a, b, 1.0f);
        EXPECT_TRUE (cleanSignal (a) && cleanSignal (b)) << bad;
        EXPECT_NEAR (r.bandGainDb (nearestBand (r, 3000.0)), -18.0f, 0.05f) << bad;
    }
}
