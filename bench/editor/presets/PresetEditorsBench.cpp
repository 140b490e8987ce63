#include "editor/shell/TAVIAudioProcessorEditor.h"
#include "parameters/ParameterLayout.h"
#include "platform/AppDataFolder.h"
#include "presets/CustomFilterFiles.h"
#include "presets/CustomFilterFit.h"
#include "editor/presets/CustomFilterPanel.h"
#include "presets/PresetFiles.h"
#include "processor/TAVIAudioProcessor.h"
#include "editor/look/EditorSeams.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
    /** An editor on a private application-data folder, with band 3 used at 1 kHz. */
    struct OpenEditor
    {
        explicit OpenEditor (const std::function<void()>& fillFolder = {})
        {
            folder.createDirectory();
            if (fillFolder)
                fillFolder();
            processor = std::make_unique<TAVIAudioProcessor>();
            seamsScope = std::make_unique<ScopedEditorSeams> (EditorSeams { [this] { return nowMs; }, {}, {} });
            processor->prepareToPlay (48000.0, 256);
            editor.reset (static_cast<TAVIAudioProcessorEditor*> (processor->createEditor()));
            editor->coverDone = true;
            editor->guideStarted = true;
            for (const auto& [suffix, value] : { std::pair<const char*, float> { "used", 1.0f }, { "freq", 1000.0f } })
                if (auto* p = processor->parameters.getParameter (bandParamId (2, suffix)))
                    p->setValueNotifyingHost (p->convertTo0to1 (value));
        }

        ~OpenEditor()
        {
            editor.reset();
            processor.reset();
            folder.deleteRecursively();
        }

        juce::File folder { juce::File::createTempFile ("tavi-bench-appdata") };
        ScopedAppDataFolderOverride scope { folder };
        double nowMs = 1000.0;
        std::unique_ptr<ScopedEditorSeams> seamsScope;
        std::unique_ptr<TAVIAudioProcessor> processor;
        std::unique_ptr<TAVIAudioProcessorEditor> editor;
    };

    CustomFilterDef someDrawing (int seed)
    {
        CustomFilterDef def;
        def.pointCount = 8;
        for (int i = 0; i < 8; ++i)
            def.points[(size_t) i] = { -3.0f + 0.8f * (float) i, 4.0f * std::sin (0.7f * (float) (i + seed)) };
        fitCustomFilter (def, 48000.0, 1000.0);
        return def;
    }
}

// One mouse step of a freehand stroke over 4 octaves (49 bins of 1/12 octave): the bins
// are filled and smoothed, the points laid, the curve fitted and published to the band.
static void StrokeStep (benchmark::State& state)
{
    OpenEditor e;
    e.editor->customFilterEditor.openCustomFilterEditor (2);
    auto& panel = e.editor->customFilterEditor.customFilterPanel;
    auto& curve = panel.curve;
    auto at = [&curve] (double octaves, double db) {
        return juce::Point<float> (curve.xForFrequency (1000.0 * std::pow (2.0, octaves)), curve.yForGain (db));
    };
    curve.strokeBase = panel.definition;
    curve.strokeBins.clear();
    curve.stroking = false;
    curve.addStrokeSample (at (-2.0, -6.0));
    curve.addStrokeSample (at (2.0, 6.0));
    panel.flushApply();

    int i = 0;
    for (auto _ : state)
    {
        // Back and forth across the span, so every step redraws a part of it.
        const double o = -2.0 + 4.0 * (double) ((i++ * 7) % 49) / 48.0;
        curve.addStrokeSample (at (o, 6.0 * std::sin (3.0 * o)));
        panel.flushApply();
    }
    state.SetLabel ((juce::String ((int) curve.strokeBins.size()) + " bins, " + juce::String (panel.definition.pointCount)
                     + " points, " + juce::String (panel.definition.bankCount) + " sections").toRawUTF8());
}
BENCHMARK (StrokeStep)->Unit (benchmark::kMicrosecond);

// Building the band shape menu (which lists the library from disk) with 200 saved drawings.
static void BuildBandShapeMenu (benchmark::State& state)
{
    OpenEditor e ([] {
        for (int i = 0; i < 200; ++i)
            saveCustomFilter ("Drawing " + juce::String (i), someDrawing (i));
    });
    for (auto _ : state)
        e.editor->bandControls.buildBandTypeMenu();
    state.SetLabel ((juce::String ((int) e.editor->bandControls.shapeMenu.savedCustomFilters().size()) + " saved drawings").toRawUTF8());
}
BENCHMARK (BuildBandShapeMenu)->Unit (benchmark::kMillisecond);

// Rebuilding the preset menu (63 factory entries and the presets folder) with 200 user presets.
static void RebuildPresetMenu (benchmark::State& state)
{
    OpenEditor e ([] {
        PresetValues values;
        for (int b = 0; b < 8; ++b)
        {
            values[bandParamId (b, "used")] = 1.0f;
            values[bandParamId (b, "freq")] = 0.1f * (float) b;
            values[bandParamId (b, "gain")] = 0.6f;
        }
        for (int i = 0; i < 200; ++i)
            writePresetFile ("Preset " + juce::String (i), values);
    });
    for (auto _ : state)
        e.editor->presetMenu.rebuildPresetMenu();
    state.SetLabel ((juce::String ((int) e.editor->presetMenu.userPresets().size()) + " user presets").toRawUTF8());
}
BENCHMARK (RebuildPresetMenu)->Unit (benchmark::kMillisecond);

// The open drawn-filter card drawn once, as the frames draw it for its light band: from
// its kept frosted background (Arg 0), or with that background made afresh, as after a
// change of the display behind it (Arg 1).
static void DrawnFilterCardPaint (benchmark::State& state)
{
    OpenEditor e;
    e.editor->customFilterEditor.openCustomFilterEditor (2);
    auto& panel = e.editor->customFilterEditor.customFilterPanel;
    panel.setAlpha (1.0f);
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    const bool fresh = state.range (0) != 0;
    for (auto _ : state)
    {
        if (fresh)
            panel.backdropCache.invalidate();
        juce::Graphics g (image);
        panel.paintEntireComponent (g, true);
    }
    state.SetLabel (fresh ? "background made afresh" : "kept background");
}
BENCHMARK (DrawnFilterCardPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
