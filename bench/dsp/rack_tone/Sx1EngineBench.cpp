// The SX-1 splitter at 48 kHz in 512-sample stereo blocks through the slot dispatch:
// on the rack program (tonal: most frames stop at the brightness test) and on white
// noise (every frame runs both transforms). Reported per stereo sample ("ns/sample").

#include "bench/dsp/rack/RackProgram.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/SlotDispatch.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
    constexpr int block = rackbench::Program::block;

    void sx1Bay (benchmark::State& state, bool noise)
    {
        rackbench::Program program;
        if (noise)
        {
            unsigned seed = 1u;
            for (int i = 0; i < block; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                program.left[(size_t) i] = 0.3f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
                program.right[(size_t) i] = -program.left[(size_t) i];
            }
        }
        auto slot = std::make_unique<RackSlotState>();
        slot->sampleRate = rackbench::Program::rate;
        RackSlotParams params;
        defaultSlotParams (params);
        params.engineType = moduleKindToDspType (ModuleKind::sx1);
        std::vector<float> l, r;
        for (auto _ : state)
        {
            program.refresh (l, r);
            float* channels[] { l.data(), r.data() };
            runSlotEngine (*slot, channels, 2, block, params, program.ramp.data());
            benchmark::DoNotOptimize (l.data());
        }
        state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * block * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void sx1Program (benchmark::State& state) { sx1Bay (state, false); }
    void sx1Noise (benchmark::State& state) { sx1Bay (state, true); }
}

BENCHMARK (sx1Program);
BENCHMARK (sx1Noise);
