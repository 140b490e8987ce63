#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether a component is on the screen, as juce::Component::isShowing answers, but
    without a question to the window system on every call: JUCE asks the X server whether
    the window is minimised each time, a round trip that the frame loop would pay for every
    control it looks at, every frame. Here the visible chain is checked as JUCE does and
    the window's minimised state is remembered per window for a while (see
    minimisedStateDue). Message thread. */
bool isShownNow (const juce::Component&);

/** Whether a window's remembered minimised state is old enough to ask again, ms after it
    was last asked. A minimised window is asked often, so that its frame work starts again
    soon after it comes back; a window on the screen less often, since a late answer there
    only runs a little frame work for a window no one sees. */
bool minimisedStateDue (bool wasMinimised, juce::uint32 msSinceAsked);
