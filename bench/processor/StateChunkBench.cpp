#include "processor/TAVIAudioProcessor.h"
#include "platform/AppDataFolder.h"

#include <benchmark/benchmark.h>

// Hosts ask for the state often (autosave, undo snapshots, every session save): the
// cached answer must be near free, a full save and a load well below a frame of a UI.
namespace
{
    struct BenchAppData
    {
        BenchAppData() : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                     .getNonexistentChildFile ("tavi-bench", "", false)),
                         scope (folder) {}
        ~BenchAppData() { folder.deleteRecursively(); }
        juce::File folder;
        ScopedAppDataFolderOverride scope;
    };
}

static void StateSaveCached (benchmark::State& state)
{
    BenchAppData appData;
    auto p = std::make_unique<TAVIAudioProcessor>();
    juce::MemoryBlock block;
    p->getStateInformation (block);

    for (auto _ : state)
    {
        p->getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
    state.SetLabel ("nothing changed since the last save");
}
BENCHMARK (StateSaveCached)->Unit (benchmark::kMicrosecond);

static void StateSaveAfterChange (benchmark::State& state)
{
    BenchAppData appData;
    auto p = std::make_unique<TAVIAudioProcessor>();
    auto* gain = p->parameters.getParameter ("b1_gain");
    juce::MemoryBlock block;
    float v = 0.0f;

    for (auto _ : state)
    {
        v = v > 0.5f ? 0.25f : 0.75f;
        gain->setValueNotifyingHost (v);
        p->getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
    state.SetLabel ("full serialisation of the whole tree");
}
BENCHMARK (StateSaveAfterChange)->Unit (benchmark::kMillisecond);

static void StateLoad (benchmark::State& state)
{
    BenchAppData appData;
    auto p = std::make_unique<TAVIAudioProcessor>();
    juce::MemoryBlock block;
    p->getStateInformation (block);

    for (auto _ : state)
        p->setStateInformation (block.getData(), (int) block.getSize());
    state.SetLabel ("validate, parse, replace, rebuild links and filters");
}
BENCHMARK (StateLoad)->Unit (benchmark::kMillisecond);
