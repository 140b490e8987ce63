#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Window events the window system's client library has read off the display connection
    without handing them out. Any call that waits for the display server's reply (a pointer
    query, a sync) reads every event that arrived before that reply into the library's own
    queue; the connection then has nothing left to read, and an event loop that wakes only
    when the connection has data leaves those events waiting until the next one arrives. In
    a plug-in host with a still editor that can be seconds: a key or a click is taken late.

    Counts what waits, without reading from the connection and, when nothing waits, without
    taking the display lock (0 where there is no such queue). */
int waitingWindowEvents();

/** Hands out what waits now, the way the event loop does when the connection has data. */
void dispatchWaitingWindowEvents();

/** Looks once a frame, on the frame callback of the window it is given, and when events
    wait hands them out from the message loop, never from inside the frame callback (a
    handler may close the window). Costs no wake-up of its own. */
class WaitingWindowEventPump
{
public:
    explicit WaitingWindowEventPump (juce::Component* window);

    /** What one frame does: true when it asked for waiting events to be handed out. */
    static bool check();

private:
    juce::VBlankAttachment vblank;
};
