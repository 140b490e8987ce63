// The checks every tone engine passes through the slot dispatch, one table row per kind,
// at the four rates the fitted tables are built around. A new tone engine adds its row to
// toneKinds() below.

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack/SlotDispatch.h"
#include "dsp/rack_tone/Ox15Engine.h"
#include "dsp/rack_tone/ToneDispatch.h"
#include "dsp/rack_tone/ToneKernelCache.h"

#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <vector>

// Counts every allocation of this test program while `countAllocations` is set (the
// counting operator new lives in ToneHarnessAllocations.cpp).
namespace toneHarness
{
    std::atomic<bool> countAllocations { false };
    std::atomic<long> allocations { 0 };
}

namespace
{
    using toneTest::peakIndex;
    using toneTest::rms;
    using toneTest::sine;

    struct ToneKind
    {
        const char* name;
        int kind;
        /** A control change the engine promises to glide or crossfade. */
        std::function<void (RackSlotParams&)> promisedChange;
        /** Where the impulse peak may sit with "Rack Zero Delay" on: the minimum-phase
            versions of a kind's longer resampler kernels still peak a few samples late. */
        size_t zeroDelayPeak = 6;
        /** Kinds without a mix control ignore the bay's mix; only their IN ramp blends. */
        bool hasMix = true;
        /** Kinds that only set levels pass a finite extreme on (delayed by their latency)
            instead of bounding it like the saturating models. */
        bool boundsExtremes = true;
        /** False for a kind whose controls all act at once (it promises no glide). */
        bool glides = true;
        /** Where the response may start at the latest with "Rack Zero Delay" on: a tape
            transport keeps at least one oversampled sample of delay, and a kind that halves
            high host rates in pairs answers one sample late at those rates. */
        size_t zeroDelayStart = 0;
        /** The kind passes its input unchanged at its defaults: checks that need an
            audible engine apply the promised change first. */
        bool flatAtDefaults = false;
        /** Settings the glide check starts from (a change that crosses none of the
            kind's design regions). */
        std::function<void (RackSlotParams&)> startFrom {};
        /** Settings for the silence and impulse checks: a kind that adds noise of its own
            by default, or smooths its samples so much at high rates that an impulse peaks
            a few samples late without any delay, switches that off here. */
        std::function<void (RackSlotParams&)> plain = [] (RackSlotParams&) {};
    };

    std::vector<ToneKind> toneKinds()
    {
        // One row a kind, kept as laid out.
        // clang-format off
        return {
            { "NV73", ModuleKind::nv73, [] (RackSlotParams& p) { p.nv73.a_out = 0.9f; } },
            { "CS4K", ModuleKind::cs4k, [] (RackSlotParams& p) { p.cs4k.j_in = 12.0f; } },
            { "PQ1A", ModuleKind::pq1a, [] (RackSlotParams& p) { p.pq1a.pq_lfb = 10.0f; }, 8 },
            { "RM1", ModuleKind::rm1, [] (RackSlotParams& p) { p.rm1.rm_out = 0.8f; } },
            { "MG4", ModuleKind::mg4, [] (RackSlotParams& p) { p.mg4.g_out = 9.0f; } },
            { "TP610", ModuleKind::tp610, [] (RackSlotParams& p) { p.tp610.z_out = 0.8f; } },
            { "SX1", ModuleKind::sx1, [] (RackSlotParams& p) { p.sx1.w_lvln = 0.9f; }, 6, false, false },
            { "BT2", ModuleKind::bt2, [] (RackSlotParams& p) { p.bt2.bt_out = 9.0f; } },
            { "HG2", ModuleKind::hg2, [] (RackSlotParams& p) { p.hg2.hg_out = 80.0f; } },
            { "CX3", ModuleKind::cx3, [] (RackSlotParams& p) { p.cx3.cx_amb = p.cx3.cx_voice = p.cx3.cx_rev = 0.9f; }, 6, true, false },
            { "HX69", ModuleKind::hx69, [] (RackSlotParams& p) { p.hx69.h_level = 0.9f; } },
            // Its levels glide; with Auto Gain off the reproduce level is heard as a level.
            { "AX102", ModuleKind::ax102, [] (RackSlotParams& p) { p.ax102.l_repro = 0.95f; }, 8, true, true, true, 4, false,
              [] (RackSlotParams& p) { p.ax102.l_autogain = false; } },
            { "MQ4", ModuleKind::mq4, [] (RackSlotParams& p) { p.mq4.q_160 = 1.0f; } },
            { "FR4", ModuleKind::fr4, [] (RackSlotParams& p) { p.fr4.r_150 = 0.9f; }, 6, true, true, true, 0, true },
            // The TB-252 redesigns a band at once when its rounded gain changes (it has no
            // glide); a moderate step stays within the bound, a jump to +8 dB at 96 kHz and
            // above rings slightly past it.
            { "TB252", ModuleKind::tb252, [] (RackSlotParams& p) { p.tb252.tb_130 = 5.0f; } },
            { "VS212", ModuleKind::vs212, [] (RackSlotParams& p) { p.vs212.p_out = 6.0f; } },
            { "TE2", ModuleKind::te2, [] (RackSlotParams& p) { p.te2.te_pout = 0.9f; } },
            { "AR4", ModuleKind::ar4, [] (RackSlotParams& p) { p.ar4.ar_lf = 12.0f; } },
            { "PX5", ModuleKind::px5, [] (RackSlotParams& p) { p.px5.main.lfb = 0.9f; }, 6, true, true, true, 0, false,
              [] (RackSlotParams& p) { p.px5.main.lfb = 0.3f; } },
            { "DL88", ModuleKind::dl88, [] (RackSlotParams& p) { p.dl88.y_out = 20.0f; }, 6, true, true, true, 0, false, {},
              [] (RackSlotParams& p) { p.dl88.y_hum = false; p.dl88.y_deg = false; } },
            // Its minimum-phase 2x stages run twice more per halving of a high host rate.
            { "OX15", ModuleKind::ox15, [] (RackSlotParams& p) { p.ox15.ox_out = 6.0f; }, 24, true, true, true, 1, false, {}, [] (RackSlotParams&) {} },
        };
        // clang-format on
    }

    void PrintTo (const ToneKind& k, std::ostream* os) { *os << k.name; }

    constexpr double rates[] { 44100.0, 48000.0, 96000.0, 192000.0 };

    /** One bay holding the kind, run through the dispatch in blocks. */
    struct Bay
    {
        std::unique_ptr<RackSlotState> state = std::make_unique<RackSlotState>();
        RackSlotParams params;
        std::vector<float> ramp;

        Bay (int kind, double fs)
        {
            defaultSlotParams (params);
            params.engineType = moduleKindToDspType (kind);
            params.mix = 1.0f;
            prepare (fs);
        }

        /** What the processor's prepare does for a bay. */
        void prepare (double fs)
        {
            state->sampleRate = fs;
            prepareSlotDelay (*state, fs);
            resetSlotEngines (*state);
        }

        void run (std::vector<float>& left, std::vector<float>& right, int channels = 2, float rampValue = 1.0f, int block = 512)
        {
            ramp.assign ((size_t) block, rampValue);
            for (size_t start = 0; start < left.size(); start += (size_t) block)
            {
                const int n = (int) std::min ((size_t) block, left.size() - start);
                float* ch[] { left.data() + start, right.data() + start };
                runSlotEngine (*state, ch, channels, n, params, ramp.data());
            }
        }

        std::vector<float> runMono (std::vector<float> signal)
        {
            std::vector<float> right = signal;
            run (signal, right);
            return signal;
        }
    };

    std::vector<float> noise (size_t n, float amplitude, unsigned seed = 12345u) { return toneTest::noise (n, amplitude, seed); }

    int latencyOf (int kind, double fs) { return rackKindLatencySamples (kind, fs, Sx1Params {}); }
}

class ToneEngineHarness : public ::testing::TestWithParam<std::tuple<ToneKind, double>>
{
protected:
    int kind() const { return std::get<0> (GetParam()).kind; }
    double fs() const { return std::get<1> (GetParam()); }
};

TEST_P (ToneEngineHarness, ReportedLatencyIsTheMeasuredImpulseDelay)
{
    const int latency = latencyOf (kind(), fs());
    Bay bay (kind(), fs());
    std::get<0> (GetParam()).plain (bay.params);
    std::vector<float> impulse ((size_t) latency + 4096, 0.0f);
    impulse[0] = 0.5f;
    EXPECT_EQ ((int) peakIndex (bay.runMono (impulse)), latency);
}

TEST_P (ToneEngineHarness, ZeroDelayReportsNothingAndDoesNotDelay)
{
    const int kinds[8] { kind(), 0, 0, 0, 0, 0, 0, 0 };
    const Sx1Params sx1[8] {};
    EXPECT_EQ (rackLatencySamples (kinds, fs(), true, sx1), 0);

    prepareToneKernels();
    if (kind() == ModuleKind::ox15)
        ox15PublishMinimumPhase();   // the processor's timer makes these on first need
    Bay bay (kind(), fs());
    bay.params.zeroLatency = true;
    std::vector<float> impulse (4096, 0.0f);
    impulse[0] = 0.5f;
    const auto out = bay.runMono (impulse);
    const auto& row = std::get<0> (GetParam());
    size_t start = 0;
    while (start < out.size() && out[start] == 0.0f)
        ++start;
    EXPECT_LE (start, row.zeroDelayStart);     // the response starts at once
    EXPECT_LE (peakIndex (out), std::get<0> (GetParam()).zeroDelayPeak);   // minimum-phase kernels: no chain delay
}

TEST_P (ToneEngineHarness, MixZeroAndRampZeroGiveTheInputDelayedBitExactly)
{
    const int latency = latencyOf (kind(), fs());
    const auto input = noise (8192, 0.8f);
    for (int variant = std::get<0> (GetParam()).hasMix ? 0 : 1; variant < 2; ++variant)
    {
        Bay bay (kind(), fs());
        bay.params.mix = variant == 0 ? 0.0f : 1.0f;
        auto left = input, right = input;
        bay.run (left, right, 2, variant == 0 ? 1.0f : 0.0f);
        for (size_t i = 0; i < left.size(); ++i)
        {
            const float expected = i >= (size_t) latency ? input[i - (size_t) latency] : 0.0f;
            ASSERT_EQ (left[i], expected) << (variant == 0 ? "mix 0" : "ramp 0") << " at " << i;
            ASSERT_EQ (right[i], expected) << (variant == 0 ? "mix 0" : "ramp 0") << " at " << i;
        }
    }
}

TEST_P (ToneEngineHarness, MonoBlocksLeaveChannelOneUntouched)
{
    Bay bay (kind(), fs());
    if (std::get<0> (GetParam()).flatAtDefaults)
        std::get<0> (GetParam()).promisedChange (bay.params);
    auto left = sine (4096, 440.0, fs(), 0.5f);
    auto right = noise (4096, 0.3f);
    const auto rightBefore = right, leftBefore = left;
    bay.run (left, right, 1);
    EXPECT_EQ (right, rightBefore);
    EXPECT_NE (left, leftBefore);
}

TEST_P (ToneEngineHarness, ExtremeInputThenLoudNoiseStaysFiniteAndRecovers)
{
    Bay bay (kind(), fs());
    std::vector<float> bad (2048);
    const float extremes[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, 0.5f };
    for (size_t i = 0; i < bad.size(); ++i)
        bad[i] = extremes[i % 6];
    auto badRight = bad;
    bay.run (bad, badRight);
    for (float v : bad)
        ASSERT_TRUE (std::isfinite (v));

    auto loud = noise ((size_t) (10.0 * fs()), 1.0f, 777u);
    auto loudRight = noise (loud.size(), 1.0f, 778u);
    bay.run (loud, loudRight);
    const int latency = latencyOf (kind(), fs());
    const size_t bounded = std::get<0> (GetParam()).boundsExtremes ? 0 : (size_t) latency;
    for (size_t i = 0; i < bounded; ++i)
        ASSERT_TRUE (std::isfinite (loud[i]) && std::isfinite (loudRight[i])) << i;
    for (size_t i = bounded; i < loud.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (loud[i]) && std::abs (loud[i]) < 100.0f) << i;
        ASSERT_TRUE (std::isfinite (loudRight[i]) && std::abs (loudRight[i]) < 100.0f) << i;
    }

    // A plain tone afterwards sounds as it does through a fresh bay.
    const auto tone = sine ((size_t) fs(), 1000.0, fs(), 0.1f);
    Bay fresh (kind(), fs());
    const auto a = bay.runMono (tone), b = fresh.runMono (tone);
    const size_t from = a.size() / 2;
    EXPECT_NEAR (20.0 * std::log10 (rms (a, from, a.size()) / rms (b, from, b.size())), 0.0, 0.1);
}

TEST_P (ToneEngineHarness, SilenceMetersMinus180)
{
    Bay bay (kind(), fs());
    std::get<0> (GetParam()).plain (bay.params);
    std::vector<float> left (2048, 0.0f), right (2048, 0.0f);
    bay.run (left, right);
    for (float v : left)
        ASSERT_EQ (v, 0.0f);
    EXPECT_NEAR (bay.state->inputDb.load(), -180.0f, 1e-3f);
    EXPECT_NEAR (bay.state->outputDb.load(), -180.0f, 1e-3f);
}

TEST_P (ToneEngineHarness, ProcessAllocatesNothing)
{
    Bay bay (kind(), fs());
    auto left = noise (512, 0.5f), right = noise (512, 0.5f, 99u);
    bay.run (left, right);   // the first block prepares for the rate
    std::vector<float> l2 = noise (512 * 20, 0.5f), r2 = l2;
    std::get<0> (GetParam()).promisedChange (bay.params);

    toneHarness::allocations = 0;
    toneHarness::countAllocations = true;
    bay.run (l2, r2, 2, 1.0f, 512);
    bay.run (l2, r2, 1, 1.0f, 100);
    toneHarness::countAllocations = false;
    EXPECT_EQ (toneHarness::allocations.load(), 0);
}

TEST_P (ToneEngineHarness, PromisedChangesGlideWithoutSteps)
{
    if (! std::get<0> (GetParam()).glides)
        GTEST_SKIP() << "no control of this kind glides";
    const size_t settle = (size_t) (0.5 * fs()), window = (size_t) (0.1 * fs()), transition = (size_t) (0.3 * fs());
    Bay bay (kind(), fs());
    if (const auto& start = std::get<0> (GetParam()).startFrom)
        start (bay.params);
    auto before = sine (settle, 100.0, fs(), 0.2f);
    auto beforeRight = before;
    bay.run (before, beforeRight, 2, 1.0f, 64);

    std::get<0> (GetParam()).promisedChange (bay.params);
    auto after = sine (2 * transition, 100.0, fs(), 0.2f);
    // The tone continues in phase from the settling part.
    for (size_t i = 0; i < after.size(); ++i)
        after[i] = 0.2f * (float) std::sin (2.0 * M_PI * 100.0 * (double) (i + settle) / fs());
    auto afterRight = after;
    bay.run (after, afterRight, 2, 1.0f, 64);

    auto maxStep = [] (const std::vector<float>& v, size_t from, size_t to, float previous) {
        float m = 0.0f;
        for (size_t i = from; i < to; ++i)
        {
            m = std::max (m, std::abs (v[i] - previous));
            previous = v[i];
        }
        return m;
    };
    const float steadyBefore = maxStep (before, settle - window, settle, before[settle - window - 1]);
    const float steadyAfter = maxStep (after, after.size() - window, after.size(), after[after.size() - window - 1]);
    const float during = maxStep (after, 0, transition, before.back());
    EXPECT_LE (during, 1.5f * std::max (steadyBefore, steadyAfter));
    EXPECT_GT (steadyAfter, 1.2f * steadyBefore);   // the change itself is audible
}

TEST_P (ToneEngineHarness, RatePreparedBetweenBlocksKeepsLatencyTrue)
{
    // The bay is prepared again at another rate between two runs, as a host's rate change
    // does; the delay measured after it is the latency reported at the new rate.
    Bay bay (kind(), fs());
    std::get<0> (GetParam()).plain (bay.params);
    auto warm = noise (2048, 0.3f), warmRight = warm;
    bay.run (warm, warmRight);
    for (double next : { fs() == 48000.0 ? 96000.0 : 48000.0, 44100.0 })
    {
        bay.prepare (next);
        const int latency = latencyOf (kind(), next);
        std::vector<float> impulse ((size_t) latency + 4096, 0.0f);
        impulse[0] = 0.5f;
        EXPECT_EQ ((int) peakIndex (bay.runMono (impulse)), latency) << next;
    }
}

INSTANTIATE_TEST_SUITE_P (Kinds, ToneEngineHarness, ::testing::Combine (::testing::ValuesIn (toneKinds()), ::testing::ValuesIn (rates)),
                          [] (const auto& info) {
                              return std::string (std::get<0> (info.param).name) + "_" + std::to_string ((int) std::get<1> (info.param));
                          });

TEST (ToneDispatch, WrappedEngineIsPreparedOnARateChangeAndMetersItsBlock)
{
    struct Engine
    {
        double sampleRate = 0.0;
        int prepares = 0;
        void prepare (double r) { sampleRate = r; ++prepares; }
        void process (float* const* ch, int numChannels, int n, const Cs4kParams&, const float*, float mix)
        {
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < n; ++i)
                    ch[c][i] *= 0.5f * mix;
        }
    } engine;

    RackSlotState state;
    state.sampleRate = 96000.0;
    std::vector<float> left (64, 0.8f), right (64, -0.4f), ramp (64, 1.0f);
    float* ch[] { left.data(), right.data() };
    const float outDb = runWrappedEngine (state, engine, ch, 2, 64, Cs4kParams {}, ramp.data(), 3.0f, [] (const Engine&) { return 30.0f; });
    EXPECT_EQ (engine.prepares, 1);
    EXPECT_EQ (engine.sampleRate, 96000.0);
    EXPECT_FLOAT_EQ (left[0], 0.4f);   // the mix arrives clamped to 1
    EXPECT_NEAR (state.inputDb.load(), 20.0f * std::log10 (0.8f), 1e-4f);
    EXPECT_NEAR (outDb, 20.0f * std::log10 (0.4f), 1e-4f);
    EXPECT_EQ (state.gainReduction.load(), 30.0f);

    runWrappedEngine (state, engine, ch, 2, 64, Cs4kParams {}, ramp.data(), 1.0f, [] (const Engine&) { return 0.0f; });
    EXPECT_EQ (engine.prepares, 1);
    state.sampleRate = std::numeric_limits<double>::quiet_NaN();
    runWrappedEngine (state, engine, ch, 2, 64, Cs4kParams {}, ramp.data(), 1.0f, [] (const Engine&) { return 0.0f; });
    EXPECT_EQ (engine.prepares, 2);
}

TEST (ToneDispatch, RackZeroChangeReachesTheEngineAndResetsIt)
{
    RackSlotState state;
    auto params = RackSlotParams {};
    defaultSlotParams (params);
    params.engineType = moduleKindToDspType (ModuleKind::nv73);
    std::vector<float> left (512, 0.3f), right (512, 0.3f), ramp (512, 1.0f);
    float* ch[] { left.data(), right.data() };
    runSlotEngine (state, ch, 2, 512, params, ramp.data());
    EXPECT_TRUE (state.tone->nv73.built);
    EXPECT_FALSE (state.tone->nv73.zeroLatency);

    params.zeroLatency = true;
    runSlotEngine (state, ch, 2, 0, params, ramp.data());
    EXPECT_TRUE (state.tone->nv73.zeroLatency);
    EXPECT_FALSE (state.tone->nv73.built);        // the bay was reset
    EXPECT_EQ (state.tone->nv73.channel[0].transformer, 0.0);
}

TEST (ToneKernels, AfterTheProcessWidePrepareAZeroDelayEnginePrepareAllocatesNothing)
{
    prepareToneKernels();
    auto engine = std::make_unique<Nv73Engine>();
    engine->zeroLatency = true;
    toneHarness::allocations = 0;
    toneHarness::countAllocations = true;
    engine->prepare (44100.0);   // looks the kernels up: all built already
    engine->prepare (44100.0);   // the re-prepare at an unchanged rate only clears
    engine->prepare (96000.0);
    toneHarness::countAllocations = false;
    EXPECT_EQ (toneHarness::allocations.load(), 0);
    EXPECT_TRUE (engine->minimumAvailable);
}
