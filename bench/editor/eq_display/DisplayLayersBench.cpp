// The phase view, the focus band's haze and the width glow in a full 2D paint at
// 980 x 460 in the Mid / Side view with 24 natural-phase bands: together they have to fit
// the repaint divider's budget of about 7.5 ms (0.45 x a 16.7 ms frame). The width
// analysis of one frame and the haze on its own are timed apart.

#include "editor/eq_display/EqDisplay.h"
#include "editor/look/SharedDrawing.h"
#include "parameters/ParameterLayout.h"
#include "processor/AnalysisData.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
    void setPlain (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    struct LayersRig
    {
        LayersRig()
        {
            processor->sampleRate = 48000.0;
            display->setSize (980, 460);
            display->setView (1);
            for (int b = 0; b < 24; ++b)
            {
                const int type = b % 6 == 5 ? 3 : b % 5;
                setPlain (*processor, bandParamId (b, "type"), (float) type);
                setPlain (*processor, bandParamId (b, "freq"), 40.0f * std::pow (1.3f, (float) b));
                setPlain (*processor, bandParamId (b, "gain"), (float) (b % 7) - 3.0f);
                setPlain (*processor, bandParamId (b, "q"), 0.7f + 0.1f * (float) b);
                setPlain (*processor, bandParamId (b, "place"), b % 2 == 0 ? 3.0f : 4.0f);
                setPlain (*processor, bandParamId (b, "bview"), 1.0f);
                setPlain (*processor, bandParamId (b, "bphase"), 2.0f);   // natural phase
                setPlain (*processor, bandParamId (b, "on"), 1.0f);
                setPlain (*processor, bandParamId (b, "used"), 1.0f);
            }
            setPlain (*processor, "wd_on", 1.0f);
            display->widenerPlaced = true;
            display->model().selectedBand = 4;
            display->setShowPhase (true);
            for (int i = 0; i < 200; ++i)
            {
                feedScope();
                display->tick (t += 16.7);
            }
            live (0.0);
            display->animation().focusFade = 1.0f;
            display->animation().selectedBandActivity = 1.0f;
        }

        void feedScope()
        {
            std::normal_distribution<float> dist (0.0f, 0.2f);
            for (size_t i = 0; i < 512; ++i)
            {
                const float mid = dist (gen), side = dist (gen) * 0.5f;
                left[i] = mid + side;
                right[i] = mid - side;
            }
            writeWidthScope (processor->widthScopeRing, processor->widthScopeWritePos, left.data(), right.data(), 512);
        }

        void live (double phase)
        {
            for (int lane = 0; lane < 2; ++lane)
            {
                auto& level = display->analyser().levelDb[(size_t) lane];
                for (size_t k = 0; k < level.size(); ++k)
                    level[k] = -45.0f - 4.5f * std::log2 (std::max ((float) k, 1.0f) / 40.0f) + 6.0f * (float) std::sin ((double) k * 0.05 + phase);
                display->analyser().peakDb[(size_t) lane] = level;
            }
            display->analyser().laneSilent = { false, false };
        }

        std::unique_ptr<TAVIAudioProcessor> processor = std::make_unique<TAVIAudioProcessor>();
        std::unique_ptr<EqDisplay> display = std::make_unique<EqDisplay> (*processor);
        std::mt19937 gen { 7 };
        std::vector<float> left = std::vector<float> (512), right = std::vector<float> (512);
        double t = 1000.0;
    };
}

// The whole 2D paint with the phase view, the focus haze and the width glow shown.
static void BM_DisplayPaintPhaseFocusWidth (benchmark::State& state)
{
    // 0: every layer; 1: without the phase view; 2: without the width glow; 3: without
    // the focus haze (to see what each costs); 4: every layer, the haze rendered on the
    // paint's own thread (to see what its pool thread takes off it).
    LayersRig rig;
    const auto leaveOut = state.range (0);
    rig.display->focusGlow().renderBesidePaint = leaveOut != 4;
    juce::Image target (juce::Image::ARGB, 980, 460, true);
    double phase = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.live (phase += 0.2);
        if (leaveOut == 1)
            rig.display->animation().phaseViewFade = 0.0f;
        if (leaveOut == 2)
            rig.display->widthDisplay().widthGlobalFade = 0.0f;
        if (leaveOut == 3)
            rig.display->animation().selectedBandActivity = 0.0f;
        state.ResumeTiming();
        juce::Graphics g (target);
        rig.display->paintEntireComponent (g, true);
    }
    state.counters["phaseViewFade"] = rig.display->animation().phaseViewFade;
    state.counters["globalStripPoints"] = (double) rig.display->widthDisplay().globalStrip.size();
    state.counters["phaseViewRenders"] = (double) rig.display->phaseView().viewRenders;
    state.counters["hazesOnPool"] = (double) rig.display->focusGlow().hazeRendersOnPool / (double) std::max (rig.display->focusGlow().hazeRenders, 1);
}
// Besides the mean, median and spread of repeated runs, their fastest: the machine's other
// work only ever slows a run down, so the fastest run is the nearest to the paint's own cost.
static double fastest (const std::vector<double>& runs)
{
    return *std::min_element (runs.begin(), runs.end());
}

BENCHMARK (BM_DisplayPaintPhaseFocusWidth)->DenseRange (0, 4)->Unit (benchmark::kMillisecond)->ComputeStatistics ("min", fastest);

// One frame's width analysis: two 2048-point transforms and 84 points.
static void BM_AnalyseStereoWidth (benchmark::State& state)
{
    LayersRig rig;
    auto& width = rig.display->widthDisplay();
    for (auto _ : state)
    {
        width.widthFresh = true;
        width.analyseStereoWidth (0.0167f);
    }
}
BENCHMARK (BM_AnalyseStereoWidth)->Unit (benchmark::kMicrosecond);

// The width glow alone as the paint draws it: the global strip's body and strands over the
// plot (the strands' shimmer moving on every frame).
static void BM_DrawWidthGlow (benchmark::State& state)
{
    LayersRig rig;
    juce::Image target (juce::Image::ARGB, 980, 460, true);
    {
        juce::Graphics g (target);
        rig.display->paintEntireComponent (g, true);   // the paint's column positions
    }
    auto& width = rig.display->widthDisplay();
    const auto* columnX = rig.display->painter().paintColumnX.data();
    for (auto _ : state)
    {
        width.widthAnimTime += 0.0167f;
        juce::Graphics g (target);
        auto frame = rig.display->painter().frameValues (g);
        rig.display->painter().planPlot (frame);
        g.reduceClipRegion (frame.plotClip);
        width.drawWidthGlow (g, columnX);
    }
    state.counters["globalStripPoints"] = (double) width.globalStrip.size();
}
BENCHMARK (BM_DrawWidthGlow)->Unit (benchmark::kMicrosecond);

// The focus band's haze alone: spans, blur and the half-resolution image.
static void BM_DrawFocusGlow (benchmark::State& state)
{
    LayersRig rig;
    juce::Image target (juce::Image::ARGB, 980, 460, true);
    juce::Graphics g (target);
    for (auto _ : state)
        rig.display->focusGlow().drawFocusGlow (g, 438.0f, 428.0f, 24000.0f);
    state.counters["hazePixels"] = (double) rig.display->focusGlow().drawn.getWidth() * rig.display->focusGlow().drawn.getHeight();
}
BENCHMARK (BM_DrawFocusGlow)->Unit (benchmark::kMicrosecond);

// The haze's spans alone, and the blur over the whole half-resolution buffer (the draw
// blurs only the part the spans reach).
static void BM_FocusHazeSpans (benchmark::State& state)
{
    LayersRig rig;
    for (auto _ : state)
        rig.display->focusGlow().accumulateHaze (438.0f, 428.0f, 24000.0f);
}
BENCHMARK (BM_FocusHazeSpans)->Unit (benchmark::kMicrosecond);

static void BM_FocusHazeBlur (benchmark::State& state)
{
    LayersRig rig;
    auto& glow = rig.display->focusGlow();
    glow.accumulateHaze (438.0f, 428.0f, 24000.0f);
    std::vector<float> sums;
    for (auto _ : state)
        FocusGlow::blurHaze (glow.buffer.data(), glow.scratch.data(), sums, glow.image.getWidth(), glow.image.getHeight(), 14);
}
BENCHMARK (BM_FocusHazeBlur)->Unit (benchmark::kMicrosecond);

// --- base layers ---------------------------------------------------------------------------

// The same 2D paint with the phase view, the focus haze and the width glow all left out:
// the backdrop, grid, analyser (filled spectrum, peak fills, live lines), band curves and
// markers on their own.
static void BM_DisplayPaintBase (benchmark::State& state)
{
    LayersRig rig;
    juce::Image target (juce::Image::ARGB, 980, 460, true);
    double phase = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.live (phase += 0.2);
        rig.display->animation().phaseViewFade = 0.0f;
        rig.display->widthDisplay().widthGlobalFade = 0.0f;
        rig.display->animation().selectedBandActivity = 0.0f;
        state.ResumeTiming();
        juce::Graphics g (target);
        rig.display->paintEntireComponent (g, true);
    }
}
BENCHMARK (BM_DisplayPaintBase)->Unit (benchmark::kMillisecond)->ComputeStatistics ("min", fastest);
