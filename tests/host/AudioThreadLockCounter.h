#pragma once

// Counts pthread_mutex_lock calls (every JUCE CriticalSection and std::mutex ends there)
// made by a thread that turned counting on for itself. The definition in
// AudioThreadLockCounter.cpp interposes the C library's for this program and, exported
// from it, for the plug-in it loads.

namespace lockcount
{
    void startCountingOnThisThread() noexcept;
    /** Stops counting and returns the calls counted since the start. */
    long stopCountingOnThisThread() noexcept;
}
