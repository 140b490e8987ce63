#include "CreativeTestUtils.h"

#include "dsp/eq/CreativePrototypes.h"
#include "dsp/eq/CreativeRuntime.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace creativetest;

namespace
{
    /** One band's two runtime records and its delay lines, driven the way the band stage
        drives them. */
    struct Band
    {
        CreativeFilterState current, old;
        std::unique_ptr<CreativeDelayBuffer> buffer;
        double fs;

        explicit Band (double rate, bool withBuffer = true) : fs (rate)
        {
            current.slot = 0;
            old.slot = 1;
            if (withBuffer)
                buffer = makeCreativeDelayBuffer (27, rate);
        }

        void update (const CreativeFilterSpec& spec, double f, double g, double q)
        {
            updateCreativeState (current, spec, fs, f, g, q);
        }

        void process (float* x, int n, int channel = 0)
        {
            processCreativeModel (current, channel, x, n, buffer.get());
        }
    };

    CreativeFilterSpec spec (int model)
    {
        CreativeFilterSpec s;
        s.model = model;
        return s;
    }

    /** The ladder's output mix of its input and four one-pole stages L. */
    Complex ladderMix (const CreativeFilterState& s, Complex L)
    {
        const auto& m = s.modeWeights;
        return (double) m[0] + (double) m[1] * L + (double) m[2] * L * L + (double) m[3] * L * L * L
               + (double) m[4] * L * L * L * L;
    }

    Complex ladderClosedForm (const CreativeFilterState& s, double hz, double fs)
    {
        const double g = s.ladderG / (1.0 - s.ladderG);
        const Complex z1 = std::polar (1.0, -2 * pi * hz / fs);
        const Complex L = g * (1.0 + z1) / ((1.0 + g) + (g - 1.0) * z1);
        return ladderMix (s, L) / (1.0 + s.resonance * L * L * L * L) * (1.0 + s.resonance / 2.0);
    }

    double maxAbs (const std::vector<float>& v)
    {
        double m = 0.0;
        for (float x : v)
            m = std::max (m, (double) std::abs (x));
        return m;
    }
}

// ---- Small-signal responses against the linear transfer functions ------------------------

TEST (CreativeRuntimeLadder, SmallSignalMatchesItsLinearTransferFunction)
{
    struct Row { int model; double slope; int mode; double q, f0, thickness; };
    const Row rows[] {
        { 3, 24, 0, 0.7, 1000, 0 }, { 3, 18, 0, 3.0, 500, 0 }, { 3, 12, 0, 12.0, 2000, 0 },
        { 7, 6, 0, 1.0, 800, 0 }, { 7, 24, 0, 4.0, 800, 0 }, { 7, 14, 0, 0.5, 3000, 0 },
        { 34, 12, 7, 2.0, 1200, 0 }, { 34, 12, 10, 1.0, 700, 0 }, { 34, 12, 14, 6.0, 400, 100 },
        { 34, 12, 9, 0.1, 5000, 60 },
    };
    const double fs = 48000;
    for (const auto& r : rows)
    {
        auto s = spec (r.model);
        s.slope = r.slope;
        s.mode = r.mode;
        s.thickness = r.thickness;
        Band band (fs, false);
        band.update (s, r.f0, 0, r.q);
        for (double f : { 100.0, 500.0, 1000.0, 2000.0, 6000.0 })
        {
            CreativeFilterState st = band.current;
            const auto measured = measureGain ([&] (float* x, int n) { processCreativeModel (st, 0, x, n, nullptr); },
                                               f, fs, 1e-3, 48000, 48000);
            const auto expected = ladderClosedForm (band.current, f, fs);
            EXPECT_NEAR (db (std::abs (measured)), db (std::abs (expected)), 0.01)
                << "model " << r.model << " mode " << r.mode << " at " << f;
        }
    }
}

TEST (CreativeRuntimeLadder, HighPassXpanderAtItsSteepestIsAFourPoleHighPass)
{
    auto s = spec (7);
    s.slope = 24;
    Band band (48000, false);
    band.update (s, 1000, 0, 0.7071);
    EXPECT_EQ (band.current.modeWeights, (std::array<float, 5> { 1, -4, 6, -4, 1 }));
    // Four octaves below the corner a four-pole high pass is down by about 96 dB.
    const double rel = db (std::abs (ladderClosedForm (band.current, 62.5, 48000)))
                       - db (std::abs (ladderClosedForm (band.current, 16000, 48000)));
    EXPECT_LT (rel, -85.0);
}

TEST (CreativeRuntimeLadder, ThicknessShelvesSitAroundTheLadder)
{
    auto s = spec (34);
    s.thickness = 100;
    Band band (48000, false);
    band.update (s, 1000, 0, 1);
    EXPECT_DOUBLE_EQ (band.current.thickness, 18.0);
    BiquadCascade pre, post;
    pre.sections[0] = band.current.preEmphasis;
    post.sections[0] = band.current.deEmphasis;
    EXPECT_NEAR (responseDb (pre, 0.0, 48000), 18.0, 1e-9);
    EXPECT_NEAR (responseDb (post, 0.0, 48000), -18.0, 1e-9);
    EXPECT_NEAR (responseDb (pre, 24000.0, 48000), 0.0, 1e-9);

    // 0.05 % thickness is 0.009 dB: the shelves are off and keep what they held.
    s.thickness = 0.05;
    band.update (s, 1000, 0, 1);
    EXPECT_LE (band.current.thickness, 0.01);
    EXPECT_EQ (band.current.preEmphasis, pre.sections[0]);

    // The low pass Xpanders never thicken.
    s.model = 3;
    s.thickness = 100;
    band.update (s, 1000, 0, 1);
    EXPECT_EQ (band.current.thickness, 0.0);
}

TEST (CreativeRuntimeSallenKey, SmallSignalIsAResonantTwoPoleLowPass)
{
    struct Row { double q, f0, output, symmetry, amplitude; };
    const Row rows[] { { 0.7071, 1000, 0, 0, 1e-4 }, { 5.0, 2000, -50, 0, 1e-4 }, { 40.0, 700, -100, 0, 1e-5 },
                       { 0.1, 4000, 0, 0, 1e-4 }, { 2.0, 1500, 0, 60, 1e-6 } };
    const double fs = 48000;
    for (const auto& r : rows)
    {
        auto s = spec (4);
        s.output = r.output;
        s.symmetry = r.symmetry;
        Band band (fs, false);
        band.update (s, r.f0, 0, r.q);
        const double Q = std::min (40.0, std::max (0.3, r.q));
        const double g = std::tan (pi * r.f0 / fs);
        for (double f : { 200.0, 1000.0, 1500.0, 3000.0, 9000.0 })
        {
            CreativeFilterState st = band.current;
            const auto measured = measureGain ([&] (float* x, int n) { processCreativeModel (st, 0, x, n, nullptr); },
                                               f, fs, r.amplitude, 96000, 48000);
            const double W = std::tan (pi * f / fs) / g;
            const double expected = std::pow (10.0, 9.0 * r.output / 100.0 / 20.0)
                                    / std::sqrt ((1 - W * W) * (1 - W * W) + (W / Q) * (W / Q));
            EXPECT_NEAR (db (std::abs (measured)), db (expected), 0.02) << "q " << r.q << " at " << f;
        }
    }
}

// The band-pass state's saturation must never gain: with an asymmetry, a tanh whose
// argument crosses 0 off rest has a slope above 1 there, the integrator latches away from
// rest and the low-pass state ramps far above the input before it lets go. Driven or not,
// the filter's noise peak stays near that of its own linear response.
TEST (CreativeRuntimeSallenKey, NoisePeakStaysNearTheLinearFiltersAtEveryAsymmetry)
{
    struct Row
    {
        double f0, q, drive, symmetry, output, amplitude;
    };
    const Row rows[] {
        { 75, 1.619, 76.2, 81.6, -22.9, 0.05 }, { 75, 1.619, 76.2, 81.6, -22.9, 1.0 }, { 20, 5, 0, 100, 0, 0.05 },
        { 20, 0.3, 0, -100, 0, 1.0 },           { 20, 40, 0, -50, 0, 0.05 },           { 1766, 5, 76.2, -100, 50, 0.05 }
    };
    const double fs = 48000;
    auto noisePeak = [fs] (const Row& r, double drive, double symmetry, double amplitude)
    {
        auto s = spec (4);
        s.drive = drive;
        s.symmetry = symmetry;
        s.output = r.output;
        Band band (fs, false);
        band.update (s, r.f0, 0, r.q);
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> d (-1, 1);
        std::vector<float> block (512);
        double peak = 0.0;
        for (int done = 0; done < 2 * (int) fs; done += 512)
        {
            for (auto& v : block)
                v = (float) amplitude * d (rng);
            band.process (block.data(), 512);
            peak = std::max (peak, maxAbs (block));
        }
        return peak;
    };
    for (const auto& r : rows)
    {
        // The same noise, so small that the filter is linear, scaled up.
        const double linear = noisePeak (r, 0, 0, 1e-4) / 1e-4 * r.amplitude;
        const double driven = noisePeak (r, r.drive, r.symmetry, r.amplitude);
        EXPECT_LT (driven, 1.5 * linear) << r.f0 << " Hz q " << r.q << " drive " << r.drive << " symmetry " << r.symmetry
                                         << " at " << r.amplitude << ": " << driven << " against " << linear;
    }
}

TEST (CreativeRuntimeBranches, SumOfTheDesignedBranches)
{
    const double fs = 48000;
    for (int model : { 20, 21 })
    {
        auto s = spec (model);
        s.repeats = 4;
        s.space = 1.3;
        s.width = 25;
        s.slope = 24;
        Band band (fs, false);
        band.update (s, 1500, 0, 4);
        ASSERT_EQ (band.current.branchCount, 4);
        for (double f : { 300.0, 640.0, 1500.0, 3700.0, 11000.0 })
        {
            CreativeFilterState st = band.current;
            const auto measured = measureGain ([&] (float* x, int n) { processCreativeModel (st, 1, x, n, nullptr); },
                                               f, fs, 0.01, 48000, 48000);
            Complex expected = 0.0;
            for (int j = 0; j < band.current.branchCount; ++j)
                expected += responseAt (band.current.branches[(size_t) j], f, fs);
            EXPECT_NEAR (std::abs (measured - expected), 0.0, 2e-4 * std::max (1.0, std::abs (expected))) << model << " " << f;
        }
    }
}

TEST (CreativeRuntimeBranches, AWideResonantBandMovedStaysNearItsHeldLevel)
{
    // Band passes seven octaves wide with their edges' resonance raised to q 18.5, the
    // band's frequency moved by a sine or hopped by a square as its automation does, the
    // design renewed every 16 samples under the running branches. Each plays within 6 dB
    // of the loudest of the frequencies it passes held still. Branches whose sections
    // stood far over the band at their own resonances, run in direct form, played 30 to
    // 80 dB over it.
    const double fs = 48000, centre = 4341, q = 18.5, depthOct = 0.18;
    constexpr int sub = 16;
    const int settle = (int) (8.0 * fs), length = (int) (10.0 * fs);
    for (int model : { 20, 21 })
    {
        SCOPED_TRACE (model);
        auto s = spec (model);
        s.repeats = 16;
        s.space = 2;
        s.width = 97.5;
        s.slope = 96;

        auto run = [&] (auto octavesAt)
        {
            Band band (fs, false);
            std::mt19937 noise (5);
            std::uniform_real_distribution<float> u (-0.07f, 0.07f);
            float peak = 0.0f;
            float x[sub];
            for (int start = 0; start < length; start += sub)
            {
                band.update (s, centre * std::pow (2.0, octavesAt (start)), 0, q);
                for (auto& v : x)
                    v = u (noise);
                band.process (x, sub);
                if (start >= settle)
                    for (float v : x)
                        peak = std::max (peak, std::isfinite (v) ? std::abs (v) : 1.0e30f);
            }
            return peak;
        };

        float held = 0.0f;
        for (double k : { -1.0, 0.0, 1.0 })
            held = std::max (held, run ([&] (int) { return k * depthOct; }));
        ASSERT_GT (held, 0.01f);

        // Moved once the band has settled at its centre.
        const auto phase = [fs, settle] (int n, double hz) { return n < settle ? 0.0 : hz * (n - settle) / fs; };
        const float sine = run ([&] (int n) { return depthOct * std::sin (2 * pi * phase (n, 16)); });
        const float square
            = run ([&] (int n) { return n < settle ? 0.0 : (std::fmod (phase (n, 16), 1.0) < 0.5 ? 0.5 : -0.5) * depthOct; });
        EXPECT_LT (sine, 2.0f * held) << "held " << held;
        EXPECT_LT (square, 2.0f * held) << "held " << held;
    }
}

TEST (CreativeRuntimeBranches, NoBranchOutputsSilence)
{
    auto s = spec (20);
    s.repeats = 1;
    Band band (48000, false);
    band.update (s, 23000, 0, 1);   // above 0.47 fs
    EXPECT_EQ (band.current.branchCount, 0);
    std::vector<float> x (64, 0.5f);
    band.process (x.data(), 64);
    EXPECT_EQ (maxAbs (x), 0.0);
}

TEST (CreativeRuntimeComb, ClassicMatchesItsLinearTransferFunction)
{
    const double fs = 48000, combHz = 480;   // 100 samples per period
    struct Row { double feedback, mix, width; };
    const Row rows[] { { 0, 100, 50 }, { 70, 100, 20 }, { -90, 60, 90 }, { 99, 30, 2 } };
    for (const auto& r : rows)
    {
        auto s = spec (26);
        s.feedback = r.feedback;
        s.mix = r.mix;
        s.width = r.width;
        Band band (fs);
        band.update (s, combHz, 0, 1);
        ASSERT_DOUBLE_EQ (band.current.combDelay, 100.0);
        const double M = band.current.combMix, fb = band.current.combFeedback, p = band.current.combDamping;
        for (double f : { 120.0, 480.0, 700.0, 960.0, 5000.0 })
        {
            Band run (fs);
            run.update (s, combHz, 0, 1);
            const auto measured = measureGain ([&] (float* x, int n) { run.process (x, n); }, f, fs, 0.1, 96000, 48000);
            const Complex z1 = std::polar (1.0, -2 * pi * f / fs);
            const Complex zd = std::pow (z1, 100);
            const Complex D = (1.0 - p) / (1.0 - p * z1);
            const Complex expected = (1.0 - M / 2) + (M / 2) * D * zd / (1.0 - fb * D * zd);
            EXPECT_NEAR (std::abs (measured), std::abs (expected), 1e-4 * std::max (1.0, std::abs (expected)))
                << r.feedback << " " << r.mix << " at " << f;
        }
    }
}

TEST (CreativeRuntimeComb, ClassicWithoutMixIsTransparentAndWithoutFeedbackHalvesTheDry)
{
    auto s = spec (26);
    s.mix = 0;
    s.feedback = 80;
    Band band (48000);
    band.update (s, 300, 0, 1);
    std::vector<float> x (4096), y;
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> d (-1, 1);
    for (auto& v : x) v = d (rng);
    y = x;
    band.process (y.data(), (int) y.size());
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_FLOAT_EQ (y[i], x[i]);

    // Feedback 0, mix 100: the first period is x / 2 alone.
    s.mix = 100;
    s.feedback = 0;
    Band half (48000);
    half.update (s, 480, 0, 1);
    y = x;
    half.process (y.data(), 100);
    for (size_t i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ (y[i], x[i] / 2);
}

TEST (CreativeRuntimeComb, PrototypeRepeatsAlongTheComb)
{
    const double fs = 48000, combHz = 400;   // 120 samples per period
    for (int model : { 27, 28, 29, 30, 31, 32 })
    {
        auto s = spec (model);
        s.width = 40;
        s.slope = 24;
        Band band (fs);
        band.update (s, combHz, 6, 1.5);
        ASSERT_DOUBLE_EQ (band.current.combDelay, 120.0);
        for (double f : { 100.0, 200.0, 400.0, 555.0, 800.0, 1000.0, 2210.0 })
        {
            Band run (fs);
            run.update (s, combHz, 6, 1.5);
            const auto measured = measureGain ([&] (float* x, int n) { run.process (x, n); }, f, fs, 0.05, 192000, 48000);
            const Complex expected = cascadeResponse (band.current.combPrototype, std::polar (1.0, -2 * pi * f * 120 / fs));
            EXPECT_NEAR (std::abs (measured), std::abs (expected), 2e-4 * std::max (1.0, std::abs (expected)))
                << model << " at " << f;
        }
        // At the comb frequency the prototype's DC value, halfway its 24000 Hz value.
        EXPECT_NEAR (std::abs (cascadeResponse (band.current.combPrototype, std::polar (1.0, -2 * pi * 400 * 120 / fs))),
                     std::abs (responseAt (band.current.combPrototype, 0.0, combDesignRate)), 1e-9);
        EXPECT_NEAR (std::abs (cascadeResponse (band.current.combPrototype, std::polar (1.0, -2 * pi * 200 * 120 / fs))),
                     std::abs (responseAt (band.current.combPrototype, 24000.0, combDesignRate)), 1e-9);
    }
}

TEST (CreativeRuntimeComb, DelayFollowsTheCombFrequencyAndIsCapped)
{
    Band band (48000);
    band.update (spec (27), 10, 0, 1);
    EXPECT_DOUBLE_EQ (band.current.combDelay, 2400.0);   // 20 Hz at the lowest
    band.update (spec (27), 30000, 0, 1);
    EXPECT_NEAR (band.current.combDelay, 48000.0 / 21600.0, 1e-12);

    EXPECT_EQ (creativeDelayLineSize (48000), 16384);
    EXPECT_EQ (creativeDelayLineSize (44100), 16384);
    EXPECT_EQ (creativeDelayLineSize (22050), 8192);
    EXPECT_EQ (creativeDelayLineSize (96000), 32768);
    EXPECT_EQ (creativeDelayLineSize (192000), 32768);   // held: 9600-sample combs still fit twice
    EXPECT_EQ (creativeDelayLineSize (768000), maxCreativeDelayLineSize);   // bounded
    EXPECT_EQ (creativeDelayLineSize (0), 0);
    EXPECT_EQ (creativeDelayLineSize (std::numeric_limits<double>::quiet_NaN()), 0);

    const auto buffer = makeCreativeDelayBuffer (30, 48000);
    ASSERT_NE (buffer, nullptr);
    EXPECT_EQ (buffer->size, 16384);
    EXPECT_EQ (buffer->mask, 16383);
    EXPECT_EQ (buffer->samples.size(), (size_t) 28 * 16384);
    EXPECT_EQ (buffer->sampleRate, 48000.0);
    EXPECT_EQ (maxAbs (buffer->samples), 0.0);
    EXPECT_EQ (makeCreativeDelayBuffer (20, 48000), nullptr);   // no delay lines
    EXPECT_EQ (makeCreativeDelayBuffer (34, 48000), nullptr);
    EXPECT_EQ (makeCreativeDelayBuffer (26, -1), nullptr);
}

TEST (CreativeRuntimeComb, AHolderPublishesOnceUntilUnpublished)
{
    CreativeDelayBufferHolder holder;
    EXPECT_EQ (holder.get(), nullptr);
    EXPECT_FALSE (holder.publish (nullptr));
    auto first = makeCreativeDelayBuffer (26, 48000);
    CreativeDelayBuffer* firstRaw = first.get();
    EXPECT_TRUE (holder.publish (std::move (first)));
    EXPECT_EQ (holder.get(), firstRaw);
    // A published buffer is never replaced under the audio thread.
    EXPECT_FALSE (holder.publish (makeCreativeDelayBuffer (26, 48000)));
    EXPECT_EQ (holder.get(), firstRaw);
    // After a rate change the band runs without lines until the new buffer is in.
    holder.unpublish();
    EXPECT_FALSE (holder.isPublished());
    EXPECT_TRUE (holder.publish (makeCreativeDelayBuffer (26, 96000)));
    EXPECT_EQ (holder.get()->sampleRate, 96000.0);
}

TEST (CreativeRuntimeComb, ALongCombAtAHigherRateIsHeldToTheLines)
{
    // 20 Hz at 768 kHz wants 38400 samples; the 32768-sample lines hold 16380.
    Band band (768000);
    band.update (spec (28), 20, 0, 1);
    EXPECT_DOUBLE_EQ (band.current.combDelay, 38400.0);
    std::vector<float> x (70000, 0.0f);
    x[0] = 1.0f;
    band.process (x.data(), (int) x.size());
    // The prototype's impulse response, spread to multiples of the held delay.
    EXPECT_NE (x[0], 0.0f);
    for (int n = 1; n < 16380; ++n)
        ASSERT_EQ (x[(size_t) n], 0.0f) << n;
    EXPECT_NE (x[16380], 0.0f);
    EXPECT_NE (x[32760], 0.0f);
    for (float v : x)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (CreativeRuntimeComb, WithoutABufferOfItsRateTheBandPassesUnchanged)
{
    std::vector<float> x (1000), y;
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) std::sin (0.01 * (double) i);

    for (int model : { 26, 27, 32 })
    {
        Band none (48000, false);
        none.update (spec (model), 500, 0, 1);
        y = x;
        none.process (y.data(), (int) y.size());
        EXPECT_EQ (y, x) << model;

        // Lines built at another rate are never read at this one.
        Band other (48000, false);
        other.buffer = makeCreativeDelayBuffer (model, 44100);
        other.update (spec (model), 500, 0, 1);
        y = x;
        other.process (y.data(), (int) y.size());
        EXPECT_EQ (y, x) << model;
        EXPECT_EQ (maxAbs (other.buffer->samples), 0.0);
    }
}

// The band stage keeps a restarted model unheard while its start rings down, for as long
// as creativeRingSeconds says its slowest resonance takes to fall by a factor e. A comb's
// prototype steps once a comb period, not once a sample: counted per sample, the ring of
// a comb at 32.5 Hz read a thousand times short, and a restarted comb came in after the
// shortest wait whatever its ring. Measured on the impulse response's tail, from 40 to
// 80 dB under its peak.
TEST (CreativeRuntime, RingTimeIsTheImpulseResponsesDecay)
{
    struct Row
    {
        const char* name;
        int model;
        double f0, gainDb, q, width, slope;
    };
    const Row rows[] {
        { "CombTiltEqLowAndSteep", 32, 32.5, 24.8, 0.036, 68.9, 143.8 },
        { "CombTiltResonant", 31, 55.0, 12.0, 8.0, 50.0, 48.0 },
        { "CombBandPassResonant", 28, 300.0, 0.0, 8.0, 15.0, 24.0 },
        { "CombNotchMultiResonant", 29, 120.0, 0.0, 4.0, 60.0, 48.0 },
        { "PhaserBandPassResonant", 20, 190.0, 0.0, 9.4, 37.0, 48.0 },
    };
    const double fs = 48000;
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        auto s = spec (r.model);
        s.width = r.width;
        s.slope = r.slope;
        Band band (fs);
        band.buffer = makeCreativeDelayBuffer (r.model, fs);
        band.update (s, r.f0, r.gainDb, r.q);
        const double ring = creativeRingSeconds (band.current);
        ASSERT_GT (ring, 0.0);

        // The impulse response's peak per window of two comb periods (at least 10 ms).
        const int window = (int) std::max (0.01 * fs, 2.0 * band.current.combDelay);
        const int windows = (int) (20.0 * fs) / window;
        std::vector<float> x ((size_t) window);
        std::vector<double> peaks;
        for (int w = 0; w < windows; ++w)
        {
            std::fill (x.begin(), x.end(), 0.0f);
            if (w == 0)
                x[0] = 1.0f;
            band.process (x.data(), window);
            peaks.push_back (maxAbs (x));
        }
        const double top = *std::max_element (peaks.begin(), peaks.end());
        // The first window after which every window stays under a level.
        auto lastAbove = [&] (double db)
        {
            int last = 0;
            for (int w = 0; w < (int) peaks.size(); ++w)
                if (peaks[(size_t) w] >= top * std::pow (10.0, db / 20.0))
                    last = w;
            return last + 1;
        };
        const int at40 = lastAbove (-40.0), at80 = lastAbove (-80.0);
        ASSERT_LT (at80, (int) peaks.size()) << "the tail falls 80 dB within 20 s";
        const double measured = (at80 - at40) * window / fs / std::log (100.0);
        EXPECT_NEAR (ring / measured, 1.0, 0.35) << "ring " << ring << " s, measured " << measured << " s";
    }
}

// ---- Robustness -------------------------------------------------------------------------

TEST (CreativeRuntime, FullScaleNoiseAtMaximumResonanceStaysBoundedAndDecays)
{
    struct Row { int model; double f0, q; int shape; double drive, feedback, width, slope, symmetry, output, thickness; int mode; };
    const Row rows[] {
        { 3, 1000, 40, 0, 100, 0, 50, 24, 0, 0, 0, 0 },   { 3, 20, 40, 1, 0, 0, 50, 24, 0, 0, 0, 0 },
        { 7, 15000, 40, 2, 100, 0, 50, 24, 0, 0, 0, 0 },  { 34, 300, 40, 3, 100, 0, 50, 12, 0, 0, 100, 7 },
        { 34, 5000, 40, 0, 40, 0, 50, 12, 0, 0, 100, 10 }, { 4, 1000, 40, 0, 100, 0, 50, 12, 100, 100, 0, 0 },
        { 4, 20000, 40, 0, 0, 0, 50, 12, -100, -100, 0, 0 }, { 20, 1000, 40, 0, 0, 0, 0, 2000, 0, 0, 0, 0 },
        { 21, 3000, 40, 0, 0, 0, 0, 96, 0, 0, 0, 0 },     { 26, 1000, 1, 0, 0, 99, 100, 12, 0, 0, 0, 0 },
        { 26, 5000, 1, 0, 0, -99, 0, 12, 0, 0, 0, 0 },    { 27, 1000, 40, 0, 0, 0, 0, 2000, 0, 0, 0, 0 },
        { 28, 2000, 40, 0, 0, 0, 100, 2000, 0, 0, 0, 0 },  { 29, 1000, 40, 0, 0, 0, 50, 96, 0, 0, 0, 0 },
        { 31, 500, 40, 0, 0, 0, 50, 96, 0, 0, 0, 0 },     { 32, 500, 40, 0, 0, 0, 98, 2000, 0, 0, 0, 0 },
    };
    for (const auto& r : rows)
        for (double fs : { 44100.0, 192000.0 })
        {
            auto s = spec (r.model);
            s.driveType = r.shape;
            s.drive = r.drive;
            s.feedback = r.feedback;
            s.width = r.width;
            s.slope = r.slope;
            s.symmetry = r.symmetry;
            s.output = r.output;
            s.thickness = r.thickness;
            s.mode = r.mode;
            s.qUp = s.qDown = 100;
            Band band (fs);
            band.buffer = makeCreativeDelayBuffer (r.model, fs);
            band.update (s, r.f0, 36, r.q);

            std::mt19937 rng (7);
            std::uniform_real_distribution<float> d (-1, 1);
            const int n = (int) fs;   // one second of full-scale noise
            std::vector<float> block (512);
            double peak = 0.0;
            for (int done = 0; done < n; done += 512)
            {
                for (auto& v : block) v = d (rng);
                band.process (block.data(), 512);
                for (float v : block)
                    ASSERT_TRUE (std::isfinite (v)) << r.model;
                peak = std::max (peak, maxAbs (block));
            }
            EXPECT_LT (peak, 1.0e5) << "model " << r.model << " fs " << fs;

            // Then silence: the tail must never grow.
            double firstTail = 0.0, lastTail = 0.0;
            for (int done = 0; done < n; done += 512)
            {
                std::fill (block.begin(), block.end(), 0.0f);
                band.process (block.data(), 512);
                const double m = maxAbs (block);
                if (done < n / 8)
                    firstTail = std::max (firstTail, m);
                if (done >= n - n / 8)
                    lastTail = std::max (lastTail, m);
            }
            EXPECT_LE (lastTail, std::max (firstTail, 1e-6)) << "model " << r.model << " fs " << fs;
            for (const auto& ch : band.current.stageState)
                for (double v : ch)
                    EXPECT_TRUE (v == 0.0 || std::abs (v) > 1e-300) << r.model;
        }
}

TEST (CreativeRuntime, NonFiniteInputReadsAsSilence)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (int model : { 3, 4, 7, 20, 21, 26, 27, 28, 29, 30, 31, 32, 34 })
    {
        Band band (48000);
        band.buffer = makeCreativeDelayBuffer (model, 48000);
        band.update (spec (model), 1000, 6, 2);
        std::vector<float> x (2048, 0.25f);
        x[10] = nan;
        x[500] = inf;
        x[501] = -inf;
        band.process (x.data(), (int) x.size());
        for (float v : x)
            ASSERT_TRUE (std::isfinite (v)) << model;
        // And the model keeps running afterwards.
        std::vector<float> y (512, 0.1f);
        band.process (y.data(), (int) y.size());
        for (float v : y)
            ASSERT_TRUE (std::isfinite (v)) << model;
    }
}

TEST (CreativeRuntime, NonFiniteSettingsLeaveTheStateOff)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Band band (48000);
    band.update (spec (3), nan, 0, 1);
    EXPECT_EQ (band.current.model, 0);
    std::vector<float> x (64, 0.3f), y = x;
    band.process (y.data(), 64);
    EXPECT_EQ (y, x);
    updateCreativeState (band.current, spec (26), -1.0, 1000, 0, 1);
    EXPECT_EQ (band.current.model, 0);
}

TEST (CreativeRuntime, SilenceInGivesSilenceOut)
{
    for (int model : { 3, 4, 7, 20, 21, 26, 27, 28, 29, 30, 31, 32, 34 })
    {
        auto s = spec (model);
        s.drive = 60;
        s.symmetry = 80;   // the asymmetric Sallen Key must not offset a silent input
        Band band (48000);
        band.buffer = makeCreativeDelayBuffer (model, 48000);
        band.update (s, 1000, 6, 2);
        std::vector<float> x (4096, 0.0f);
        band.process (x.data(), (int) x.size());
        EXPECT_LT (maxAbs (x), 1e-12) << model;
    }
}

// ---- Reset, swap and the crossfade of a structural change --------------------------------

TEST (CreativeRuntimeSlots, ResetClearsOnlyItsOwnLinesAndOnlyWhenItRan)
{
    auto buffer = makeCreativeDelayBuffer (26, 48000);
    CreativeFilterState a, b;
    a.slot = 0;
    b.slot = 1;
    updateCreativeState (a, spec (26), 48000, 500, 0, 1);
    updateCreativeState (b, spec (26), 48000, 500, 0, 1);
    std::vector<float> x (300, 0.5f), y = x;
    processCreativeModel (a, 0, x.data(), 300, buffer.get());
    processCreativeModel (b, 1, y.data(), 300, buffer.get());
    const float* lineA = buffer->line (0, 0, 0);
    const float* lineB = buffer->line (1, 1, 0);
    EXPECT_NE (lineA[10], 0.0f);
    EXPECT_NE (lineB[10], 0.0f);

    resetCreativeState (a, buffer.get());
    EXPECT_FALSE (a.active);
    EXPECT_EQ (lineA[10], 0.0f);
    EXPECT_NE (lineB[10], 0.0f);   // the other slot is left alone

    // A record that has not run since its reset touches nothing.
    buffer->line (0, 0, 0)[10] = 0.75f;
    resetCreativeState (a, buffer.get());
    EXPECT_EQ (lineA[10], 0.75f);
    // Unless its owner asks for it.
    a.resetPending = true;
    resetCreativeState (a, buffer.get());
    EXPECT_EQ (lineA[10], 0.0f);
    EXPECT_FALSE (a.resetPending);
}

TEST (CreativeRuntimeSlots, SwapCarriesTheSlotWithTheContents)
{
    CreativeFilterState a, b;
    a.slot = 0;
    b.slot = 1;
    updateCreativeState (a, spec (3), 48000, 1000, 0, 1);
    updateCreativeState (b, spec (28), 48000, 500, 0, 1);
    swapCreativeStates (a, b);
    EXPECT_EQ (a.model, 28);
    EXPECT_EQ (a.slot, 1);
    EXPECT_EQ (b.model, 3);
    EXPECT_EQ (b.slot, 0);
}

namespace
{
    /** Plays a sine through a band whose model changes structurally at `switchAt`, the
        way the band stage does it: swap, reset and update the current record, 50 ms of
        the outgoing record alone, then a 50 ms linear crossfade. Returns the output. */
    std::vector<float> playModelChange (const CreativeFilterSpec& from, const CreativeFilterSpec& to, double fs,
                                        double toneHz, int total, int switchAt, CreativeFilterState* outgoingCopy = nullptr,
                                        std::vector<float>* outgoingAlone = nullptr)
    {
        Band band (fs);
        band.update (from, 700, 3, 2);
        const int hold = (int) (0.05 * fs), fade = (int) (0.05 * fs);
        std::vector<float> out ((size_t) total);
        constexpr int block = 64;
        float a[block], b[block];
        double pos = 1.0;   // crossfade position: -1 .. 1, 1 when no fade runs
        const double step = 1.0 / fade;
        CreativeFilterState shadow;   // the outgoing record run on its own, for comparison
        bool shadowRuns = false;
        std::unique_ptr<CreativeDelayBuffer> shadowBuffer;

        for (int start = 0; start < total; start += block)
        {
            if (start == switchAt)
            {
                if (outgoingCopy != nullptr)
                {
                    shadow = band.current;
                    shadow.slot = 0;
                    shadowBuffer = makeCreativeDelayBuffer (27, fs);
                    if (band.buffer != nullptr)
                        shadowBuffer->samples = band.buffer->samples;
                    shadowRuns = true;
                }
                swapCreativeStates (band.current, band.old);
                band.current.resetPending = true;
                resetCreativeState (band.current, band.buffer.get());
                band.update (to, 700, 3, 2);
                pos = -(double) hold / fade;
            }
            for (int i = 0; i < block; ++i)
                a[i] = b[i] = (float) (0.5 * std::sin (2 * pi * toneHz * (start + i) / fs));
            processCreativeModel (band.current, 0, a, block, band.buffer.get());
            if (pos < 1.0)
            {
                float shadowOut[block];
                std::copy (b, b + block, shadowOut);
                processCreativeModel (band.old, 0, b, block, band.buffer.get());
                if (shadowRuns)
                {
                    processCreativeModel (shadow, 0, shadowOut, block, shadowBuffer.get());
                    if (outgoingAlone != nullptr)
                        for (int i = 0; i < block; ++i)
                            outgoingAlone->push_back (shadowOut[i] - b[i]);
                }
                for (int i = 0; i < block; ++i)
                {
                    const double w = std::min (1.0, std::max (0.0, pos + i * step));
                    out[(size_t) (start + i)] = (float) (b[i] + (a[i] - b[i]) * w);
                }
                pos += block * step;
            }
            else
            {
                std::copy (a, a + block, out.begin() + start);
            }
        }
        return out;
    }

    double largestStep (const std::vector<float>& v, size_t from, size_t to)
    {
        double m = 0.0;
        for (size_t i = std::max<size_t> (from, 1); i < std::min (to, v.size()); ++i)
            m = std::max (m, (double) std::abs (v[i] - v[i - 1]));
        return m;
    }
}

TEST (CreativeRuntimeSlots, AModelChangeMidStreamCrossfadesWithoutAClick)
{
    const double fs = 48000, tone = 220;
    const int total = 48000, switchAt = 19200;
    struct Pair { int from, to; };
    const Pair pairs[] { { 3, 27 }, { 27, 28 }, { 26, 4 }, { 34, 20 }, { 21, 26 }, { 7, 3 } };
    for (const auto& p : pairs)
    {
        auto from = spec (p.from), to = spec (p.to);
        from.feedback = to.feedback = 60;
        const auto out = playModelChange (from, to, fs, tone, total, switchAt);
        for (float v : out)
            ASSERT_TRUE (std::isfinite (v));
        // Steady state of either model alone sets the bound a click would break.
        const auto before = playModelChange (from, from, fs, tone, total, total);
        const auto after = playModelChange (to, to, fs, tone, total, total);
        const double steady = std::max (largestStep (before, 4800, total), largestStep (after, 4800, total));
        const double transition = largestStep (out, (size_t) switchAt - 64, (size_t) switchAt + (int) (0.12 * fs));
        EXPECT_LE (transition, 1.2 * steady + 1e-3) << p.from << " -> " << p.to;
    }
}

TEST (CreativeRuntimeSlots, TheOutgoingCombKeepsItsLinesThroughTheCrossfade)
{
    // The incoming record's reset must not touch the lines the outgoing one still reads:
    // the outgoing comb sounds exactly as it would have without the change.
    auto from = spec (27), to = spec (30);
    CreativeFilterState unused;
    std::vector<float> differences;
    playModelChange (from, to, 48000, 330, 24000, 9600, &unused, &differences);
    ASSERT_FALSE (differences.empty());
    for (float d : differences)
        ASSERT_EQ (d, 0.0f);
}

TEST (CreativeRuntimeComb, ASweptResonantCombStaysAtItsStaticLevel)
{
    // The band stage moves the comb delay every 16 samples while the comb frequency
    // glides or is modulated. Each prototype section's two delays must move as one
    // chain: otherwise its feedback taps fall out of step and the loop grows without
    // bound, even for a slow sweep.
    const double fs = 48000;
    constexpr int sub = 16;
    const int length = (int) (2.0 * fs);
    for (int model = 27; model <= 32; ++model)
    {
        SCOPED_TRACE (model);
        auto s = spec (model);
        const double q = 12.0, gain = 20.0;

        auto run = [&] (auto frequencyAt)
        {
            Band band (fs);
            std::mt19937 noise (7);
            std::uniform_real_distribution<float> u (-0.1f, 0.1f);
            float peak = 0.0f;
            float x[sub];
            for (int start = 0; start < length; start += sub)
            {
                band.update (s, frequencyAt (start), gain, q);
                for (auto& v : x)
                    v = u (noise);
                band.process (x, sub);
                if (start > length / 2)
                    for (float v : x)
                        peak = std::max (peak, std::isfinite (v) ? std::abs (v) : 1.0e30f);
            }
            return peak;
        };

        float staticPeak = 0.0f;
        for (double f : { 40.0, 60.0, 90.0, 135.0, 200.0 })
            staticPeak = std::max (staticPeak, run ([f] (int) { return f; }));
        ASSERT_GT (staticPeak, 0.0f);

        // 40 .. 200 Hz and back at 1 Hz, as a band's LFO on its frequency would sweep it.
        const float sweptPeak = run ([fs] (int n) { return 90.0 * std::pow (2.0, 1.16 * std::sin (2 * pi * n / fs)); });
        EXPECT_LT (sweptPeak, 4.0f * staticPeak) << "static " << staticPeak;
    }
}
