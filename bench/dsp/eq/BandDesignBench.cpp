#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BiquadTypes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    struct DesignCase
    {
        int shape, slope;
        double frequency, gain, q;
    };

    const DesignCase designCases[] {
        { 0, 0, 1000.0, 6.0, 1.0 },     // Bell
        { 1, 0, 200.0, -4.0, 0.7 },     // Low shelf
        { 3, 3, 80.0, 0.0, 1.0 },       // Low cut 24 dB/oct
        { 4, 7, 8000.0, 0.0, 1.0 },     // High cut 96 dB/oct
        { 3, 14, 120.0, 0.0, 1.0 },     // Low cut 15 dB/oct
        { 4, 17, 12000.0, 0.0, 1.0 },   // High cut Brickwall
        { 8, 0, 1000.0, 9.0, 1.0 },     // Flat tilt
        { 0, 0, 21500.0, 6.0, 1.0 },    // Bell fitted near Nyquist
    };

    void designOneBand (benchmark::State& state)
    {
        const auto& c = designCases[state.range (0)];
        double f = c.frequency;
        for (auto _ : state)
        {
            // Nudge the frequency so nothing is hoisted out of the loop.
            f = f == c.frequency ? c.frequency * 1.0001 : c.frequency;
            auto cascade = designBandFilter (c.shape, 48000.0, f, c.gain, c.q, c.slope, nullptr);
            benchmark::DoNotOptimize (cascade);
        }
    }

    /** A full 32-section cascade run on a stereo block, transposed direct form II in
        double precision, as the band stage runs its sections. */
    void runCascadeStereo (benchmark::State& state)
    {
        const int sections = (int) state.range (0);
        const int blockSize = 512;
        BiquadCascade cascade;
        cascade.count = sections;
        for (int i = 0; i < sections; ++i)
            cascade.sections[(size_t) i] = designBellSection (48000.0, 100.0 * (i + 1), (i % 2) ? 3.0 : -3.0, 1.0);

        std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
        for (int n = 0; n < blockSize; ++n)
        {
            left[(size_t) n] = (float) std::sin (0.01 * n);
            right[(size_t) n] = (float) std::cos (0.013 * n);
        }
        SectionState states[2][BiquadCascade::maxSections] {};

        for (auto _ : state)
        {
            float* channels[2] { left.data(), right.data() };
            for (int ch = 0; ch < 2; ++ch)
            {
                float* d = channels[ch];
                for (int n = 0; n < blockSize; ++n)
                {
                    double x = d[n];
                    for (int s = 0; s < sections; ++s)
                        x = processSection (cascade.sections[(size_t) s], states[ch][s], x);
                    d[n] = (float) x;
                }
            }
            benchmark::ClobberMemory();
        }
        state.counters["ns_per_stereo_sample"] = benchmark::Counter ((double) blockSize,
            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (designOneBand)->DenseRange (0, 7)->ArgName ("case");
BENCHMARK (runCascadeStereo)->Arg (1)->Arg (8)->Arg (32)->ArgName ("sections");
