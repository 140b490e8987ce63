#pragma once

// Signals, measures and the block loops that the tone engines' tests share.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace toneTest
{
    /** amplitude * sin at hz, starting offset samples into its cycle. */
    inline std::vector<float> sine (size_t n, double hz, double fs, float amplitude, size_t offset = 0)
    {
        std::vector<float> v (n);
        for (size_t i = 0; i < n; ++i)
            v[i] = amplitude * (float) std::sin (2.0 * M_PI * hz * (double) (i + offset) / fs);
        return v;
    }

    /** Uniform white noise in [-amplitude, amplitude) from a seeded linear congruential
        generator, the same samples for the same seed. */
    inline std::vector<float> noise (size_t n, float amplitude, unsigned seed)
    {
        std::vector<float> v (n);
        for (auto& x : v)
        {
            seed = seed * 1664525u + 1013904223u;
            x = amplitude * ((float) (seed >> 8) / 8388608.0f - 1.0f);
        }
        return v;
    }

    inline double meanSquare (const std::vector<float>& v, size_t from, size_t to)
    {
        double s = 0;
        for (size_t i = from; i < to; ++i)
            s += (double) v[i] * v[i];
        return s / (double) (to - from);
    }

    inline double rms (const std::vector<float>& v, size_t from, size_t to) { return std::sqrt (meanSquare (v, from, to)); }
    inline double rms (const std::vector<float>& v, size_t from) { return rms (v, from, v.size()); }

    /** The RMS level from `from` to the end, in dB. */
    inline double rmsDb (const std::vector<float>& v, size_t from) { return 10.0 * std::log10 (meanSquare (v, from, v.size())); }

    /** The peak level in dB of a sine whose RMS is measured from `from` to the end. */
    inline double toneLevelDb (const std::vector<float>& v, size_t from)
    {
        return 10.0 * std::log10 (2.0 * meanSquare (v, from, v.size()));
    }

    inline double peak (const std::vector<float>& v, size_t from, size_t to)
    {
        float p = 0.0f;
        for (size_t i = from; i < to && i < v.size(); ++i)
            p = std::max (p, std::abs (v[i]));
        return (double) p;
    }

    /** How far a jump's first `half` samples (the start of `after`) stand over the larger
        of the two settings' steady peaks (the last `half` of `before` and of `after`), in
        dB. */
    inline double jumpOvershootDb (const std::vector<float>& before, const std::vector<float>& after, size_t half)
    {
        const double steady
            = std::max (peak (before, before.size() - half, before.size()), peak (after, after.size() - half, after.size()));
        return 20.0 * std::log10 (peak (after, 0, half) / steady);
    }

    /** Where the largest magnitude is (the first, on a tie). */
    inline size_t peakIndex (const std::vector<float>& v)
    {
        size_t peak = 0;
        for (size_t i = 1; i < v.size(); ++i)
            if (std::abs (v[i]) > std::abs (v[peak]))
                peak = i;
        return peak;
    }

    /** The peaks of a settings jump on stereo noise at 0.5 through a fresh engine: `before`
        at mixBefore for 48 blocks, then `after` at mixAfter for 48 more. The left output's
        peak over the jump's first `window` samples, and the larger of the two settings'
        steady peaks (each half's last 200 ms at 48 kHz). */
    struct JumpPeaks
    {
        double transition = 0.0, settled = 0.0;
    };

    template<typename Engine, typename Params>
    JumpPeaks noiseJumpPeaks (const Params& before, const Params& after, size_t window, float mixBefore = 1.0f,
                              float mixAfter = 1.0f)
    {
        constexpr size_t block = 512, half = 48 * block, steadySpan = 9600;
        auto left = noise (2 * half, 0.5f, 11u), right = noise (2 * half, 0.5f, 12u);
        auto engine = std::make_unique<Engine>();
        std::vector<float> ramp (block, 1.0f);
        for (size_t start = 0; start < left.size(); start += block)
        {
            float* ch[] { left.data() + start, right.data() + start };
            float in = 0.0f, out = 0.0f;
            const bool jumped = start >= half;
            engine->process (ch, 2, (int) block, jumped ? after : before, ramp.data(), 48000.0, in, out,
                             jumped ? mixAfter : mixBefore);
        }
        return { peak (left, half, half + window),
                 std::max (peak (left, half - steadySpan, half), peak (left, 2 * half - steadySpan, 2 * half)) };
    }

    /** The meter peaks an engine reported for the last block it ran. */
    struct BlockPeaks
    {
        float in = 0.0f, out = 0.0f;
    };

    /** Runs left and right through an engine in place in blocks, as the slot dispatch hands
        them over, the IN fade fully open; with channels 1 only the left. */
    template <typename Engine, typename Params>
    BlockPeaks processInBlocks (Engine& engine, const Params& p, std::vector<float>& left, std::vector<float>& right,
                                double fs, float mix = 1.0f, int channels = 2, int block = 512)
    {
        std::vector<float> ramp ((size_t) block, 1.0f);
        BlockPeaks last;
        for (size_t start = 0; start < left.size(); start += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, left.size() - start);
            float* ch[] { left.data() + start, right.data() + start };
            last = {};
            engine.process (ch, channels, n, p, ramp.data(), fs, last.in, last.out, mix);
        }
        return last;
    }

    /** A stereo copy of signal through an engine in blocks; the left output. */
    template <typename Engine, typename Params>
    std::vector<float> renderLeft (Engine& engine, const Params& p, std::vector<float> signal, double fs,
                                   float mix = 1.0f, int block = 512)
    {
        auto right = signal;
        processInBlocks (engine, p, signal, right, fs, mix, 2, block);
        return signal;
    }

    /** Left and right through a bay's slot dispatch in place, in 512-sample blocks, the IN
        fade fully open. A template so that only the tests that run a bay need the slot
        dispatch's header (runSlotEngine is found with the bay's types). */
    template <typename SlotState, typename SlotParams>
    void runSlotInBlocks (SlotState& state, const SlotParams& params, std::vector<float>& left, std::vector<float>& right)
    {
        const std::vector<float> ramp (512, 1.0f);
        for (size_t start = 0; start < left.size(); start += 512)
        {
            const int n = (int) std::min<size_t> (512, left.size() - start);
            float* ch[] { left.data() + start, right.data() + start };
            runSlotEngine (state, ch, 2, n, params, ramp.data());
        }
    }
}
