#pragma once

#include <atomic>

/** The hand-over by which an engine that meets a sample rate it was not prepared for asks
    the message thread to prepare it, instead of preparing (allocating, locking) on the
    audio thread.

    The audio thread calls ask() and from then on touches nothing of the engine but this
    record until pending() reads false again; meanwhile the engine passes its input. The
    message thread (the processor's timer) sees pending(), prepares the engine at rate()
    and calls done(), whose release store publishes the prepared state to the audio
    thread's acquiring pending(). */
struct PrepareRequest
{
    std::atomic<double> wantedRate { 0.0 };
    std::atomic<bool> wanted { false };

    void ask (double rate) noexcept
    {
        wantedRate.store (rate, std::memory_order_relaxed);
        wanted.store (true, std::memory_order_release);
    }

    bool pending() const noexcept { return wanted.load (std::memory_order_acquire); }
    double rate() const noexcept { return wantedRate.load (std::memory_order_relaxed); }
    void done() noexcept { wanted.store (false, std::memory_order_release); }
};
