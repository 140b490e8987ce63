// A glow stroke's coverage along a spectrum-like line (points every 2 px, jagged towards
// the top end) over a 866 x 420 plot: the renderer's own edge table against the kept
// coverage that gives it the same pixels, at the glow lines' and the haze's widths.

#include "editor/eq_display/PathCoverage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{
    juce::Path glowOutline (float width)
    {
        std::mt19937 gen (23);
        std::uniform_real_distribution<float> jitter (-9.0f, 9.0f);
        juce::Path line;
        for (float x = 10.0f; x <= 866.0f; x += 2.0f)
        {
            const float y = 220.0f + 70.0f * std::sin (x * 0.011f) + (x > 500.0f ? jitter (gen) : 0.0f);
            if (x == 10.0f)
                line.startNewSubPath (x, y);
            else
                line.lineTo (x, y);
        }
        juce::Path outline;
        juce::PathStrokeType (width, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, line);
        return outline;
    }

    struct Sum
    {
        long total = 0;
        void setEdgeTableYPos (int) noexcept { }
        void handleEdgeTablePixel (int, int level) noexcept { total += level; }
        void handleEdgeTablePixelFull (int) noexcept { total += 255; }
        void handleEdgeTableLine (int, int w, int level) noexcept { total += (long) w * level; }
        void handleEdgeTableLineFull (int, int w) noexcept { total += (long) w * 255; }
    };

    const juce::Rectangle<int> plot (0, 10, 866, 420);
}

// 0: the renderer's edge table; 1: the kept coverage. The argument after: the width x 10.
static void BM_StrokeCoverage (benchmark::State& state)
{
    const auto outline = glowOutline ((float) state.range (1) / 10.0f);
    PathCoverage kept;
    long total = 0;
    for (auto _ : state)
    {
        Sum sum;
        if (state.range (0) == 0)
            juce::EdgeTable (plot, outline, {}).iterate (sum);
        else
        {
            kept.build (plot, outline, {});
            kept.iterate (sum);
        }
        total = sum.total;
    }
    state.counters["coverage"] = (double) total / 255.0;
}
BENCHMARK (BM_StrokeCoverage)->ArgsProduct ({ { 0, 1 }, { 20, 44, 90, 180 } })->Unit (benchmark::kMicrosecond);
