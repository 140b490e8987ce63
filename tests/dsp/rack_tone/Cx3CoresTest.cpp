/*
 * Tests a frame analyser that divides sound into ambience, voice and reverb shares per frequency
 * bin, and the gains and filter kernels derived from such shares. Samples enter one at a time
 * through cx3FramePush, which returns the output one frame late and raises frameReady at each hop
 * of a quarter frame. The gain rules are checked on fixed shares, and the kernels on shares
 * written straight into the analyser. The FFT is prepared before the analyser that is set up with
 * it.
 */
#include "dsp/rack_tone/Cx3Analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    struct Rig
    {
        Cx3Fft fft;
        Cx3Analyser analyser;
        explicit Rig (double fs)
        {
            fft.prepare (cx3FrameSize (fs));
            cx3PrepareAnalyser (analyser, fft, fs);
        }
    };

    std::vector<double> noise (int n, unsigned seed, double amplitude)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> d (-amplitude, amplitude);
        std::vector<double> v ((size_t) n);
        for (auto& x : v)
            x = d (rng);
        return v;
    }

    // Mode numbers are 0 normal, 1 solo, 2 mute and 3 diff, for ambience, voice and reverb in that
    // order. A component therefore gets at most one flag.
    Cx3Params modes (int ambience, int voice, int reverb)
    {
        Cx3Params p;
        const int m[3] = { ambience, voice, reverb };
        for (int c = 0; c < 3; ++c)
        {
            p.solo[c] = m[c] == 1;
            p.mute[c] = m[c] == 2;
            p.diff[c] = m[c] == 3;
        }
        return p;
    }

    /** Magnitude of a kernel at bin k of an n-point transform. */
    double kernelMagnitude (const std::vector<float>& kernel, int k, int n)
    {
        // A direct sum that does not rely on Cx3Fft. A kernel shorter than n counts as padded with
        // zeros, so 512 taps can be read at the bins of a 1024-point frame.
        std::complex<double> sum = 0.0;
        for (size_t i = 0; i < kernel.size(); ++i)
            sum += (double) kernel[i] * std::polar (1.0, -2.0 * pi * (double) k * (double) i / n);
        return std::abs (sum);
    }
}

//==============================================================================
TEST (Cx3Fft, RoundTripAndKnownSpectrum)
{
    // The forward transform is unscaled, so a unit tone over 16 points gives 16 at its bin; the
    // inverse must divide by 16 to restore the input.
    Cx3Fft fft;
    fft.prepare (16);
    std::vector<std::complex<double>> x (16);
    for (int i = 0; i < 16; ++i)
        x[(size_t) i] = std::polar (1.0, 2.0 * pi * 3.0 * i / 16.0);   // one tone at bin 3
    const auto original = x;
    fft.perform (x.data(), false);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR (std::abs (x[(size_t) k]), k == 3 ? 16.0 : 0.0, 1.0e-12) << k;
    fft.perform (x.data(), true);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (std::abs (x[(size_t) i] - original[(size_t) i]), 0.0, 1.0e-14) << i;
}

struct RateCase { double fs; int frameSize; };

// The frame grows with the rate so that it lasts 21 to 23 ms: 1024 / 44100 is 23.2 ms and 4096 /
// 192000 is 21.3 ms.
class Cx3AtRate : public ::testing::TestWithParam<RateCase> {};

TEST_P (Cx3AtRate, AllNormalAtLevelOneReturnsTheInputDelayedByTheFrame)
{
    const auto c = GetParam();
    Rig rig (c.fs);
    ASSERT_EQ (rig.analyser.frameSize, c.frameSize);
    EXPECT_EQ (rig.analyser.hop, c.frameSize / 4);
    const int n = 6 * c.frameSize;
    const auto in = noise (n, 1, 0.5);
    const Cx3Params normal;
    const Cx3Levels unity;
    double worst = 0.0;
    int frames = 0;
    for (int i = 0; i < n; ++i)
    {
        const double y = cx3FramePush (rig.analyser, in[(size_t) i], normal, unity);
        const double expect = i >= c.frameSize ? in[(size_t) (i - c.frameSize)] : 0.0;
        worst = std::max (worst, std::abs (y - expect));
        if (rig.analyser.frameReady)
        {
            rig.analyser.frameReady = false;
            ++frames;
        }
    }
    EXPECT_LT (worst, 1.0e-12);
    // Frames count from the first hop, not from the first full frame: 6 * 1024 / 256 = 24 at 48
    // kHz, where waiting for a full frame would give 21.
    EXPECT_EQ (frames, n / (c.frameSize / 4));
}

INSTANTIATE_TEST_SUITE_P (Rates, Cx3AtRate, ::testing::Values (
    RateCase { 44100.0, 1024 }, RateCase { 48000.0, 1024 }, RateCase { 88200.0, 2048 },
    RateCase { 96000.0, 2048 }, RateCase { 176400.0, 4096 }, RateCase { 192000.0, 4096 }));

//==============================================================================
struct GainCase { const char* what; int ambience, voice, reverb; Cx3Levels levels; double expect; };

class Cx3Gain : public ::testing::TestWithParam<GainCase> {};

// Any diff subtracts the diffed parts from 1 and ignores solo and mute; failing that, any solo
// keeps the soloed parts; failing that, the unmuted parts are summed. Parts are scaled by their
// levels first: ambience and voice soloed at levels 2 and 0.5 give 2 * 0.1 + 0.5 * 0.6 = 0.5.
TEST_P (Cx3Gain, DiffBeforeSoloBeforeMute)
{
    // Estimates ambience 0.1, voice 0.6, reverb 0.3.
    const auto c = GetParam();
    EXPECT_NEAR (cx3ComponentGain (modes (c.ambience, c.voice, c.reverb), c.levels, 0.1, 0.6, 0.3), c.expect, 1.0e-12) << c.what;
}

INSTANTIATE_TEST_SUITE_P (Modes, Cx3Gain, ::testing::Values (
    GainCase { "all normal", 0, 0, 0, {}, 1.0 },
    GainCase { "voice solo gives V", 0, 1, 0, {}, 0.6 },
    GainCase { "voice diff gives 1 - V", 0, 3, 0, {}, 0.4 },
    GainCase { "voice mute", 0, 2, 0, {}, 0.4 },
    GainCase { "solo mutes the others, whatever their mute", 2, 1, 0, {}, 0.6 },
    GainCase { "diff makes the other modes irrelevant", 1, 3, 2, {}, 0.4 },
    GainCase { "levels scale the soloed parts", 1, 1, 0, { 2.0f, 0.5f, 1.0f }, 0.5 },
    GainCase { "levels scale the diffed parts", 3, 0, 3, { 2.0f, 1.0f, 2.0f }, 1.0 - 0.2 - 0.6 },
    GainCase { "all muted", 2, 2, 2, {}, 0.0 },
    GainCase { "normal levels 0", 0, 0, 0, { 0.0f, 0.0f, 0.0f }, 0.0 }));

//==============================================================================
TEST (Cx3Analysis, EstimatesStayInRangeAndSumToOne)
{
    // Silence, then a voice-like harmonic tone in noise, then silence again.
    Rig rig (48000.0);
    const Cx3Params normal;
    const Cx3Levels unity;
    const auto hiss = noise (48000, 3, 0.01);
    int frames = 0;
    for (int i = 0; i < 3 * 48000; ++i)
    {
        double x = 0.0;
        if (i >= 48000 && i < 2 * 48000)
        {
            const double t = i / 48000.0;
            for (int h = 1; h <= 8; ++h)
                x += 0.3 / h * std::sin (2.0 * pi * 180.0 * h * t);
            x += hiss[(size_t) (i - 48000)];
        }
        cx3FramePush (rig.analyser, x, normal, unity);
        if (! rig.analyser.frameReady)
            continue;
        rig.analyser.frameReady = false;
        ++frames;
        const auto& a = rig.analyser;
        for (int k = 0; k < a.bins; ++k)
        {
            const double v = a.voice[(size_t) k], r = a.reverb[(size_t) k], am = a.ambience[(size_t) k];
            ASSERT_TRUE (v >= 0.0 && v <= 1.0 && r >= 0.0 && r <= 1.0 && am >= -1.0e-15 && am <= 1.0) << i << " " << k;
            ASSERT_NEAR (v + r + am, 1.0, 1.0e-12) << i << " " << k;
        }
        // The exact floor is asserted in the opening second alone, before any tone has entered a
        // frame. The closing silence follows the tone and is checked for range and sum.
        if (i < 48000)
        {
            for (int k = 0; k < a.bins; ++k)
                ASSERT_EQ (a.power[(size_t) k], 1.0e-14) << k;   // silence reads the power floor
        }
    }
    // 144000 samples at a hop of 256 give 562 frames; the bound keeps the test from passing with
    // its checks skipped.
    EXPECT_GT (frames, 500);
}

TEST (Cx3Kernels, MagnitudeFollowsTheGainsDownToTheFloor)
{
    Rig rig (48000.0);
    auto& a = rig.analyser;
    Cx3KernelBank bank;
    cx3PrepareKernels (bank, a.frameSize);
    ASSERT_EQ (bank.kernelLength, 512);
    EXPECT_EQ (bank.kernels[1][0][0], 1.0f);

    // A smooth voice share between 0.2 and 0.9, soloed: the kernel's magnitude is V.
    for (int k = 0; k < a.bins; ++k)
    {
        // Two cosine cycles across the bins, smooth enough for a kernel half as long as the frame
        // to follow within 0.1 dB.
        a.voice[(size_t) k] = 0.55 + 0.35 * std::cos (2.0 * pi * 2.0 * k / (a.bins - 1));
        a.reverb[(size_t) k] = 0.0;
        a.ambience[(size_t) k] = 1.0 - a.voice[(size_t) k];
    }
    // Slot 0 was in use, so the new kernel goes to slot 1, which becomes the current one with a
    // crossfade count of 64. The next call for this channel goes back to slot 0.
    cx3ApplyComponentGains (bank, 1, a, modes (0, 1, 0), {});
    EXPECT_EQ (bank.kernelInUse[1], 1);
    EXPECT_EQ (bank.crossfade[1], 64);
    EXPECT_EQ (bank.kernelInUse[0], 0);   // the other channel is left alone
    const auto& kernel = bank.kernels[1][1];
    for (int k = 0; k < a.bins; k += 16)
        EXPECT_NEAR (20.0 * std::log10 (kernelMagnitude (kernel, k, a.frameSize) / a.voice[(size_t) k]), 0.0, 0.1) << k;

    // Everything muted: the gain 0 becomes the 0.0001 floor.
    cx3ApplyComponentGains (bank, 1, a, modes (2, 2, 2), {});
    EXPECT_EQ (bank.kernelInUse[1], 0);
    for (int k = 0; k < a.bins; k += 32)
        EXPECT_NEAR (kernelMagnitude (bank.kernels[1][0], k, a.frameSize), 1.0e-4, 1.0e-7) << k;

    // A bank sized for another frame is left untouched.
    Cx3KernelBank other;
    cx3PrepareKernels (other, 2048);
    // Slot 1 is where an update of channel 0 would write, so this copy shows whether the mismatch
    // of 2048 against 1024 kept the kernel from changing.
    const auto before = other.kernels[0][1];
    cx3ApplyComponentGains (other, 0, a, modes (0, 1, 0), {});
    EXPECT_EQ (other.kernels[0][1], before);
    EXPECT_EQ (other.kernelInUse[0], 0);
}
