// The BT-2 tube saturator and the HG-2 harmonic generator at 48 kHz (4x) in 512-sample
// stereo blocks through the slot dispatch, on the rack program: the BT-2 with its
// transformer and a bass relief on, in both forms; the HG-2 with its saturation path
// and Air on (its full per-sample work). Reported per stereo sample ("ns/sample").

#include "bench/dsp/rack/BayBench.h"

#include <benchmark/benchmark.h>

namespace
{
    using namespace rackbench;

    void saturatorBay (benchmark::State& state, int kind, bool zeroLatency)
    {
        const Program program;
        auto slot = makeBay (Program::rate);
        auto params = bayParams (kind);
        params.hg2.hg_satin = true;
        params.hg2.hg_airin = true;
        params.zeroLatency = zeroLatency;
        params.bt2.bt_beauty = 0.6f;
        params.bt2.bt_relief = 0.5f;
        params.bt2.bt_pre = 3.0f;
        timeBay (state, *slot, params, program);
        reportPerSample (state);
    }

    void bt2Linear (benchmark::State& state) { saturatorBay (state, ModuleKind::bt2, false); }
    void bt2ZeroLatency (benchmark::State& state) { saturatorBay (state, ModuleKind::bt2, true); }
    void hg2Linear (benchmark::State& state) { saturatorBay (state, ModuleKind::hg2, false); }
    void hg2ZeroLatency (benchmark::State& state) { saturatorBay (state, ModuleKind::hg2, true); }
}

BENCHMARK (bt2Linear);
BENCHMARK (bt2ZeroLatency);
BENCHMARK (hg2Linear);
BENCHMARK (hg2ZeroLatency);
