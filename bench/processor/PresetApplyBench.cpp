#include "platform/AppDataFolder.h"
#include "presets/FactoryPresets.h"
#include "processor/PresetApply.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    /** A temporary application-data folder for the run, so no benchmark reads or writes
        the user's own presets. */
    struct TempFolder
    {
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("tavi-bench-presets", {}, false);
        TempFolder() { folder.createDirectory(); }
        ~TempFolder() { folder.deleteRecursively(); }
    };

    const FactoryPreset& factoryPreset (const juce::String& name)
    {
        for (const auto& p : buildFactoryPresets())
            if (p.name == name)
                return p;
        return buildFactoryPresets().front();
    }
}

// Picking a factory preset from the menu: every changed band parameter as one host
// gesture, all inside one undo step. Two full presets take turns so each apply changes
// the bands of both.
static void ApplyFactoryPreset (benchmark::State& state)
{
    TempFolder temp;
    ScopedAppDataFolderOverride scope (temp.folder);
    auto processor = std::make_unique<TAVIAudioProcessor>();
    auto& tree = processor->parameters;
    const PresetEntry entries[] = { makeFactoryPresetEntry (tree, factoryPreset ("Lead Vocal Polish")),
                                    makeFactoryPresetEntry (tree, factoryPreset ("Hum Removal 60 Hz")) };

    int turn = 0;
    for (auto _ : state)
        applyPresetValues (tree, entries[turn++ & 1]);
    state.SetLabel ("\"Lead Vocal Polish\" and \"Hum Removal 60 Hz\" in turn");
}
BENCHMARK (ApplyFactoryPreset)->Unit (benchmark::kMillisecond);
