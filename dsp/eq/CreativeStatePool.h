#pragma once

#include "dsp/eq/CreativeRuntime.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>

/** A band's two creative states (current and fading out). About 34 KB: a band takes a
    pair only while it runs a stateful creative model or fades one out. */
struct CreativeStatePair
{
    CreativeFilterState current, old;

    CreativeStatePair() noexcept { old.slot = 1; }

    /** Back to the states of a band that never ran a model (both unused, slots 0 and 1). */
    void clear() noexcept
    {
        current = {};
        old = {};
        old.slot = 1;
    }
};

/** The creative state pairs of one processor. The message thread makes and frees them;
    the audio thread takes a ready pair when a band starts a stateful model and puts it
    back when the band no longer runs one. Pairs change hands through atomic slots only,
    so neither side ever waits for the other and the audio thread never allocates.

    Every pair made is owned here and freed only from a slot, so a pair a band holds is
    never freed under it. There are never more pairs than slots, so a pair put back always
    finds a free slot. */
template <int bands, int spares>
class CreativeStatePool
{
public:
    static constexpr int capacity = bands + spares;
    static constexpr int spareCount = spares;

    CreativeStatePool() = default;
    CreativeStatePool (const CreativeStatePool&) = delete;
    CreativeStatePool& operator= (const CreativeStatePool&) = delete;

    /** Audio thread: a pair for a band, cleared as a band that never ran a model has it,
        or none when no pair is ready. */
    CreativeStatePair* take() noexcept
    {
        for (auto& slot : ready)
            if (slot.load (std::memory_order_relaxed) != nullptr)
                if (auto* pair = slot.exchange (nullptr, std::memory_order_acq_rel))
                {
                    pair->clear();
                    return pair;
                }
        return nullptr;
    }

    /** Audio thread: a band's pair it no longer uses. */
    void giveBack (CreativeStatePair* pair) noexcept
    {
        if (pair == nullptr)
            return;
        for (auto& slot : ready)
        {
            CreativeStatePair* empty = nullptr;
            if (slot.compare_exchange_strong (empty, pair, std::memory_order_acq_rel))
                return;
        }
        // Not reached: there are never more pairs than slots.
    }

    /** Message thread, one caller at a time: makes pairs until `wanted` are ready (held
        to the capacity) and frees the ready pairs beyond it. */
    void keepReady (int wanted)
    {
        wanted = wanted < 0 ? 0 : (wanted > capacity ? capacity : wanted);
        int count = readyCount();
        for (auto& slot : ready)
        {
            if (count <= wanted)
                break;
            if (auto* pair = slot.exchange (nullptr, std::memory_order_acq_rel))
            {
                release (pair);
                --count;
            }
        }
        for (int i = 0; i < capacity && count < wanted && made < capacity; ++i)
            if (owned[(size_t) i] == nullptr)
            {
                owned[(size_t) i] = std::make_unique<CreativeStatePair>();
                ++made;
                for (auto& slot : ready)
                {
                    CreativeStatePair* empty = nullptr;
                    if (slot.compare_exchange_strong (empty, owned[(size_t) i].get(), std::memory_order_acq_rel))
                        break;
                }
                ++count;
            }
    }

    /** Pairs waiting in the slots (a moment's reading while the audio thread runs). */
    int readyCount() const noexcept
    {
        int n = 0;
        for (const auto& slot : ready)
            n += slot.load (std::memory_order_acquire) != nullptr ? 1 : 0;
        return n;
    }

    /** Message thread: the pairs that exist, ready or held by bands. */
    int madeCount() const noexcept { return made; }

private:
    void release (CreativeStatePair* pair) noexcept
    {
        for (auto& p : owned)
            if (p.get() == pair)
            {
                p.reset();
                --made;
                return;
            }
    }

    std::array<std::atomic<CreativeStatePair*>, (size_t) capacity> ready {};
    std::array<std::unique_ptr<CreativeStatePair>, (size_t) capacity> owned {};
    int made = 0;
};
