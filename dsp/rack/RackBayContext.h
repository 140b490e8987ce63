#pragma once

#include <atomic>

struct RackSlotState;

/** What a rack engine uses of its bay besides its own state: the rate the bay runs at,
    its "Rack Zero Delay" mode and the meters the editor reads while the audio thread
    writes them. The dispatch hands one to the engine it runs, so that an engine depends
    on these few fields and not on the bay record with every other engine in it. */
struct RackBayContext
{
    /** The bay's view of a record (defined with RackSlotState). */
    RackBayContext (RackSlotState& bay) noexcept;   // NOLINT: every bay record is a context

    RackBayContext (double rate, bool zeroLatency, std::atomic<float>& reduction, std::atomic<float>& input,
                    std::atomic<float>& output, std::atomic<float>* unitReductions) noexcept
        : sampleRate (rate),
          zeroLatencyMode (zeroLatency),
          gainReduction (reduction),
          inputDb (input),
          outputDb (output),
          dualReduction (unitReductions)
    {
    }

    double sampleRate;
    bool zeroLatencyMode;
    std::atomic<float>& gainReduction;   // dB, positive = reduction
    std::atomic<float>& inputDb;         // peak of the last block
    std::atomic<float>& outputDb;
    std::atomic<float>* dualReduction;   // the Dual Comp's two per-unit readouts (dB)
};
