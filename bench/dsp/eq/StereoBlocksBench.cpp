#include "dsp/eq/PhaseRotator.h"
#include "dsp/eq/SaturationBand.h"
#include "dsp/eq/StereoDepthBank.h"
#include "dsp/eq/Widener.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr int block = 512;

struct StereoInput
{
    std::vector<float> inL, inR, l, r;

    explicit StereoInput (float amplitude = 0.5f) : inL (block), inR (block), l (block), r (block)
    {
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> d (-amplitude, amplitude);
        for (int i = 0; i < block; ++i)
        {
            inL[(size_t) i] = d (rng);
            inR[(size_t) i] = d (rng);
        }
    }
    void refresh()
    {
        l = inL;
        r = inR;
    }
};

void perStereoSample (benchmark::State& state)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * block);
    state.counters["ns_per_stereo_sample"] = benchmark::Counter ((double) state.iterations() * block * 1.0e-9,
                                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** One band's saturation on a stereo block; range (0) the model. */
void SaturationBandStereo (benchmark::State& state)
{
    const int model = (int) state.range (0);
    SaturationBand band;
    band.prepare (model, fs, 1, 1000.0, 1.0);
    SaturationBandParams p;
    p.model = model;
    p.driveDb = 10.0f;
    StereoInput in;
    double energy[2] {};
    for (auto _ : state)
    {
        in.refresh();
        float* ch[2] { in.l.data(), in.r.data() };
        band.process (ch, 2, block, p, p, nullptr, energy);
        benchmark::DoNotOptimize (in.l.data());
    }
    perStereoSample (state);
}

/** The global widener with wide image, rotation and pan; range (0) the effect (0 Shift,
    1 Delay, 2 Expander, 3 none), range (1) 1 with the bass bypass. */
void WidenerStereo (benchmark::State& state)
{
    Widener w;
    w.prepare (fs);
    WidenerParams p;
    p.width = 1.8f;
    p.rotation = 0.2f;
    p.pan = 0.1f;
    p.fxOn = state.range (0) < 3;
    p.fxType = (int) std::min<int64_t> (state.range (0), 2);
    p.fxMix = 0.7f;
    p.tightMs = 100.0f;   // the shortest window: the correlation search runs most often
    p.bassBypass = state.range (1) != 0;
    StereoInput in;
    for (auto _ : state)
    {
        in.refresh();
        w.process (in.l.data(), in.r.data(), block, p, 1.0f);
        benchmark::DoNotOptimize (in.l.data());
    }
    perStereoSample (state);
}

/** One band's phase rotation on both channels, in the band stage's 16-sample sub-blocks;
    range (0) 1 while the coefficients glide (a moving band frequency). */
void PhaseRotatorStereo (benchmark::State& state)
{
    PhaseRotator r;
    r.prepare (fs);
    StereoInput in;
    const bool moving = state.range (0) != 0;
    double f = 1000.0;
    for (auto _ : state)
    {
        in.refresh();
        for (int i = 0; i < block; i += 16)
        {
            if (moving)
                f = f == 1000.0 ? 1100.0 : 1000.0;
            float* ch[2] { in.l.data() + i, in.r.data() + i };
            r.process (ch, 2, 16, designPhaseRotator (60.0, f, 1.0, fs), true);
        }
        benchmark::DoNotOptimize (in.l.data());
    }
    perStereoSample (state);
}

/** The depth bank with four boosted stereo bands, called per sub-block of range (0)
    samples (16 as the band stage does); range (1) the rate's family scale test: 0 for
    48 kHz (whole-sample taps), 1 for 32 kHz (interpolated taps). */
void DepthBankFourBands (benchmark::State& state)
{
    const int sub = (int) state.range (0);
    const double rate = state.range (1) != 0 ? 32000.0 : fs;
    auto bank = std::make_unique<StereoDepthBank>();
    bank->prepare (rate, block);
    std::vector<DepthItem> items (StereoDepthBank::numItems);
    const double hz[4] { 120.0, 900.0, 3000.0, 9000.0 };
    for (int b = 0; b < 4; ++b)
    {
        auto& it = items[(size_t) (b * 10)];
        it.active = true;
        it.shape = b == 0 ? 1 : (b == 3 ? 2 : 0);
        it.frequency = hz[b];
        it.q = 0.7;
        it.gainDb = 6.0;
        it.depth = 0.6;
        it.fade = 1.0f;
    }
    StereoInput in;
    for (auto _ : state)
    {
        in.refresh();
        for (int i = 0; i < block; i += sub)
            bank->process (in.l.data() + i, in.r.data() + i, sub, items.data());
        benchmark::DoNotOptimize (in.l.data());
    }
    perStereoSample (state);
}
} // namespace

BENCHMARK (SaturationBandStereo)->DenseRange (0, 9);
BENCHMARK (WidenerStereo)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 2, 0 })->Args ({ 3, 0 })->Args ({ 0, 1 });
BENCHMARK (PhaseRotatorStereo)->Arg (0)->Arg (1);
BENCHMARK (DepthBankFourBands)->Args ({ 16, 0 })->Args ({ 64, 0 })->Args ({ 16, 1 });
