#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/BasicShapeDesign.h"
#include "dsp/eq/CascadeRuntime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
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

    /** A dynamic Bell's redesign: its frequency and Q stand, its gain moves by hundredths
        of a dB each call, designed into a kept cascade with the parts held (arg 1) or
        designed whole each time (arg 0). */
    void designBellGainMoves (benchmark::State& state)
    {
        const bool held = state.range (0) != 0;
        BiquadCascade out;
        BellPlacement placement;
        double gain = 3.0, step = 0.01;
        for (auto _ : state)
        {
            gain += step;
            step = gain > 6.0 || gain < 0.0 ? -step : step;
            if (held)
                designBandFilterInto (out, placement, 0, 48000.0, 1000.0, gain, 1.0, 0, nullptr);
            else
                assignCascade (out, designBandFilter (0, 48000.0, 1000.0, gain, 1.0, 0, nullptr));
            benchmark::DoNotOptimize (out.sections[0]);
        }
    }

    /** The band stage's cascade chain on a stereo block: `bands` bands of `sections`
        sections each, filled once, run in the band stage's 16-sample sub-blocks (arg 2
        = 16) or over the whole block (arg 2 = 512), on the path the CPU picks (arg 3 =
        0) or the plain one (1). */
    void runCascadeChain (benchmark::State& state)
    {
        const int bands = (int) state.range (0);
        const int sections = (int) state.range (1);
        const int run = (int) state.range (2);
        const int blockSize = 512;
        auto chain = std::make_unique<CascadeRuntime>();
        chain->path = state.range (3) == 0 ? CascadeRuntime::Path::automatic : CascadeRuntime::Path::plain;
        SectionState zero[BiquadCascade::maxSections] {};
        for (int b = 0; b < bands; ++b)
        {
            BiquadCascade cascade;
            cascade.count = sections;
            for (int i = 0; i < sections; ++i)
                cascade.sections[(size_t) i] = designBellSection (48000.0, 30.0 * std::pow (1.5, (b * sections + i) % 16),
                                                                  (i % 2) ? 3.0 : -3.0, 1.0);
            chain->add (cascade, nullptr, zero, zero);
        }

        std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
        for (int n = 0; n < blockSize; ++n)
        {
            left[(size_t) n] = (float) std::sin (0.01 * n);
            right[(size_t) n] = (float) std::cos (0.013 * n);
        }

        for (auto _ : state)
        {
            for (int start = 0; start < blockSize; start += run)
                chain->process (left.data() + start, right.data() + start, std::min (run, blockSize - start), run);
            benchmark::ClobberMemory();
        }
        state.counters["ns_per_stereo_sample_per_section"] = benchmark::Counter ((double) blockSize * bands * sections,
            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (designOneBand)->DenseRange (0, 7)->ArgName ("case");
BENCHMARK (designBellGainMoves)->Arg (0)->Arg (1)->ArgName ("held");
BENCHMARK (runCascadeChain)->ArgsProduct ({ { 1, 8, 24, 100 }, { 1 }, { 16, 512 }, { 0, 1 } })->ArgNames ({ "bands", "sections", "run", "plain" });
BENCHMARK (runCascadeChain)->ArgsProduct ({ { 1 }, { 8, 32 }, { 16, 512 }, { 0 } })->ArgNames ({ "bands", "sections", "run", "plain" });
