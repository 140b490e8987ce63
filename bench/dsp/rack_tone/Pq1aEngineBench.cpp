// The PQ-1A at 48 kHz in 512-sample stereo blocks through the slot dispatch (4x, both
// channels in lockstep): settled, and with a "High Freq" crossfade running throughout.
// Reported per stereo sample ("ns/sample" counter).

#include "bench/dsp/rack/BayBench.h"

#include <benchmark/benchmark.h>

namespace
{
    using namespace rackbench;

    void pq1aBay (benchmark::State& state, bool crossfading)
    {
        const Program program ({ { 0.5f, 220.0 } });
        auto slot = makeBay (Program::rate);
        auto params = bayParams (ModuleKind::pq1a);
        params.pq1a.pq_lfb = 5.0f;
        params.pq1a.pq_hfb = 4.0f;
        int move = 0;
        timeBay (state, *slot, params, program, [&]
        {
            if (crossfading)
                params.pq1a.pq_hff = (move++ / 3) % 2 == 0 ? 1 : 4;   // a new move as each crossfade ends
        });
        reportPerSample (state);
    }

    void pq1aSettled (benchmark::State& state) { pq1aBay (state, false); }
    void pq1aCrossfading (benchmark::State& state) { pq1aBay (state, true); }
}

BENCHMARK (pq1aSettled);
BENCHMARK (pq1aCrossfading);
