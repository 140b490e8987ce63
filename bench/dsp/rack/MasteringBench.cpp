// The CL-13 clipper, the DS-1 de-esser and the CM-5511 compressor through the slot dispatch, one bay at 48 kHz in
// 512-sample stereo blocks. Reported per stereo sample ("ns/sample" counter).

#include "bench/dsp/rack/BayBench.h"
#include "dsp/rack/Ds1Engine.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    using namespace rackbench;

    constexpr double rate = Program::rate;

    template <typename Setup>
    void runBay (benchmark::State& state, int kind, Setup&& setup)
    {
        auto slot = makeBay (rate, true);
        auto params = bayParams (kind);
        setup (*slot, params);
        const Program program ({ { 0.5f, 220.0 }, { 0.3f, 7100.0 } });
        timeBay (state, *slot, params, program);
        reportPerSample (state);
    }

    /** Argument: 0 base rate, 1 oversampled. */
    void cl13Bay (benchmark::State& state)
    {
        runBay (state, ModuleKind::cl13, [&] (RackSlotState&, RackSlotParams& p)
        {
            p.cl13.cl_os = state.range (0) != 0;
            p.cl13.cl_in = 9.0f;
        });
    }

    /** Argument: 0 wide band, 1 split band, 2 split band on the zero-delay path. */
    void ds1Bay (benchmark::State& state)
    {
        runBay (state, ModuleKind::ds1, [&] (RackSlotState& slot, RackSlotParams& p)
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
        runBay (state, ModuleKind::cm5511, [&] (RackSlotState&, RackSlotParams& p)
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
