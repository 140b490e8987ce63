#include "dsp/rack_tone/Cx3Analysis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

// The CX-3 separation cores at 48 kHz: one analyser fed sample by sample (the mid signal
// of a stereo input), optionally building the FIR kernel after every frame as the
// engine's filter path does. ns_per_sample is per input sample frame.

namespace
{
void Cx3Analyser48k (benchmark::State& state)
{
    const bool kernels = state.range (0) != 0;
    Cx3Fft fft;
    fft.prepare (cx3FrameSize (48000.0));
    Cx3Analyser analyser;
    cx3PrepareAnalyser (analyser, fft, 48000.0);
    Cx3KernelBank bank;
    cx3PrepareKernels (bank, analyser.frameSize);

    std::mt19937 rng (1);
    std::uniform_real_distribution<double> d (-0.1, 0.1);
    std::vector<double> input (48000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = d (rng) + 0.3 * std::sin (2.0 * 3.14159265 * 220.0 * (double) i / 48000.0);

    Cx3Params modes;
    modes.solo[1] = true;
    const Cx3Levels levels;
    constexpr int block = 512;
    size_t pos = 0;
    double sink = 0.0;
    for (auto _ : state)
    {
        for (int i = 0; i < block; ++i)
        {
            sink += cx3FramePush (analyser, input[pos], modes, levels);
            pos = (pos + 1) % input.size();
            if (analyser.frameReady)
            {
                analyser.frameReady = false;
                if (kernels)
                    cx3ApplyComponentGains (bank, 0, analyser, modes, levels);
            }
        }
        benchmark::DoNotOptimize (sink);
    }
    state.SetItemsProcessed (state.iterations() * block);
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * block * 1e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
}

BENCHMARK (Cx3Analyser48k)->Arg (0)->Arg (1);
