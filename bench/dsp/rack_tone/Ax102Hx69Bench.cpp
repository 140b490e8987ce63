// The AX-102 tape machine and the HX-69 preamp through the slot dispatch at 48 kHz
// (4x oversampled) in 512-sample stereo blocks. Reported per stereo sample
// ("ns/sample" counter).

#include "bench/dsp/rack/BayBench.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{
    using namespace rackbench;

    void bay (benchmark::State& state, int kind, const std::function<void (RackSlotParams&)>& setup)
    {
        const Program program;
        auto slot = makeBay (Program::rate);
        auto params = bayParams (kind);
        setup (params);
        timeBay (state, *slot, params, program);
        reportPerSample (state, true);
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
