#include "processor/TAVIAudioProcessor.h"
#include "parameters/ParameterLayout.h"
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

    void setPlain (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        if (auto* param = p.parameters.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    /** A song as a session holds it: 24 bands of mixed shapes (creative models and
        dynamic bands among them) and a compressor in the first bay. */
    std::unique_ptr<TAVIAudioProcessor> makeSong()
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        for (int b = 0; b < 24; ++b)
        {
            setPlain (*p, bandParamId (b, "used"), 1.0f);
            setPlain (*p, bandParamId (b, "on"), 1.0f);
            setPlain (*p, bandParamId (b, "type"), (float) (b % 10));
            setPlain (*p, bandParamId (b, "freq"), 40.0f * std::pow (1.3f, (float) b));
            setPlain (*p, bandParamId (b, "gain"), (float) (b % 7) - 3.0f);
            setPlain (*p, bandParamId (b, "q"), 0.5f + 0.1f * (float) b);
            if (b % 4 == 1)
                setPlain (*p, bandParamId (b, "adv"), (float) (1 + b % 35));
            if (b % 5 == 2)
                setPlain (*p, bandParamId (b, "dyn"), 1.0f);
        }
        setPlain (*p, bayParamId (0, "type"), 1.0f);
        return p;
    }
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

static void StateSaveSong (benchmark::State& state)
{
    BenchAppData appData;
    auto p = makeSong();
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
    state.SetLabel ((juce::String ((int) (block.getSize() / 1024)) + " KB, 24 bands and a compressor").toStdString());
}
BENCHMARK (StateSaveSong)->Unit (benchmark::kMillisecond);

static void StateLoadSong (benchmark::State& state)
{
    BenchAppData appData;
    auto song = makeSong();
    juce::MemoryBlock block;
    song->getStateInformation (block);
    auto p = std::make_unique<TAVIAudioProcessor>();

    for (auto _ : state)
        p->setStateInformation (block.getData(), (int) block.getSize());
    state.SetLabel ((juce::String ((int) (block.getSize() / 1024)) + " KB, 24 bands and a compressor").toStdString());
}
BENCHMARK (StateLoadSong)->Unit (benchmark::kMillisecond);

// A load that changes every parameter: an empty processor takes the song, then the song
// goes back to defaults, in turn, as a host switching between two sessions does.
static void StateLoadSongInTurnWithDefaults (benchmark::State& state)
{
    BenchAppData appData;
    auto song = makeSong();
    juce::MemoryBlock songBlock, emptyBlock;
    song->getStateInformation (songBlock);
    auto p = std::make_unique<TAVIAudioProcessor>();
    p->getStateInformation (emptyBlock);
    bool toSong = true;

    for (auto _ : state)
    {
        const auto& b = toSong ? songBlock : emptyBlock;
        p->setStateInformation (b.getData(), (int) b.getSize());
        toSong = ! toSong;
    }
    state.SetLabel ("alternating song and default chunks");
}
BENCHMARK (StateLoadSongInTurnWithDefaults)->Unit (benchmark::kMillisecond);

// The same two with a fixed number of rounds, for instruction counts under a profiler.
BENCHMARK (StateSaveSong)->Name ("StateSaveSongFixed")->Unit (benchmark::kMillisecond)->Iterations (20);
BENCHMARK (StateLoadSongInTurnWithDefaults)->Name ("StateLoadSongInTurnFixed")->Unit (benchmark::kMillisecond)->Iterations (20);

