// The dry/wet mix of the tone engines glides: a mix jumped from all dry to all wet over a
// wet path that plays well away from the dry one moves the output over some milliseconds,
// without the step a mix taken at once makes.

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack/SlotDispatch.h"

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
    struct MixKind
    {
        const char* name;
        int kind;
        /** Settings under which the wet path differs clearly from the dry one. */
        std::function<void (RackSlotParams&)> wetAway;
    };

    void PrintTo (const MixKind& k, std::ostream* os)
    {
        *os << k.name;
    }

    const MixKind mixKinds[] {
        { "MQ4", ModuleKind::mq4, [] (RackSlotParams& p) { p.mq4.q_trim = 0.5f; } },
        { "FR4", ModuleKind::fr4, [] (RackSlotParams& p) { p.fr4.r_out = 0.0f; } },
        { "TB252", ModuleKind::tb252, [] (RackSlotParams& p) { p.tb252.tb_130 = 8.0f; } },
        { "TP610", ModuleKind::tp610, [] (RackSlotParams& p) { p.tp610.z_out = 0.9f; } },
        { "AX102", ModuleKind::ax102,
          [] (RackSlotParams& p)
          {
              p.ax102.l_autogain = false;
              p.ax102.l_repro = 0.95f;
          } },
        { "PQ1A", ModuleKind::pq1a, [] (RackSlotParams& p) { p.pq1a.pq_lfb = 10.0f; } },
        { "TE2", ModuleKind::te2, [] (RackSlotParams& p) { p.te2.te_pout = 0.9f; } },
        { "RM1", ModuleKind::rm1, [] (RackSlotParams& p) { p.rm1.rm_out = 0.8f; } },
        { "CS4K", ModuleKind::cs4k, [] (RackSlotParams& p) { p.cs4k.j_in = 12.0f; } },
        { "MG4", ModuleKind::mg4, [] (RackSlotParams& p) { p.mg4.g_out = 9.0f; } },
        { "NV73", ModuleKind::nv73, [] (RackSlotParams& p) { p.nv73.a_out = 0.9f; } },
        { "HX69", ModuleKind::hx69, [] (RackSlotParams& p) { p.hx69.h_level = 0.9f; } },
        { "VS212", ModuleKind::vs212, [] (RackSlotParams& p) { p.vs212.p_out = 6.0f; } },
    };

    /** The largest sample-to-sample move of v over [from, to), `previous` before from. */
    float maxStep (const std::vector<float>& v, size_t from, size_t to, float previous)
    {
        float m = 0.0f;
        for (size_t i = from; i < to; ++i)
        {
            m = std::max (m, std::abs (v[i] - previous));
            previous = v[i];
        }
        return m;
    }
}

class ToneKindMix : public ::testing::TestWithParam<MixKind>
{
};

TEST_P (ToneKindMix, MixJumpedFromDryToWetGlidesWithoutAStep)
{
    constexpr double fs = 48000.0;
    constexpr int block = 64;
    const size_t settle = (size_t) (0.5 * fs), length = (size_t) (0.6 * fs), window = (size_t) (0.1 * fs);

    auto state = std::make_unique<RackSlotState>();
    RackSlotParams params;
    defaultSlotParams (params);
    params.engineType = moduleKindToDspType (GetParam().kind);
    GetParam().wetAway (params);
    params.mix = 0.0f;
    state->sampleRate = fs;
    prepareSlotDelay (*state, fs);
    resetSlotEngines (*state);

    // One 100 Hz tone throughout, at its crest where the mix jumps (at `settle`).
    const auto input = toneTest::sine (settle + length, 100.0, fs, 0.2f, (size_t) (fs / 400.0));
    auto left = input, right = input;
    std::vector<float> ramp ((size_t) block, 1.0f);
    for (size_t start = 0; start < left.size(); start += (size_t) block)
    {
        if (start >= settle)
            params.mix = 1.0f;
        const int n = (int) std::min ((size_t) block, left.size() - start);
        float* ch[] { left.data() + start, right.data() + start };
        runSlotEngine (*state, ch, 2, n, params, ramp.data());
    }

    for (const auto* out : { &left, &right })
    {
        const auto& v = *out;
        const float dryStep = maxStep (v, settle - window, settle, v[settle - window - 1]);
        const float wetStep = maxStep (v, v.size() - window, v.size(), v[v.size() - window - 1]);
        const float during = maxStep (v, settle, settle + window, v[settle - 1]);
        EXPECT_LE (during, 1.5f * std::max (dryStep, wetStep));
        // The wet path is heard apart from the dry one: a mix taken at once would step.
        const double levelDb
            = 20.0 * std::log10 (toneTest::rms (v, v.size() - window) / toneTest::rms (v, settle - window, settle));
        EXPECT_GT (std::abs (levelDb), 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P (Kinds, ToneKindMix, ::testing::ValuesIn (mixKinds),
                          [] (const ::testing::TestParamInfo<MixKind>& info) { return std::string (info.param.name); });
