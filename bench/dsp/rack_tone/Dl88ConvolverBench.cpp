// The zero-latency convolver at 48 kHz in 512-frame stereo blocks (ns per stereo sample),
// loading a response, and parsing the embedded data files.

#include "dsp/rack_tone/Dl88Convolver.h"
#include "dsp/rack_tone/EmbeddedData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr int block = 512;

    // Writes a synthetic impulse response straight into the convolver's staging buffers, for
    // load() to pick up. The envelope falls from 1 at index 0 to about exp(-4), or 0.018, near
    // taps, and the right channel is 0.9 of the left so the two differ.
    void stageDecaying (Dl88Convolver& c, int taps)
    {
        // Covers the whole staging area, not just taps, so everything past the response is zeroed
        // explicitly.
        for (int i = 0; i < c.stagingSize(); ++i)
        {
            const float v = i < taps ? (float) (std::exp (-4.0 * i / taps) * std::sin (0.37 * i)) : 0.0f;
            c.stagingLeft()[i] = v;
            c.stagingRight()[i] = 0.9f * v;
        }
    }

    void stereoConvolution (benchmark::State& state)
    {
        const int taps = (int) state.range (0);
        auto c = std::make_unique<Dl88Convolver>();
        c->prepare (taps);
        stageDecaying (*c, taps);
        c->load (taps, true, 0);
        std::vector<float> l (block), r (block);
        for (int i = 0; i < block; ++i)
        {
            l[(size_t) i] = 0.5f * (float) std::sin (2.0 * M_PI * 220.0 * i / 48000.0);
            r[(size_t) i] = 0.8f * l[(size_t) i];
        }
        for (auto _ : state)
        {
            // Works in place: each output, halved, becomes the next iteration's input, so the sine
            // feeds only the first iteration.
            for (int i = 0; i < block; ++i)
            {
                l[(size_t) i] = c->processSample (0, l[(size_t) i]) * 0.5f;
                r[(size_t) i] = c->processSample (1, r[(size_t) i]) * 0.5f;
                // Called once per frame, after both channels have processed their sample.
                c->advance (2);
            }
            benchmark::DoNotOptimize (l.data());
            benchmark::DoNotOptimize (r.data());
        }
        state.SetItemsProcessed ((int64_t) state.iterations() * block);
        // The rate flag divides by elapsed time and the invert flag flips the result. For example,
        // 1000 iterations in 0.0512 s give 5.12e-4 / 0.0512 = 0.01, reported as 100 ns.
        state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * block * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void loadResponse (benchmark::State& state)
    {
        const int taps = (int) state.range (0);
        const bool stereo = state.range (1) != 0;
        auto c = std::make_unique<Dl88Convolver>();
        c->prepare (taps);
        // Staged once outside the timed loop, so every timed load() works from this one staging
        // pass.
        stageDecaying (*c, taps);
        int i = 0;
        // The pre-increment makes the first call pass 960 and the second 0, so consecutive loads
        // never repeat the last argument.
        for (auto _ : state)
            c->load (taps, stereo, (++i & 1) ? 960 : 0);
    }

    void parseLibrary (benchmark::State& state)
    {
        // Consuming one field of the result keeps the compiler from discarding the parse.
        for (auto _ : state)
            benchmark::DoNotOptimize (parseDlir (dl88_ir_bin, (size_t) dl88_ir_bin_size).setCount);
        state.counters["bytes"] = (double) dl88_ir_bin_size;
    }

    void parseNoise (benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize (parseDlnz (dl88_noise_bin, (size_t) dl88_noise_bin_size).frames);
        state.counters["bytes"] = (double) dl88_noise_bin_size;
    }

    void parseTables (benchmark::State& state)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize (parseOxtb (ox_tables_bin, (size_t) ox_tables_bin_size).valid);
        state.counters["bytes"] = (double) ox_tables_bin_size;
        // Combined size of all three embedded files in decimal megabytes, reported only here.
        state.counters["embedded MB"] = (double) (dl88_ir_bin_size + dl88_noise_bin_size + ox_tables_bin_size) * 1e-6;
    }
}

BENCHMARK (stereoConvolution)->Name ("Dl88Convolver/stereo48k")->Arg (1024)->Arg (16384)->Arg (32768);
BENCHMARK (loadResponse)->Name ("Dl88Convolver/load")->Args ({ 32768, 0 })->Args ({ 32768, 1 })->Unit (benchmark::kMicrosecond);
BENCHMARK (parseLibrary)->Name ("EmbeddedData/parseDlir")->Unit (benchmark::kMicrosecond);
BENCHMARK (parseNoise)->Name ("EmbeddedData/parseDlnz");
BENCHMARK (parseTables)->Name ("EmbeddedData/parseOxtb")->Unit (benchmark::kMicrosecond);
