// The PX-5 at 48 kHz in 512-sample stereo blocks through the slot dispatch: settled
// with every section in, and with the low knobs moving (a redesign per chunk)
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

    void px5Bay (benchmark::State& state, bool moving)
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
        params.engineType = moduleKindToDspType (ModuleKind::px5);
        params.mix = 1.0f;
        params.px5.main.lfb = 0.6f;
        params.px5.main.lfa = 0.4f;
        params.px5.main.hfb = 0.5f;
        params.px5.main.hfa = 0.3f;
        params.px5.main.pad = -3.0f;
        std::vector<float> l, r;
        int move = 0;
        for (auto _ : state)
        {
            if (moving)
                params.px5.main.lfb = (move++ / 8) % 2 == 0 ? 0.4f : 0.9f;   // the smoothed knobs never settle
            l = left;
            r = right;
            float* channels[] { l.data(), r.data() };
            runSlotEngine (*slot, channels, 2, block, params, ramp.data());
            benchmark::DoNotOptimize (l.data());
        }
        state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * block * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void px5Settled (benchmark::State& state) { px5Bay (state, false); }
    void px5Moving (benchmark::State& state) { px5Bay (state, true); }
}

BENCHMARK (px5Settled);
BENCHMARK (px5Moving);
