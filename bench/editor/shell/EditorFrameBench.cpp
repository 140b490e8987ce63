#include "editor/look/EditorSeams.h"
#include "editor/shell/TAVIAudioProcessorEditor.h"
#include "parameters/ParameterLayout.h"
#include "platform/AppDataFolder.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
    /** A processor and its editor on a clock the benchmark steps, with the opening cover
        already gone, in a throw-away settings folder. */
    struct OpenEditor
    {
        OpenEditor()
        {
            folder.createDirectory();
            processor = std::make_unique<TAVIAudioProcessor>();   // too large for the stack
            seamsScope = std::make_unique<ScopedEditorSeams> (EditorSeams { [this] { return nowMs; }, {}, {} });
            editor.reset (static_cast<TAVIAudioProcessorEditor*> (processor->createEditor()));
            editor->coverDone = true;
            editor->coverAlpha = 0.0f;
            for (int i = 0; i < 200; ++i)
                step();
        }

        ~OpenEditor()
        {
            editor.reset();
            processor.reset();
            folder.deleteRecursively();
        }

        void step()
        {
            nowMs += 16.7;
            editor->frameTick();
        }

        juce::File folder { juce::File::createTempFile ("tavi-bench-appdata") };
        ScopedAppDataFolderOverride scope { folder };
        double nowMs = 1000.0;
        std::unique_ptr<ScopedEditorSeams> seamsScope;
        std::unique_ptr<TAVIAudioProcessor> processor;
        std::unique_ptr<TAVIAudioProcessorEditor> editor;
    };
}

// One worked frame of an open editor with nothing moving: what every vertical blank costs.
static void BM_EditorIdleFrameTick (benchmark::State& state)
{
    OpenEditor open;
    for (auto _ : state)
        open.step();
    state.counters["workedFrames"] = (double) open.editor->workedFrames();
}
BENCHMARK (BM_EditorIdleFrameTick)->Unit (benchmark::kMicrosecond);

// The whole editor painted into an image at 1x (980 x 618).
static void BM_EditorFullSnapshot (benchmark::State& state)
{
    OpenEditor open;
    for (auto _ : state)
    {
        auto image = open.editor->createComponentSnapshot (open.editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image);
    }
}
BENCHMARK (BM_EditorFullSnapshot)->Unit (benchmark::kMicrosecond);

// One frame of an open editor with the analyser running under 24 bands: the frame tick
// with a 60 Hz frame's worth of stereo music-like input in the analyser's rings, then the
// editor painted whole at 1x, as a frame that redraws the plot costs.
static void BM_EditorFrameAnalyser24Bands (benchmark::State& state)
{
    OpenEditor open;
    auto& p = *open.processor;
    p.sampleRate = 48000.0;
    auto setPlain = [&p] (const juce::String& id, float value) {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    };
    for (int b = 0; b < 24; ++b)
    {
        setPlain (bandParamId (b, "type"), (float) (b % 6 == 5 ? 3 : b % 5));
        setPlain (bandParamId (b, "freq"), 40.0f * std::pow (1.25f, (float) b));
        setPlain (bandParamId (b, "gain"), (float) (b % 7) - 3.0f);
        setPlain (bandParamId (b, "q"), 0.7f + 0.1f * (float) b);
        setPlain (bandParamId (b, "on"), 1.0f);
        setPlain (bandParamId (b, "used"), 1.0f);
    }
    open.editor->eqDisplay.setAnalyzerOn (true);

    juce::Image frame (juce::Image::ARGB, open.editor->getWidth(), open.editor->getHeight(), true);
    double phase = 0.0;
    for (auto _ : state)
    {
        for (auto& ring : p.analysis.postRings)
        {
            double ph = phase;
            for (int i = 0; i < 800; ++i)
            {
                ring.samples[(size_t) ring.writeIndex] = (float) (0.3 * std::sin (ph) + 0.01 * std::sin (ph * 37.1));
                ring.writeIndex = (ring.writeIndex + 1) & AnalysisRing::mask;
                ph += 0.0917;
            }
            ring.written.fetch_add (800);
        }
        phase += 800 * 0.0917;
        open.step();
        juce::Graphics g (frame);
        open.editor->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame);
    }
    state.SetLabel ("Stereo, 48 kHz, 24 bands, analyser live, tick and whole paint");
}
BENCHMARK (BM_EditorFrameAnalyser24Bands)->Unit (benchmark::kMillisecond);
