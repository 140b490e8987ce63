#include "RealtimeRender.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TimerTables.h"
#include "parameters/ParameterLayout.h"

#include <benchmark/benchmark.h>

// Real-time factor of the audio road at 48 kHz in 512-sample stereo blocks with bands
// running creative models through their runtimes: audio seconds per CPU second ("rtf").

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    void setParam (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        if (auto* param = p.parameters.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    void addCreativeBand (TAVIAudioProcessor& p, int band, int model, float freq, float q)
    {
        setParam (p, bandParamId (band, "freq"), freq);
        setParam (p, bandParamId (band, "q"), q);
        setParam (p, bandParamId (band, "adv"), (float) model);
        setParam (p, bandParamId (band, "used"), 1.0f);
        setParam (p, bandParamId (band, "on"), 1.0f);
    }

    void runRoad (benchmark::State& state, int model, int bands)
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        for (int b = 0; b < bands; ++b)
            addCreativeBand (*p, b, model, 100.0f * std::pow (1.5f, (float) b), 2.0f);
        p->prepareToPlay (rate, blockSize);
        runTimerTick (*p);   // the comb models' delay lines

        measureRealtimeFactor (state, *p, rate, blockSize);
    }

    /** Bands of sixteen wide, overlapping repeats a twentieth of an octave apart whose
        frequency sweeps on its automation, so that each redesigns as it moves; feedback in
        percent (Phaser Extended: at -99 % its series' bound is searched for). */
    void runMovingRoad (benchmark::State& state, int model, int bands, float feedback)
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        for (int b = 0; b < bands; ++b)
        {
            addCreativeBand (*p, b, model, 300.0f * std::pow (2.0f, (float) b), 13.65f);
            setParam (*p, bandParamId (b, "gain"), 12.0f);
            setParam (*p, bandParamId (b, "adv_rep"), 16.0f);
            setParam (*p, bandParamId (b, "adv_space"), 0.05f);
            setParam (*p, bandParamId (b, "adv_width"), 99.0f);
            setParam (*p, bandParamId (b, "adv_fb"), feedback);
            setParam (*p, bandParamId (b, "lfo"), 1.0f);
            setParam (*p, bandParamId (b, "lfo_sync"), 0.0f);
            setParam (*p, bandParamId (b, "lfo_rate"), 2.0f);
        }
        p->prepareToPlay (rate, blockSize);
        runTimerTick (*p);

        measureRealtimeFactor (state, *p, rate, blockSize);
    }
}

// Arguments: creative model, number of bands.
static void ProcessBlockCreativeBands (benchmark::State& state)
{
    runRoad (state, (int) state.range (0), (int) state.range (1));
}
BENCHMARK (ProcessBlockCreativeBands)
    ->ArgNames ({ "model", "bands" })
    ->Args ({ 17, 8 })   // Peak EQ: a designed cascade
    ->Args ({ 19, 8 })   // Phaser Notch Multi Resonant: a series of notches as their stages
    ->Args ({ 3, 8 })    // Low Pass Xpander: the ladder
    ->Args ({ 26, 8 })   // Comb Classic
    ->Args ({ 29, 8 })   // Comb Notch Multi Resonant: the prototype on delay lines
    ->Args ({ 21, 8 })   // Phaser Band Pass Multi Resonant: parallel branches
    ->Unit (benchmark::kMicrosecond);

// Arguments: creative model, number of bands, feedback in percent; each band's frequency
// on its automation.
static void ProcessBlockMovingCreativeBands (benchmark::State& state)
{
    runMovingRoad (state, (int) state.range (0), (int) state.range (1), (float) state.range (2));
}
BENCHMARK (ProcessBlockMovingCreativeBands)
    ->ArgNames ({ "model", "bands", "fb" })
    ->Args ({ 17, 4, 0 })     // Peak EQ: a designed cascade
    ->Args ({ 18, 4, 0 })     // Phaser Notch Resonant: the series' bound searched in each design
    ->Args ({ 19, 4, 0 })     // Phaser Notch Multi Resonant
    ->Args ({ 22, 4, 0 })     // Phaser Tilt Resonant: the series peaks' bound
    ->Args ({ 25, 4, -99 })   // Phaser Extended: the networks' bound searched for
    ->Unit (benchmark::kMicrosecond);
