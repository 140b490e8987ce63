// The RMS 160, Tube 1B, SK-1 and GB-4K through the slot dispatch at 48 kHz in 512-sample
// stereo blocks, each set to compress (or saturate) a loud program. Reported per sample
// of one channel pair ("ns/sample" counter).

#include "bench/dsp/rack/BayBench.h"

#include <benchmark/benchmark.h>

namespace
{
    using namespace rackbench;

    RackSlotParams workingParams (int kind)
    {
        RackSlotParams p;
        defaultSlotParams (p);
        p.engineType = moduleKindToDspType (kind);
        switch (kind)
        {
            case ModuleKind::rms160Compressor: p.threshold = -30.0f; break;
            case ModuleKind::tube1b:           p.tube1b.t_thr = 0.7f; break;
            case ModuleKind::sk1:              p.sk1.n_sat = 0.6f; break;
            case ModuleKind::gb4k:             p.gb4k.b_thr = 0.0f; break;
            default: break;
        }
        return p;
    }

    void dynamicsBay (benchmark::State& state)
    {
        const int kind = (int) state.range (0);
        const int variant = (int) state.range (1);
        auto slot = makeBay (Program::rate, true);
        auto params = workingParams (kind);
        if (kind == ModuleKind::rms160Compressor)
            params.rms160.r_sc = variant == 1;
        if (kind == ModuleKind::tube1b)
        {
            params.tube1b.t_mode = variant == 1 ? 1 : 2;   // "Fix / Man" runs both elements
            params.tube1b.t_lc = variant == 1 ? 2 : 0;
            params.tube1b.t_rel = variant == 1 ? 0.55f : 0.5f;   // between release curves
        }
        if (kind == ModuleKind::sk1)
            params.sk1.n_type = variant == 1 ? 2 : 1;
        if (kind == ModuleKind::gb4k)
            params.zeroLatency = variant == 1;

        const Program program;
        timeBay (state, *slot, params, program);
        reportPerSample (state);
        state.counters["reduction dB"] = slot->gainReduction.load();
    }
}

// Kinds 7 (RMS 160; weighting off, on), 10 (Tube 1B; "Man", "Fix / Man" with low cut),
// 16 (SK-1; "Neutral", "Keep High"), 22 (GB-4K; linear phase, zero delay).
BENCHMARK (dynamicsBay)->Args ({ 7, 0 })->Args ({ 7, 1 })->Args ({ 10, 0 })->Args ({ 10, 1 })
                       ->Args ({ 16, 0 })->Args ({ 16, 1 })->Args ({ 22, 0 })->Args ({ 22, 1 });
