#pragma once

// Signals and measurements shared by the global-block tests (unmask, resonance control,
// the tonal/transient split engines).

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace blocktest
{
    constexpr double pi = 3.14159265358979323846;

    inline std::vector<float> sine (double freq, double fs, int n, float amplitude, double phase = 0.0)
    {
        std::vector<float> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * freq * i / fs + phase);
        return v;
    }

    inline std::vector<float> noise (int n, unsigned seed, float amplitude)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-amplitude, amplitude);
        std::vector<float> v ((size_t) n);
        for (auto& x : v)
            x = dist (rng);
        return v;
    }

    inline double rms (const float* x, int n)
    {
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += (double) x[i] * x[i];
        return n > 0 ? std::sqrt (sum / n) : 0.0;
    }

    inline double db (double ratio) { return 20.0 * std::log10 (ratio + 1.0e-30); }

    /** True when every sample is finite and none is denormal. */
    inline bool cleanSignal (const std::vector<float>& v)
    {
        for (float x : v)
            if (! std::isfinite (x) || (x != 0.0f && std::abs (x) < 1.17549435e-38f))
                return false;
        return true;
    }

    inline double maxAbsDiff (const float* a, const float* b, int n)
    {
        double m = 0.0;
        for (int i = 0; i < n; ++i)
            m = std::max (m, (double) std::abs (a[i] - b[i]));
        return m;
    }

    /** Runs `engine.process` over a whole signal in blocks, through a callable that
        gets (channel pointers, numSamples, offset). */
    template <typename Fn>
    void inBlocks (int length, int block, Fn&& fn)
    {
        for (int start = 0; start < length; start += block)
            fn (start, std::min (block, length - start));
    }
}
