// The CL-13 clipper, the DS-1 de-esser and the CM-5511 compressor through the slot dispatch, one bay at 48 kHz in
// 512-sample stereo blocks. Reported per stereo sample ("ns/sample" counter).

#include "dsp/rack/Ds1Engine.h"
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

    template <typename Setup>
    void timeBay (benchmark::State& state, int kind, Setup&& setup)
    {
        auto slot = std::make_unique<RackSlotState>();
        slot->sampleRate = rate;
        prepareSlotDelay (*slot, rate);
        resetSlotEngines (*slot);
        RackSlotParams params;
        defaultSlotParams (params);
        params.engineType = moduleKindToDspType (kind);
        params.mix = 1.0f;
        setup (*slot, params);

        std::vector<float> left (block), right (block), ramp (block, 1.0f), l, r;
        for (int i = 0; i < block; ++i)
        {
            left[(size_t) i] = 0.5f * (float) std::sin (2.0 * M_PI * 220.0 * i / rate) + 0.3f * (float) std::sin (2.0 * M_PI * 7100.0 * i / rate);
            right[(size_t) i] = 0.8f * left[(size_t) i];
        }
        for (auto _ : state)
        {
            l = left;
            r = right;
            float* channels[] { l.data(), r.data() };
            runSlotEngine (*slot, channels, 2, block, params, ramp.data());
            benchmark::DoNotOptimize (l.data());
        }
        state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * block * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** Argument: 0 base rate, 1 oversampled. */
    void cl13Bay (benchmark::State& state)
    {
        timeBay (state, ModuleKind::cl13, [&] (RackSlotState&, RackSlotParams& p)
        {
            p.cl13.cl_os = state.range (0) != 0;
            p.cl13.cl_in = 9.0f;
        });
    }

    /** Argument: 0 wide band, 1 split band, 2 split band on the zero-delay path. */
    void ds1Bay (benchmark::State& state)
    {
        timeBay (state, ModuleKind::ds1, [&] (RackSlotState& slot, RackSlotParams& p)
        {
            p.ds1.ds_band = state.range (0) != 0;
            p.ds1.ds_thr = -40.0f;
            p.zeroLatency = state.range (0) == 2;
            ds1DesignSplitKernel (slot.ds1, p.ds1.ds_hp);
        });
    }

    /** Argument: 0 linear kernel, 1 minimum-phase kernel (zero delay); the saturator on. */
    void cm5511Bay (benchmark::State& state)
    {
        timeBay (state, ModuleKind::cm5511, [&] (RackSlotState&, RackSlotParams& p)
        {
            p.zeroLatency = state.range (0) != 0;
            p.cm5511.cm_sat = true;
            p.cm5511.cm_thr = 8;
        });
    }

    void ds1SplitKernelDesign (benchmark::State& state)
    {
        auto engine = std::make_unique<Ds1Engine>();
        ds1Prepare (*engine, rate);
        for (auto _ : state)
        {
            ds1DesignSplitKernel (*engine, 6000.0);
            engine->pendingKernel.store (-1);
        }
    }
}

BENCHMARK (cl13Bay)->Arg (0)->Arg (1);
BENCHMARK (ds1Bay)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK (cm5511Bay)->Arg (0)->Arg (1);
BENCHMARK (ds1SplitKernelDesign)->Unit (benchmark::kMillisecond);
