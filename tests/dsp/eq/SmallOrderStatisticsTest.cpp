#include "dsp/eq/SmallOrderStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
    float nthElement (std::vector<float> v, int index)
    {
        std::nth_element (v.begin(), v.begin() + index, v.end());
        return v[(size_t) index];
    }

    /** Random values drawn from a few levels, so ties are common. */
    std::vector<float> draw (std::mt19937& rng, int n, int levels)
    {
        std::uniform_int_distribution<int> d (0, levels - 1);
        std::vector<float> v ((size_t) n);
        for (auto& x : v)
            x = (float) d (rng) * 0.25f;
        return v;
    }
}

// The split engines' selections must pick exactly the element a partial sort would.
TEST (SmallOrderStatistics, AgreeWithAPartialSort)
{
    std::mt19937 rng (7);
    for (int trial = 0; trial < 3000; ++trial)
    {
        const int levels = trial % 2 == 0 ? 3 : 1000;
        const auto nine = draw (rng, 9, levels);
        ASSERT_EQ (smallstats::medianOfNine (nine.data()), nthElement (nine, 4)) << trial;

        const int count = 1 + trial % 12;
        const auto few = draw (rng, count, levels);
        ASSERT_EQ (smallstats::smallest (few.data(), count, count / 4), nthElement (few, count / 4)) << trial;
    }

    // A window of bins k - 8 .. k + 8 sliding over 513 magnitudes, as the STFT split uses it.
    for (int levels : { 4, 100000 })
    {
        const auto mags = draw (rng, 513, levels);
        smallstats::SortedWindow<17> window;
        for (int k = 0; k <= 8; ++k)
            window.insert (mags[(size_t) k]);
        for (int k = 0; k < 513; ++k)
        {
            const int lo = std::max (0, k - 8), hi = std::min (512, k + 8);
            const std::vector<float> part (mags.begin() + lo, mags.begin() + hi + 1);
            ASSERT_EQ (window.count, (int) part.size()) << k;
            ASSERT_EQ (window.at (window.count / 2), nthElement (part, (int) part.size() / 2)) << k;
            if (k - 8 >= 0)
                window.remove (mags[(size_t) (k - 8)]);
            if (k + 9 < 513)
                window.insert (mags[(size_t) (k + 9)]);
        }
    }
}
