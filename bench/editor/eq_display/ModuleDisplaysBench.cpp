/*
 * Times the harmonic search, the saturation measurement and the Unmask spectra one by one, then a
 * display tick in which they fall due together. A Scene owns the processor and its display,
 * synthesises a two-note signal and writes the same samples into each group of analysis rings. The
 * harmonic and tick benchmarks first run 20 updates on fresh audio, so that state kept between
 * frames has built up. The saturation and Unmask benchmarks keep measuring the samples the Scene
 * was filled with. Where audio is fed inside a measured loop the timer is paused, so synthesis
 * stays out of the results.
 */
#include "editor/eq_display/EqDisplay.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

// The module displays of the equaliser screen: one harmonic search must stay well under a
// millisecond, and a frame where the harmonic search, the saturation measurement, the
// Unmask spectra and the analyser all fall due must leave room for the paint (about
// 7.5 ms) inside a 60 Hz frame.

namespace
{
    constexpr double twoPi = 6.283185307179586476925;

    void setPlain (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        // The notifying setter takes a normalised 0 to 1 value, so the plain value first goes
        // through the parameter's own range.
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    /** Two sawtooth notes (110 and 155.6 Hz), band-limited. */
    struct TwoNotes
    {
        explicit TwoNotes (double r) : rate (r) {}
        float next()
        {
            // Time comes from the running sample count, so consecutive blocks join without a phase
            // jump.
            const double t = (double) (n++) / rate;
            double v = 0.0;
            // Partial k has amplitude 0.15 / k. At 48 kHz the frequency limit is 21600 Hz while
            // the 90th partials lie at 9900 and 14004 Hz, so the count of 90 ends both series and
            // the signal has the same partials at 48, 96 and 192 kHz.
            for (const double f0 : { 110.0, 155.6 })
                for (int k = 1; k * f0 < 0.45 * rate && k <= 90; ++k)
                    v += 0.15 / k * std::sin (twoPi * k * f0 * t);
            return (float) v;
        }
        double rate;
        long long n = 0;
    };

    void pushInto (AnalysisRing& ring, const std::vector<float>& block)
    {
        ringPush (ring, block.data(), (int) block.size());
    }

    struct Scene
    {
        explicit Scene (double rate, bool everything)
            : processor (std::make_unique<TAVIAudioProcessor>()), notes (rate)
        {
            // Set before the display is built, so the display never sees another rate.
            processor->sampleRate = rate;
            display = std::make_unique<EqDisplay> (*processor);
            display->setSize (980, 460);
            display->setAnalyzerSpeed (2);
            display->setAnalyzerOn (true);
            display->harmonicsPlaced = true;
            setPlain (*processor, "harm_on", 1.0f);
            if (everything)
            {
                for (const auto* suffix : { "used", "on", "sat_on" })
                    setPlain (*processor, bandParamId (0, suffix), 1.0f);
                display->unmaskPlaced = true;
                setPlain (*processor, "mask_on", 1.0f);
                processor->analysis.sideChainPresent.store (true);
            }
            // The rings full of the two notes before the first frame.
            feed (70000);
        }

        // Costs up to 180 sine calls per sample: a 1584-sample block takes about 285,000, enough
        // to swamp the timed work if it were measured along with it.
        void feed (int n)
        {
            block.resize ((size_t) n);
            for (auto& s : block)
                s = notes.next();
            auto& a = processor->analysis;
            pushInto (a.inputMonoRing, block);
            for (auto& ring : a.postRings) pushInto (ring, block);
            for (auto& ring : a.satRings) pushInto (ring, block);
            for (auto& ring : a.scRings) pushInto (ring, block);
        }

        // The display is built on the processor, so it is declared after it and destroyed first.
        std::unique_ptr<TAVIAudioProcessor> processor;
        std::unique_ptr<EqDisplay> display;
        TwoNotes notes;
        std::vector<float> block;
    };
}

static void HarmonicSearchRun (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    Scene scene (rate, false);
    auto& h = scene.display->harmonics();
    double now = 1000.0;
    // Audio and clock advance together: 33 ms is 1584 samples at 48 kHz and 6336 at 192 kHz.
    const int perRun = (int) (rate * 0.033);
    for (int i = 0; i < 20; ++i)
    {
        scene.feed (perRun);
        h.updateHarmonics (now += 33.0, 0.033f);
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.feed (perRun);
        state.ResumeTiming();
        benchmark::DoNotOptimize (h.updateHarmonics (now += 33.0, 0.033f));
    }
    // The set count shows whether the search had found anything, and so whether the timed runs did
    // representative work.
    state.SetLabel (juce::String (h.finder.sets.size()).toStdString() + " sets, N " + std::to_string (h.finder.n));
}
BENCHMARK (HarmonicSearchRun)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMillisecond);

static void HarmonicSearchParts (benchmark::State& state)
{
    Scene scene (48000.0, false);
    auto& h = scene.display->harmonics();
    double now = 1000.0;
    for (int i = 0; i < 20; ++i)
    {
        scene.feed (1584);
        h.updateHarmonics (now += 33.0, 0.033f);
    }
    const int part = (int) state.range (0);
    for (auto _ : state)
    {
        // Each part repeats on what the warm-up left in the finder, with no new audio, so the
        // three timings can be compared.
        if (part == 0)
            h.finder.analyseFrame (h.samples.data(), 0.033f, h.settings);
        else if (part == 1)
        {
            // The series search works on the remaining strengths. Restoring them gives each
            // iteration the same peaks to work on; this short loop is part of the timing.
            for (auto& p : h.finder.peaks)
                p.remaining = p.strength;
            h.finder.findSeries (h.settings);
        }
        else
            h.finder.updateSets (0.033f, h.settings);
    }
    state.SetLabel (part == 0 ? "spectrum, floor and peaks" : part == 1 ? "series" : "sets");
}
BENCHMARK (HarmonicSearchParts)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

static void SaturationMeasurementUpdate (benchmark::State& state)
{
    Scene scene ((double) state.range (0), true);
    auto& s = scene.display->saturation();
    for (auto _ : state)
        s.updateSaturationDisplay (0.022f);
    state.SetLabel ("N " + std::to_string (s.satFftSize));
}
BENCHMARK (SaturationMeasurementUpdate)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMillisecond);

static void UnmaskSpectraUpdate (benchmark::State& state)
{
    Scene scene ((double) state.range (0), true);
    auto& analyser = scene.display->analyser();
    for (auto _ : state)
        benchmark::DoNotOptimize (analyser.updateUnmaskSpectra (0.3f, 0.1f));
    state.SetLabel ("N " + std::to_string (analyser.fftSize));
}
BENCHMARK (UnmaskSpectraUpdate)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMillisecond);

static void DisplayTickWithEveryModuleDisplayDue (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    Scene scene (rate, true);
    auto& d = *scene.display;
    double now = 1000.0;
    for (int i = 0; i < 20; ++i)
    {
        scene.feed ((int) (rate * 0.034));
        d.tick (now += 34.0);
    }
    // 34 ms of audio for each 34 ms clock step: 1632 samples at 48 kHz.
    const int perFrame = (int) (rate * 0.034);
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.feed (perFrame);
        state.ResumeTiming();
        // 34 ms apart: the analyser, the harmonic search and the saturation update all run.
        d.tick (now += 34.0);
    }
    state.SetLabel ("harmonics, saturation, Unmask spectra and analyser, Fast");
}
BENCHMARK (DisplayTickWithEveryModuleDisplayDue)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMillisecond);
