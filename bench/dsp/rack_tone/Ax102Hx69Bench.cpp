// The AX-102 tape machine and the HX-69 preamp through the slot dispatch at 48 kHz
// (4x oversampled) in 512-sample stereo blocks. Reported per stereo sample
// ("ns/sample" counter).

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/SlotDispatch.h"

#include <benchmark/benchmark.h>

#include "bench/dsp/rack/RackProgram.h"

#include <functional>
#include <memory>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    void bay (benchmark::State& state, int kind, const std::function<void (RackSlotParams&)>& setup)
    {
        const rackbench::Program program;
        auto slot = std::make_unique<RackSlotState>();
        slot->sampleRate = rate;
        RackSlotParams params;
        defaultSlotParams (params);
        params.engineType = moduleKindToDspType (kind);
        params.mix = 1.0f;
        setup (params);
        std::vector<float> l, r;
        for (auto _ : state)
        {
            l = program.left;
            r = program.right;
            float* channels[] { l.data(), r.data() };
            runSlotEngine (*slot, channels, 2, block, params, program.ramp.data());
            benchmark::DoNotOptimize (l.data());
        }
        state.SetItemsProcessed ((int64_t) state.iterations() * block);
        state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * block * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** Defaults: repro head, 15 IPS, wow and flutter, crosstalk and transformer on. */
    void ax102Bay (benchmark::State& state) { bay (state, ModuleKind::ax102, [] (RackSlotParams&) {}); }
    /** Everything on: the sync head's longer row, hiss and hum. */
    void ax102BayHissSync (benchmark::State& state)
    {
        bay (state, ModuleKind::ax102, [] (RackSlotParams& p) { p.ax102.l_hiss = true; p.ax102.l_path = 0; });
    }

    /** Defaults: line, 20 dB, equaliser in and flat. */
    void hx69Bay (benchmark::State& state) { bay (state, ModuleKind::hx69, [] (RackSlotParams&) {}); }
    /** Every equaliser section in: high shelf, mid trough (three sections), bass cut. */
    void hx69BayFullEq (benchmark::State& state)
    {
        bay (state, ModuleKind::hx69, [] (RackSlotParams& p) {
            p.hx69.h_hi = 7; p.hx69.h_midtype = true; p.hx69.h_mid = 0.7f; p.hx69.h_bass = 7; p.hx69.h_gain = 3;
        });
    }
}

BENCHMARK (ax102Bay);
BENCHMARK (ax102BayHissSync);
BENCHMARK (hx69Bay);
BENCHMARK (hx69BayFullEq);
