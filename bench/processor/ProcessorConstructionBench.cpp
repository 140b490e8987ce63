#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

// Hosts build one processor per plug-in instance, often many at session load: a
// construction must stay well under a few hundred milliseconds.
static void ProcessorConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto processor = std::make_unique<TAVIAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());
    }
    state.SetLabel ("one processor with its whole parameter layout");
}
BENCHMARK (ProcessorConstruction)->Unit (benchmark::kMillisecond)->Iterations (5);
