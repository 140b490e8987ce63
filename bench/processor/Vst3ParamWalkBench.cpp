#include "processor/TAVIAudioProcessor.h"

#include <juce_audio_processors/utilities/juce_FlagCache.h>

#include <benchmark/benchmark.h>

#include <memory>

// What JUCE's VST3 client spends after every process call that carries an output
// parameter list: it walks the change flags of every parameter of the plug-in (JUCE's own
// flag cache, sized for this processor's parameter count), here with no flag set, as in a
// block in which nothing changed.

static void Vst3ClientParameterFlagWalk (benchmark::State& state)
{
    const auto count = std::make_unique<TAVIAudioProcessor>()->getParameters().size();   // megabytes: never on the stack
    juce::FlaggedFloatCache<1> cache ((size_t) count);
    int seen = 0;
    for (auto _ : state)
    {
        cache.ifSet ([&] (size_t, float, uint32_t) { ++seen; });
        benchmark::DoNotOptimize (seen);
    }
    state.counters["parameters"] = (double) count;
}
BENCHMARK (Vst3ClientParameterFlagWalk)->Unit (benchmark::kMicrosecond);
