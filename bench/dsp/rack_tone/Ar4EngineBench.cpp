// The AR-4 at 48 kHz in 512-sample stereo blocks through the slot dispatch (4x): settled
// with every band and a low-pass in, and with a frequency-switch crossfade running
// throughout. Reported per stereo sample ("ns/sample" counter).

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/SlotDispatch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    void ar4Bay (benchmark::State& state, bool crossfading)
    {
        std::vector<float> left (block), right (block), ramp (block, 1.0f);
        for (int i = 0; i < block; ++i)
        {
            left[(size_t) i] = 0.5f * (float) std::sin (2.0 * M_PI * 220.0 * i / rate);
            right[(size_t) i] = 0.8f * left[(size_t) i];
        }
        auto slot = std::make_unique<RackSlotState>();
        slot->sampleRate = rate;
        RackSlotParams params;
        defaultSlotParams (params);
        params.engineType = moduleKindToDspType (ModuleKind::ar4);
        params.mix = 1.0f;
        params.ar4.ar_lf = 6.0f;
        params.ar4.ar_lmf = -4.0f;
        params.ar4.ar_hmf = 3.0f;
        params.ar4.ar_hf = 5.0f;
        params.ar4.ar_hp50 = true;
        params.ar4.ar_lp15 = true;
        std::vector<float> l, r;
        int move = 0;
        for (auto _ : state)
        {
            if (crossfading)
                params.ar4.ar_lff = (move++ / 3) % 2 == 0 ? 1 : 3;   // a new move as each crossfade ends
            l = left;
            r = right;
            float* channels[] { l.data(), r.data() };
            runSlotEngine (*slot, channels, 2, block, params, ramp.data());
            benchmark::DoNotOptimize (l.data());
        }
        state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * block * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void ar4Settled (benchmark::State& state) { ar4Bay (state, false); }
    void ar4Crossfading (benchmark::State& state) { ar4Bay (state, true); }
}

BENCHMARK (ar4Settled);
BENCHMARK (ar4Crossfading);
