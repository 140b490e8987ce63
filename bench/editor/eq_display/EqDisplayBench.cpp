/*
 * Times two pieces of the display's work with no painting in either: a tick while 24 bands move
 * and new audio arrives, and the computing of 24 band curves after a sample rate change. Both
 * build a processor and a display and set the bands through the processor's parameters. The first
 * then feeds parameters and analysis rings by hand before each tick, while the second ticks once
 * and from there calls the model and the curves directly.
 */
#include "editor/eq_display/EqDisplay.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

// The display's frame update has to leave room for the paint inside one 60 Hz frame
// (the divider backs off once painting takes 45 % of it), and a rate change recomputes
// every band's curve at once.

namespace
{
    // Takes the value in the parameter's own units and normalises it, since setValueNotifyingHost
    // expects 0 to 1. The id must exist: getParameter returns null for an unknown one.
    void setPlain (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    void addBands (TAVIAudioProcessor& p, int count)
    {
        for (int b = 0; b < count; ++b)
        {
            const int type = b % 6 == 5 ? 3 : b % 5;
            setPlain (p, bandParamId (b, "type"), (float) type);
            // Each band sits a quarter higher than the one before: 40 Hz for band 0, about 6.8 kHz
            // for band 23.
            setPlain (p, bandParamId (b, "freq"), 40.0f * std::pow (1.25f, (float) b));
            setPlain (p, bandParamId (b, "gain"), (float) (b % 7) - 3.0f);
            setPlain (p, bandParamId (b, "q"), 0.7f + 0.1f * (float) b);
            setPlain (p, bandParamId (b, "slope"), (float) (b % 8));
            setPlain (p, bandParamId (b, "on"), 1.0f);
            setPlain (p, bandParamId (b, "used"), 1.0f);
        }
    }
}

static void DisplayTickGlidingBandsWithAnalyser (benchmark::State& state)
{
    auto processor = std::make_unique<TAVIAudioProcessor>();
    processor->sampleRate = 48000.0;
    auto display = std::make_unique<EqDisplay> (*processor);
    display->setSize (980, 460);
    display->setView (0);
    display->setAnalyzerSpeed (2);
    display->setAnalyzerOn (true);
    addBands (*processor, 24);

    // Looked up once, so building the id strings stays out of the timed loop. These atomics hold
    // plain values, not normalised ones, so the loop stores Hz straight into them.
    std::array<std::atomic<float>*, 24> freqs {}, gains {}, qs {};
    for (int b = 0; b < 24; ++b)
    {
        freqs[(size_t) b] = processor->parameters.getRawParameterValue (bandParamId (b, "freq"));
        gains[(size_t) b] = processor->parameters.getRawParameterValue (bandParamId (b, "gain"));
        qs[(size_t) b] = processor->parameters.getRawParameterValue (bandParamId (b, "q"));
    }

    double t = 1000.0, phase = 0.0;
    int frame = 0;
    for (auto _ : state)
    {
        // Every 20 frames the targets jump, so the 24 nodes are always gliding.
        if (frame++ % 20 == 0)
            for (int b = 0; b < 24; ++b)
            {
                // frame is already incremented here: the jumps come at 1, 21, 41, where frame / 20
                // gives 0, 1, 2 and k gives 1.0, 1.6, 1.0.
                const float k = (frame / 20) % 2 == 0 ? 1.0f : 1.6f;
                freqs[(size_t) b]->store (40.0f * std::pow (1.25f, (float) b) * k);
                gains[(size_t) b]->store (k > 1.0f ? 6.0f : -6.0f);
                qs[(size_t) b]->store (k > 1.0f ? 3.0f : 0.8f);
            }
        // One 60 Hz frame of stereo input at 48 kHz in the post-equaliser rings.
        for (auto& ring : processor->analysis.postRings)
        {
            // Each ring starts from the same phase and so gets the same signal; phase itself moves
            // on once, after the loop, which keeps the sine continuous between frames.
            double ph = phase;
            for (int i = 0; i < 800; ++i)
            {
                ring.samples[(size_t) ring.writeIndex] = (float) (0.3 * std::sin (ph) + 0.01 * std::sin (ph * 37.1));
                ring.writeIndex = (ring.writeIndex + 1) & AnalysisRing::mask;
                ph += 0.0917;
            }
            ring.written.fetch_add (800);
        }
        phase += 800 * 0.0917;
        // The clock is simulated: each tick sees 16.7 ms pass however long the iteration really
        // took.
        display->tick (t += 16.7);
    }
    state.SetLabel ("Stereo, 48 kHz, Fast, 24 gliding bands, analyser every frame");
}
BENCHMARK (DisplayTickGlidingBandsWithAnalyser)->Unit (benchmark::kMillisecond);

static void DisplayAllBandCurvesAfterRateChange (benchmark::State& state)
{
    auto processor = std::make_unique<TAVIAudioProcessor>();
    auto display = std::make_unique<EqDisplay> (*processor);
    display->setSize (980, 460);
    addBands (*processor, 24);
    display->tick (1000.0);

    std::array<float, EqDisplay::columns> curve {};
    const double rates[2] = { 44100.0, 96000.0 };
    int n = 0;
    for (auto _ : state)
    {
        // Alternating the two rates means no pass sets the rate the previous pass left.
        display->curves().setCurveSampleRate (rates[n++ % 2]);
        for (int b = 0; b < 24; ++b)
        {
            const auto spec = display->model().makeCreativeFilterSpec (b);
            display->curves().computeBandCurve (display->model().effectiveBandType (b), display->model().nodeGain[(size_t) b],
                                       display->model().nodeFrequency[(size_t) b], display->model().nodeQ[(size_t) b],
                                       display->model().nodeSteepness[(size_t) b], curve.data(), &spec);
        }
        // The bands share one buffer, as only the cost counts; this keeps the results observable
        // to the optimiser.
        benchmark::DoNotOptimize (curve[100]);
    }
    state.SetLabel ("24 bands, tables rebuilt for a new rate each time (44.1 / 96 kHz)");
}
BENCHMARK (DisplayAllBandCurvesAfterRateChange)->Unit (benchmark::kMillisecond);
