#pragma once

// What the rack engines' benchmarks share: a bay of one kind, the timed loop that runs
// a program through it block by block, and the per-stereo-sample counter.

#include "bench/dsp/rack/RackProgram.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/SlotDispatch.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace rackbench
{
    /** Reports the time per stereo sample of the blocks run ("ns/sample"), and with
        withItems the samples per second too. */
    inline void reportPerSample (benchmark::State& state, bool withItems = false)
    {
        if (withItems)
            state.SetItemsProcessed ((int64_t) state.iterations() * Program::block);
        state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * Program::block * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** A bay at a rate; prepared, it has its delay lines and every engine reset as the
        processor's prepare leaves them. */
    inline std::unique_ptr<RackSlotState> makeBay (double sampleRate, bool prepared = false)
    {
        auto slot = std::make_unique<RackSlotState>();
        slot->sampleRate = sampleRate;
        if (prepared)
        {
            prepareSlotDelay (*slot, sampleRate);
            resetSlotEngines (*slot);
        }
        return slot;
    }

    /** The defaults with the engine of one module kind in, fully wet. */
    inline RackSlotParams bayParams (int kind)
    {
        RackSlotParams params;
        defaultSlotParams (params);
        params.engineType = moduleKindToDspType (kind);
        params.mix = 1.0f;
        return params;
    }

    /** The timed loop: a fresh copy of the program through runSlotEngine each block, with
        beforeBlock run first (where a benchmark moves a parameter). */
    template <typename BeforeBlock>
    void timeBay (benchmark::State& state, RackSlotState& slot, const RackSlotParams& params,
                  const Program& program, BeforeBlock&& beforeBlock)
    {
        std::vector<float> l, r;
        for (auto _ : state)
        {
            beforeBlock();
            program.refresh (l, r);
            float* channels[] { l.data(), r.data() };
            runSlotEngine (slot, channels, 2, Program::block, params, program.ramp.data());
            benchmark::DoNotOptimize (l.data());
        }
    }

    inline void timeBay (benchmark::State& state, RackSlotState& slot, const RackSlotParams& params, const Program& program)
    {
        timeBay (state, slot, params, program, [] {});
    }
}
