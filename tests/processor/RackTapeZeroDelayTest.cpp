// The OX-15 tape recorder's zero-delay responses inside the processor: made the first time
// "Rack Zero Delay" meets an OX-15 bay, never by the audio thread. The timer has them made
// on a thread of their own (they take over a second, and the message thread must go on
// ticking), and the bay passes its input undelayed meanwhile; a prepare whose song needs
// them makes them itself, so the song's first block already plays them.

#include "RenderHelpers.h"

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack_tone/Ox15Engine.h"
#include "parameters/ParameterLayout.h"
#include "processor/TapeResponses.h"
#include "processor/TimerTables.h"

#include <gtest/gtest.h>

using namespace render;

TEST (RackTapeZeroDelay, TheTimerMakesTheResponsesOnFirstNeedAndTheBayWaitsUndelayed)
{
    auto p = makeProcessor (48000.0, 512);
    set (*p, bayParamId (1, "type"), (float) ModuleKind::ox15);
    p->prepareToPlay (48000.0, 512);
    runTimerTick (*p);
    EXPECT_EQ (ox15MinimumPhase(), nullptr);   // neither a prepare nor a tick without Rack Zero Delay

    set (*p, "rack_zero", 1.0f);
    const auto waiting = process (*p, impulse (2, 4096, 0.25f), 512);
    EXPECT_EQ (waiting[0][0], 0.25f);          // passed through as it came, no delay
    EXPECT_EQ (p->rack.latencySamples(), 0);

    // The tick only starts them: a tick that made them would hold the message thread for
    // over a second (the build takes that long, so it is still running when the tick has
    // returned).
    runTimerTick (*p);
    EXPECT_EQ (ox15MinimumPhase(), nullptr) << "the tick made the responses on the message thread";
    tapeResponses::waitUntilMade();
    ASSERT_NE (ox15MinimumPhase(), nullptr);
    const auto taped = process (*p, impulse (2, 4096, 0.25f), 512);
    size_t start = 0;
    while (start < taped[0].size() && taped[0][start] == 0.0f)
        ++start;
    EXPECT_LE (start, 1u);                     // the minimum-phase tape path answers at once
    EXPECT_NE (taped[0], waiting[0]);          // and colours the sound
}
