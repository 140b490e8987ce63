#include "editor/eq_display/EqDisplay.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "editor/look/EditorSeams.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// Hover tests run on every pointer move over all 100 bands and must stay far below a
// frame; a group drag writes every picked band once per frame on top of the frame update.

namespace
{
    void setPlain (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    void addBand (TAVIAudioProcessor& p, int b, float freq, float gain)
    {
        setPlain (p, bandParamId (b, "type"), 0.0f);
        setPlain (p, bandParamId (b, "freq"), freq);
        setPlain (p, bandParamId (b, "gain"), gain);
        setPlain (p, bandParamId (b, "on"), 1.0f);
        setPlain (p, bandParamId (b, "used"), 1.0f);
    }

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
            processor = std::make_unique<TAVIAudioProcessor>();
            processor->sampleRate = 48000.0;
            seamsScope = std::make_unique<ScopedEditorSeams> (EditorSeams { [this] { return clockMs; }, {}, {} });
            display = std::make_unique<EqDisplay> (*processor);
            display->setSize (980, 460);
            display->setAnalyzerOn (false);
        }

        void frame()
        {
            clockMs += 16.7;
            display->tick (clockMs);
        }

        double clockMs = 1000.0;

        std::unique_ptr<ScopedEditorSeams> seamsScope;
        std::unique_ptr<TAVIAudioProcessor> processor;
        std::unique_ptr<EqDisplay> display;
    };
}

static void DisplayMouseMoveOver100UsedBands (benchmark::State& state)
{
    Rig rig;
    for (int b = 0; b < 100; ++b)
        addBand (*rig.processor, b, 20.0f * std::pow (1.07f, (float) b), (float) (b % 11) - 5.0f);
    rig.display->model().selectedBand = 40;
    for (int i = 0; i < 90; ++i)
        rig.frame();   // the readout of the selected band is up, so the value texts are tested too

    auto& d = *rig.display;
    int i = 0;
    for (auto _ : state)
    {
        // Sweep across the plot: over nodes, the readout and empty area.
        const float x = 10.0f + (float) (i * 37 % 856), y = 24.0f + (float) (i * 53 % 414);
        d.mouseMove (eventAt (d, { x, y }, {}, false));
        benchmark::DoNotOptimize (d.input().hoverBand);
        ++i;
    }
}
BENCHMARK (DisplayMouseMoveOver100UsedBands)->Unit (benchmark::kMicrosecond);

static void DisplayThreeBandGroupDragFrame (benchmark::State& state)
{
    Rig rig;
    addBand (*rig.processor, 0, 200.0f, 0.0f);
    addBand (*rig.processor, 1, 800.0f, 3.0f);
    addBand (*rig.processor, 2, 3000.0f, -3.0f);
    auto& d = *rig.display;
    for (int i = 0; i < 90; ++i)
        rig.frame();
    for (int b : { 0, 1, 2 })
        d.model().picked[(size_t) b] = true;

    const auto start = d.model().nodePosition (1);
    const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
    d.mouseDown (eventAt (d, start, left, false));
    int i = 0;
    for (auto _ : state)
    {
        // One pointer event and one frame: the frame writes the three bands and animates.
        const float phase = (float) (i++ % 200) / 200.0f * juce::MathConstants<float>::twoPi;
        d.mouseDrag (eventAt (d, start + juce::Point<float> (120.0f * std::sin (phase), 60.0f * std::cos (phase) - 60.0f), left, true));
        rig.frame();
    }
    d.mouseUp (eventAt (d, start, {}, true));
}
BENCHMARK (DisplayThreeBandGroupDragFrame)->Unit (benchmark::kMicrosecond);
