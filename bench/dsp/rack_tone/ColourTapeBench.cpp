// The vintage colour unit and the tape recorder through the slot dispatch in 512-sample
// stereo blocks ("ns/sample" per stereo sample): the colour unit at 48 kHz, the tape
// recorder at 48, 96 and 192 kHz (noise reduction off, so the hiss path runs too); the
// first build of the zero-delay kernels, which the processor's first prepare pays once
// per process; and the heap one bay's prepare takes at each rate.

#include "bench/dsp/rack/BayBench.h"
#include "dsp/rack_tone/ToneKernelCache.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>

namespace
{
    using namespace rackbench;

    void runBay (benchmark::State& state, int kind, double rate)
    {
        auto slot = makeBay (rate, true);
        auto params = bayParams (kind);
        params.ox15.ox_nr = false;
        const Program program ({ { 0.5f, 220.0 }, { 0.2f, 3100.0 } }, rate);
        timeBay (state, *slot, params, program);
        reportPerSample (state, true);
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
