#pragma once

// Counts the locks (pthread_mutex_lock: every JUCE CriticalSection and std::mutex ends
// there) and the heap allocations (malloc and operator new) made by a thread that
// turned counting on for itself. The definitions in AudioThreadLockCounter.cpp replace
// the C library's for this program and, exported from it, for the plug-in it loads.

namespace lockcount
{
    struct Counts
    {
        long locks = 0, allocations = 0;
    };

    /** False in a sanitizer build, whose runtime owns malloc: nothing is counted there. */
    bool available() noexcept;

    void startCountingOnThisThread() noexcept;
    /** Stops counting and returns what was counted since the start. */
    Counts stopCountingOnThisThread() noexcept;
}
