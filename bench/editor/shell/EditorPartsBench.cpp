/*
 * Times opening and closing the editor, and a ticked and painted frame at rest or during a drag. A
 * shared rig holds a processor already set to 24 bands, but makes no editor until asked, so that
 * the opening itself can be timed. Frames run on a stepped clock, 16.7 ms apart, and the drag is
 * made of mouse events handed straight to the plot.
 */
#include "editor/look/EditorSeams.h"
#include "editor/shell/TAVIAudioProcessorEditor.h"
#include "parameters/ParameterLayout.h"
#include "platform/AppDataFolder.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// What the editor costs as a whole: opening it, and one displayed frame (the frame work
// and the paint of the whole window at 1x) at rest and while a band is dragged, with
// 24 bands in use.

namespace
{
    void setPlain (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        if (auto* param = p.parameters.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    // Spreads the bands over the whole range in equal ratios: band 0 at 30 Hz, band 10 near 520
    // Hz, band 23 near 21.2 kHz. Gains run from -4 to 4 and types from 0 to 2, so band 10 gets
    // gain -3 and type 1.
    void use24Bands (TAVIAudioProcessor& p)
    {
        for (int b = 0; b < 24; ++b)
        {
            setPlain (p, bandParamId (b, "used"), 1.0f);
            setPlain (p, bandParamId (b, "freq"), 30.0f * std::pow (1.33f, (float) b));
            setPlain (p, bandParamId (b, "gain"), (float) (b % 9) - 4.0f);
            setPlain (p, bandParamId (b, "type"), (float) (b % 3));
        }
    }

    // Positions are in the component's own coordinates. Each event also carries its own position
    // and time as those of the mouse-down, so its distance from the drag's start reads as zero.
    juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, at, now, 1, dragged);
    }

    struct Rig
    {
        Rig()
        {
            folder.createDirectory();
            processor = std::make_unique<TAVIAudioProcessor>();   // too large for the stack
            processor->sampleRate = 48000.0;
            use24Bands (*processor);
        }

        // The editor refers to the processor, so it goes first. It may be null here, when open()
        // was never called, and the reset then does nothing.
        ~Rig()
        {
            editor.reset();
            processor.reset();
            folder.deleteRecursively();
        }

        // The cover isn't switched off in this rig; 200 unpainted frames give the opening 3.34 s
        // of stepped time to play out before the timing starts.
        void open()
        {
            editor.reset (static_cast<TAVIAudioProcessorEditor*> (processor->createEditor()));
            for (int i = 0; i < 200; ++i)
                frame (false);
        }

        void frame (bool paint)
        {
            nowMs += 16.7;
            editor->frameTick();
            if (paint)
            {
                auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
                benchmark::DoNotOptimize (image);
            }
        }

        juce::File folder { juce::File::createTempFile ("tavi-bench-appdata") };
        ScopedAppDataFolderOverride scope { folder };
        double nowMs = 1000.0;
        // Declared after the clock value it reads and before the editor, so the override is there
        // for as long as an editor is.
        ScopedEditorSeams seams { { [this] { return nowMs; }, {}, {} } };
        std::unique_ptr<TAVIAudioProcessor> processor;
        std::unique_ptr<TAVIAudioProcessorEditor> editor;
    };
}

static void BM_EditorOpen24Bands (benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
    {
        // The processor and its bands stay from pass to pass; only the editor is made anew. Its
        // destruction is inside the timing too, and no frame is run.
        rig.editor.reset (static_cast<TAVIAudioProcessorEditor*> (rig.processor->createEditor()));
        benchmark::DoNotOptimize (rig.editor.get());
        rig.editor.reset();
    }
}
BENCHMARK (BM_EditorOpen24Bands)->Unit (benchmark::kMillisecond);

static void BM_EditorFrameAtRest24Bands (benchmark::State& state)
{
    Rig rig;
    rig.open();
    for (auto _ : state)
        rig.frame (true);
}
BENCHMARK (BM_EditorFrameAtRest24Bands)->Unit (benchmark::kMillisecond);

static void BM_EditorFrameDraggingBand24Bands (benchmark::State& state)
{
    Rig rig;
    rig.open();
    auto& d = rig.editor->eqDisplay;
    // Taken once, before the drag moves the node, so all the offsets below are measured from the
    // same point.
    const auto start = d.model().nodePosition (10);
    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    d.mouseDown (eventAt (d, start, left, false));
    int i = 0;
    for (auto _ : state)
    {
        // One loop takes 200 frames. The offset starts at (0, 0), so the node doesn't jump at the
        // first drag; it is (120, -60) at frame 50 and (0, -120) at frame 100, then returns.
        const float phase = (float) (i++ % 200) / 200.0f * juce::MathConstants<float>::twoPi;
        d.mouseDrag (eventAt (d, start + juce::Point<float> (120.0f * std::sin (phase), 60.0f * std::cos (phase) - 60.0f), left, true));
        rig.frame (true);
    }
    // Ends the gesture while the editor still exists.
    d.mouseUp (eventAt (d, start, {}, true));
}
BENCHMARK (BM_EditorFrameDraggingBand24Bands)->Unit (benchmark::kMillisecond);
