#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/** One bank of peaking bands as the display draws it: centre frequencies (Hz), the
    peaking Q, the overlap weight that scales each band's gain in the filter and the
    band's current gain change (dB, 0 or negative). */
template <int N>
struct BandTable
{
    static constexpr int size = N;
    std::array<float, (size_t) N> centre {}, q {}, weight {}, gainDb {};
};

/** The hand-over of a BandTable from the audio thread to the message thread: a sequence
    lock over relaxed atomic floats. The writer (one thread at a time) never waits and
    allocates nothing; a reader copies the whole table and tries again when a write ran
    meanwhile, so it never sees centres of one range with the gains of another. */
template <int N>
class BandTableSnapshot
{
public:
    /** Audio thread (or preparation): each argument points at N floats. */
    void publish (const float* centre, const float* q, const float* weight, const float* gainDb) noexcept
    {
        const auto s = sequence.load (std::memory_order_relaxed);
        sequence.store (s + 1, std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_release);
        for (size_t i = 0; i < (size_t) N; ++i)
        {
            centres[i].store (centre[i], std::memory_order_relaxed);
            qs[i].store (q[i], std::memory_order_relaxed);
            weights[i].store (weight[i], std::memory_order_relaxed);
            gains[i].store (gainDb[i], std::memory_order_relaxed);
        }
        sequence.store (s + 2, std::memory_order_release);
    }

    /** Any thread: the number of tables published so far, twice (odd while one is written). */
    uint32_t version() const noexcept { return sequence.load (std::memory_order_acquire); }

    /** Message thread: copies the newest whole table into out and returns its version;
        returns 0 and leaves out as it was when no whole copy came out of a few tries
        (a writer that keeps writing), or when nothing was ever published. */
    uint32_t read (BandTable<N>& out) const noexcept
    {
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            const auto before = sequence.load (std::memory_order_acquire);
            if (before == 0)
                return 0;
            if ((before & 1u) != 0)
                continue;
            BandTable<N> copy;
            for (size_t i = 0; i < (size_t) N; ++i)
            {
                copy.centre[i] = centres[i].load (std::memory_order_relaxed);
                copy.q[i] = qs[i].load (std::memory_order_relaxed);
                copy.weight[i] = weights[i].load (std::memory_order_relaxed);
                copy.gainDb[i] = gains[i].load (std::memory_order_relaxed);
            }
            std::atomic_thread_fence (std::memory_order_acquire);
            if (sequence.load (std::memory_order_relaxed) == before)
            {
                out = copy;
                return before;
            }
        }
        return 0;
    }

private:
    std::atomic<uint32_t> sequence { 0 };
    std::array<std::atomic<float>, (size_t) N> centres {}, qs {}, weights {}, gains {};
};
