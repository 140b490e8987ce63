#include "dsp/rack/Cl13Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
    struct Cl13Rig
    {
        Cl13Engine engine;
        Cl13Params params;
        float mix = 1.0f;
        double rate = 48000.0;
        float inPeak = 0.0f, outPeak = 0.0f;

        explicit Cl13Rig (double fs = 48000.0) : rate (fs)
        {
            cl13Prepare (engine, fs);
            params.cl_in = 0.0f;
            params.cl_ceil = 0.0f;
            params.cl_out = 0.0f;
            params.cl_lift = 0.0f;
            params.cl_mode = true;
            params.cl_os = false;
        }

        /** Runs a mono signal through both channels (right = left) in 512-sample blocks. */
        std::vector<float> run (const std::vector<float>& in, float rampValue = 1.0f)
        {
            std::vector<float> l = in, r = in, ramp (512, rampValue);
            for (size_t start = 0; start < l.size(); start += 512)
            {
                const int n = (int) std::min<size_t> (512, l.size() - start);
                float* ch[] { l.data() + start, r.data() + start };
                inPeak = outPeak = 0.0f;
                cl13Process (engine, ch, 2, n, params, ramp.data(), rate, inPeak, outPeak, mix);
            }
            return l;
        }
    };

    std::vector<float> sine (double f, double fs, float amp, int n)
    {
        std::vector<float> s ((size_t) n);
        for (int i = 0; i < n; ++i)
            s[(size_t) i] = amp * (float) std::sin (2.0 * M_PI * f * i / fs);
        return s;
    }

    double magnitudeDb (const double* h, int n, double f)
    {
        std::complex<double> sum;
        for (int i = 0; i < n; ++i)
            sum += h[i] * std::polar (1.0, -2.0 * M_PI * f * i);
        return 20.0 * std::log10 (std::abs (sum));
    }

    /** The level (RMS ratio) of out against in over the last half of the signal. */
    double gainDb (const std::vector<float>& out, const std::vector<float>& in)
    {
        double a = 0, b = 0;
        for (size_t i = out.size() / 2; i < out.size(); ++i)
        {
            a += (double) out[i] * out[i];
            b += (double) in[i] * in[i];
        }
        return 10.0 * std::log10 (a / b);
    }

    /** Noise of peak 0.5 (24576 samples) from a seed. */
    std::vector<float> loudNoise (unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> u (-0.5f, 0.5f);
        std::vector<float> in (24576);
        for (auto& v : in)
            v = u (rng);
        return in;
    }

    float peakOf (const std::vector<float>& v, size_t from, size_t to)
    {
        float p = 0.0f;
        for (size_t i = from; i < to; ++i)
            p = std::max (p, std::abs (v[i]));
        return p;
    }
}

TEST (Cl13, NeutralHardClipPassesDelayedAndClampsAboveOne)
{
    Cl13Rig rig;
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    std::vector<float> in (3000);
    for (auto& v : in)
        v = u (rng);
    in[1000] = 1.5f;
    in[1001] = -1.5f;
    const auto out = rig.run (in);
    for (size_t i = 0; i < 66; ++i)
        ASSERT_EQ (out[i], 0.0f);
    for (size_t i = 66; i < in.size(); ++i)
        ASSERT_EQ (out[i], std::clamp (in[i - 66], -1.0f, 1.0f)) << i;
}

TEST (Cl13, ClipCurveAnchors)
{
    struct Case { double x; bool hard; double c; double y; };
    const Case cases[] {
        { 1.0, false, 1.0, std::sqrt (std::tanh (1.0)) }, { 0.0, false, 1.0, 0.0 }, { 40.0, false, 1.0, 1.0 },
        { -1.0, false, 1.0, -0.8727 }, { 0.5, true, 2.0, 0.75 }, { 0.0, true, 2.0, 0.0 }, { 1.0, true, 2.0, 1.0 },
        { -0.5, true, 2.0, -0.75 }, { 1.5, true, 1.0, 1.0 }, { -3.0, true, 1.0, -1.0 }
    };
    for (const auto& c : cases)
        EXPECT_NEAR (cl13ClipCurve (c.x, c.hard, c.c), c.y, 1.0e-4) << c.x << " hard " << c.hard << " c " << c.c;
    EXPECT_NEAR (std::sqrt (std::tanh (1.0)), 0.8727, 5.0e-5);
}

TEST (Cl13, CeilingHoldsInEveryMode)
{
    const float limit = std::pow (10.0f, -6.0f / 20.0f);
    for (bool hard : { false, true })
        for (bool os : { false, true })
            for (float lift : { 0.0f, 1.0f })
            {
                Cl13Rig rig;
                rig.params.cl_ceil = -6.0f;
                rig.params.cl_in = 12.0f;
                rig.params.cl_mode = hard;
                rig.params.cl_os = os;
                rig.params.cl_lift = lift;
                auto in = sine (3100.0, 48000.0, 3.0f, 8192);
                in[5000] = 40.0f;
                float peak = 0.0f;
                for (float v : rig.run (in))
                    peak = std::max (peak, std::abs (v));
                EXPECT_LE (peak, limit * 1.000001f) << "hard " << hard << " os " << os << " lift " << lift;
                EXPECT_GT (peak, 0.9f * limit);
            }
}

TEST (Cl13, HalfbandResponses)
{
    struct Case { bool longKernel; double f; double lo, hi; };
    const Case cases[] {
        { false, 0.2, -0.29, -0.25 }, { false, 0.25, -6.04, -6.0 }, { false, 0.4, -300, -80 }, { false, 0.45, -300, -80 },
        { true, 0.1, -0.01, 0.01 }, { true, 0.23, -0.1, 0.05 }, { true, 0.24, -0.55, -0.49 }, { true, 0.25, -6.04, -6.0 },
        { true, 0.27, -300, -57 }, { true, 0.35, -300, -57 }, { true, 0.49, -300, -57 }
    };
    for (const auto& c : cases)
    {
        const double db = c.longKernel ? magnitudeDb (cl13HalfbandLong(), cl13LongTaps, c.f)
                                       : magnitudeDb (cl13HalfbandShort(), cl13ShortTaps, c.f);
        EXPECT_GE (db, c.lo) << (c.longKernel ? "long" : "short") << " at " << c.f;
        EXPECT_LE (db, c.hi) << (c.longKernel ? "long" : "short") << " at " << c.f;
    }
}

TEST (Cl13, OversampledPathLinesUpWithTheDryPath)
{
    // A half mix of two paths that disagree by half a sample combs the top octave (about
    // -3 dB near Nyquist); aligned, the small-signal response is flat at the level of the
    // dry path plus the oversampled path's half-decibel trim.
    const double flat = 20.0 * std::log10 ((1.0 + 0.9440608762859234) / 2.0);
    for (double f : { 1000.0, 8000.0, 15000.0, 19000.0, 21000.0 })
    {
        Cl13Rig rig;
        rig.params.cl_os = true;
        rig.params.cl_mode = false;
        rig.mix = 0.5f;
        const auto in = sine (f, 48000.0, 0.01f, 16384);
        EXPECT_NEAR (gainDb (rig.run (in), in), flat, 0.05) << f;
    }
}

TEST (Cl13, RampAtZeroGivesTheDryPath)
{
    for (bool zero : { false, true })
    {
        Cl13Rig rig;
        rig.engine.zeroLatency = zero;
        rig.params.cl_in = 12.0f;
        const auto in = sine (440.0, 48000.0, 0.9f, 2048);
        const auto out = rig.run (in, 0.0f);
        const size_t d = zero ? 0 : 66;
        for (size_t i = d; i < in.size(); ++i)
            ASSERT_EQ (out[i], in[i - d]) << i << " zero " << zero;
    }
}

TEST (Cl13, GainReductionMeter)
{
    Cl13Rig rig;
    rig.run (std::vector<float> (1024, 0.0f));
    EXPECT_EQ (rig.engine.gainReduction, 0.0f);
    rig.run (sine (440.0, 48000.0, 0.5f, 1024));
    EXPECT_EQ (rig.engine.gainReduction, 0.0f);
    rig.run (sine (440.0, 48000.0, 2.0f, 1024));
    EXPECT_NEAR (rig.engine.gainReduction, 20.0 * std::log10 (2.0), 0.01);
    rig.params.cl_in = 12.0f;
    rig.run (std::vector<float> (1024, 1000.0f));
    EXPECT_EQ (rig.engine.gainReduction, 24.0f);
}

TEST (Cl13, UnpreparedRatePassesAndAsksTheMessageThread)
{
    Cl13Rig rig;
    rig.rate = 96000.0;
    const auto in = sine (440.0, 96000.0, 0.5f, 512);
    EXPECT_EQ (rig.run (in), in);
    EXPECT_TRUE (rig.engine.prepareRequest.pending());
    cl13ServicePrepare (rig.engine);
    EXPECT_FALSE (rig.engine.prepareRequest.pending());
    EXPECT_EQ (rig.engine.sampleRate, 96000.0);
    const auto out = rig.run (in);
    EXPECT_EQ (out[66], in[0]);
}

TEST (Cl13, MonoBayLeavesTheSecondChannelAlone)
{
    Cl13Rig rig;
    std::vector<float> l = sine (440.0, 48000.0, 0.5f, 512), r (512, 0.25f), ramp (512, 1.0f);
    float* ch[] { l.data(), r.data() };
    float a = 0, b = 0;
    cl13Process (rig.engine, ch, 1, 512, rig.params, ramp.data(), 48000.0, a, b, 1.0f);
    for (float v : r)
        ASSERT_EQ (v, 0.25f);
    for (double v : rig.engine.channel[1].dry)
        ASSERT_EQ (v, 0.0);
}

// The output gain glides over 10 ms; a mix that jumped at once would play the old, loud
// output gain at the new, wetter mix: a burst above both settings. The mix glides with it.
TEST (Cl13, AMixJumpWhileTheOutputGainGlidesStaysNearBothSettings)
{
    Cl13Rig rig;
    const auto in = loudNoise (3);

    rig.params.cl_in = 8.0f;
    rig.params.cl_ceil = -5.0f;
    rig.params.cl_out = 23.0f;
    rig.mix = 0.16f;
    const float before = peakOf (rig.run (in), 19200, in.size());

    rig.params.cl_ceil = -16.5f;
    rig.params.cl_out = -16.0f;
    rig.mix = 0.86f;
    const auto out = rig.run (in);
    const float jump = peakOf (out, 0, 4800), after = peakOf (out, 19200, in.size());
    EXPECT_LE (jump, 2.0f * std::max (before, after)) << "steady before " << before << ", after " << after;
}

TEST (Cl13, CeilingAndOutputMovedAgainstEachOtherStayBetweenBothSettings)
{
    // The clipper's output scales by the ceiling times the output gain: the two moved far
    // in opposite directions at once glide in decibels together, so the loud, clipped
    // noise moves from the one setting's level to the other's without a hump between.
    const struct
    {
        float ceilFrom, outFrom, ceilTo, outTo;
    } cases[] {
        { -22.2f, 17.4f, -1.1f, -7.6f },   // was 9 dB above both
        { -1.1f, -7.6f, -22.2f, 17.4f },
        { -24.0f, 24.0f, 0.0f, -24.0f },
    };
    const auto in = loudNoise (5);
    for (const auto& c : cases)
    {
        Cl13Rig rig;
        rig.params.cl_in = 6.0f;
        rig.params.cl_ceil = c.ceilFrom;
        rig.params.cl_out = c.outFrom;
        const float before = peakOf (rig.run (in), 19200, in.size());
        rig.params.cl_ceil = c.ceilTo;
        rig.params.cl_out = c.outTo;
        const auto out = rig.run (in);
        const float jump = peakOf (out, 0, 4800), after = peakOf (out, 19200, in.size());
        EXPECT_LE (jump, 1.2f * std::max (before, after))
            << c.ceilFrom << " / " << c.outFrom << " dB to " << c.ceilTo << " / " << c.outTo;
    }
}

TEST (Cl13, AMixMovedAgainstTheCeilingAndOutputStaysBetweenBothSettings)
{
    // The mix weighs the clipper's output, which the ceiling and the output gain scale:
    // a mix lowered from 75 % to 2 % while the two rose 29 dB together, the mix moving on
    // a straight glide and the gains on one in decibels, still weighed a large share of
    // the wet when it had risen most of its way (6 dB above both settings). The mix and
    // the gains it weighs move on one curve.
    const struct
    {
        float inFrom, ceilFrom, outFrom, mixFrom, inTo, ceilTo, outTo, mixTo;
    } cases[] {
        { 1.4f, -22.5f, 16.1f, 0.748f, 8.1f, -1.0f, 23.4f, 0.02f },   // was 6.3 dB above both
        { 8.1f, -1.0f, 23.4f, 0.02f, 1.4f, -22.5f, 16.1f, 0.748f },
        { 0.0f, -24.0f, -24.0f, 1.0f, 12.0f, 0.0f, 24.0f, 0.01f },
        { 12.0f, 0.0f, 24.0f, 0.01f, 0.0f, -24.0f, -24.0f, 1.0f },
    };
    const auto in = loudNoise (7);
    for (const auto& c : cases)
    {
        Cl13Rig rig;
        rig.params.cl_in = c.inFrom;
        rig.params.cl_ceil = c.ceilFrom;
        rig.params.cl_out = c.outFrom;
        rig.mix = c.mixFrom;
        const float before = peakOf (rig.run (in), 19200, in.size());
        rig.params.cl_in = c.inTo;
        rig.params.cl_ceil = c.ceilTo;
        rig.params.cl_out = c.outTo;
        rig.mix = c.mixTo;
        const auto out = rig.run (in);
        const float jump = peakOf (out, 0, 4800), after = peakOf (out, 19200, in.size());
        EXPECT_LE (jump, 1.2f * std::max (before, after))
            << "mix " << c.mixFrom << " to " << c.mixTo << ", ceiling " << c.ceilFrom << " to " << c.ceilTo << ", output "
            << c.outFrom << " to " << c.outTo;
    }
}
