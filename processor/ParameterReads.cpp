/*
 * Turns float parameters into int choices, truncating before clamping.
 */
#include "processor/ParameterReads.h"

#include <limits>

int truncateToInt (double x) noexcept
{
    // The test is negated so that NaN, which fails both comparisons, also takes this branch.
    if (! (x > (double) std::numeric_limits<int>::min() && x < (double) std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::min();
    return (int) x;
}

int paramChoice (ParameterCache::Value v, int lo, int hi, int fallback) noexcept
{
    if (v == nullptr)
        return fallback;
    return juce::jlimit (lo, hi, truncateToInt (v->load (std::memory_order_relaxed)));
}
