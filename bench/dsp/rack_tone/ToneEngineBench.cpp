// The tone engines at 48 kHz in 512-sample stereo blocks, both channels in lockstep:
// the bare oversampling chain (4x, a model that passes its input), the NV-73, the
// CS-4K, the RM-1, the TP-610, the MG-4, the VS-212 and the TE-2 through the slot dispatch; the MQ-4, FR-4 and
// TB-252 with every band in use (FR-4: two boosting and two cutting). Reported per stereo sample ("ns/sample" counter).

#include "bench/dsp/rack/BayBench.h"
#include "dsp/rack_tone/ToneFrame.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
    using namespace rackbench;

    constexpr int block = Program::block;

    void bareChain (benchmark::State& state)
    {
        const Program program;
        ToneChainKernels kernels;
        kernels.set (resamplerKernel87, resamplerKernel17);
        auto chain = std::make_unique<ToneChainState>();
        std::vector<float> l, r;
        for (auto _ : state)
        {
            l = program.left;
            r = program.right;
            for (int i = 0; i < block; ++i)
            {
                double x[2] { l[(size_t) i], r[(size_t) i] };
                runToneChain<2> (*chain, kernels, 4, x, [] (double*) {});
                l[(size_t) i] = (float) x[0];
                r[(size_t) i] = (float) x[1];
            }
            benchmark::DoNotOptimize (l.data());
            benchmark::DoNotOptimize (r.data());
        }
        reportPerSample (state, true);
    }

    void toneBay (benchmark::State& state, int kind, bool eqIn, void (*set) (RackSlotParams&) = nullptr)
    {
        const Program program;
        auto slot = makeBay (Program::rate);
        auto params = bayParams (kind);
        params.nv73.a_eql = eqIn;
        params.nv73.a_mff = eqIn ? 3 : 0;
        params.nv73.a_hpf = eqIn ? 2 : 0;
        if (set != nullptr)
            set (params);
        timeBay (state, *slot, params, program);
        reportPerSample (state, true);
    }

    void nv73Bay (benchmark::State& state) { toneBay (state, ModuleKind::nv73, false); }
    void nv73BayFullEq (benchmark::State& state) { toneBay (state, ModuleKind::nv73, true); }
    void cs4kBay (benchmark::State& state) { toneBay (state, ModuleKind::cs4k, false); }
    void rm1Bay (benchmark::State& state) { toneBay (state, ModuleKind::rm1, false); }
    void tp610Bay (benchmark::State& state) { toneBay (state, ModuleKind::tp610, false); }
    void mg4Bay (benchmark::State& state) { toneBay (state, ModuleKind::mg4, false); }
    void mq4Bay (benchmark::State& state)
    {
        toneBay (state, ModuleKind::mq4, false, [] (RackSlotParams& p) {
            p.mq4.q_sub = 0.7f; p.mq4.q_40 = 0.3f; p.mq4.q_160 = 0.8f; p.mq4.q_650 = 0.6f; p.mq4.q_2k5 = 0.9f;
            p.mq4.q_airf = 3; p.mq4.q_air = 0.6f; p.mq4.q_trim = 0.8f;
        });
    }
    void fr4Bay (benchmark::State& state)
    {
        toneBay (state, ModuleKind::fr4, false, [] (RackSlotParams& p) {
            p.fr4.r_40 = 0.8f; p.fr4.r_150 = 0.3f; p.fr4.r_1k8 = 0.65f; p.fr4.r_16k = 0.1f;
        });
    }
    void tb252Bay (benchmark::State& state)
    {
        toneBay (state, ModuleKind::tb252, false, [] (RackSlotParams& p) {
            p.tb252.tb_50 = 3.0f; p.tb252.tb_130 = -2.0f; p.tb252.tb_320 = 1.5f; p.tb252.tb_800 = -4.0f;
            p.tb252.tb_2k = 2.5f; p.tb252.tb_5k = 6.0f; p.tb252.tb_12k = -1.0f;
        });
    }
    void vs212Bay (benchmark::State& state) { toneBay (state, ModuleKind::vs212, false); }
    void te2Bay (benchmark::State& state) { toneBay (state, ModuleKind::te2, false); }
    // Every stage in: the Legacy model runs the colour bank, the legacy and the cut sections.
    void vs212BayLegacyCut (benchmark::State& state)
    {
        toneBay (state, ModuleKind::vs212, false, [] (RackSlotParams& p) { p.vs212.p_model = true; p.vs212.p_cut = true; });
    }
}

BENCHMARK (bareChain);
BENCHMARK (nv73Bay);
BENCHMARK (nv73BayFullEq);
BENCHMARK (cs4kBay);
BENCHMARK (rm1Bay);
BENCHMARK (tp610Bay);
BENCHMARK (mg4Bay);
BENCHMARK (mq4Bay);
BENCHMARK (fr4Bay);
BENCHMARK (tb252Bay);
BENCHMARK (vs212Bay);
BENCHMARK (vs212BayLegacyCut);
BENCHMARK (te2Bay);
