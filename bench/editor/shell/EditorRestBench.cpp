#include "editor/look/EditorSeams.h"
#include "editor/shell/TAVIAudioProcessorEditor.h"
#include "platform/AppDataFolder.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

// The editor at rest: what one shown step of the strip's drift costs the window (the
// window's region over the strip cleared and painted again, as the window does), and
// what a frame call that finds nothing to do costs.

namespace
{
    struct RestingEditor
    {
        RestingEditor()
        {
            folder.createDirectory();
            processor = std::make_unique<TAVIAudioProcessor>();
            seamsScope = std::make_unique<ScopedEditorSeams> (EditorSeams { [this] { return nowMs; }, {}, {} });
            editor.reset (static_cast<TAVIAudioProcessorEditor*> (processor->createEditor()));
            editor->coverDone = true;
            editor->coverAlpha = 0.0f;
            editor->guideStarted = true;
            for (int i = 0; i < 400; ++i)
                call (10.0);
            auto& strip = editor->moduleStrip.devicePanel;
            area = editor->getLocalArea (&strip, strip.getLocalBounds());
            window = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        }

        ~RestingEditor()
        {
            editor.reset();
            processor.reset();
            folder.deleteRecursively();
        }

        void call (double ms)
        {
            nowMs += ms;
            editor->frameTick();
        }

        void paintStrip()
        {
            window.clear (window.getBounds());
            juce::Graphics g (window);
            g.setOrigin (-area.getPosition());
            g.reduceClipRegion (area);
            editor->paintEntireComponent (g, true);
        }

        juce::File folder { juce::File::createTempFile ("tavi-bench-appdata") };
        ScopedAppDataFolderOverride scope { folder };
        double nowMs = 1000.0;
        std::unique_ptr<ScopedEditorSeams> seamsScope;
        std::unique_ptr<TAVIAudioProcessor> processor;
        std::unique_ptr<TAVIAudioProcessorEditor> editor;
        juce::Rectangle<int> area;
        juce::Image window;
    };
}

// One shown step at rest: the clock moves on by a resting stride of the drift, the frame
// runs and the window's region over the strip is painted again.
static void BM_EditorRestingStripStep (benchmark::State& state)
{
    RestingEditor rest;
    for (auto _ : state)
    {
        rest.call (DevicePanel::restStride * 1000.0 / 15.0);
        rest.paintStrip();
    }
    state.counters["renders"] = (double) rest.editor->moduleStrip.devicePanel.backgroundRenders;
}
BENCHMARK (BM_EditorRestingStripStep)->Unit (benchmark::kMillisecond);

// A frame call at rest that finds nothing to do (a display without a refresh rate calls
// the frame a hundred times a second; at rest all but a few of them return at once).
static void BM_EditorRestingFrameCall (benchmark::State& state)
{
    RestingEditor rest;
    for (auto _ : state)
    {
        rest.nowMs += 0.001;   // within the same drift step
        rest.editor->frameTick();
    }
    state.counters["resting"] = rest.editor->rest.resting() ? 1.0 : 0.0;
}
BENCHMARK (BM_EditorRestingFrameCall)->Unit (benchmark::kMicrosecond);
