/*
 * Plays sines, noise and silence through the Cm5511 engine and compares the output, the meter and
 * the kernel tables with fixed anchors. The kernel, clipper and saturator checks call their
 * functions directly, while most others go through a rig that holds one engine, its parameters and
 * a mix. The rig feeds audio in blocks, and the engine keeps its state from one run to the next.
 * The tests of changed settings depend on that: they play one setting until it has settled, change
 * the parameters without a reset, and measure the next run against the steady peaks.
 */
#include "dsp/rack/Cm5511Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <ostream>
#include <random>
#include <vector>

namespace
{
    // Prepares the engine once, on construction. Tests change params, mix or engine fields between
    // runs, and the next run picks them up with the engine's earlier state still in place.
    struct Cm5511Rig
    {
        Cm5511Engine engine;
        Cm5511Params params;
        // Passed to each process call separately from the rate given to the constructor, so a test
        // can make the two disagree.
        double rate;
        float mix = 1.0f;

        explicit Cm5511Rig (double fs = 48000.0) : rate (fs) { cm5511Prepare (engine, fs); }

        // The engine works in place on copies, so the input stays intact. Without a right channel
        // both sides get the same signal and the right output is dropped; with one, the vector is
        // read as input and then overwritten with the output.
        std::vector<float> run (const std::vector<float>& in, float rampValue = 1.0f, std::vector<float>* right = nullptr)
        {
            std::vector<float> l = in, r = right != nullptr ? *right : in, ramp (512, rampValue);
            for (size_t start = 0; start < l.size(); start += 512)
            {
                // The last block may be shorter: 4800 samples run as nine blocks of 512 and one of
                // 192. The ramp holds 512 values, so a block must not be longer than that.
                const int n = (int) std::min<size_t> (512, l.size() - start);
                float* ch[] { l.data() + start, r.data() + start };
                cm5511Process (engine, ch, 2, n, params, ramp.data(), mix, rate);
            }
            if (right != nullptr)
                *right = r;
            return l;
        }
    };

    // Evaluates the kernel's Fourier sum at the single frequency f. The index must be 0 to 5 and
    // selects both the taps and the sample rate they are meant for, so f is in hertz at that rate.
    double kernelDb (int index, double f)
    {
        static constexpr double rates[] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
        std::complex<double> sum;
        const double* h = cm5511OutputKernel (index);
        for (int i = 0; i < cm5511KernelLength (index); ++i)
            sum += h[i] * std::polar (1.0, -2.0 * M_PI * f * i / rates[index]);
        return 20.0 * std::log10 (std::abs (sum));
    }

    std::vector<float> sine (double f, double fs, double amp, int n)
    {
        std::vector<float> s ((size_t) n);
        for (int i = 0; i < n; ++i)
            s[(size_t) i] = (float) (amp * std::sin (2.0 * M_PI * f * i / fs));
        return s;
    }
}

TEST (Cm5511Kernels, LengthsPeaksSumsAndMeasuredTaps)
{
    const int lengths[] { 117, 128, 235, 256, 471, 512 };
    const int peaks[] { 29, 32, 59, 64, 119, 129 };
    for (int k = 0; k < 6; ++k)
    {
        const double* h = cm5511OutputKernel (k);
        ASSERT_EQ (cm5511KernelLength (k), lengths[k]);
        double sum = 0.0;
        int peak = 0;
        // Reads 512 entries whatever the kernel's length, so each table must be that long, with
        // exact zeros after its last tap.
        for (int i = 0; i < 512; ++i)
        {
            if (i >= lengths[k])
                ASSERT_EQ (h[i], 0.0) << k << " tap " << i;
            sum += h[i];
            // The strict comparison keeps the first of equal peaks.
            if (std::abs (h[i]) > std::abs (h[peak]))
                peak = i;
        }
        EXPECT_EQ (peak, peaks[k]) << k;
        // The sum of the taps is the gain at 0 Hz, so these bounds allow about 0.001 to 0.004 dB
        // above unity.
        EXPECT_GE (sum, 1.0001) << k;
        EXPECT_LE (sum, 1.0005) << k;
    }
    const double* h48 = cm5511OutputKernel (1);
    // Compared exactly, not within a tolerance: the taps around the peak at 32 must stay the same
    // to the last bit.
    EXPECT_EQ (h48[31], -0.07055697720437852);
    EXPECT_EQ (h48[32], 0.893016750146211);
    EXPECT_EQ (h48[33], 0.222144003348798);
    EXPECT_EQ (h48[34], -0.1047525604558415);
}

TEST (Cm5511Kernels, MagnitudeAnchors)
{
    struct Case { int kernel; double f, lo, hi; };
    std::vector<Case> cases;
    for (int k = 0; k < 6; ++k)
    {
        cases.push_back ({ k, 5000.0, -0.055, -0.035 });
        // Kernel 4, the one for 176.4 kHz, falls off sooner than the others and has its own limits
        // from here up to 20 kHz.
        cases.push_back ({ k, 10000.0, k == 4 ? -0.23 : -0.22, -0.16 });
        cases.push_back ({ k, 15000.0, k == 4 ? -0.6 : -0.46, -0.38 });
        if (k == 4)
            cases.push_back ({ k, 20000.0, -1.31, -1.21 });
        else
            cases.push_back ({ k, 20000.0, -0.86, -0.74 });
        // From index 2 on the rates start at 88.2 kHz, so 24 and 26 kHz lie below half the rate.
        // Kernels 0 and 1 end at 22.05 and 24 kHz and get their own anchors after the loop.
        if (k >= 2)
        {
            cases.push_back ({ k, 24000.0, -36.0, -23.0 });
            cases.push_back ({ k, 26000.0, -300.0, -38.0 });
        }
    }
    cases.push_back ({ 0, 22000.0, -28.0, -24.0 });
    cases.push_back ({ 1, 23000.0, -5.6, -5.0 });
    for (const auto& c : cases)
    {
        const double db = kernelDb (c.kernel, c.f);
        EXPECT_GE (db, c.lo) << "kernel " << c.kernel << " at " << c.f;
        EXPECT_LE (db, c.hi) << "kernel " << c.kernel << " at " << c.f;
    }
}

TEST (Cm5511, FittedRateChoice)
{
    struct Case { double rate; int index, latency, length; };
    // 50 kHz takes the 48 kHz kernel, and so does a rate of 0. The latency is not always the peak
    // tap: index 5 reports 128 while its peak is at tap 129.
    for (auto c : { Case { 44100.0, 0, 29, 117 }, Case { 50000.0, 1, 32, 128 }, Case { 0.0, 1, 32, 128 },
                    Case { 96000.0, 3, 64, 256 }, Case { 192000.0, 5, 128, 512 } })
    {
        Cm5511Engine e;
        cm5511Prepare (e, c.rate);
        EXPECT_EQ (e.rateIndex, c.index) << c.rate;
        EXPECT_EQ (e.latency, c.latency) << c.rate;
        EXPECT_EQ (e.kernelLength, c.length) << c.rate;
        // The engine keeps the real rate even when the kernel belongs to another: 50000 stays
        // 50000. Only a rate of 0 is replaced, by 48000.
        EXPECT_EQ (e.sampleRate, c.rate > 0.0 ? c.rate : 48000.0);
        // Compares addresses: the engine must point at the cache's own kernel, not at a copy.
        EXPECT_EQ (e.minPhaseKernel, &minPhaseKernelFor (cm5511OutputKernel (c.index), c.length));
    }
}

TEST (Cm5511, ClipperAndSaturatorAnchors)
{
    EXPECT_EQ (cm5511Clip (0.0), 0.0);
    EXPECT_NEAR (cm5511Clip (1.0e6), 0.8129, 5.0e-5);
    EXPECT_NEAR (cm5511Clip (-1.0e6), -0.8863, 5.0e-5);
    // The positive ceiling in closed form. The inner power is so small that the divisor is
    // practically 1, which leaves 0.77075 + 0.04213 = 0.81287. The negative ceiling is larger, so
    // the clipper is asymmetric.
    EXPECT_NEAR (cm5511Clip (1.0e6), 0.7707472941692137 - (-0.042127303407073255 / std::pow (1.0 + std::pow (0.04537320478243395, 7.002167361296836), 0.14281292468490714)), 1.0e-6);
    // For tiny inputs of either sign output over input is the slope at zero, about 5.2 dB of gain.
    // With a second argument of 0 the input must come back exactly.
    for (double y : { 1.0e-5, -3.0e-5, 1.0e-4 })
        EXPECT_NEAR (cm5511Saturate (y, 1.0) / y, 1.8282107836459991, 1.0e-6) << y;
    EXPECT_EQ (cm5511Saturate (0.3, 0.0), 0.3);
}

TEST (Cm5511, MixZeroIsTheDelayedInputAndZeroLatencyIsUndelayed)
{
    for (bool zero : { false, true })
        for (double rate : { 48000.0, 96000.0 })
        {
            Cm5511Rig rig (rate);
            rig.engine.zeroLatency = zero;
            rig.mix = 0.0f;
            const auto in = sine (1000.0, rate, 0.7, 2048);
            const auto out = rig.run (in);
            const size_t d = zero ? 0 : (size_t) rig.engine.latency;
            // Starts at d because the first outputs have no input sample to match. The comparison
            // is exact, so at mix 0 the dry path may not even round.
            for (size_t i = d; i < in.size(); ++i)
                ASSERT_EQ (out[i], in[i - d]) << i;
        }
}

TEST (Cm5511, MonoFoldUnder20IsOffAndAboveRemovesLowSide)
{
    // A side-only low tone: the fold removes it, a fold of 0 (what the rack pass sends for
    // values below 20 Hz) leaves it.
    for (float fold : { 0.0f, 150.0f })
    {
        Cm5511Rig rig;
        rig.params.cm_fold = fold;
        rig.params.cm_out = 23;
        auto left = sine (40.0, 48000.0, 0.05, 48000);
        auto right = left;
        for (auto& v : right)
            v = -v;
        auto outR = right;
        const auto outL = rig.run (left, 1.0f, &outR);
        double side = 0.0, in = 0.0;
        // Skips the first half second, so that only the settled state counts.
        for (size_t i = 24000; i < left.size(); ++i)
        {
            // Left and right are opposite, so the side signal at the input equals the left
            // channel, and an untouched tone would give 0 dB.
            side += std::pow (0.5 * (outL[i] - outR[i]), 2.0);
            in += (double) left[i] * left[i];
        }
        const double db = 10.0 * std::log10 (side / in);
        if (fold == 0.0f)
            EXPECT_GT (db, -12.0);
        else
            EXPECT_LT (db, -25.0);
    }
}

TEST (Cm5511, MeterStaysWithin40AndResetClearsRings)
{
    Cm5511Rig rig;
    rig.params.cm_thr = 11;
    rig.params.cm_ratio = 4;
    rig.params.cm_inp = 4;
    rig.run (sine (200.0, 48000.0, 50.0, 8192));
    EXPECT_GT (rig.engine.gainReduction, 5.0f);
    EXPECT_LE (rig.engine.gainReduction, 40.0f);
    cm5511Reset (rig.engine);
    // Exact zeros from the first sample on: anything left in a delay or filter after the loud run
    // would show here.
    for (float v : rig.run (std::vector<float> (1024, 0.0f)))
        ASSERT_EQ (v, 0.0f);
}

TEST (Cm5511, UnpreparedRatePassesAndAsksTheMessageThread)
{
    Cm5511Rig rig;
    // The engine was prepared at 48 kHz, so processing at 96 kHz must return the input unchanged
    // and undelayed, and leave a request that the service call then fulfils.
    rig.rate = 96000.0;
    const auto in = sine (440.0, 96000.0, 0.5, 1024);
    EXPECT_EQ (rig.run (in), in);
    ASSERT_TRUE (rig.engine.prepareRequest.pending());
    cm5511ServicePrepare (rig.engine);
    EXPECT_FALSE (rig.engine.prepareRequest.pending());
    EXPECT_EQ (rig.engine.latency, 64);
}

TEST (Cm5511, AMixRaisedUnderATrimLoweredFarStaysNearBothSettings)
{
    // The mix raised from 20 % to 94 % in the block that lowers the trim from +12 to
    // -6 dB: the raised mix must not weigh the old, hot trim while it glides down.
    Cm5511Rig rig;
    rig.params.cm_gain = 12.0f;
    rig.mix = 0.2f;
    const auto tone = sine (1000.0, 48000.0, 0.25, 96000);
    const auto before = rig.run (std::vector<float> (tone.begin(), tone.begin() + 48000));
    rig.params.cm_gain = -6.0f;
    rig.mix = 0.94f;
    const auto after = rig.run (std::vector<float> (tone.begin() + 48000, tone.end()));
    auto peak = [] (const std::vector<float>& v, size_t from, size_t to)
    {
        float m = 0.0f;
        for (size_t i = from; i < to; ++i)
            m = std::max (m, std::abs (v[i]));
        return m;
    };
    // The last half second of each run gives the steady peaks. The first 100 ms after the change
    // may reach twice the larger one, which is 6 dB.
    const float steady = std::max (peak (before, 24000, 48000), peak (after, 24000, 48000));
    EXPECT_LE (peak (after, 0, 4800), 2.0f * steady);
}

namespace
{
    // The jumps below fill this by position, so the order of the members matters: { 1, 10, 3, ...
    // } is input 1, threshold 10, attack 3.
    struct Cm5511Setting
    {
        int input, threshold, attack, release, ratio, output, filter;
        bool link, midSide;
        float fold, gain;
        bool saturator;
        float shape;
        int headroom;
        float mix;
    };

    struct Cm5511Jump
    {
        Cm5511Setting from, to;
    };

    // GoogleTest finds this through the namespace of its argument and uses it to describe a
    // failing jump.
    void PrintTo (const Cm5511Jump& j, std::ostream* os)
    {
        *os << "input " << j.from.input << " to " << j.to.input << ", headroom " << j.from.headroom << " to " << j.to.headroom
            << ", mix " << j.from.mix << " to " << j.to.mix << ", fold " << j.from.fold << " to " << j.to.fold << " Hz";
    }

    // Writes every member of the setting, so nothing of the previous one remains in the
    // parameters. The engine itself is not touched, and its state carries over into the jump.
    void apply (Cm5511Rig& rig, const Cm5511Setting& s)
    {
        auto& p = rig.params;
        p.cm_inp = s.input;
        p.cm_thr = s.threshold;
        p.cm_att = s.attack;
        p.cm_rel = s.release;
        p.cm_ratio = s.ratio;
        p.cm_out = s.output;
        p.cm_scf = s.filter;
        p.cm_link = s.link;
        p.cm_ms = s.midSide;
        p.cm_fold = s.fold;
        p.cm_gain = s.gain;
        p.cm_sat = s.saturator;
        p.cm_shape = s.shape;
        p.cm_head = s.headroom;
        rig.mix = s.mix;
    }
}

class Cm5511Jumps : public ::testing::TestWithParam<Cm5511Jump>
{
};

// An input raised 11 dB and more at once (with another ratio and headroom) and a mix
// lowered from 85-91 % to some 17 %: the detectors met the hotter program at their attack,
// and the mix, on its 10 ms glide, still weighed the old share of the wet the raised
// input drove into the clipper. The first 10 ms stayed 7 to 9 dB above both settings.
// The mono fold moved from 150 to 32 Hz: the new corner's sections, run on the old
// corner's memories, rang at the new, low corner. An input raised 11 dB at once with the
// headroom raised 12 dB: the first millisecond passed under the level detector's power
// average, still some 5 dB low, and the last decibels of the headroom's glide met the
// detectors at their attack after the 5 ms catch (6 dB). A raised input ramps up over
// 5 ms now, and the detectors take rises at once until it and the headroom have arrived:
// every jump here stays within 3 dB of the settings around it.
TEST_P (Cm5511Jumps, TheFirstMillisecondsStayNearTheSettingsAround)
{
    Cm5511Rig rig;
    // Lives outside play, so the noise continues from call to call instead of starting again, and
    // the fixed seed repeats it for each jump. Left and right draw separate values, which gives
    // the signal a side part.
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    auto play = [&] (int samples, int from)
    {
        std::vector<float> left ((size_t) samples), right ((size_t) samples);
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = noise (rng);
            right[i] = noise (rng);
        }
        left = rig.run (left, 1.0f, &right);
        float peak = 0.0f;
        for (size_t i = (size_t) from; i < left.size(); ++i)
            peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
        return peak;
    };
    apply (rig, GetParam().from);
    // Plays 1.5 s and takes the peak of the last half second. The calls must stay in this order,
    // because each continues from the engine state the one before left.
    const float before = play (72000, 48000);
    apply (rig, GetParam().to);
    const float transition = play (4800, 0);
    const float after = play (72000, 48000);
    // A factor of 1.41 is 3 dB over the louder of the two steady peaks.
    EXPECT_LE (transition, 1.41f * std::max (before, after)) << "before " << before << ", after " << after;
}

// The first two jumps raise the input to 4 and drop the mix to about 0.17, the third moves the
// fold from 150.7 to 32 Hz, and the fourth raises the input from 1 to 4 and the headroom from 2 to
// 5 at a nearly constant mix.
INSTANTIATE_TEST_SUITE_P (
    Jumps, Cm5511Jumps,
    ::testing::Values (Cm5511Jump { { 1, 10, 3, 3, 2, 11, 2, true, true, 158.6f, 2.9f, false, 54.4f, 2, 0.848f },
                                    { 4, 9, 2, 4, 1, 8, 0, true, false, 82.7f, 8.2f, false, 62.5f, 4, 0.172f } },
                       Cm5511Jump { { 0, 8, 2, 3, 1, 5, 2, true, true, 85.6f, 10.7f, false, 60.1f, 3, 0.910f },
                                    { 4, 6, 3, 0, 2, 6, 1, false, false, 128.2f, 6.0f, true, 18.5f, 0, 0.177f } },
                       Cm5511Jump { { 0, 10, 3, 2, 3, 21, 1, true, true, 150.7f, -2.8f, true, 52.6f, 4, 0.881f },
                                    { 1, 6, 1, 1, 1, 6, 1, false, true, 32.0f, 7.9f, false, 4.5f, 6, 0.960f } },
                       Cm5511Jump { { 1, 10, 1, 2, 1, 7, 1, false, true, 108.6f, 8.4f, false, 63.6f, 2, 0.839f },
                                    { 4, 5, 2, 0, 2, 2, 0, false, true, 184.3f, 7.3f, true, 0.9f, 5, 0.808f } }));
