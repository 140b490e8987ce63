#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

class TAVIAudioProcessor;
struct EditorServices;

/** One off range of a band module's automation lane, in quarter notes of song position:
    the module is off from start (inclusive) to end (exclusive). */
struct ModAutoRange
{
    double start = 0.0, end = 0.0;
};

/** The automation lane of one band module id: while enabled, the module is switched off
    during its ranges. The ranges stay sorted by start and never overlap or touch. */
struct ModAutoLane
{
    static constexpr int maxRanges = 96;

    bool enabled = false;
    std::int32_t count = 0;
    std::array<ModAutoRange, maxRanges> ranges {};

    /** Not enabled, no ranges. */
    void clear() noexcept;

    /** Adds [a, b] as an off range (add) or cuts it out of the ranges (not add); touching
        and overlapping ranges merge, and only the first 96 are kept. Spans shorter than
        1e-9, spans entirely below 0 and spans with a non-finite end change nothing.
        Leaves `enabled` alone. Allocates nothing. */
    void setRange (double a, double b, bool add) noexcept;

    /** True when the lane is enabled and the position lies in one of its ranges. */
    bool isOffAt (double position) const noexcept;
};

constexpr int numModAutoLanes = 48;
using ModAutoLaneSet = std::array<ModAutoLane, numModAutoLanes>;

/** The "modAuto" text: one entry per lane that is enabled or has ranges, in id order,
    "id:enabled:start-end,start-end" with 4 decimals, entries joined by ";". */
juce::String formatModAuto (const ModAutoLaneSet& lanes);

/** Adds what the "modAuto" text holds to the lanes (the caller clears them first).
    Entries with fewer than two fields, ids that are not integers 0..47 and range items
    whose ends are not finite numbers are skipped one by one. */
void parseModAuto (const juce::String& text, ModAutoLaneSet& lanes);

/** The lanes' lock as juce::SpinLock holds it, on an atomic int: 0 free, 1 held. */
namespace modautolock
{
    /** One compare-exchange; the audio thread never does more. */
    inline bool tryEnter (std::atomic<int>& lock) noexcept
    {
        int expected = 0;
        return lock.compare_exchange_strong (expected, 1, std::memory_order_acquire);
    }

    /** Waits as juce::SpinLock::enter does: 20 quick tries, then yields between tries. */
    void enter (std::atomic<int>& lock) noexcept;

    inline void exit (std::atomic<int>& lock) noexcept { lock.exchange (0, std::memory_order_release); }

    /** Holds the lock (blocking) for its lifetime; for the message thread. */
    struct ScopedLock
    {
        explicit ScopedLock (std::atomic<int>& l) noexcept : lock (l) { enter (lock); }
        ~ScopedLock() { exit (lock); }
        ScopedLock (const ScopedLock&) = delete;
        ScopedLock& operator= (const ScopedLock&) = delete;
        std::atomic<int>& lock;
    };
}

/** The lanes at one song position into per-module and per-band activity. Returns false,
    touching nothing, when the lock is held elsewhere: the block then keeps the previous
    block's module states. */
bool evaluateModAutoLanes (std::atomic<int>& lock, const ModAutoLaneSet& lanes,
                           const std::array<std::atomic<int>, numModAutoLanes>& moduleBands,
                           double position,
                           std::array<std::uint8_t, numModAutoLanes>& moduleActive,
                           std::array<std::uint8_t, 100>& bandModActive,
                           std::atomic<std::uint64_t>& activeMask) noexcept;

/** Audio thread, once per block before the band stages. */
void evaluateModAutoLanes (TAVIAudioProcessor& processor, double position) noexcept;

/** Message thread: writes the lanes into the state property "modAuto". */
void writeModAutoToState (const EditorServices& processor);
