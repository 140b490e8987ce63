#pragma once

// Allocations made by the calling thread while a count runs: this test program's
// operator new counts them, so a block that allocates on the audio thread shows here.

namespace allocationcount
{
    /** Counts the calling thread's allocations from now on, from zero. */
    void start() noexcept;
    /** Stops counting and returns what was counted. */
    long stop() noexcept;
}
