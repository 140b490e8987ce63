// The rack pass rebuilds one bay's parameter block from its live parameter values every
// audio block. Reported per fill, for a plain compressor, a mid-sized kind and the
// largest kind.

#include "dsp/rack/RackSlotParams.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>

namespace
{
    /** Every bay parameter present, each at an arbitrary value inside its usual range. */
    struct LiveBay
    {
        std::array<std::atomic<float>, bayParamSuffixCount> storage;
        BayParamValues view;

        LiveBay()
        {
            for (int i = 0; i < bayParamSuffixCount; ++i)
            {
                storage[(size_t) i].store ((float) (i % 7) * 0.125f);
                view.values[(size_t) i] = &storage[(size_t) i];
            }
        }
    };

    void fillOneBay (benchmark::State& state)
    {
        const int kind = (int) state.range (0);
        const LiveBay bay;
        RackSlotParams params;
        for (auto _ : state)
        {
            fillSlotParams (params, kind, bay.view, false);
            benchmark::DoNotOptimize (params);
            benchmark::ClobberMemory();
        }
    }

    /** As the rack pass does it: a fresh block on the stack, then the fill. */
    void constructAndFillOneBay (benchmark::State& state)
    {
        const int kind = (int) state.range (0);
        const LiveBay bay;
        for (auto _ : state)
        {
            RackSlotParams params;
            fillSlotParams (params, kind, bay.view, false);
            benchmark::DoNotOptimize (params);
            benchmark::ClobberMemory();
        }
    }
}

// Kinds 1 (Compressor), 17 (NV-73, sixteen parameters) and 40 (PX-5, thirty-one).
BENCHMARK (fillOneBay)->Arg (1)->Arg (17)->Arg (40);
BENCHMARK (constructAndFillOneBay)->Arg (1)->Arg (40);
