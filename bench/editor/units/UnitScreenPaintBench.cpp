// One repaint of the unit screen at the size it has in the home-page product (904 x 460),
// per view: the transfer plot (VC-1), a response (PQ-1A), the S / non-S text panel (SX-1),
// the Saturation and the Multiband, each at the screen scales 1x and 2x. Every repaint
// recomputes its curves from the bay's values, as the screen does.

#include "editor/units/InstanceScreen.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
    TAVIAudioProcessor& sharedProcessor()
    {
        static const auto processor = std::make_unique<TAVIAudioProcessor>();
        return *processor;
    }

    void setPlain (TAVIAudioProcessor& p, int bay, const char* suffix, float value)
    {
        if (auto* param = p.parameters.getParameter (bayParamId (bay, suffix)))
            param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    void unitPaint (benchmark::State& state)
    {
        const int kind = (int) state.range (0);
        const float scale = (float) state.range (1);
        auto& processor = sharedProcessor();
        setPlain (processor, 0, "type", (float) kind);
        if (kind == 32)
        {
            setPlain (processor, 0, "pq_in", 1.0f);
            setPlain (processor, 0, "pq_lfb", 6.0f);
        }
        InstanceScreen screen (processor);
        screen.setBounds (0, 0, 904, 460);
        screen.showSlot (0);
        for (int i = 0; i < 360; ++i)
        {
            screen.recordMeterHistory();
            const float level = -30.0f + 20.0f * std::sin ((float) i * 0.05f);
            screen.meterRings[0][(size_t) screen.ringPos] = level;
            screen.meterRings[1][(size_t) screen.ringPos] = level - 3.0f;
            screen.meterRings[2][(size_t) screen.ringPos] = 3.0f;
        }

        juce::Image image (juce::Image::ARGB, (int) (904.0f * scale), (int) (460.0f * scale), true);
        {
            juce::Graphics g (image);   // the first paint designs the response mirror
            g.addTransform (juce::AffineTransform::scale (scale));
            screen.paint (g);
        }
        for (auto _ : state)
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            screen.paint (g);
        }
        const char* view = kind == 1 ? "transfer" : kind == 32 ? "response PQ-1A" : kind == 26 ? "SX-1"
                         : kind == 2 ? "Saturation" : "Multiband";
        state.SetLabel (std::string (view) + " " + std::to_string ((int) scale) + "x");
        setPlain (processor, 0, "type", 0.0f);
    }
}

BENCHMARK (unitPaint)->ArgsProduct ({ { 1, 32, 26, 2, 3 }, { 1, 2 } })->Unit (benchmark::kMillisecond);
