#include "dsp/eq/ConvolutionEngine.h"
#include "dsp/eq/CorrectionKernel.h"
#include "dsp/eq/MinPhaseKernelCache.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
std::vector<float> noise (int n, unsigned seed, float scale)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-scale, scale);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

/** Stereo audio in blocks of 512 through a stereo response of state.range (0) taps;
    state.range (1) picks zero-latency (1) or block-latency (0) mode. Reports the time
    per sample frame (both channels). */
void ConvolutionProcess (benchmark::State& state)
{
    const int irLength = (int) state.range (0);
    const bool zeroLatency = state.range (1) != 0;
    constexpr int block = 512;

    ConvolutionEngine engine (zeroLatency);
    engine.prepare (irLength);
    const auto left = noise (irLength, 1, 0.01f), right = noise (irLength, 2, 0.01f);
    const float* paths[] = { left.data(), right.data() };
    engine.loadImpulseResponse (1, paths, irLength);

    auto a = noise (block, 3, 1.0f), b = noise (block, 4, 1.0f);
    float* channels[] = { a.data(), b.data() };
    engine.process (channels, 2, block);   // takes the response

    for (auto _ : state)
    {
        engine.process (channels, 2, block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * block);
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * block * 1e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x_48k"] = benchmark::Counter ((double) state.iterations() * block / 48000.0,
                                                           benchmark::Counter::kIsRate);
}

/** The processor's natural-phase engine: a mono correction kernel (64 zeros, then 512
    taps) played on both channels of 512-sample blocks in a 1152-sample engine, in zero-
    latency mode. Reports the time per sample frame (both channels). */
void ConvolutionCorrectionKernel (benchmark::State& state)
{
    constexpr int block = 512, leadIn = 64, taps = 512;
    ConvolutionEngine engine (true);
    engine.prepare (1152);
    std::vector<float> kernel ((size_t) (leadIn + taps), 0.0f);
    const auto body = noise (taps, 1, 0.01f);
    std::copy (body.begin(), body.end(), kernel.begin() + leadIn);
    const float* paths[] = { kernel.data() };
    engine.loadImpulseResponse (0, paths, (int) kernel.size());

    auto a = noise (block, 3, 1.0f), b = noise (block, 4, 1.0f);
    float* channels[] = { a.data(), b.data() };
    engine.process (channels, 2, block);   // takes the response

    for (auto _ : state)
    {
        engine.process (channels, 2, block);
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * block * 1e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** Loading (transforming) a stereo response on the loader thread. */
void ConvolutionLoad (benchmark::State& state)
{
    const int irLength = (int) state.range (0);
    ConvolutionEngine engine;
    engine.prepare (irLength);
    const auto left = noise (irLength, 1, 0.01f), right = noise (irLength, 2, 0.01f);
    const float* paths[] = { left.data(), right.data() };
    std::vector<float> scratch (512, 0.0f);
    float* channels[] = { scratch.data() };

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (engine.loadImpulseResponse (1, paths, irLength));
        state.PauseTiming();
        for (int b = 0; b < 5; ++b)   // takes it and ends its crossfade, so the next load is accepted
            engine.process (channels, 1, 512);
        state.ResumeTiming();
    }
}

/** Minimum-phase construction at the cache's factor 32 (double) and the timer's
    factor 8 (float). */
void MinimumPhaseBuild (benchmark::State& state)
{
    const int n = (int) state.range (0);
    const int factor = (int) state.range (1);
    const auto taps = noise (n, 5, 1.0f);
    const std::vector<double> wide (taps.begin(), taps.end());
    for (auto _ : state)
    {
        if (factor == 8)
            benchmark::DoNotOptimize (makeMinimumPhaseFloat (taps.data(), n, factor));
        else
            benchmark::DoNotOptimize (makeMinimumPhase (wide.data(), n, factor));
    }
    state.SetLabel ("transform size " + std::to_string (minimumPhaseTransformSize (n, factor)));
}

void CorrectionKernelBuild (benchmark::State& state)
{
    const auto grid = makeCorrectionKernelGrid();
    CorrectionSpectrum a (257), b (257);
    for (int k = 0; k < 257; ++k)
    {
        a[(size_t) k] = std::polar (1.0 + 0.001 * k, 0.01 * k);
        b[(size_t) k] = std::polar (1.0, -0.02 * k);
    }
    std::vector<double> kernel;
    for (auto _ : state)
    {
        buildCorrectionKernel (grid, a, b, kernel);
        benchmark::DoNotOptimize (kernel.data());
    }
}
} // namespace

BENCHMARK (ConvolutionProcess)
    ->ArgsProduct ({ { 512, 4096, 32768, 65536 }, { 1, 0 } })
    ->ArgNames ({ "ir", "zeroLatency" });
BENCHMARK (ConvolutionCorrectionKernel);
BENCHMARK (ConvolutionLoad)->Arg (4096)->Arg (65536)->Arg (264192)->Unit (benchmark::kMillisecond);
BENCHMARK (MinimumPhaseBuild)
    ->ArgsProduct ({ { 4096, 8192, 16384, 32768, 65536 }, { 32, 8 } })
    ->ArgNames ({ "taps", "factor" })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (CorrectionKernelBuild)->Unit (benchmark::kMicrosecond);
