#include "dsp/eq/ResonanceControl.h"
#include "dsp/eq/TransientSplit.h"
#include "dsp/eq/Unmask.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

// The dynamic global blocks at 48 kHz in 512-sample stereo blocks; ns_per_sample is the
// time per stereo sample frame.

namespace
{
constexpr int block = 512;
constexpr double rate = 48000.0;

std::vector<float> noise (int n, unsigned seed, float scale)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-scale, scale);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

void perSample (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * block);
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * block * 1e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Programme and side chain both busy (noise); at amount 1 (range 100) every band dips and
    the cascade runs all its sections, at a tiny amount (range 0) only the analysis runs. A
    fresh copy of the programme every block keeps the levels steady. */
void UnmaskBusySideChain (benchmark::State& state)
{
    const float amount = (float) state.range (0) * 0.01f + 1.0e-6f;
    auto u = std::make_unique<Unmask>();
    u->prepare (rate);
    const auto l = noise (block, 1, 0.5f), r = noise (block, 2, 0.5f);
    const auto sl = noise (block, 3, 0.5f), sr = noise (block, 4, 0.5f);
    std::vector<float> a (l), b (r);
    float* main[] = { a.data(), b.data() };
    const float* side[] = { sl.data(), sr.data() };
    for (int i = 0; i < 100; ++i)
        u->process (main, 2, block, side, 2, amount);

    for (auto _ : state)
    {
        std::copy (l.begin(), l.end(), a.begin());
        std::copy (r.begin(), r.end(), b.begin());
        u->process (main, 2, block, side, 2, amount);
        benchmark::ClobberMemory();
    }
    state.counters["deepest_dip_db"] = u->deepestDipDb();
    perSample (state);
}

/** Resonance control at amount 1 on noise with three strong tones, so bands cut. */
void ResonanceAmountOne (benchmark::State& state)
{
    auto res = std::make_unique<ResonanceControl>();
    res->prepare (rate);
    auto l = noise (block * 8, 1, 0.2f), r = noise (block * 8, 2, 0.2f);
    for (size_t i = 0; i < l.size(); ++i)
    {
        const double t = (double) i / rate;
        const float tones = (float) (0.3 * std::sin (2.0 * 3.14159265 * 2500.0 * t) + 0.2 * std::sin (2.0 * 3.14159265 * 5200.0 * t)
                                     + 0.2 * std::sin (2.0 * 3.14159265 * 900.0 * t));
        l[i] += tones;
        r[i] += tones;
    }
    std::vector<float> a ((size_t) block), b ((size_t) block);
    float* ch[] = { a.data(), b.data() };
    size_t offset = 0;
    auto next = [&]
    {
        std::copy (l.begin() + (long) offset, l.begin() + (long) (offset + block), a.begin());
        std::copy (r.begin() + (long) offset, r.begin() + (long) (offset + block), b.begin());
        offset = (offset + block) % l.size();
    };
    for (int i = 0; i < 200; ++i)
    {
        next();
        res->process (ch, 2, block, 1.0f);
    }
    for (auto _ : state)
    {
        next();
        res->process (ch, 2, block, 1.0f);
        benchmark::ClobberMemory();
    }
    state.counters["deepest_cut_db"] = res->deepestCutDb();
    perSample (state);
}

/** Noise with tones and decaying hits every 100 ms: material with both parts. */
std::vector<float> mixedMaterial (int n, unsigned seed)
{
    auto x = noise (n, seed, 0.05f);
    const auto hits = noise (n, seed + 10, 0.8f);
    for (int i = 0; i < n; ++i)
    {
        const double t = (double) i / rate;
        x[(size_t) i] += (float) (0.2 * std::sin (2.0 * 3.14159265 * 440.0 * t) + 0.1 * std::sin (2.0 * 3.14159265 * 3100.0 * t));
        x[(size_t) i] += hits[(size_t) i] * (float) std::exp (-(i % 4800) / 500.0);
    }
    return x;
}

/** One of the split engines on stereo material, transient part at -6 dB and a tonal map. */
template <typename Engine>
void runSplit (benchmark::State& state, Engine& engine)
{
    engine.prepare (rate);
    const auto l = mixedMaterial (block * 32, 1), r = mixedMaterial (block * 32, 2);
    std::vector<float> a ((size_t) block), b ((size_t) block);
    std::vector<float> tonalMap (513, 1.0f);
    for (int k = 40; k < 90; ++k)
        tonalMap[(size_t) k] = 0.5f;
    float* ch[] = { a.data(), b.data() };
    TransientSplitParams params;
    params.transientGain = 0.5f;
    size_t offset = 0;
    auto step = [&]
    {
        std::copy (l.begin() + (long) offset, l.begin() + (long) (offset + block), a.begin());
        std::copy (r.begin() + (long) offset, r.begin() + (long) (offset + block), b.begin());
        offset = (offset + block) % l.size();
        engine.process (ch, 2, block, params, nullptr, tonalMap.data());
    };
    for (int i = 0; i < 64; ++i)
        step();
    for (auto _ : state)
    {
        step();
        benchmark::ClobberMemory();
    }
    state.counters["transient_share"] = engine.transientShare;
    perSample (state);
}

void TransientSplitFftStereo (benchmark::State& state)
{
    auto engine = std::make_unique<TransientSplitFft>();
    runSplit (state, *engine);
}

void TransientSplitBankStereo (benchmark::State& state)
{
    auto engine = std::make_unique<TransientSplitBank>();
    runSplit (state, *engine);
}
}

BENCHMARK (TransientSplitFftStereo);
BENCHMARK (TransientSplitBankStereo);
BENCHMARK (UnmaskBusySideChain)->Arg (100)->Arg (0);
BENCHMARK (ResonanceAmountOne);
