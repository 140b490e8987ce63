/*
 * Runs tones, clicks and noise in place through TransientSplitFft and checks the output against
 * the input delayed by the engine's latency, or reads the per-bin masks directly. The mask tests
 * show the decision itself: near 0 for a steady sine, near 1 for a click and while it is held. The
 * gain tests then show its effect on the audio. As the engine keeps its frames between render
 * calls, a test can play a warm-up, a click and silence in turn, and output compared with input
 * must be shifted by the latency first.
 */
#include "dsp/eq/TransientSplitFft.h"

#include "GlobalBlockTestUtils.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace blocktest;

namespace
{
    using Signal = std::vector<std::vector<float>>;
    constexpr int delay = TransientSplitFft::latencySamples;

    // Works in place on up to three channels, one more than the engine processes, so that a test
    // can watch the third. The first channel's size sets the length for all of them.
    void render (TransientSplitFft& e, Signal& x, const TransientSplitParams& p, int block = 100,
                 const float* transientMap = nullptr, const float* tonalMap = nullptr)
    {
        inBlocks ((int) x[0].size(), block, [&] (int start, int m)
        {
            float* ch[3] {};
            for (size_t c = 0; c < x.size(); ++c)
                ch[c] = x[c].data() + start;
            e.process (ch, (int) x.size(), m, p, transientMap, tonalMap);
        });
    }

    /** The largest difference between out and the input delayed by the engine's latency. */
    double delayedError (const std::vector<float>& in, const std::vector<float>& out)
    {
        // The last `delay` input samples haven't come out yet when the render ends, so they are
        // left out. The input must be longer than the latency.
        return maxAbsDiff (in.data(), out.data() + delay, (int) in.size() - delay);
    }

    /** A 1 kHz tone with single-sample clicks every 12000 samples from sample 12000 on. */
    std::vector<float> toneWithClicks (int n, std::vector<int>& clicks)
    {
        auto x = sine (1000.0, 48000.0, n, 0.3f);
        // The 2000-sample margin keeps a click from landing at the very end: 60000 samples hold
        // four clicks, at 12000, 24000, 36000 and 48000. Positions are appended to the caller's
        // list, which isn't cleared.
        for (int i = 12000; i < n - 2000; i += 12000)
        {
            x[(size_t) i] += 1.0f;
            clicks.push_back (i);
        }
        return x;
    }
}

//==============================================================================
struct NeutralCase { double fs; int channels; bool neutralFlag; float transientGain, tonalGain; };

class SplitFftNeutral : public ::testing::TestWithParam<NeutralCase> {};

TEST_P (SplitFftNeutral, GivesTheInputDelayed1024Samples)
{
    const auto c = GetParam();
    auto e = std::make_unique<TransientSplitFft>();
    e->prepare (96000.0);
    Signal warm { noise (3000, 9, 0.5f) };
    render (*e, warm, {});
    e->prepare (c.fs);   // a rate change leaves nothing of the old rate behind

    Signal in;
    // Each channel gets its own seed, so swapped or mixed channels would fail the comparison.
    for (int ch = 0; ch < c.channels; ++ch)
        in.push_back (noise (8192, 1u + (unsigned) ch, 0.5f));
    auto out = in;
    TransientSplitParams p;
    p.neutral = c.neutralFlag;
    p.transientGain = c.transientGain;
    p.tonalGain = c.tonalGain;
    render (*e, out, p, 77);
    for (int ch = 0; ch < c.channels; ++ch)
    {
        // The signal goes through the transform and back, so the identity holds to rounding and
        // isn't bit-exact.
        EXPECT_LT (delayedError (in[(size_t) ch], out[(size_t) ch]), 2.0e-6) << ch;
        for (int i = 0; i < delay; ++i)
            ASSERT_LT (std::abs (out[(size_t) ch][(size_t) i]), 1.0e-6f) << i;   // nothing leaves early
    }
}

// The neutral cases carry gains such as 0 and 3 that would change the sound, which proves that the
// flag overrides them. The others reach the identity through both gains at 1.
INSTANTIATE_TEST_SUITE_P (Cases, SplitFftNeutral, ::testing::Values (
    NeutralCase { 44100.0, 2, true, 0.0f, 3.0f },
    NeutralCase { 48000.0, 2, false, 1.0f, 1.0f },
    NeutralCase { 48000.0, 1, true, 0.25f, 0.0f },
    NeutralCase { 96000.0, 2, false, 1.0f, 1.0f },
    NeutralCase { 192000.0, 1, false, 1.0f, 1.0f }));

//==============================================================================
TEST (SplitFft, SteadySineMaskNearZeroClickMaskNearOneWhileHeld)
{
    TransientSplitFft e;
    e.prepare (48000.0);
    TransientSplitParams p;
    p.decay = 1.0f;          // held for about 254 ms
    p.smoothingMs = 0.0f;

    Signal tone { sine (3000.0, 48000.0, 24000, 0.5f) };
    render (e, tone, p);
    const int sineBin = 64;   // 3000 Hz x 1024 / 48000
    EXPECT_LT (e.maskAt (sineBin), 0.05f);

    // Silence, then one click: every bin turns transient, and stays so while held.
    TransientSplitFft f;
    f.prepare (48000.0);
    Signal quiet { std::vector<float> (12000, 0.0f) };
    render (f, quiet, p);
    Signal click { std::vector<float> (1024, 0.0f) };
    click[0][10] = 1.0f;
    render (f, click, p);
    // The bins are spread from near DC to near Nyquist (bin 512), because a single-sample click
    // has energy at every frequency.
    for (int bin : { 2, 50, 200, 400, 500 })
        EXPECT_GT (f.maskAt (bin), 0.95f) << bin;
    Signal after { std::vector<float> (2400, 0.0f) };   // 50 ms later
    render (f, after, p);
    // 50 ms is well within the hold of about 254 ms, but the mask may sag a little, hence 0.7
    // where the click itself had to reach 0.95.
    for (int bin : { 2, 50, 200, 400, 500 })
        EXPECT_GT (f.maskAt (bin), 0.7f) << bin;
}

struct SmoothingCase { float smoothingMs; bool immediate; };

class SplitFftSmoothing : public ::testing::TestWithParam<SmoothingCase> {};

TEST_P (SplitFftSmoothing, AtOrBelowFiftyMicrosecondsTheMaskFollowsTheHoldAtOnce)
{
    const auto c = GetParam();
    TransientSplitFft e;
    e.prepare (48000.0);
    TransientSplitParams p;
    p.smoothingMs = c.smoothingMs;
    Signal x { std::vector<float> (4096, 0.0f) };
    x[0][4096 - 2] = 1.0f;   // the click enters the frame completed at sample 4096
    // The mask has had just one frame to react when it is read. Without smoothing it is already
    // exactly 1; with 10 ms it must still be under halfway.
    render (e, x, p, 4096);
    const float mask = e.maskAt (100);
    ASSERT_TRUE (std::isfinite (mask));
    if (c.immediate)
        EXPECT_EQ (mask, 1.0f);
    else
        EXPECT_LT (mask, 0.5f);
}

// 0.05 ms is the limit itself and still counts as immediate, and a negative time behaves like 0.
INSTANTIATE_TEST_SUITE_P (Times, SplitFftSmoothing, ::testing::Values (
    SmoothingCase { -1.0f, true }, SmoothingCase { 0.0f, true }, SmoothingCase { 0.05f, true },
    SmoothingCase { 10.0f, false }));

//==============================================================================
struct PartCase { const char* what; float transientGain, tonalGain; };

class SplitFftParts : public ::testing::TestWithParam<PartCase> {};

TEST_P (SplitFftParts, GainsScaleClicksAndTonesApart)
{
    const auto c = GetParam();
    std::vector<int> clicks;
    const auto in = toneWithClicks (60000, clicks);
    const auto toneOnly = sine (1000.0, 48000.0, 60000, 0.3f);

    TransientSplitFft e;
    e.prepare (48000.0);
    TransientSplitParams p;
    p.transientGain = c.transientGain;
    p.tonalGain = c.tonalGain;
    Signal out { in };
    render (e, out, p, 512);

    // Tone level between clicks, and what is left of each click once the tone is removed
    // (over +-1024 samples: the frames smear a click over their length).
    double toneIn = 0.0, toneOut = 0.0, clickIn = 0.0, clickOut = 0.0;
    for (int k : clicks)
    {
        // The window of 4000 to 8000 samples after a click stays clear of the smear on both sides,
        // as the next click is 12000 away. For the last click at 48000 it ends, with the delay, at
        // 57024 of 60000.
        toneIn += rms (in.data() + k + 4000, 4000);
        toneOut += rms (out[0].data() + delay + k + 4000, 4000);
        for (int i = k - 1024; i < k + 1024; ++i)
        {
            const double residualIn = in[(size_t) i] - toneOnly[(size_t) i];
            // The tone is removed at the gain it should have. With tonal gain 0 nothing is
            // subtracted, so any tone left over counts as residue.
            const double residualOut = out[0][(size_t) (delay + i)] - c.tonalGain * toneOnly[(size_t) i];
            clickIn += residualIn * residualIn;
            clickOut += residualOut * residualOut;
        }
    }
    // The tone sums are RMS values and go through db; the click sums are energies, so their ratio
    // takes 10 log10. A click result of -10 dB means a tenth of the energy is left.
    const double toneDb = db (toneOut / toneIn), clickDb = 10.0 * std::log10 (clickOut / clickIn);
    if (c.tonalGain > 0.0f)
    {
        EXPECT_NEAR (toneDb, 0.0, 0.5) << c.what;   // steady tones stay
        EXPECT_LT (clickDb, -10.0) << c.what;      // clicks go
    }
    else
    {
        EXPECT_LT (toneDb, -20.0) << c.what;       // the tone goes
        EXPECT_GT (clickDb, -6.0) << c.what;       // the attacks remain
    }
}

INSTANTIATE_TEST_SUITE_P (Gains, SplitFftParts, ::testing::Values (
    PartCase { "transient gain 0 removes clicks", 0.0f, 1.0f },
    PartCase { "tonal gain 0 keeps only attacks", 1.0f, 0.0f }));

//==============================================================================
TEST (SplitFft, ChannelsBeyondTwoAreLeftUntouched)
{
    TransientSplitFft e;
    e.prepare (48000.0);
    Signal x { noise (3000, 1, 0.5f), noise (3000, 2, 0.5f), noise (3000, 3, 0.5f) };
    const auto third = x[2];
    render (e, x, {});
    // The third channel must be bit-identical and also undelayed, so a caller that passes more
    // than two gets channels that are out of step by the latency.
    EXPECT_EQ (x[2], third);
    EXPECT_EQ (x[0][0], 0.0f);   // the first two are delayed
    EXPECT_EQ (x[1][0], 0.0f);
}

TEST (SplitFft, ExtremeInputStaysFiniteAndRecovers)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f })
    {
        TransientSplitFft e;
        e.prepare (48000.0);
        TransientSplitParams p;
        p.transientGain = 0.5f;
        Signal x { noise (8000, 1, 0.5f), noise (8000, 2, 0.5f) };
        // The bad samples hit both channels at once, so neither has good data to recover from
        // during those frames.
        for (int i = 3000; i < 3010; ++i)
            x[0][(size_t) i] = x[1][(size_t) i] = bad;
        render (e, x, p);
        EXPECT_TRUE (cleanSignal (x[0]) && cleanSignal (x[1])) << bad;

        // Once the bad frames have left the history, the identity holds again.
        Signal settle { noise (8192, 3, 0.5f), noise (8192, 4, 0.5f) };
        // This pass uses default parameters and isn't checked: it flushes the bad frames and moves
        // the transient gain from 0.5 back to 1 before the measured pass.
        render (e, settle, {});
        const Signal in { noise (8192, 5, 0.5f), noise (8192, 6, 0.5f) };
        auto out = in;
        render (e, out, {});
        // The first 1024 output samples still belong to the settling noise; the offset skips them.
        EXPECT_LT (maxAbsDiff (in[0].data(), out[0].data() + delay, 8192 - delay), 2.0e-6) << bad;
    }
}

TEST (SplitFft, NonFiniteParametersFallBackToZeroOrUnity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    TransientSplitParams bad;
    bad.separation = inf;
    bad.decay = nan;
    bad.smoothingMs = -inf;
    bad.transientGain = inf;
    bad.tonalGain = nan;
    TransientSplitParams fallback;
    fallback.separation = 0.0f;
    fallback.decay = 0.0f;
    fallback.smoothingMs = 0.0f;
    fallback.transientGain = 1.0f;
    fallback.tonalGain = 1.0f;

    std::vector<int> clicks;
    // Tone and clicks together put signal into both parts, so a wrong fallback for either gain
    // would change the output.
    const Signal in { toneWithClicks (30000, clicks) };
    auto a = in, b = in;
    TransientSplitFft e, f;
    e.prepare (48000.0);
    f.prepare (48000.0);
    render (e, a, bad);
    render (f, b, fallback);
    // Each engine gets the same input from a fresh start, so the parameters are the only
    // difference, and the results must match bit for bit.
    EXPECT_EQ (a, b);
    EXPECT_TRUE (cleanSignal (a[0]));
}
