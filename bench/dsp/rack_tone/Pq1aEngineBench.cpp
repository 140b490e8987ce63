// The PQ-1A at 48 kHz in 512-sample stereo blocks through the slot dispatch (4x, both
// channels in lockstep): settled, and with a "High Freq" crossfade running throughout.
// Reported per stereo sample ("ns/sample" counter).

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

    void pq1aBay (benchmark::State& state, bool crossfading)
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
        params.engineType = moduleKindToDspType (ModuleKind::pq1a);
        params.mix = 1.0f;
        params.pq1a.pq_lfb = 5.0f;
        params.pq1a.pq_hfb = 4.0f;
        std::vector<float> l, r;
        int move = 0;
        for (auto _ : state)
        {
            if (crossfading)
                params.pq1a.pq_hff = (move++ / 3) % 2 == 0 ? 1 : 4;   // a new move as each crossfade ends
            l = left;
            r = right;
            float* channels[] { l.data(), r.data() };
            runSlotEngine (*slot, channels, 2, block, params, ramp.data());
            benchmark::DoNotOptimize (l.data());
        }
        state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * block * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void pq1aSettled (benchmark::State& state) { pq1aBay (state, false); }
    void pq1aCrossfading (benchmark::State& state) { pq1aBay (state, true); }
}

BENCHMARK (pq1aSettled);
BENCHMARK (pq1aCrossfading);
