// The rack's mastering engines inside the processor: prepared by prepareToPlay, serviced
// by the timer (the de-esser's split kernels, a preparation asked for by the audio
// thread), and reporting the latency they play.

#include "RenderHelpers.h"

#include "processor/TimerTables.h"
#include "dsp/rack/ModuleKinds.h"
#include "parameters/ParameterLayout.h"

#include <gtest/gtest.h>

using namespace render;

namespace
{
    void setBay (TAVIAudioProcessor& p, int bay, const char* suffix, float value)
    {
        set (p, bayParamId (bay, suffix), value);
    }
}

TEST (RackMastering, ReportedLatencyAtRates)
{
    struct Case { int kind; double rate; int latency; };
    for (auto c : { Case { ModuleKind::cl13, 48000.0, 66 }, Case { ModuleKind::ds1, 48000.0, 720 },
                    Case { ModuleKind::ds1, 44100.0, 662 }, Case { ModuleKind::cm5511, 44100.0, 29 },
                    Case { ModuleKind::cm5511, 96000.0, 64 }, Case { ModuleKind::cm5511, 192000.0, 128 } })
        for (bool zero : { false, true })
        {
            auto p = makeProcessor (c.rate, 512);
            setBay (*p, 0, "type", (float) c.kind);
            set (*p, "rack_zero", zero ? 1.0f : 0.0f);
            p->prepareToPlay (c.rate, 512);
            runTimerTick (*p);
            EXPECT_EQ (p->rack.latencySamples(), zero ? 0 : c.latency) << c.kind << " at " << c.rate;
        }
}

TEST (RackMastering, TimerHandsTheDeEsserItsSplitKernels)
{
    auto p = makeProcessor (48000.0, 512);
    setBay (*p, 0, "type", (float) ModuleKind::ds1);
    setBay (*p, 0, "ds_band", 1.0f);
    setBay (*p, 0, "ds_hp", 5000.0f);
    p->prepareToPlay (48000.0, 512);
    auto& engine = p->rack.rackSlots[0].ds1;
    // The preparation hands over the kernels for the song's high-pass, as the first tick
    // would: a render that starts before that tick splits from its first block.
    ASSERT_GE (engine.pendingKernel.load(), 0);
    EXPECT_FLOAT_EQ (engine.kernels[engine.pendingKernel.load()].corner, 5000.0f);

    runTimerTick (*p);
    ASSERT_GE (engine.pendingKernel.load(), 0);
    EXPECT_FLOAT_EQ (engine.kernels[engine.pendingKernel.load()].corner, 5000.0f);
    process (*p, Signal (2, std::vector<float> (1024, 0.1f)), 512);
    EXPECT_GE (engine.playingKernel.load(), 0);

    // A move of half a hertz or less keeps the kernels; a larger one makes new ones.
    setBay (*p, 0, "ds_hp", 5000.0f);
    runTimerTick (*p);
    EXPECT_EQ (engine.pendingKernel.load(), -1);
    setBay (*p, 0, "ds_hp", 7000.0f);
    runTimerTick (*p);
    ASSERT_GE (engine.pendingKernel.load(), 0);
    EXPECT_FLOAT_EQ (engine.kernels[engine.pendingKernel.load()].corner, 7000.0f);
}

TEST (RackMastering, AnEngineFacingAnotherRateIsPreparedByTheTimer)
{
    auto p = makeProcessor (48000.0, 512);
    setBay (*p, 0, "type", (float) ModuleKind::cm5511);
    p->prepareToPlay (48000.0, 512);
    auto& slot = p->rack.rackSlots[0];
    slot.sampleRate = 96000.0;   // as if the bay were handed a rate its engines never saw
    const Signal in (2, std::vector<float> (512, 0.25f));
    const auto out = process (*p, in, 512);
    EXPECT_EQ (out, in);   // passed while the preparation is pending
    EXPECT_TRUE (slot.cm5511.prepareRequest.pending());
    runTimerTick (*p);
    EXPECT_FALSE (slot.cm5511.prepareRequest.pending());
    EXPECT_EQ (slot.cm5511.latency, 64);
}
