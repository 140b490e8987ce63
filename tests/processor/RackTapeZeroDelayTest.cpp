// The OX-15 tape recorder's zero-delay responses inside the processor: made by the timer the
// first time "Rack Zero Delay" meets an OX-15 bay, never by a prepare or the audio thread;
// until then the bay passes its input undelayed.

#include "RenderHelpers.h"

#include "processor/TimerTables.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack_tone/Ox15Engine.h"
#include "parameters/ParameterLayout.h"

#include <gtest/gtest.h>

using namespace render;

TEST (RackTapeZeroDelay, TheTimerMakesTheResponsesOnFirstNeedAndTheBayWaitsUndelayed)
{
    auto p = makeProcessor (48000.0, 512);
    set (*p, bayParamId (1, "type"), (float) ModuleKind::ox15);
    p->prepareToPlay (48000.0, 512);
    runTimerTick (*p);
    EXPECT_EQ (ox15MinimumPhase(), nullptr);   // neither the prepare nor a tick without Rack Zero Delay

    set (*p, "rack_zero", 1.0f);
    const auto waiting = process (*p, impulse (2, 4096, 0.25f), 512);
    EXPECT_EQ (waiting[0][0], 0.25f);          // passed through as it came, no delay
    EXPECT_EQ (p->rack.latencySamples(), 0);

    runTimerTick (*p);
    ASSERT_NE (ox15MinimumPhase(), nullptr);
    const auto taped = process (*p, impulse (2, 4096, 0.25f), 512);
    size_t start = 0;
    while (start < taped[0].size() && taped[0][start] == 0.0f)
        ++start;
    EXPECT_LE (start, 1u);                     // the minimum-phase tape path answers at once
    EXPECT_NE (taped[0], waiting[0]);          // and colours the sound
}
