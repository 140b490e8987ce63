#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether a component is on the screen, as juce::Component::isShowing answers, but
    without a question to the window system on every call: JUCE asks the X server whether
    the window is minimised each time, a round trip that the frame loop would pay for every
    control it looks at, every frame. Here the visible chain is checked as JUCE does and
    the window's minimised state is asked at most every 250 ms per window. Message thread. */
bool isShownNow (const juce::Component&);
