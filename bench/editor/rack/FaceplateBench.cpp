// What a faceplate costs each frame: its frame tick with the meters moving, the repaints
// that tick asks for, and a whole paint over the cached static layer; and what it costs
// once: the static layer's build and a browser picture (renderSnapshot at 2x). Each at the
// screen scales 1x and 2x, for a needle meter (FT-2), an LED bar (XC-8, two bays), the
// backlit meter (PELTRO) and a lamp (VARIR).

#include "editor/rack/RackModule.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
    TAVIAudioProcessor& sharedProcessor()
    {
        static const auto processor = std::make_unique<TAVIAudioProcessor>();
        return *processor;
    }

    /** A faceplate whose bay meters swing like music, one step per frame. */
    struct Rig
    {
        explicit Rig (int kind, float screenScale)
            : processor (sharedProcessor()), module (processor, 0, kind, false, false), scale (screenScale),
              image (juce::Image::ARGB, juce::roundToInt ((float) module.getWidth() * scale), juce::roundToInt (300.0f * scale), true)
        {
            for (int i = 0; i < 30; ++i)
                frame();
            paint (module.getLocalBounds());
        }

        void frame()
        {
            phase += 0.05f;
            auto& slot = processor.rack.rackSlots[0];
            const float swing = 8.0f + 7.0f * std::sin (phase);
            slot.gainReduction = swing;
            slot.dualReduction[0] = swing;
            slot.dualReduction[1] = swing * 0.5f;
            slot.inputDb = -20.0f + swing;
            slot.outputDb = -20.0f - swing;
            module.frameTick (1.0f / 60.0f);
        }

        void paint (juce::Rectangle<int> area)
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.reduceClipRegion (area);
            module.paintEntireComponent (g, true);
        }

        TAVIAudioProcessor& processor;
        RackModule module;
        float scale;
        juce::Image image;
        float phase = 0.0f;
    };

    float scaleOf (const benchmark::State& state) { return (float) state.range (1); }

    void FrameTick (benchmark::State& state)
    {
        Rig rig ((int) state.range (0), scaleOf (state));
        for (auto _ : state)
            rig.frame();
    }

    void FrameRepaints (benchmark::State& state)
    {
        Rig rig ((int) state.range (0), scaleOf (state));
        for (auto _ : state)
        {
            state.PauseTiming();
            rig.frame();
            state.ResumeTiming();
            const auto& r = rig.module.lastFrameRepaints();
            for (int i = 0; i < r.count; ++i)
                rig.paint (r.areas[(size_t) i]);
        }
    }

    void FullPaintOverCache (benchmark::State& state)
    {
        Rig rig ((int) state.range (0), scaleOf (state));
        for (auto _ : state)
            rig.paint (rig.module.getLocalBounds());
    }

    void StaticLayerBuild (benchmark::State& state)
    {
        // The static layer alone: a paint clipped to one pixel, with the cache dropped.
        Rig rig ((int) state.range (0), scaleOf (state));
        for (auto _ : state)
        {
            rig.module.background = {};
            rig.paint ({ 0, 0, 1, 1 });
        }
    }

    void PreviewSnapshot (benchmark::State& state)
    {
        for (auto _ : state)
        {
            RackModule preview (sharedProcessor(), 0, (int) state.range (0), false, true);
            benchmark::DoNotOptimize (preview.renderSnapshot (2.0f));
        }
    }

    void kindsAndScales (benchmark::internal::Benchmark* b)
    {
        for (int kind : { 4, 15, 7, 16 })
            for (int scale : { 1, 2 })
                b->Args ({ kind, scale });
        b->ArgNames ({ "kind", "scale" });
    }
}

BENCHMARK (FrameTick)->Apply (kindsAndScales)->Unit (benchmark::kMicrosecond);
BENCHMARK (FrameRepaints)->Apply (kindsAndScales)->Unit (benchmark::kMicrosecond);
BENCHMARK (FullPaintOverCache)->Apply (kindsAndScales)->Unit (benchmark::kMicrosecond);
BENCHMARK (StaticLayerBuild)->Apply (kindsAndScales)->Unit (benchmark::kMicrosecond);
BENCHMARK (PreviewSnapshot)->Arg (4)->Arg (15)->Arg (7)->Arg (16)->ArgName ("kind")->Unit (benchmark::kMicrosecond);
