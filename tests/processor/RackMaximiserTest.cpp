// The rack's MM-1 maximiser inside the processor: the latency it reports in both modes,
// and the timer loading its zero-delay kernels only while "Rack Zero Delay" is on.

#include "RenderHelpers.h"

#include "processor/TimerTables.h"
#include "dsp/rack/ModuleKinds.h"
#include "parameters/ParameterLayout.h"

#include <gtest/gtest.h>

using namespace render;

namespace
{
    size_t peakIndexOf (const std::vector<float>& v)
    {
        size_t best = 0;
        for (size_t i = 1; i < v.size(); ++i)
            if (std::abs (v[i]) > std::abs (v[best]))
                best = i;
        return best;
    }
}

TEST (RackMaximiser, ReportsAndPlaysItsLatencyInBothModes)
{
    struct Case { double rate; int latency; };
    for (auto c : { Case { 44100.0, 3743 }, Case { 48000.0, 4028 }, Case { 96000.0, 7544 }, Case { 192000.0, 14576 } })
        for (bool zero : { false, true })
        {
            auto p = makeProcessor (c.rate, 512);
            set (*p, bayParamId (0, "type"), (float) ModuleKind::mm1);
            set (*p, bayParamId (0, "mm_amount"), 0.0f);
            set (*p, bayParamId (0, "mm_style"), 0.0f);
            set (*p, "rack_zero", zero ? 1.0f : 0.0f);
            p->prepareToPlay (c.rate, 512);
            runTimerTick (*p);
            const int reported = zero ? 0 : c.latency;
            EXPECT_EQ (p->rack.latencySamples(), reported) << c.rate;
            EXPECT_EQ (p->rack.rackSlots[0].mm1.kernelsReady.load(), zero) << c.rate;

            const auto out = process (*p, impulse (2, c.latency + 4096, 0.25f), 512);
            EXPECT_NEAR ((double) peakIndexOf (out[0]), (double) reported, zero ? 8.0 : 0.0) << c.rate << " zero " << zero;
            EXPECT_GT (std::abs (out[0][peakIndexOf (out[0])]), 0.2f) << c.rate << " zero " << zero;
        }
}

TEST (RackMaximiser, KernelsLoadOnlyWhileRackZeroDelayIsOn)
{
    auto p = makeProcessor (48000.0, 512);
    set (*p, bayParamId (2, "type"), (float) ModuleKind::mm1);
    p->prepareToPlay (48000.0, 512);
    auto& engine = p->rack.rackSlots[2].mm1;
    runTimerTick (*p);
    EXPECT_FALSE (engine.kernelsReady.load());

    set (*p, "rack_zero", 1.0f);
    runTimerTick (*p);
    EXPECT_TRUE (engine.kernelsReady.load());
    EXPECT_FALSE (p->rack.rackSlots[0].mm1.kernelsReady.load());   // a bay without the MM-1

    set (*p, "rack_zero", 0.0f);
    p->prepareToPlay (48000.0, 512);
    EXPECT_FALSE (engine.kernelsReady.load());   // every preparation starts over

    // A preparation under "Rack Zero Delay" loads them itself, as the first tick would:
    // a render that starts before that tick plays the zero-delay path from its first block.
    set (*p, "rack_zero", 1.0f);
    p->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (engine.kernelsReady.load());
    runTimerTick (*p);
    EXPECT_TRUE (engine.kernelsReady.load());
}
