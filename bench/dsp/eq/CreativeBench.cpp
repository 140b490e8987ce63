#include "dsp/eq/CreativeDesign.h"
#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/CreativeRuntime.h"
#include "dsp/eq/NotchStages.h"
#include "dsp/eq/PhaserCombDesign.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
CreativeFilterSpec benchSpec (int model, bool steepest)
{
    CreativeFilterSpec s;
    s.model = model;
    s.slope = steepest ? 2000.0 : 24.0;
    s.repeats = steepest ? 16 : 4;
    s.width = 40.0;
    s.feedback = 50.0;
    s.mix = 80.0;
    s.qUp = s.qDown = 20.0;
    s.drive = 30.0;
    s.thickness = 50.0;
    if (model == 60)
    {
        auto& def = s.customFilter;
        def.layerCount = steepest ? 6 : 2;
        for (int i = 0; i < def.layerCount; ++i)
            def.layers[(size_t) i] = { i % 2 == 0 ? 0 : 4, 0.5f * (float) i - 1.0f, 100.0f, 2.0f, 1.0f, 7 };
        def.pointCount = 8;
        def.bankCount = steepest ? 22 : 8;
        for (int j = 0; j < def.bankCount; ++j)
            def.bank[(size_t) j] = { j % 3, 0.3f * (float) j - 3.0f, 2.0f, 1.5f };
    }
    return s;
}

/** Time of one `designCreativeFilter` call; range (0) the model, range (1) 1 for the
    steepest, most repeated settings (the worst case of the model). */
void CreativeDesign (benchmark::State& state)
{
    const int model = (int) state.range (0);
    const auto spec = benchSpec (model, state.range (1) != 0);
    double f = 1000.0;
    for (auto _ : state)
    {
        auto c = designCreativeFilter (spec, 48000.0, f, 6.0, 2.0);
        benchmark::DoNotOptimize (c);
        f = f == 1000.0 ? 1001.0 : 1000.0;   // a changed band, as the band stage sees it
    }
}

/** Time of one Phaser Extended design whose series goes past its bound with negative
    feedback, so that the feedback is searched for: sixteen wide all-passes 0.05 octave
    apart at -99 %; range (0) 1 for the search, 0 for the same series at +99 %, which
    the bound takes back in closed form. */
void PhaserExtendedBound (benchmark::State& state)
{
    CreativeFilterSpec spec;
    spec.model = 25;
    spec.repeats = 16;
    spec.space = 0.05;
    spec.width = 100.0;
    spec.feedback = state.range (0) != 0 ? -99.0 : 99.0;
    spec.mix = 100.0;
    double f = 1000.0;
    for (auto _ : state)
    {
        auto c = designCreativeFilter (spec, 48000.0, f, 0.0, 1.0);
        benchmark::DoNotOptimize (c);
        f = f == 1000.0 ? 1001.0 : 1000.0;
    }
}

void designArgs (benchmark::internal::Benchmark* b)
{
    for (int model = 1; model <= 35; ++model)
        for (int steep : { 0, 1 })
            b->Args ({ model, steep });
    b->Args ({ 60, 0 });
    b->Args ({ 60, 1 });
}

/** Time of one `designCreativeFilter` call on sixteen wide repeats a twentieth of an octave
    apart at Q 13.65, whose notches' or peaks' edges overlap and stack; range (0) the model. */
void CreativeDesignStacked (benchmark::State& state)
{
    auto spec = benchSpec ((int) state.range (0), false);
    spec.repeats = 16;
    spec.space = 0.05;
    spec.width = 99.0;
    double f = 1000.0;
    for (auto _ : state)
    {
        auto c = designCreativeFilter (spec, 48000.0, f, 12.0, 13.65);
        benchmark::DoNotOptimize (c);
        f = f == 1000.0 ? 1001.0 : 1000.0;
    }
}

/** Time of one Phaser Tilt Resonant design whose resonances stack past the bound at
    every gain, so that the series is taken back: eight wide peaks a twentieth of an octave
    apart; range (0) 0 for raised zeros and poles (q-up 0.6 %, q-down 100 %) at +17 dB,
    1 for raised zeros alone (q-up 100 %) at -19 dB. */
void PhaserTiltResonantBound (benchmark::State& state)
{
    CreativeFilterSpec spec;
    spec.model = CreativeModel::phaserTiltResonant;
    spec.repeats = 8;
    spec.space = 0.05;
    spec.width = 100.0;
    spec.slope = 12.0;
    const bool zerosAlone = state.range (0) != 0;
    spec.qUp = zerosAlone ? 100.0 : 0.6;
    spec.qDown = zerosAlone ? 0.0 : 100.0;
    const double gainDb = zerosAlone ? -19.0 : 17.0;
    double f = 2000.0;
    for (auto _ : state)
    {
        auto c = designCreativeFilter (spec, 48000.0, f, gainDb, 1.0);
        benchmark::DoNotOptimize (c);
        f = f == 2000.0 ? 2001.0 : 2000.0;
    }
}

/** The runtime update of a stateful model (what a glide costs per sub-block). */
void CreativeUpdate (benchmark::State& state)
{
    const int model = (int) state.range (0);
    const auto spec = benchSpec (model, state.range (1) != 0);
    CreativeFilterState s;
    double f = 1000.0;
    for (auto _ : state)
    {
        updateCreativeState (s, spec, 48000.0, f, 6.0, 2.0);
        benchmark::DoNotOptimize (s.model);
        f = f == 1000.0 ? 1001.0 : 1000.0;
    }
}

void statefulArgs (benchmark::internal::Benchmark* b)
{
    for (int model : { 3, 4, 7, 20, 21, 26, 27, 28, 29, 30, 31, 32, 34 })
        for (int steep : { 0, 1 })
            b->Args ({ model, steep });
}

/** One channel in blocks of 512 through a stateful model; reports ns per sample. */
void CreativeRuntime (benchmark::State& state)
{
    const int model = (int) state.range (0);
    const auto spec = benchSpec (model, state.range (1) != 0);
    constexpr int block = 512;
    CreativeFilterState s;
    auto buffer = makeCreativeDelayBuffer (model, 48000.0);
    updateCreativeState (s, spec, 48000.0, 800.0, 6.0, 2.0);

    std::mt19937 rng (1);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    std::vector<float> input (block), work (block);
    for (auto& v : input)
        v = d (rng);

    for (auto _ : state)
    {
        work = input;
        processCreativeModel (s, 0, work.data(), block, buffer.get());
        benchmark::DoNotOptimize (work.data());
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * block);
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * block * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** A phaser notch series on two channels in the band's sub-blocks of 16 samples, range (0)
    the model, range (1) 1 for the steepest, most repeated settings, range (2) 1 for its
    stages and 0 for its cascade (transposed direct form II, as the band ran it alone);
    reports ns per two-channel sample. */
void NotchSeriesRun (benchmark::State& state)
{
    const auto spec = benchSpec ((int) state.range (0), state.range (1) != 0);
    const bool asStages = state.range (2) != 0;
    constexpr int block = 512, sub = 16;
    const auto cascade = designCreativeFilter (spec, 48000.0, 800.0, 0.0, 2.0);
    NotchStages stages;
    makeNotchStages (cascade, stages);
    SectionState states[2][BiquadCascade::maxSections] {};

    std::mt19937 rng (1);
    std::uniform_real_distribution<double> d (-0.5, 0.5);
    std::vector<double> input (2 * block), work (2 * block);
    for (auto& v : input)
        v = d (rng);

    for (auto _ : state)
    {
        work = input;
        double* left = work.data();
        double* right = work.data() + block;
        for (int start = 0; start < block; start += sub)
        {
            if (asStages)
                runNotchStages (stages, states[0], states[1], left + start, right + start, sub);
            else
                for (int c = 0; c < 2; ++c)
                    for (double* x = (c == 0 ? left : right) + start; x < (c == 0 ? left : right) + start + sub; ++x)
                        for (int i = 0; i < cascade.count; ++i)
                            *x = processSection (cascade.sections[(size_t) i], states[c][i], *x);
        }
        benchmark::DoNotOptimize (work.data());
    }
    state.counters["sections"] = cascade.count;
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * block * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Time of one `makeNotchStages` call on a design of the series (range as above). */
void NotchSeriesStages (benchmark::State& state)
{
    const auto spec = benchSpec ((int) state.range (0), state.range (1) != 0);
    const auto cascade = designCreativeFilter (spec, 48000.0, 800.0, 0.0, 2.0);
    NotchStages stages;
    for (auto _ : state)
    {
        makeNotchStages (cascade, stages);
        benchmark::DoNotOptimize (&stages);
    }
}
}

BENCHMARK (CreativeDesign)->Apply (designArgs);
BENCHMARK (CreativeDesignStacked)->Arg (18)->Arg (19)->Arg (22)->Arg (23);
BENCHMARK (PhaserExtendedBound)->Arg (0)->Arg (1);
BENCHMARK (PhaserTiltResonantBound)->Arg (0)->Arg (1);
BENCHMARK (CreativeUpdate)->Apply (statefulArgs);
BENCHMARK (CreativeRuntime)->Apply (statefulArgs);
BENCHMARK (NotchSeriesRun)->ArgsProduct ({ { 18, 19 }, { 0, 1 }, { 0, 1 } });
BENCHMARK (NotchSeriesStages)->ArgsProduct ({ { 18, 19 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);
