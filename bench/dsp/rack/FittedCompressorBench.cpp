// The fitted two-bay compressors (Dual Comp, STARDRIFT, VODIDU, XC-8) in one rack bay at
// 48 kHz in 512-sample stereo blocks, through the slot dispatch, on a program loud enough
// to keep them compressing. Reported per sample of one channel pair ("ns/sample" counter).

#include "bench/dsp/rack/BayBench.h"

#include <benchmark/benchmark.h>

namespace
{
    using namespace rackbench;

    enum Setting { defaults = 0, everyStage = 1 };

    void configure (RackSlotParams& p, int kind, int setting)
    {
        defaultSlotParams (p);
        p.engineType = moduleKindToDspType (kind);
        if (kind == ModuleKind::xc8)
            p.mix = 1.0f;
        if (setting != everyStage)
            return;
        p.dualComp.d_link = false;
        p.dualComp.d_sc1 = 2;
        p.dualComp.d_mode2 = 3;
        p.dualComp.d_ms = true;
        p.dualComp.d_width = 1.5f;
        p.stardrift.e_dethp = p.stardrift.e_emp = p.stardrift.e_link = p.stardrift.e_ahp = true;
        p.stardrift.e_dist = 1;
        p.vodidu.v_mode = 1;
        p.xc8.x_schp = p.xc8.x_scbell = p.xc8.x_sclink = p.xc8.x_thp = p.xc8.x_brit = p.xc8.x_algo = true;
        p.xc8.x_sat = 0.6f;
        p.xc8.x_warm = 0.5f;
        p.xc8.x_smix = 0.7f;
        p.xc8.x_width = 1.3f;
    }

    void fittedCompressor (benchmark::State& state)
    {
        const int kind = (int) state.range (0);
        auto slot = makeBay (Program::rate);
        RackSlotParams params;
        configure (params, kind, (int) state.range (1));

        const Program program;
        timeBay (state, *slot, params, program);
        reportPerSample (state);
        state.counters["reduction dB"] = slot->gainReduction.load();
    }
}

// Kinds 11 Dual Comp, 12 STARDRIFT, 13 VODIDU, 15 XC-8; settings 0 (defaults) and 1 (every stage on).
BENCHMARK (fittedCompressor)->ArgsProduct ({ { 11, 12, 13, 15 }, { 0, 1 } });
