// The MM-1 maximiser through the slot dispatch, one bay at 48 kHz in 512-sample stereo
// blocks, on its linear-phase and zero-delay paths ("ns/sample" per stereo sample), and
// what its preparation costs: the per-rate kernel set (resampling and three minimum-phase
// constructions, made once per process) and one bay's prepare.

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack/Mm1Engine.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/SlotDispatch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    /** Argument: 0 linear-phase path, 1 zero-delay path; style 4 (both detectors, the band
        ring), amount 80, lift 50 %. */
    void mm1Bay (benchmark::State& state)
    {
        const bool zero = state.range (0) != 0;
        auto slot = std::make_unique<RackSlotState>();
        slot->sampleRate = rate;
        prepareSlotDelay (*slot, rate);
        resetSlotEngines (*slot);
        mm1LoadZeroDelayKernels (slot->mm1);
        RackSlotParams params;
        defaultSlotParams (params);
        params.engineType = moduleKindToDspType (ModuleKind::mm1);
        params.mix = 1.0f;
        params.zeroLatency = zero;
        params.mm1.mm_style = 4;
        params.mm1.mm_amount = 80.0f;
        params.mm1.mm_lift = 0.5f;

        std::vector<float> left (block), right (block), ramp (block, 1.0f), l, r;
        for (int i = 0; i < block; ++i)
        {
            left[(size_t) i] = 0.5f * (float) std::sin (2.0 * M_PI * 220.0 * i / rate) + 0.3f * (float) std::sin (2.0 * M_PI * 7100.0 * i / rate);
            right[(size_t) i] = 0.8f * left[(size_t) i];
        }
        auto once = [&]
        {
            l = left;
            r = right;
            float* channels[] { l.data(), r.data() };
            runSlotEngine (*slot, channels, 2, block, params, ramp.data());
        };
        for (int warm = 0; warm < 16; ++warm)   // past the zero-delay filters' warm-up
            once();
        for (auto _ : state)
        {
            once();
            benchmark::DoNotOptimize (l.data());
        }
        state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * block * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** The minimum-phase kernels of one rate (argument: the rate in Hz). */
    void mm1MinimumPhaseKernels (benchmark::State& state)
    {
        const auto& set = mm1KernelSetFor ((double) state.range (0));
        for (auto _ : state)
            for (int band = 0; band < 3; ++band)
                benchmark::DoNotOptimize (makeMinimumPhaseFloat (set.linear[band].data(), set.length, 8).data());
    }

    /** One bay's MM-1 preparation once its rate's kernel set exists (argument: rate). */
    void mm1BayPrepare (benchmark::State& state)
    {
        auto engine = std::make_unique<Mm1Engine>();
        mm1Prepare (*engine, (double) state.range (0));
        for (auto _ : state)
            mm1Prepare (*engine, (double) state.range (0));
    }
}

BENCHMARK (mm1Bay)->Arg (0)->Arg (1);
BENCHMARK (mm1MinimumPhaseKernels)->Arg (48000)->Arg (192000)->Unit (benchmark::kMillisecond);
BENCHMARK (mm1BayPrepare)->Arg (48000)->Arg (192000)->Unit (benchmark::kMillisecond);
