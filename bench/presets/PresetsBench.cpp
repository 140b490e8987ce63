#include "platform/AppDataFolder.h"
#include "presets/CustomFilterFit.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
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

// The custom filter editor fits on every edit: points spread over -4..+4 octaves around
// a 1 kHz band at 48 kHz (a definition holds at most 32 points; from two points on, the
// widest drawing gets the full row of 20 bells).
static void FitCustomFilter (benchmark::State& state)
{
    const int points = (int) state.range (0);
    CustomFilterDef def;
    def.pointCount = points;
    for (int i = 0; i < points; ++i)
    {
        const float x = points == 1 ? 0.0f : -4.0f + 8.0f * (float) i / (float) (points - 1);
        def.points[(size_t) i] = { x, points == 1 ? 6.0f : 6.0f * std::sin (1.3f * x) };
    }

    float residual = 0.0f;
    for (auto _ : state)
    {
        auto copy = def;
        residual = fitCustomFilter (copy, 48000.0, 1000.0);
        benchmark::DoNotOptimize (copy);
    }
    def.bankCount = 0;
    fitCustomFilter (def, 48000.0, 1000.0);
    state.SetLabel ((juce::String (def.bankCount) + " sections, residual " + juce::String (residual, 3) + " dB").toRawUTF8());
}
BENCHMARK (FitCustomFilter)->Arg (1)->Arg (13)->Arg (32)->Unit (benchmark::kMicrosecond);

// The preset menu rereads the folder whenever it rebuilds its lists.
static void ListPresetFolder (benchmark::State& state)
{
    TempFolder temp;
    ScopedAppDataFolderOverride scope (temp.folder);
    PresetValues values;
    {
        auto processor = std::make_unique<TAVIAudioProcessor>();
        values = makeFactoryPresetEntry (processor->parameters, factoryPreset ("Lead Vocal Polish")).values;
        for (int i = 0; i < (int) state.range (0); ++i)
            writePresetFile ("Preset " + juce::String (i), values);
    }

    size_t listed = 0;
    for (auto _ : state)
        listed = listPresetFiles().size();
    state.SetLabel ((juce::String ((int) listed) + " presets of " + juce::String ((int) values.size()) + " values each").toRawUTF8());
}
BENCHMARK (ListPresetFolder)->Arg (200)->Unit (benchmark::kMillisecond);
