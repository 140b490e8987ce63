#include "dsp/rack/Ds1Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
    struct Ds1Rig
    {
        Ds1Engine engine;
        Ds1Params params;
        double rate;
        float mix = 1.0f;
        std::vector<float> meterPerBlock;

        explicit Ds1Rig (double fs = 48000.0) : rate (fs)
        {
            ds1Prepare (engine, fs);
            params.ds_thr = -30.0f;
            params.ds_range = 6.0f;
            params.ds_mode = true;
            params.ds_band = false;
            params.ds_hp = 6000.0f;
            params.ds_lp = 14000.0f;
            params.ds_link = 1.0f;
            params.ds_look = 15.0f;
            params.ds_lookon = true;
            params.ds_in = 0.0f;
            params.ds_out = 0.0f;
        }

        std::vector<float> run (const std::vector<float>& in, int block = 512)
        {
            std::vector<float> l = in, r = in, ramp ((size_t) block, 1.0f);
            meterPerBlock.clear();
            for (size_t start = 0; start < l.size(); start += (size_t) block)
            {
                const int n = (int) std::min<size_t> ((size_t) block, l.size() - start);
                float* ch[] { l.data() + start, r.data() + start };
                ds1Process (engine, ch, 2, n, params, ramp.data(), mix, rate);
                meterPerBlock.push_back (engine.gainReduction);
            }
            return l;
        }

        /** The detector's band response at f: the high-pass and low-pass pairs as designed. */
        double bandGain (double f) const
        {
            const auto z = std::polar (1.0, -2.0 * M_PI * f / rate);
            std::complex<double> h = 1.0;
            const auto& ch = engine.channel[0];
            for (const auto* pair : { ch.highPass, ch.lowPass })
                for (int s = 0; s < 2; ++s)
                    h *= (pair[s].b0 + pair[s].b1 * z + pair[s].b2 * z * z) / (1.0 + pair[s].a1 * z + pair[s].a2 * z * z);
            return std::abs (h);
        }
    };

    std::vector<float> sine (double f, double fs, double amp, int n, int from = 0)
    {
        std::vector<float> s ((size_t) n, 0.0f);
        for (int i = from; i < n; ++i)
            s[(size_t) i] = (float) (amp * std::sin (2.0 * M_PI * f * i / fs));
        return s;
    }

    std::vector<float> operator+ (std::vector<float> a, const std::vector<float>& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            a[i] += b[i];
        return a;
    }

    float peak (const std::vector<float>& v, size_t from, size_t to)
    {
        float m = 0.0f;
        for (size_t i = from; i < to; ++i)
            m = std::max (m, std::abs (v[i]));
        return m;
    }
}

TEST (Ds1, ReductionGrowsLinearlyUpToTheRange)
{
    // Reduction = range x (L - (threshold - 5.8)) / -threshold, clamped to 0..range, with L
    // the compensated band level; at most -20 log10 (10^(-range/20) + 0.0025).
    const double cap = -20.0 * std::log10 (std::pow (10.0, -6.0 / 20.0) + 0.0025);
    EXPECT_NEAR (cap, 5.96, 0.005);
    for (double thr : { -30.0, -50.0 })
        for (double amp : { 0.002, 0.01, 0.05, 0.2, 0.5, 0.9 })
        {
            Ds1Rig rig;
            rig.params.ds_thr = (float) thr;
            const double f = 9000.0;
            rig.run (sine (f, 48000.0, amp, 256));   // designs the filters
            rig.run (sine (f, 48000.0, amp, 24000));
            const double B = std::pow (10.0, ds1BandCompDb (14000.0 / 6000.0) / 20.0);
            const double L = 20.0 * std::log10 (amp * rig.bandGain (f) * B);
            const double expected = std::min (6.0 * std::clamp ((L - (thr - 5.8)) / -thr, 0.0, 1.0), cap);
            EXPECT_NEAR (rig.meterPerBlock.back(), expected, 0.05) << "thr " << thr << " amp " << amp;
        }
}

TEST (Ds1, BandCompensationBreakpoints)
{
    struct Case { double r, db; };
    for (auto c : { Case { 1.0, 4.0 }, Case { 1.2, 4.0 }, Case { 1.5, 3.5 }, Case { 1.9, 1.6 }, Case { 2.0, 0.5 },
                    Case { 3.0, -4.7 }, Case { 4.0, -5.65 }, Case { 6.0, -5.8 }, Case { 9.0, -5.8 } })
        EXPECT_NEAR (ds1BandCompDb (c.r), c.db, 1.0e-9) << c.r;
}

TEST (Ds1, SingleVocalGates)
{
    struct Case { double hfAmp, lowAmp; bool reduces; const char* what; };
    const Case cases[] {
        { 0.3, 0.0, true, "sibilance alone" },
        { 0.3, 0.9, false, "band less than 7 dB above the low band" },
        { 0.0009, 0.0, false, "band below threshold + 3.1 dB" },   // L about -62 dB, threshold -60
    };
    for (const auto& c : cases)
    {
        Ds1Rig rig;
        rig.params.ds_mode = false;
        rig.params.ds_thr = c.hfAmp < 0.001 ? -60.0f : -30.0f;
        rig.run (sine (9000.0, 48000.0, c.hfAmp, 256));
        rig.run (sine (9000.0, 48000.0, c.hfAmp, 24000) + sine (300.0, 48000.0, c.lowAmp, 24000));
        if (c.reduces)
            EXPECT_GT (rig.meterPerBlock.back(), 1.0f) << c.what;
        else
            EXPECT_EQ (rig.meterPerBlock.back(), 0.0f) << c.what;
        // Allround reduces in each case.
        Ds1Rig all;
        all.params = rig.params;
        all.params.ds_mode = true;
        all.run (sine (9000.0, 48000.0, c.hfAmp, 256));
        all.run (sine (9000.0, 48000.0, c.hfAmp, 24000) + sine (300.0, 48000.0, c.lowAmp, 24000));
        EXPECT_GT (all.meterPerBlock.back(), 0.05f) << c.what;
    }
}

TEST (Ds1, LookaheadLeadsByItsTime)
{
    // The meter shows the reduction as it reaches the audio: 15 ms of look-ahead shows it
    // 720 samples (at 48 kHz) sooner than no look-ahead.
    int firstBlock[2] {};
    for (bool on : { false, true })
    {
        Ds1Rig rig;
        rig.params.ds_lookon = on;
        rig.run (sine (9000.0, 48000.0, 0.5, 8000, 4000), 16);
        int b = 0;
        while (b < (int) rig.meterPerBlock.size() && rig.meterPerBlock[(size_t) b] < 0.5f)
            ++b;
        firstBlock[on ? 1 : 0] = b;
    }
    EXPECT_NEAR ((firstBlock[0] - firstBlock[1]) * 16, 720, 16);
}

TEST (Ds1, RampAtZeroAndMixZeroGiveTheDelayedInput)
{
    for (bool zero : { false, true })
    {
        Ds1Rig rig;
        rig.engine.zeroLatency = zero;
        rig.mix = 0.0f;
        const auto in = sine (9000.0, 48000.0, 0.8, 4096);
        const auto out = rig.run (in);
        const size_t d = zero ? 0 : 720;
        for (size_t i = d; i < in.size(); ++i)
            ASSERT_EQ (out[i], in[i - d]) << i;
    }
}

TEST (Ds1, SplitAtUnityGainIsTheDelayedInputTimesTheGains)
{
    for (bool zero : { false, true })
    {
        Ds1Rig rig;
        rig.engine.zeroLatency = zero;
        rig.params.ds_band = true;
        rig.params.ds_thr = -10.0f;
        rig.params.ds_in = 6.0f;
        rig.params.ds_out = -3.0f;
        ds1Service (rig.engine, rig.params);   // what the timer does when "High-Pass" moves
        const auto in = sine (9000.0, 48000.0, 0.0003, 4096) + sine (500.0, 48000.0, 0.0004, 4096);
        const auto out = rig.run (in);
        const double g = std::pow (10.0, 6.0 / 20.0) * std::pow (10.0, -3.0 / 20.0);
        const size_t d = zero ? 0 : 720;
        for (size_t i = d; i < in.size(); ++i)
            ASSERT_NEAR (out[i], in[i - d] * g, 1.0e-8) << i << " zero " << zero;
    }
}

TEST (Ds1, SplitKernelIsAUnitSumLowPassAndActsWideBandUntilItArrives)
{
    Ds1Rig rig;
    rig.params.ds_band = true;
    const auto in = sine (9000.0, 48000.0, 0.5, 8192) + sine (400.0, 48000.0, 0.3, 8192);
    Ds1Rig wide;
    const auto wideOut = wide.run (in);
    EXPECT_EQ (rig.run (in), wideOut);   // no split kernel yet

    ds1DesignSplitKernel (rig.engine, 6000.0);
    const auto& k = rig.engine.kernels[rig.engine.pendingKernel.load()];
    double sum = k.half[0], minSum = 0.0;
    for (int i = 1; i < 128; ++i)
        sum += 2.0 * k.half[i];
    for (double v : k.minPhase)
        minSum += v;
    EXPECT_NEAR (sum, 1.0, 1.0e-12);
    EXPECT_NEAR (minSum, 1.0, 1.0e-3);

    // With the kernel, split keeps the low part: more of the signal survives than wide band.
    ds1Reset (rig.engine);
    const auto splitOut = rig.run (in);
    double a = 0, b = 0;
    for (size_t i = 4096; i < in.size(); ++i)
    {
        a += (double) splitOut[i] * splitOut[i];
        b += (double) wideOut[i] * wideOut[i];
    }
    EXPECT_GT (a, b * 1.05);
}

TEST (Ds1, UnpreparedRatePassesAndAsksTheMessageThread)
{
    Ds1Rig rig;
    rig.rate = 44100.0;
    const auto in = sine (9000.0, 44100.0, 0.5, 1024);
    EXPECT_EQ (rig.run (in), in);
    ASSERT_TRUE (rig.engine.prepareRequest.pending());
    ds1Service (rig.engine, rig.params);
    EXPECT_FALSE (rig.engine.prepareRequest.pending());
    EXPECT_EQ (rig.engine.delay, 662);
    EXPECT_EQ (rig.engine.levelLength, 154);
}

TEST (Ds1, TheGainsReachTheOutputWithTheAudioTheyWereSetFor)
{
    // No reduction (range 0): the output is the delayed input times the input and output
    // gains. An output raised 20 dB and an input lowered 12 dB at once play on the audio
    // that enters after the change, 720 samples (15 ms) later, not on the audio already
    // in the delay; with no delay they play at once.
    for (bool zero : { false, true })
    {
        Ds1Rig rig;
        rig.engine.zeroLatency = zero;
        rig.params.ds_range = 0.0f;
        rig.params.ds_in = 6.0f;
        rig.params.ds_out = -8.0f;
        const auto in = sine (9000.0, 48000.0, 0.3, 8192) + sine (700.0, 48000.0, 0.2, 8192);
        std::vector<float> first (in.begin(), in.begin() + 4096), second (in.begin() + 4096, in.end());
        rig.run (first);
        rig.params.ds_in = -6.0f;
        rig.params.ds_out = 12.0f;
        const auto out = rig.run (second);
        const size_t d = zero ? 0 : 720;
        const double before = std::pow (10.0, (6.0 - 8.0) / 20.0), after = std::pow (10.0, (-6.0 + 12.0) / 20.0);
        for (size_t i = 0; i < out.size(); ++i)
        {
            const double expected = (double) in[4096 + i - d] * (i < d ? before : after);
            // (a range of 0 leaves the floor's 0.02 dB of gain)
            ASSERT_NEAR (out[i], expected, 0.003 * std::abs (expected) + 1.0e-6)
                << (zero ? "no delay, " : "delayed, ") << "sample " << i;
        }
    }
}

TEST (Ds1, ARaisedInputIsReducedFromItsFirstMilliseconds)
{
    // Sibilance at a lighter setting, then the input raised 30 dB with a lower threshold
    // and a deeper range: the reduction must be in place when the louder audio arrives,
    // with a long lookahead, a short one or none, so the first 100 ms stay within 6 dB of
    // the steady level after.
    struct Case
    {
        bool lookOn;
        float look;
    };
    for (const auto c : { Case { true, 15.0f }, Case { true, 3.0f }, Case { false, 0.0f } })
    {
        Ds1Rig rig;
        rig.params.ds_lookon = c.lookOn;
        rig.params.ds_look = c.look;
        rig.params.ds_thr = -10.0f;
        rig.params.ds_range = 6.0f;
        rig.params.ds_in = -20.0f;
        rig.run (sine (9000.0, 48000.0, 0.3, 24000));
        rig.params.ds_thr = -40.0f;
        rig.params.ds_range = 20.0f;
        rig.params.ds_in = 10.0f;
        const auto out = rig.run (sine (9000.0, 48000.0, 0.3, 48000));
        float transition = 0.0f, steady = 0.0f;
        for (size_t i = 0; i < out.size(); ++i)
            (i < 4800 ? transition : steady) = std::max (i < 4800 ? transition : steady, std::abs (out[i]));
        EXPECT_LE (transition, 2.0f * steady) << "lookahead " << (c.lookOn ? c.look : 0.0f) << " ms";
    }
}

TEST (Ds1, SplitBandSwitchedInPlaysTheDelayedAudioUnderTheBandItWasReducedFor)
{
    // Loud noise reduced deeply as a whole ("Wide Band"), then "Split Band" with the input
    // lowered: the audio still in the delay was reduced as a whole at the old, hot input's
    // scale, and played split at once its low band passed unreduced at that scale (11 dB
    // over both settings). The band switch rides the delay and crosses over.
    const struct
    {
        float inFrom, inTo;
    } cases[] { { 15.5f, -6.5f }, { 0.0f, 0.0f }, { 12.0f, 12.0f } };
    unsigned seed = 3u;
    std::vector<float> noise (48000);
    for (auto& x : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        x = 0.5f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
    }
    for (const auto& c : cases)
    {
        Ds1Rig rig;
        ds1DesignSplitKernel (rig.engine, 7600.0);
        rig.params.ds_thr = -56.5f;
        rig.params.ds_range = 22.4f;
        rig.params.ds_hp = 7600.0f;
        rig.params.ds_out = 18.0f;
        rig.params.ds_in = c.inFrom;
        const auto before = rig.run (std::vector<float> (noise.begin(), noise.begin() + 24000));
        rig.params.ds_band = true;
        rig.params.ds_in = c.inTo;
        const auto after = rig.run (std::vector<float> (noise.begin() + 24000, noise.end()));
        const float steady = std::max (peak (before, 14400, 24000), peak (after, 14400, 24000));
        EXPECT_LE (peak (after, 0, 2400), 1.3f * steady) << "input " << c.inFrom << " -> " << c.inTo << " dB";
    }
}

namespace
{
    struct Ds1Setting
    {
        float threshold, range;
        bool allround, split;
        float highPass, lowPass, link, look;
        bool lookOn;
        float input, output, mix;
    };

    struct Ds1Jump
    {
        const char* what;
        Ds1Setting from, to;
    };

    void apply (Ds1Rig& rig, const Ds1Setting& s)
    {
        auto& p = rig.params;
        p.ds_thr = s.threshold;
        p.ds_range = s.range;
        p.ds_mode = s.allround;
        p.ds_band = s.split;
        p.ds_hp = s.highPass;
        p.ds_lp = s.lowPass;
        p.ds_link = s.link;
        p.ds_look = s.look;
        p.ds_lookon = s.lookOn;
        p.ds_in = s.input;
        p.ds_out = s.output;
        rig.mix = s.mix;
        if (s.split)
            ds1DesignSplitKernel (rig.engine, s.highPass);
    }
}

TEST (Ds1, AJumpOfItsSettingsStaysNearTheSettingsAround)
{
    // Loud noise at one setting, then every setting jumped at once: the first tenth of a
    // second peaks within 6 dB of the larger steady peak of the two settings.
    const Ds1Jump jumps[] {
        // The smoothers' 10 ms rise under a wet raised 22 dB with a deeper range.
        { "deeper range, Allround and a louder wet",
          { -68.4f, 6.8f, false, true, 2129.0f, 15073.0f, 0.07f, 14.5f, false, 18.0f, -9.6f, 0.116f },
          { -56.4f, 20.8f, true, false, 2172.0f, 3410.0f, 0.71f, 7.1f, false, 13.3f, 9.1f, 0.286f } },
        // The audio in a 13 ms lookahead, at the old input 37 dB hotter, under the new reduction.
        { "input lowered under a long lookahead",
          { -43.3f, 23.9f, true, false, 2211.0f, 9036.0f, 0.66f, 14.7f, true, 20.1f, 19.6f, 0.22f },
          { -29.9f, 8.9f, false, false, 18588.0f, 14420.0f, 0.93f, 12.8f, true, -17.2f, 4.7f, 0.214f } },
        // The detector passing just under a steep, narrow range while the input glides up.
        { "input raised into a narrow band and a steep range",
          { -33.2f, 3.6f, true, false, 9597.0f, 19031.0f, 0.46f, 9.6f, false, -8.3f, -0.1f, 0.597f },
          { -0.8f, 13.2f, true, false, 2034.0f, 2883.0f, 0.5f, 7.2f, false, 14.0f, 9.8f, 0.838f } },
        // "Split Band"'s unreduced low band crossing over to "Wide Band" under an output
        // raised 18 dB at once.
        { "split to wide band under a louder wet",
          { -7.7f, 19.3f, false, true, 18100.0f, 6400.0f, 0.22f, 14.7f, false, 15.7f, -11.4f, 0.945f },
          { -37.9f, 18.1f, true, false, 12500.0f, 18000.0f, 0.73f, 0.9f, false, 17.8f, 6.4f, 0.736f } },
        // "Wide Band" on its way out, at the old wet scale 38 dB hotter, over new audio
        // under the new, lighter reduction.
        { "wide to split band under a far quieter wet",
          { -33.1f, 16.1f, true, false, 8100.0f, 12000.0f, 0.26f, 8.1f, true, 18.5f, 9.8f, 0.918f },
          { -79.8f, 13.7f, false, true, 2000.0f, 2800.0f, 0.27f, 14.3f, true, -19.3f, -19.6f, 0.611f } },
        // The detector moved from a band the old corners left empty to a narrow one at
        // 16 kHz with no lookahead: its filters rang up from that quiet past while the first
        // new audio passed under a wet raised 25 dB.
        { "detector band moved under a louder wet, no lookahead",
          { -47.3f, 4.0f, false, false, 8995.0f, 2277.0f, 0.96f, 5.4f, false, 10.5f, -9.4f, 0.848f },
          { -8.4f, 18.0f, true, false, 16341.0f, 15367.0f, 0.06f, 9.4f, false, 16.0f, 9.1f, 0.8f } },
    };
    unsigned seed = 11u;
    std::vector<float> noise (96000);
    for (auto& x : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        x = 0.5f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
    }
    for (const auto& j : jumps)
    {
        Ds1Rig rig;
        apply (rig, j.from);
        const auto before = rig.run (std::vector<float> (noise.begin(), noise.begin() + 48000));
        apply (rig, j.to);
        const auto after = rig.run (std::vector<float> (noise.begin() + 48000, noise.end()));
        const float steady = std::max (peak (before, 24000, 48000), peak (after, 24000, 48000));
        EXPECT_LE (peak (after, 0, 4800), 2.0f * steady)
            << j.what << ": before " << peak (before, 24000, 48000) << ", after " << peak (after, 24000, 48000);
    }
}
