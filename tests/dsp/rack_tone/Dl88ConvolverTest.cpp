/*
 * Checks a partitioned convolver one sample at a time, mostly against a double-precision direct
 * sum or a closed-form expectation. A response is written to the staging buffers and taken over by
 * load, which receives its length, a stereo flag and a crossfade length in samples. Playback then
 * calls processSample once for each channel in use, followed by a single advance with the channel
 * count. Several tests load, reset or rescale at a sample that is not a multiple of the 128-sample
 * partition, where the direct part and the tail must still agree.
 */
#include "dsp/rack_tone/Dl88Convolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
    // Noise under an exponential decay. Dividing by sqrt(tau) keeps the response's energy near 1/6
    // for long lengths (1/3 from the uniform noise, 1/2 from the decay), so one absolute error
    // limit suits short and long responses alike.
    std::vector<float> decayingResponse (int length, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        std::vector<float> h ((size_t) length);
        // The floor of 1 matters for lengths under 4: a length of 1 would otherwise give tau 0.25.
        const double tau = std::max (1.0, length / 4.0);
        for (int i = 0; i < length; ++i)
            h[(size_t) i] = (float) (u (rng) * std::exp (-i / tau) / std::sqrt (tau));
        return h;
    }

    std::vector<float> noise (int n, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> u (-0.5f, 0.5f);
        std::vector<float> x ((size_t) n);
        for (auto& v : x)
            v = u (rng);
        return x;
    }

    // Reference output at sample n, summed in double. Input before sample 0 counts as zero, so n =
    // 2 with a 128-tap response adds just three products, and the index n - k never goes negative.
    double directAt (const std::vector<float>& h, const std::vector<float>& x, int n)
    {
        double s = 0.0;
        const int top = std::min (n, (int) h.size() - 1);
        for (int k = 0; k <= top; ++k)
            s += (double) h[(size_t) k] * x[(size_t) (n - k)];
        return s;
    }

    // Fills the staging buffers without loading them; the caller must follow with load. A null
    // right leaves that side all zeros, and a response longer than stagingSize is cut to fit.
    void stage (Dl88Convolver& c, const std::vector<float>& left, const std::vector<float>* right)
    {
        // Cleared over the full size first, or a short response staged after a long one would keep
        // the old samples behind its end.
        std::fill (c.stagingLeft(), c.stagingLeft() + c.stagingSize(), 0.0f);
        std::fill (c.stagingRight(), c.stagingRight() + c.stagingSize(), 0.0f);
        std::copy_n (left.begin(), std::min ((int) left.size(), c.stagingSize()), c.stagingLeft());
        if (right != nullptr)
            std::copy_n (right->begin(), std::min ((int) right->size(), c.stagingSize()), c.stagingRight());
    }

    // A one-tap response makes the output simply gain times the current input, so with an input of
    // 1 the output reads out the fade's weights directly.
    void loadScaledImpulse (Dl88Convolver& c, float gain, int crossfade)
    {
        stage (c, std::vector<float> { gain }, nullptr);
        c.load (1, false, crossfade);
    }
}

// The sum of the direct part and the frequency-domain tail is the full linear convolution
// with no delay, for lengths that end inside, at and just past partition borders.
TEST (Dl88Convolver, MatchesDirectConvolutionMonoAndStereo)
{
    for (const int length : { 1, 128, 129, 200, 16384, 32768 })
        for (const bool stereo : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "length " << length << (stereo ? " stereo" : " mono"));
            Dl88Convolver c;
            c.prepare (length);
            const auto hl = decayingResponse (length, 11u + (unsigned) length);
            const auto hr = decayingResponse (length, 23u + (unsigned) length);
            stage (c, hl, stereo ? &hr : nullptr);
            c.load (length, stereo, 0);

            // Long enough to cover every partition; the big cases are checked on a stride
            // (the direct sum is the slow part of this test).
            const int n = std::min (length, 4096) + length / 16 + 300;
            // Long responses get a second probe window of 400 samples around their end: for 32768
            // it runs from 32568 to 32967, and the last tap first meets input at 32767.
            const int probeStart = length > 4096 ? length - 200 : 0;
            const int total = std::max (n, probeStart + 400);
            const auto xl = noise (total, 1u), xr = noise (total, 2u);
            double worst = 0.0;
            for (int i = 0; i < total; ++i)
            {
                const float yl = c.processSample (0, xl[(size_t) i]);
                const float yr = c.processSample (1, xr[(size_t) i]);
                // Comes after both channels have played this sample, since one call moves the
                // position for the two of them.
                c.advance (2);
                // For 32768, n is 6444: each 61st sample is compared below that, none from there
                // to 32567, then each one in the end window. The skipped samples are still
                // processed, as the history needs them.
                const bool probe = i < n ? (length <= 4096 || i % 61 == 0) : i >= probeStart;
                if (! probe)
                    continue;
                worst = std::max (worst, std::abs (yl - directAt (hl, xl, i)));
                // A mono load plays the left response on both channels. The right staging buffer
                // is silent in that case, so reading it by mistake would show up here.
                worst = std::max (worst, std::abs (yr - directAt (stereo ? hr : hl, xr, i)));
            }
            EXPECT_LT (worst, 1e-5);
        }
}

TEST (Dl88Convolver, ImpulseResponsesGiveIdentityAndExactDelay)
{
    // A tap at 0 is the identity; one at 200 = 128 + 72 lies in the second partition, so the delay
    // has to come out of the tail exactly.
    for (const int at : { 0, 200 })
    {
        Dl88Convolver c;
        c.prepare (1024);
        std::vector<float> h ((size_t) at + 1, 0.0f);
        h[(size_t) at] = 1.0f;
        stage (c, h, nullptr);
        c.load ((int) h.size(), false, 0);
        const auto x = noise (2000, 5u);
        for (int i = 0; i < 2000; ++i)
        {
            const float y = c.processSample (0, x[(size_t) i]);
            c.advance (1);
            const float expected = i >= at ? x[(size_t) (i - at)] : 0.0f;
            ASSERT_NEAR (y, expected, 1e-6f) << "impulse at " << at << ", sample " << i;
        }
    }
}

TEST (Dl88Convolver, ShortPreparationKeepsOnePartitionAndCutsLongResponses)
{
    for (const int size : { 0, 100 })
    {
        Dl88Convolver c;
        c.prepare (size);
        EXPECT_EQ (c.partitions(), 1);
        EXPECT_EQ (c.stagingSize(), 128);
    }
    // A response longer than the prepared size is cut at partitions x 128.
    Dl88Convolver c;
    c.prepare (256);
    auto h = decayingResponse (600, 3u);
    stage (c, h, nullptr);
    c.load (600, false, 0);
    EXPECT_EQ (c.slotLength (c.activeSlot()), 256);
    // The reference loses the same taps, so any contribution from beyond 256 would count as an
    // error.
    h.resize (256);
    const auto x = noise (900, 4u);
    for (int i = 0; i < 900; ++i)
    {
        const float y = c.processSample (0, x[(size_t) i]);
        c.advance (1);
        ASSERT_NEAR (y, directAt (h, x, i), 1e-5) << i;
    }
}

TEST (Dl88Convolver, SilenceInGivesSilenceOutAndResetClearsHistoryOnly)
{
    Dl88Convolver c;
    c.prepare (4096);
    const auto h = decayingResponse (4096, 9u);
    stage (c, h, nullptr);
    c.load (4096, false, 0);
    for (int i = 0; i < 3000; ++i)
    {
        ASSERT_EQ (c.processSample (0, 0.0f), 0.0f);
        c.advance (1);
    }
    for (int i = 0; i < 700; ++i)
    {
        c.processSample (0, 1.0f);
        c.advance (1);
    }
    // 3700 samples have gone by, which is not a multiple of 128, so the reset falls inside a
    // block. Nothing is loaded afterwards: the response itself has to survive.
    c.reset();
    // History gone: an impulse now gives the response itself.
    for (int i = 0; i < 4096; ++i)
    {
        const float y = c.processSample (0, i == 0 ? 1.0f : 0.0f);
        c.advance (1);
        ASSERT_NEAR (y, h[(size_t) i], 1e-6f) << i;
    }
}

TEST (Dl88Convolver, AScaledHistoryPlaysAsIfItsInputHadComeInScaled)
{
    // Two convolvers: one fed an input and its history scaled mid-block, the other fed that
    // input already scaled up to the same sample. From there both get the same input and
    // give the same output, tail partitions included.
    const auto h = decayingResponse (4096, 5u);
    Dl88Convolver scaled, reference;
    for (auto* c : { &scaled, &reference })
    {
        c->prepare (4096);
        stage (*c, h, nullptr);
        c->load (4096, false, 0);
    }
    const float factor = 0.03f;
    const int changeAt = 3000 + 37;   // not on a block edge
    std::mt19937 rng (17u);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    // The 6000 samples after the change outlast the 4096-tap response, so the comparison runs
    // until the rescaled input has left it.
    for (int i = 0; i < changeAt + 6000; ++i)
    {
        // Scaled before this sample is processed, so the sample itself enters at full level, just
        // as the reference receives it.
        if (i == changeAt)
            scaled.scaleHistory (factor);
        const float x = uniform (rng);
        const float y = scaled.processSample (0, x);
        const float r = reference.processSample (0, i < changeAt ? factor * x : x);
        scaled.advance (1);
        reference.advance (1);
        if (i >= changeAt)
            ASSERT_NEAR (y, r, 1e-5f) << i;
    }
}

TEST (Dl88Convolver, CrossfadeIsLinearOverItsLength)
{
    Dl88Convolver c;
    c.prepare (1024);
    loadScaledImpulse (c, 1.0f, 0);
    for (int i = 0; i < 50; ++i)
    {
        c.processSample (0, 1.0f);
        c.advance (1);
    }
    loadScaledImpulse (c, 0.0f, 960);
    EXPECT_TRUE (c.isCrossfading());
    for (int i = 0; i <= 1000; ++i)
    {
        const float y = c.processSample (0, 1.0f);
        c.advance (1);
        // The first sample after the load still plays the old response in full; sample 480 is at
        // 0.5 and sample 960 is the first at the new gain.
        const float expected = i >= 960 ? 0.0f : 1.0f - (float) i / 960.0f;
        ASSERT_NEAR (y, expected, 1e-4f) << i;
    }
    EXPECT_FALSE (c.isCrossfading());
}

TEST (Dl88Convolver, SecondLoadMidFadeJumpsToTheNewerResponseAndRestarts)
{
    Dl88Convolver c;
    c.prepare (1024);
    loadScaledImpulse (c, 1.0f, 0);
    loadScaledImpulse (c, 0.5f, 960);
    for (int i = 0; i < 480; ++i)
    {
        c.processSample (0, 1.0f);
        c.advance (1);
    }
    loadScaledImpulse (c, 0.25f, 960);
    for (int i = 0; i <= 1000; ++i)
    {
        const float y = c.processSample (0, 1.0f);
        c.advance (1);
        const float expected = i >= 960 ? 0.25f : 0.5f - 0.25f * (float) i / 960.0f;
        ASSERT_NEAR (y, expected, 1e-4f) << i;
    }
}

// Replacing in place recomputes this block's frequency-domain part from the history: from
// the sample of the load on, the output is the new response's full convolution.
TEST (Dl88Convolver, LoadWithoutCrossfadeIsExactAtOnce)
{
    Dl88Convolver c;
    c.prepare (2048);
    const auto a = decayingResponse (2048, 31u), b = decayingResponse (2048, 37u);
    stage (c, a, nullptr);
    c.load (2048, false, 0);
    const auto x = noise (6000, 6u);
    const int switchAt = 3000 + 77; // mid-block
    double worst = 0.0;
    for (int i = 0; i < 6000; ++i)
    {
        if (i == switchAt)
        {
            stage (c, b, nullptr);
            c.load (2048, false, 0);
            EXPECT_FALSE (c.isCrossfading());
        }
        const float y = c.processSample (0, x[(size_t) i]);
        c.advance (1);
        // After the switch the reference applies b to the whole input, including what arrived
        // while a was loaded; the history therefore has to be kept as input, not as finished
        // output.
        worst = std::max (worst, std::abs (y - directAt (i < switchAt ? a : b, x, i)));
    }
    EXPECT_LT (worst, 1e-5);
}

TEST (Dl88Convolver, TransformRoundTripsAndMatchesTheDefinition)
{
    Dl88Convolver c;
    c.prepare (128);
    std::vector<std::complex<float>> d (256);
    const auto x = noise (512, 8u);
    for (int i = 0; i < 256; ++i)
        d[(size_t) i] = { x[(size_t) i], x[(size_t) i + 256] };
    auto f = d;
    c.transform (f.data(), false);
    for (const int k : { 0, 1, 37, 128, 255 })
    {
        std::complex<double> s {};
        for (int n = 0; n < 256; ++n)
            s += std::complex<double> (d[(size_t) n]) * std::polar (1.0, -2.0 * M_PI * k * n / 256.0);
        EXPECT_NEAR (f[(size_t) k].real(), s.real(), 1e-4);
        EXPECT_NEAR (f[(size_t) k].imag(), s.imag(), 1e-4);
    }
    // The forward result matches the unscaled sum, so the inverse must carry the factor 1/256 for
    // the input to come back.
    c.transform (f.data(), true);
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (std::abs (f[(size_t) i] - d[(size_t) i]), 0.0f, 1e-6f);
}

// Extreme input stays finite, and once the input falls silent the output returns to
// exact zeros after the response has rung out: no denormal residue in the delay line.
TEST (Dl88Convolver, ExtremeInputThenSilenceLeavesNoResidue)
{
    Dl88Convolver c;
    c.prepare (1000);
    const auto h = decayingResponse (1000, 41u);
    stage (c, h, &h);
    c.load (1000, true, 0);
    // Five blocks of extremes: the left alternates at 1e15, while the right stays at 1e-20, tiny
    // but still a normal float.
    for (int i = 0; i < 640; ++i)
    {
        const float x = (i % 2 ? -1.0e15f : 1.0e15f);
        ASSERT_TRUE (std::isfinite (c.processSample (0, x)));
        ASSERT_TRUE (std::isfinite (c.processSample (1, 1.0e-20f)));
        c.advance (2);
    }
    for (int i = 0; i < 128 * 10; ++i)
    {
        const float y0 = c.processSample (0, 0.0f), y1 = c.processSample (1, 0.0f);
        c.advance (2);
        // 1000 taps take eight partitions of 128. Exact zeros are required one block later, from
        // sample 1152 on, whereas the check for subnormal values below also covers the ringing
        // before that.
        if (i >= 128 * 9)
        {
            ASSERT_EQ (y0, 0.0f) << i;
            ASSERT_EQ (y1, 0.0f) << i;
        }
        ASSERT_FALSE (std::fpclassify (y0) == FP_SUBNORMAL || std::fpclassify (y1) == FP_SUBNORMAL) << i;
    }
}
