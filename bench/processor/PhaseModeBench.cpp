#include "RealtimeRender.h"
#include "dsp/eq/ConvolutionEngine.h"
#include "dsp/eq/LinearPhaseKernel.h"
#include "dsp/eq/NaturalPhaseKernel.h"
#include "parameters/ParameterLayout.h"
#include "processor/PhaseModeServices.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TimerTables.h"
#include "tests/processor/ProcessorTestHook.h"

#include <benchmark/benchmark.h>

// The phase modes: real-time factor of the whole audio road in "Linear phase" at every
// resolution (audio seconds per CPU second, "rtf"), the time the linear-phase kernel
// takes to build when one band moves, the time to load a built kernel into its engine,
// and the natural-phase correction build.

namespace
{
    constexpr int blockSize = 512;
    constexpr double rates[] { 48000.0, 96000.0 };
    constexpr const char* resolutionNames[] { "Low", "Medium", "High", "VeryHigh", "Maximum" };

    void setParam (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        if (auto* param = p.parameters.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    void addBand (TAVIAudioProcessor& p, int band, int type, float freq, float gain, float q, int place = 2, int slope = 3)
    {
        setParam (p, bandParamId (band, "type"), (float) type);
        setParam (p, bandParamId (band, "freq"), freq);
        setParam (p, bandParamId (band, "gain"), gain);
        setParam (p, bandParamId (band, "q"), q);
        setParam (p, bandParamId (band, "place"), (float) place);
        setParam (p, bandParamId (band, "slope"), (float) slope);
        setParam (p, bandParamId (band, "used"), 1.0f);
        setParam (p, bandParamId (band, "on"), 1.0f);
    }

    /** Six bands of the usual kinds; with twoSets a Left and a Mid band join them, which
        makes the linear kernel true stereo in two sets (the heaviest case). */
    void addTypicalBands (TAVIAudioProcessor& p, bool twoSets)
    {
        addBand (p, 0, 3, 40.0f, 0.0f, 0.7f, 2, 3);
        addBand (p, 1, 1, 120.0f, 3.0f, 0.7f);
        addBand (p, 2, 0, 400.0f, -4.0f, 1.5f);
        addBand (p, 3, 0, 2500.0f, 3.0f, 1.0f);
        addBand (p, 4, 2, 9000.0f, 2.0f, 0.7f);
        addBand (p, 5, 4, 18000.0f, 0.0f, 0.7f, 2, 5);
        if (twoSets)
        {
            addBand (p, 6, 0, 800.0f, 2.0f, 1.0f, 0);
            addBand (p, 7, 0, 5000.0f, -2.0f, 1.0f, 3);
        }
    }

    /** Plays silence with timer ticks until the linear-phase path is switched in. */
    bool engageLinear (TAVIAudioProcessor& p)
    {
        ProcessorTestHook::kernelTables (p).linearWorker.setBackground (false);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < 400; ++i)
        {
            runTimerTick (p);
            buffer.clear();
            p.processBlock (buffer, midi);
            if (ProcessorTestHook::road (p).linearActive && ProcessorTestHook::road (p).reconfigState == 0)
                return true;
        }
        return false;
    }

    std::unique_ptr<LinearKernelJob> typicalJob (double rate, int resolution, bool twoSets)
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        setParam (*p, "phase_mode", 2.0f);
        setParam (*p, "lin_res", (float) resolution);
        addTypicalBands (*p, twoSets);
        p->prepareToPlay (rate, blockSize);
        return makeLinearKernelJob (*p);
    }
}

//==============================================================================
static void LinearPhaseRealtime (benchmark::State& state)
{
    const int resolution = (int) state.range (0);
    const bool twoSets = state.range (1) != 0;
    constexpr double rate = 48000.0;

    auto p = std::make_unique<TAVIAudioProcessor>();
    setParam (*p, "phase_mode", 2.0f);
    setParam (*p, "lin_res", (float) resolution);
    addTypicalBands (*p, twoSets);
    p->prepareToPlay (rate, blockSize);
    if (! engageLinear (*p))
    {
        state.SkipWithError ("the linear-phase path never switched in");
        return;
    }

    measureRealtimeFactor (state, *p, rate, blockSize);
    state.SetLabel (std::string (resolutionNames[resolution]) + (twoSets ? " two sets" : " one set"));
}
BENCHMARK (LinearPhaseRealtime)->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);

/** One rebuild of the linear kernel after a band moved: that band's analog response is
    computed anew on the grid, the others come from the cache. */
static void LinearKernelRebuild (benchmark::State& state)
{
    const int resolution = (int) state.range (0);
    const double rate = rates[state.range (1)];
    const bool twoSets = state.range (2) != 0;
    const auto job = typicalJob (rate, resolution, twoSets);
    auto request = job->request;

    LinearPhaseKernelBuilder builder;
    PhaseKernelSet kernels;
    builder.build (request, kernels);   // first build: transform, window, every band's cache
    float nudge = 0.0f;
    for (auto _ : state)
    {
        nudge = nudge > 0.5f ? 0.0f : nudge + 0.01f;
        request.bands[3].gainDb = 3.0 + nudge;
        builder.build (request, kernels);
        benchmark::DoNotOptimize (kernels.kernels[0].data());
    }
    state.SetLabel (std::string (resolutionNames[resolution]) + " " + std::to_string ((int) rate) + " Hz"
                    + (twoSets ? " two sets" : " one set") + ", " + std::to_string (kernels.length) + " taps x "
                    + std::to_string (kernels.count));
}
BENCHMARK (LinearKernelRebuild)->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 0, 1 }, { 0, 1 } })->Unit (benchmark::kMillisecond);

/** The first build after a preparation: a new builder, so every band's analog response
    is computed on the grid and the transform and window are made. */
static void LinearKernelBuildCold (benchmark::State& state)
{
    const int resolution = (int) state.range (0);
    const double rate = rates[state.range (1)];
    const bool twoSets = state.range (2) != 0;
    const auto job = typicalJob (rate, resolution, twoSets);
    PhaseKernelSet kernels;
    for (auto _ : state)
    {
        LinearPhaseKernelBuilder builder;
        builder.build (job->request, kernels);
        benchmark::DoNotOptimize (kernels.kernels[0].data());
    }
    state.SetLabel (std::string (resolutionNames[resolution]) + " " + std::to_string ((int) rate) + " Hz"
                    + (twoSets ? " two sets" : " one set"));
}
BENCHMARK (LinearKernelBuildCold)->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 0, 1 }, { 0, 1 } })->Unit (benchmark::kMillisecond);

/** The same when the band that moves is a "Brickwall" cut, whose analog reference is
    evaluated through its designs at 64 and 128 times the rate: the costliest band. */
static void LinearKernelBuildBrickwallMoves (benchmark::State& state)
{
    const int resolution = (int) state.range (0);
    const double rate = rates[state.range (1)];
    auto job = typicalJob (rate, resolution, false);
    auto request = job->request;
    request.bands[0].slope = 17;

    LinearPhaseKernelBuilder builder;
    PhaseKernelSet kernels;
    builder.build (request, kernels);
    double nudge = 0.0;
    for (auto _ : state)
    {
        nudge = nudge > 5.0 ? 0.0 : nudge + 0.1;
        request.bands[0].frequency = 40.0 + nudge;
        builder.build (request, kernels);
        benchmark::DoNotOptimize (kernels.kernels[0].data());
    }
    state.SetLabel (std::string (resolutionNames[resolution]) + " " + std::to_string ((int) rate) + " Hz");
}
BENCHMARK (LinearKernelBuildBrickwallMoves)->ArgsProduct ({ { 0, 2, 4 }, { 0, 1 } })->Unit (benchmark::kMillisecond);

/** Loading a built kernel into the linear-phase engine (the part the timer does on the
    message thread): every partition transformed into a free slot. */
static void LinearKernelLoad (benchmark::State& state)
{
    const int resolution = (int) state.range (0);
    const double rate = rates[state.range (1)];
    const bool twoSets = state.range (2) != 0;
    const auto job = typicalJob (rate, resolution, twoSets);
    LinearPhaseKernelBuilder builder;
    PhaseKernelSet kernels;
    builder.build (job->request, kernels);

    ConvolutionEngine engine;
    engine.setRampLength (480);
    engine.prepare (job->request.rateFactor * 264192);
    std::vector<float> left (4096, 0.0f), right (4096, 0.0f);
    float* channels[2] { left.data(), right.data() };
    const auto paths = kernels.paths();
    for (auto _ : state)
    {
        if (! engine.loadImpulseResponse (kernels.routing, paths.data(), kernels.length))
        {
            state.SkipWithError ("load refused");
            break;
        }
        state.PauseTiming();
        engine.process (channels, 2, 4096);   // the audio thread takes it and ends the crossfade
        state.ResumeTiming();
    }
    state.SetLabel (std::string (resolutionNames[resolution]) + " " + std::to_string ((int) rate) + " Hz"
                    + (twoSets ? " two sets" : " one set"));
}
BENCHMARK (LinearKernelLoad)->ArgsProduct ({ { 0, 2, 4 }, { 0, 1 }, { 0, 1 } })->Unit (benchmark::kMillisecond);

/** The natural-phase correction: every corrected band on the 257-bin grid, then the kernels. */
static void NaturalCorrectionBuild (benchmark::State& state)
{
    const bool twoSets = state.range (0) != 0;
    auto p = std::make_unique<TAVIAudioProcessor>();
    setParam (*p, "phase_mode", 1.0f);
    addTypicalBands (*p, twoSets);
    p->prepareToPlay (48000.0, blockSize);
    const auto request = makeNaturalCorrectionRequest (*p);
    const auto grid = makeCorrectionKernelGrid();
    PhaseKernelSet kernels;
    for (auto _ : state)
    {
        buildNaturalPhaseKernels (request, grid, kernels);
        benchmark::DoNotOptimize (kernels.kernels[0].data());
    }
    state.SetLabel (twoSets ? "two sets" : "one set");
}
BENCHMARK (NaturalCorrectionBuild)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
