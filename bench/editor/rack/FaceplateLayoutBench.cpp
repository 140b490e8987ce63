// What a kind's faceplate costs once: building it from its table, and building it and
// painting its first frame; and what the module browser's first open costs: all 43
// previews built and pictured at 2x.

#include "editor/rack/RackModule.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    TAVIAudioProcessor& layoutProcessor()
    {
        static const auto processor = std::make_unique<TAVIAudioProcessor>();
        return *processor;
    }

    void FaceplateBuild (benchmark::State& state)
    {
        layoutProcessor();   // made once, outside the timing
        for (auto _ : state)
        {
            RackModule m (layoutProcessor(), 0, (int) state.range (0), false, false);
            benchmark::DoNotOptimize (m.knobs.size());
        }
    }

    void FaceplateBuildAndFirstPaint (benchmark::State& state)
    {
        juce::Image image (juce::Image::ARGB, 160, 300, true);
        const auto buildAndPaint = [&image, &state] {
            RackModule m (layoutProcessor(), 0, (int) state.range (0), false, false);
            m.frameTick (1.0f / 60.0f);
            juce::Graphics g (image);
            m.paintEntireComponent (g, true);
        };
        buildAndPaint();   // the lettering's glyphs, cached for the process, outside the timing
        for (auto _ : state)
            buildAndPaint();
    }

    void AllFaceplatePreviewsAt2x (benchmark::State& state)
    {
        layoutProcessor();
        for (auto _ : state)
            for (int kind = 1; kind <= 43; ++kind)
            {
                RackModule preview (layoutProcessor(), 0, kind, false, true);
                benchmark::DoNotOptimize (preview.renderSnapshot (2.0f));
            }
    }
}

BENCHMARK (FaceplateBuild)->DenseRange (1, 43)->ArgName ("kind")->Unit (benchmark::kMicrosecond);
BENCHMARK (FaceplateBuildAndFirstPaint)->DenseRange (1, 43)->ArgName ("kind")->Unit (benchmark::kMicrosecond);
BENCHMARK (AllFaceplatePreviewsAt2x)->Unit (benchmark::kMillisecond);
