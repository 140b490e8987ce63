#include "tests/realtime/InstanceMemory.h"

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackSlotState.h"

#include <benchmark/benchmark.h>

#include <chrono>

// What one more instance costs a session in resident memory ("MB"), for the three songs
// of the memory test, at 48 and 96 kHz: the figure a session of dozens of instances
// multiplies.
static void InstanceMemory (benchmark::State& state)
{
    const auto song = (instancememory::Song) state.range (0);
    const double rate = (double) state.range (1);
    double mb = 0.0;
    for (auto _ : state)
        mb = instancememory::bytesPerAddedInstanceAlone (song, rate) / (1024.0 * 1024.0);
    state.counters["MB"] = mb;
    state.SetLabel (instancememory::songName (song));
}
BENCHMARK (InstanceMemory)->ArgsProduct ({ { 0, 1, 2 }, { 48000, 96000 } })->Unit (benchmark::kMillisecond)->Iterations (1);

// The same after eight seconds of playing, once every line the song writes has come
// round once (the analyser rings, the phase-mode engine's spectra line).
static void InstanceMemorySteady (benchmark::State& state)
{
    const auto song = (instancememory::Song) state.range (0);
    double mb = 0.0;
    for (auto _ : state)
        mb = instancememory::bytesPerAddedInstanceAlone (song, 48000.0, 8.0) / (1024.0 * 1024.0);
    state.counters["MB"] = mb;
    state.SetLabel (instancememory::songName (song));
}
BENCHMARK (InstanceMemorySteady)->DenseRange (0, 2)->Unit (benchmark::kMillisecond)->Iterations (1);

// How long the message thread takes to give a bay the engines of a kind a host has just
// automated into it ("ms"): the bay sounds at the next timer tick (within 33 ms) plus
// this, then fades in over 20 ms. The heaviest kinds, at 48 and 192 kHz.
static void BayKindExchange (benchmark::State& state)
{
    const int kind = (int) state.range (0);
    const double rate = (double) state.range (1);
    auto bay = std::make_unique<RackSlotState>();
    bay->sampleRate = rate;
    double first = -1.0, again = 1.0e9;
    for (auto _ : state)
    {
        releaseSlotEngines (*bay);
        const auto start = std::chrono::steady_clock::now();
        releaseSlotEngines (*bay);
        prepareSlotEnginesForKind (*bay, kind, rate);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (first < 0.0)
            first = took.count();   // includes tables made once per process at this rate
        else
            again = std::min (again, took.count());
    }
    state.counters["first_ms"] = first;
    state.counters["ms"] = again;
    state.SetLabel (moduleKindModelCode (kind));
}
BENCHMARK (BayKindExchange)->ArgsProduct ({ { 26, 27, 29, 30, 35, 38, 39, 41, 42, 43 }, { 48000, 192000 } })
    ->Unit (benchmark::kMillisecond)->Iterations (3);
