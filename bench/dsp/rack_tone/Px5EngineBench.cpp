// The PX-5 at 48 kHz in 512-sample stereo blocks through the slot dispatch: settled
// with every section in, and with the low knobs moving (a redesign per chunk)
// throughout. Reported per stereo sample ("ns/sample" counter).

#include "bench/dsp/rack/BayBench.h"

#include <benchmark/benchmark.h>

namespace
{
    using namespace rackbench;

    void px5Bay (benchmark::State& state, bool moving)
    {
        const Program program ({ { 0.5f, 220.0 } });
        auto slot = makeBay (Program::rate);
        auto params = bayParams (ModuleKind::px5);
        params.px5.main.lfb = 0.6f;
        params.px5.main.lfa = 0.4f;
        params.px5.main.hfb = 0.5f;
        params.px5.main.hfa = 0.3f;
        params.px5.main.pad = -3.0f;
        int move = 0;
        timeBay (state, *slot, params, program, [&]
        {
            if (moving)
                params.px5.main.lfb = (move++ / 8) % 2 == 0 ? 0.4f : 0.9f;   // the smoothed knobs never settle
        });
        reportPerSample (state);
    }

    void px5Settled (benchmark::State& state) { px5Bay (state, false); }
    void px5Moving (benchmark::State& state) { px5Bay (state, true); }
}

BENCHMARK (px5Settled);
BENCHMARK (px5Moving);
