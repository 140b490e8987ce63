#pragma once

/** The tape recorder's zero-delay responses (the OX-15's minimum-phase copies of its
    record and playback responses, made once per process), built away from the message
    thread. Made there, they held the message thread for over a second: no timer of any
    instance ticked meanwhile (no rack engine, kernel or line was handed over) and an
    open editor froze.

    The build is process-wide and runs at most once; engines that want the responses
    before they exist pass their input undelayed and take them up once they are
    published. */
namespace tapeResponses
{
    /** Whether the responses are published. Lock-free. */
    bool ready() noexcept;

    /** Starts the build on a thread of its own, once per process; returns at once. */
    void requestInBackground();

    /** Makes the responses on the calling thread, or waits for the build under way:
        they are published on return. For a caller that needs them now (a preparation). */
    void makeNow();

    /** Blocks until a build started by requestInBackground has finished; returns at once
        when none was started. */
    void waitUntilMade();
}
