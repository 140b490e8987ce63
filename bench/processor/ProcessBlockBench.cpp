/*
 * Renders noise through processors set up with different band loads, from no added band to 100,
 * and reports how much faster than real time each runs. Every benchmark passes a setup callable to
 * one shared runner, which applies it to a new processor, prepares that processor and hands it to
 * the timing loop. Construction, setup and preparation therefore stay outside the measured time.
 */
#include "RealtimeRender.h"
#include "processor/TAVIAudioProcessor.h"
#include "parameters/ParameterLayout.h"

#include <benchmark/benchmark.h>

// Real-time factor of the whole audio road at 48 kHz in 512-sample stereo blocks: audio
// seconds rendered per CPU second ("rtf"). A value of 100 leaves 99 % of one core free.

namespace
{
    constexpr double rate = 48000.0;
    // One block lasts 512 / 48000 s, about 10.67 ms, so an rtf of 100 means roughly 107
    // microseconds of CPU time per block.
    constexpr int blockSize = 512;

    void setParam (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        // Values arrive in the parameter's own units and are normalised to 0..1 for the host call.
        // An id that matches no parameter is skipped silently, so a misspelt one would quietly
        // lighten the load being measured.
        if (auto* param = p.parameters.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    void addBand (TAVIAudioProcessor& p, int band, int type, float freq, float gain, float q, int place = 2)
    {
        setParam (p, bandParamId (band, "type"), (float) type);
        setParam (p, bandParamId (band, "freq"), freq);
        setParam (p, bandParamId (band, "gain"), gain);
        setParam (p, bandParamId (band, "q"), q);
        setParam (p, bandParamId (band, "place"), (float) place);
        setParam (p, bandParamId (band, "used"), 1.0f);
        setParam (p, bandParamId (band, "on"), 1.0f);
    }

    template <typename Setup>
    void runRoad (benchmark::State& state, Setup&& setup)
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        // The bands are set before preparation, so prepareToPlay already sees the final parameter
        // values.
        setup (*p);
        p->prepareToPlay (rate, blockSize);

        measureRealtimeFactor (state, *p, rate, blockSize);
    }
}

static void ProcessBlockDefaultState (benchmark::State& state)
{
    runRoad (state, [] (TAVIAudioProcessor&) {});
}
BENCHMARK (ProcessBlockDefaultState)->Unit (benchmark::kMicrosecond);

static void ProcessBlock8BellBands (benchmark::State& state)
{
    runRoad (state, [] (TAVIAudioProcessor& p)
    {
        // Octave steps from 60 Hz: band 7 sits at 60 * 128 = 7680 Hz.
        for (int b = 0; b < 8; ++b)
            addBand (p, b, 0, 60.0f * std::pow (2.0f, (float) b), 4.0f, 1.5f);
    });
}
BENCHMARK (ProcessBlock8BellBands)->Unit (benchmark::kMicrosecond);

// The same bands with the automatic gain measuring and predicting every sub-block.
static void ProcessBlock8BellBandsAutoGain (benchmark::State& state)
{
    runRoad (state,
             [] (TAVIAudioProcessor& p)
             {
                 for (int b = 0; b < 8; ++b)
                     addBand (p, b, 0, 60.0f * std::pow (2.0f, (float) b), 4.0f, 1.5f);
                 setParam (p, "auto_gain", 1.0f);
             });
}
BENCHMARK (ProcessBlock8BellBandsAutoGain)->Unit (benchmark::kMicrosecond);

static void ProcessBlock24MixedBands (benchmark::State& state)
{
    runRoad (state, [] (TAVIAudioProcessor& p)
    {
        for (int b = 0; b < 24; ++b)
        {
            // Type 8 is replaced by 0, so bands 8 and 18 repeat that shape. The slope cycle of 8
            // drifts against the type cycle of 10: type 3 comes with slope 3 on band 3, 5 on band
            // 13 and 7 on band 23.
            const int type = b % 10 == 8 ? 0 : b % 10;   // every basic shape, all placements
            addBand (p, b, type, 30.0f * std::pow (1.3f, (float) b), (b % 2 ? -5.0f : 5.0f), 1.0f, b % 5);
            setParam (p, bandParamId (b, "slope"), (float) (b % 8));
        }
    });
}
BENCHMARK (ProcessBlock24MixedBands)->Unit (benchmark::kMicrosecond);

static void ProcessBlock100Bands (benchmark::State& state)
{
    runRoad (state, [] (TAVIAudioProcessor& p)
    {
        // Dividing by 99.0f spreads the bands evenly in pitch from 20 Hz at band 0 to 20 kHz at
        // band 99.
        for (int b = 0; b < 100; ++b)
            addBand (p, b, b % 3, 20.0f * std::pow (1000.0f, b / 99.0f), 2.0f, 2.0f, 2);
    });
}
BENCHMARK (ProcessBlock100Bands)->Unit (benchmark::kMicrosecond);

static void ProcessBlock8DynamicBands (benchmark::State& state)
{
    runRoad (state, [] (TAVIAudioProcessor& p)
    {
        for (int b = 0; b < 8; ++b)
        {
            addBand (p, b, 0, 60.0f * std::pow (2.0f, (float) b), 3.0f, 1.5f);
            setParam (p, bandParamId (b, "dyn"), 1.0f);
            setParam (p, bandParamId (b, "dyn_thr"), -30.0f);
        }
    });
}
BENCHMARK (ProcessBlock8DynamicBands)->Unit (benchmark::kMicrosecond);
