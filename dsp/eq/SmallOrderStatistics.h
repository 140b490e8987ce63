#pragma once

#include <algorithm>
#include <cstddef>

/** Order statistics of a few values, as the tonal/transient split needs them many times
    per frame. Each returns exactly the element that a partial sort (std::nth_element) puts
    at the asked position; they only avoid its unpredictable branches. Values must not be
    NaN. */
namespace smallstats
{
    inline void sortPair (float& a, float& b) noexcept
    {
        const float lo = std::min (a, b), hi = std::max (a, b);
        a = lo;
        b = hi;
    }

    /** The median (element 4 after sorting) of nine values. */
    inline float medianOfNine (const float* v) noexcept
    {
        float p[9] = { v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8] };
        // A selection network of 19 exchanges that leaves the median in p[4].
        sortPair (p[1], p[2]); sortPair (p[4], p[5]); sortPair (p[7], p[8]);
        sortPair (p[0], p[1]); sortPair (p[3], p[4]); sortPair (p[6], p[7]);
        sortPair (p[1], p[2]); sortPair (p[4], p[5]); sortPair (p[7], p[8]);
        sortPair (p[0], p[3]); sortPair (p[5], p[8]); sortPair (p[4], p[7]);
        sortPair (p[3], p[6]); sortPair (p[1], p[4]); sortPair (p[2], p[5]);
        sortPair (p[4], p[7]); sortPair (p[4], p[2]); sortPair (p[6], p[4]);
        sortPair (p[4], p[2]);
        return p[4];
    }

    /** Element `index` (0..3) after sorting `count` values: the four smallest are kept in
        order while the values stream past. */
    inline float smallest (const float* v, int count, int index) noexcept
    {
        constexpr float big = 3.4028234663852886e38f;
        float s0 = big, s1 = big, s2 = big, s3 = big;
        for (int i = 0; i < count; ++i)
        {
            float x = v[i], t;
            t = std::max (s0, x); s0 = std::min (s0, x); x = t;
            t = std::max (s1, x); s1 = std::min (s1, x); x = t;
            t = std::max (s2, x); s2 = std::min (s2, x); x = t;
            s3 = std::min (s3, x);
        }
        return index <= 0 ? s0 : index == 1 ? s1 : index == 2 ? s2 : s3;
    }

    /** A window of up to Capacity values kept in ascending order, for medians over a
        window that slides one value at a time. */
    template <std::size_t Capacity>
    struct SortedWindow
    {
        float values[Capacity] {};
        int count = 0;

        void clear() noexcept { count = 0; }

        /** Adds x; the window must hold fewer than Capacity values. */
        void insert (float x) noexcept
        {
            int pos = 0;
            for (int i = 0; i < count; ++i)
                pos += values[i] < x ? 1 : 0;
            for (int i = count; i > pos; --i)
                values[i] = values[i - 1];
            values[pos] = x;
            ++count;
        }

        /** Removes one value equal to x (present by construction). */
        void remove (float x) noexcept
        {
            int pos = 0;
            for (int i = 0; i < count; ++i)
                pos += values[i] < x ? 1 : 0;
            for (int i = pos; i < count - 1; ++i)
                values[i] = values[i + 1];
            --count;
        }

        float at (int index) const noexcept { return values[index]; }
    };
}
