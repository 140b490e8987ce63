// The AR-4 at 48 kHz in 512-sample stereo blocks through the slot dispatch (4x): settled
// with every band and a low-pass in, and with a frequency-switch crossfade running
// throughout. Reported per stereo sample ("ns/sample" counter).

#include "bench/dsp/rack/BayBench.h"

#include <benchmark/benchmark.h>

namespace
{
    using namespace rackbench;

    void ar4Bay (benchmark::State& state, bool crossfading)
    {
        const Program program ({ { 0.5f, 220.0 } });
        auto slot = makeBay (Program::rate);
        auto params = bayParams (ModuleKind::ar4);
        params.ar4.ar_lf = 6.0f;
        params.ar4.ar_lmf = -4.0f;
        params.ar4.ar_hmf = 3.0f;
        params.ar4.ar_hf = 5.0f;
        params.ar4.ar_hp50 = true;
        params.ar4.ar_lp15 = true;
        int move = 0;
        timeBay (state, *slot, params, program, [&]
        {
            if (crossfading)
                params.ar4.ar_lff = (move++ / 3) % 2 == 0 ? 1 : 3;   // a new move as each crossfade ends
        });
        reportPerSample (state);
    }

    void ar4Settled (benchmark::State& state) { ar4Bay (state, false); }
    void ar4Crossfading (benchmark::State& state) { ar4Bay (state, true); }
}

BENCHMARK (ar4Settled);
BENCHMARK (ar4Crossfading);
