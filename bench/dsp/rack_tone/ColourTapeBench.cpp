// The vintage colour unit and the tape recorder through the slot dispatch in 512-sample
// stereo blocks ("ns/sample" per stereo sample): the colour unit at 48 kHz, the tape
// recorder at 48, 96 and 192 kHz (noise reduction off, so the hiss path runs too); the
// first build of the zero-delay kernels, which the processor's first prepare pays once
// per process; and the heap one bay's prepare takes at each rate.

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/SlotDispatch.h"
#include "dsp/rack_tone/ToneKernelCache.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr int block = 512;

    void reportPerSample (benchmark::State& state)
    {
        state.SetItemsProcessed ((int64_t) state.iterations() * block);
        state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * block * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    std::unique_ptr<RackSlotState> preparedBay (double rate)
    {
        auto slot = std::make_unique<RackSlotState>();
        slot->sampleRate = rate;
        prepareSlotDelay (*slot, rate);
        resetSlotEngines (*slot);
        return slot;
    }

    void runBay (benchmark::State& state, int kind, double rate)
    {
        auto slot = preparedBay (rate);
        RackSlotParams params;
        defaultSlotParams (params);
        params.engineType = moduleKindToDspType (kind);
        params.mix = 1.0f;
        params.ox15.ox_nr = false;

        std::vector<float> left (block), right (block), ramp (block, 1.0f), l, r;
        for (int i = 0; i < block; ++i)
        {
            left[(size_t) i] = 0.5f * (float) std::sin (2.0 * M_PI * 220.0 * i / rate) + 0.2f * (float) std::sin (2.0 * M_PI * 3100.0 * i / rate);
            right[(size_t) i] = 0.8f * left[(size_t) i];
        }
        for (auto _ : state)
        {
            l = left;
            r = right;
            float* channels[] { l.data(), r.data() };
            runSlotEngine (*slot, channels, 2, block, params, ramp.data());
            benchmark::DoNotOptimize (l.data());
        }
        reportPerSample (state);
    }

    void dl88Bay (benchmark::State& state) { runBay (state, ModuleKind::dl88, 48000.0); }
    void ox15Bay (benchmark::State& state) { runBay (state, ModuleKind::ox15, (double) state.range (0)); }

    /** Once per process, so one iteration: the time the first prepareToPlay spends on the
        kernels of every zero-delay path, the tape recorder's 38 included. */
    void firstZeroDelayKernelBuild (benchmark::State& state)
    {
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            prepareToneKernels();
            state.counters["seconds"] = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        }
    }

    /** The heap that preparing one bay takes at a rate (every engine of the bay, the
        colour unit's and the tape recorder's convolvers the largest part). */
    void bayHeapAfterPrepare (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        for (auto _ : state)
        {
            auto slot = std::make_unique<RackSlotState>();
            const auto before = mallinfo2().uordblks;
            slot->sampleRate = rate;
            prepareSlotDelay (*slot, rate);
            const auto after = mallinfo2().uordblks;
            state.counters["MB"] = (double) (after - before) / (1024.0 * 1024.0);
        }
    }
}

BENCHMARK (firstZeroDelayKernelBuild)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (dl88Bay);
BENCHMARK (ox15Bay)->Arg (48000)->Arg (96000)->Arg (192000);
BENCHMARK (bayHeapAfterPrepare)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Iterations (1);
