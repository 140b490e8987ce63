// The SX-1 splitter and the CX-3 separator at 48 kHz in 512-sample stereo blocks through
// the slot dispatch. The SX-1 on the rack program and on white noise (every frame passes
// the loudness and brightness tests and runs both transforms); the CX-3 on noise with
// Stereo on, on both paths. Reported per stereo sample ("ns/sample").

#include "bench/dsp/rack/BayBench.h"

#include <benchmark/benchmark.h>

namespace
{
    using namespace rackbench;

    constexpr int block = Program::block;

    void splitterBay (benchmark::State& state, int kind, bool noise, bool zeroLatency = false)
    {
        Program program;
        if (noise)
        {
            unsigned seed = 1u;
            for (int i = 0; i < block; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                program.left[(size_t) i] = 0.3f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
                program.right[(size_t) i] = 0.8f * program.left[(size_t) i];
            }
        }
        auto slot = makeBay (Program::rate);
        auto params = bayParams (kind);
        params.zeroLatency = zeroLatency;
        params.cx3.cx_stereo = true;
        timeBay (state, *slot, params, program);
        reportPerSample (state);
    }

    void sx1Program (benchmark::State& state) { splitterBay (state, ModuleKind::sx1, false); }
    void sx1Noise (benchmark::State& state) { splitterBay (state, ModuleKind::sx1, true); }
    void cx3Latency (benchmark::State& state) { splitterBay (state, ModuleKind::cx3, true); }
    void cx3ZeroLatency (benchmark::State& state) { splitterBay (state, ModuleKind::cx3, true, true); }
}

BENCHMARK (sx1Program);
BENCHMARK (sx1Noise);
BENCHMARK (cx3Latency);
BENCHMARK (cx3ZeroLatency);
