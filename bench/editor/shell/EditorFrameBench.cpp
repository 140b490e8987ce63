#include "editor/shell/TAVIAudioProcessorEditor.h"
#include "platform/AppDataFolder.h"
#include "processor/TAVIAudioProcessor.h"
#include "editor/look/EditorSeams.h"

#include <benchmark/benchmark.h>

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
