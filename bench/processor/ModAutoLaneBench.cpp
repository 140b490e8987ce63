/*
 * Measures two reads of shared state in isolation: evaluating a full set of lanes at a moving
 * position, and copying one published filter definition. Each benchmark fills its data once before
 * the timed loop, which then repeats the one call.
 */
#include "processor/ModAutoLane.h"
#include "presets/CustomFilterStore.h"

#include <benchmark/benchmark.h>

// Both run on the audio thread once per block: the worst case must stay a tiny part
// of a block's budget.
static void ModAutoLanesFullEvaluation (benchmark::State& state)
{
    std::atomic<int> lock { 0 };
    ModAutoLaneSet lanes {};
    std::array<std::atomic<int>, numModAutoLanes> bands {};
    for (int id = 0; id < numModAutoLanes; ++id)
    {
        lanes[(size_t) id].enabled = true;
        // Ranges one unit long alternate with gaps of one unit: range 3 spans 6 to 7, and the last
        // of 96 ends at 191.
        for (int r = 0; r < ModAutoLane::maxRanges; ++r)
            lanes[(size_t) id].setRange (r * 2.0, r * 2.0 + 1.0, true);
        bands[(size_t) id].store (id);
    }

    std::array<std::uint8_t, numModAutoLanes> moduleActive {};
    std::array<std::uint8_t, 100> bandActive {};
    std::atomic<std::uint64_t> mask { 0 };
    double position = 0.0;

    for (auto _ : state)
    {
        // Steps of 0.37 land in ranges and gaps, then past every range from 191 on, until the
        // wrap.
        position = position > 300.0 ? 0.0 : position + 0.37;
        evaluateModAutoLanes (lock, lanes, bands, position, moduleActive, bandActive, mask);
        benchmark::DoNotOptimize (mask.load());
    }
    state.SetLabel ("48 lanes of 96 ranges, one block");
}
BENCHMARK (ModAutoLanesFullEvaluation)->Unit (benchmark::kNanosecond);

static void CustomFilterRead (benchmark::State& state)
{
    CustomFilterStore store;
    CustomFilterDef def;
    def.layerCount = 6;
    def.pointCount = 32;
    def.bankCount = 22;
    store.publish (10, def);

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (store.read (10, def));
        benchmark::ClobberMemory();
    }
    state.SetLabel ("one band's drawn filter under its counter");
}
BENCHMARK (CustomFilterRead)->Unit (benchmark::kNanosecond);
