#include "editor/eq_display/EqDisplay.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The display's paint has to fit the repaint divider's budget: at 60 Hz it keeps one
// repaint per frame while a paint takes at most 0.45 x 16.7 ms, about 7.5 ms.

namespace
{
    void setPlain (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    /** 24 bands of mixed shapes (bells, shelves, cuts) and slopes. */
    void addMixedBands (TAVIAudioProcessor& p)
    {
        for (int b = 0; b < 24; ++b)
        {
            const int type = b % 6 == 5 ? 3 : b % 5;
            setPlain (p, bandParamId (b, "type"), (float) type);
            setPlain (p, bandParamId (b, "freq"), 40.0f * std::pow (1.3f, (float) b));
            setPlain (p, bandParamId (b, "gain"), (float) (b % 7) - 3.0f);
            setPlain (p, bandParamId (b, "q"), 0.7f + 0.1f * (float) b);
            setPlain (p, bandParamId (b, "slope"), (float) (b % 8));
            setPlain (p, bandParamId (b, "on"), 1.0f);
            setPlain (p, bandParamId (b, "used"), 1.0f);
        }
    }

    struct PaintRig
    {
        PaintRig()
        {
            processor->sampleRate = 48000.0;
            display->setSize (980, 460);
            display->setView (0);
            addMixedBands (*processor);
            display->model().selectedBand = 4;
            for (int i = 0; i < 200; ++i)
                display->tick (t += 16.7);
            live (0.0);
        }

        /** A moving spectrum in both lanes, as music leaves it, with peak lines above. */
        void live (double phase)
        {
            for (int lane = 0; lane < 2; ++lane)
            {
                auto& level = display->analyser().levelDb[(size_t) lane];
                auto& peak = display->analyser().peakDb[(size_t) lane];
                for (int k = 0; k < 4096; ++k)
                {
                    const float octave = std::log2 (std::max ((float) k, 1.0f) / 40.0f);
                    level[(size_t) k] = -45.0f - 4.5f * octave + 6.0f * (float) std::sin (k * 0.05 + phase);
                    peak[(size_t) k] = level[(size_t) k] + 4.0f;
                }
            }
            display->analyser().laneSilent = { false, false };
        }

        std::unique_ptr<TAVIAudioProcessor> processor = std::make_unique<TAVIAudioProcessor>();
        std::unique_ptr<EqDisplay> display = std::make_unique<EqDisplay> (*processor);
        double t = 1000.0;
    };

    void paintInto (EqDisplay& d, juce::Image& target, float scale)
    {
        juce::Graphics g (target);
        if (scale != 1.0f)
            g.addTransform (juce::AffineTransform::scale (scale));
        d.paintEntireComponent (g, true);
    }
}

// Steady 2D paint at 1x: the bands hold still (curve layer cached), the analyser moves.
static void BM_DisplayPaintSteadyLiveAnalyser (benchmark::State& state)
{
    PaintRig rig;
    const float scale = (float) state.range (0) / 100.0f;
    juce::Image target (juce::Image::ARGB, juce::roundToInt (980 * scale), juce::roundToInt (460 * scale), true);
    double phase = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.live (phase += 0.2);
        state.ResumeTiming();
        paintInto (*rig.display, target, scale);
    }
    state.counters["paintMsAverage"] = rig.display->painter().paintMsAverage;
}
BENCHMARK (BM_DisplayPaintSteadyLiveAnalyser)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);

// The first paint of a display: every layer, the grid and all 24 curves built.
static void BM_DisplayFirstPaint (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto rig = std::make_unique<PaintRig>();
        juce::Image target (juce::Image::ARGB, 980, 460, true);
        state.ResumeTiming();
        paintInto (*rig->display, target, 1.0f);
        state.PauseTiming();
        rig.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_DisplayFirstPaint)->Unit (benchmark::kMillisecond)->Iterations (20);

// A gain moving on every paint: the curve layer is rendered again each time.
static void BM_DisplayPaintMovingBand (benchmark::State& state)
{
    PaintRig rig;
    juce::Image target (juce::Image::ARGB, 980, 460, true);
    float gain = 0.0f;
    for (auto _ : state)
    {
        rig.display->model().nodeGain[4] = std::sin (gain += 0.1f) * 6.0f;
        paintInto (*rig.display, target, 1.0f);
    }
}
BENCHMARK (BM_DisplayPaintMovingBand)->Unit (benchmark::kMillisecond);
