#pragma once

#include "processor/ParameterCache.h"

#include <atomic>

/** Reading a cached parameter the way every stage of the processor does: a missing
    parameter (a layout without it) gives the stated fallback. Any thread; no locks. */

/** The current value of a cached parameter, or `fallback` when the layout lacks it. */
inline float paramValue (ParameterCache::Value v, float fallback = 0.0f) noexcept
{
    return v != nullptr ? v->load (std::memory_order_relaxed) : fallback;
}

/** A float parameter used as a switch: on above 0.5. */
inline bool paramOn (ParameterCache::Value v, bool fallback = false) noexcept
{
    return v != nullptr ? v->load (std::memory_order_relaxed) > 0.5f : fallback;
}

/** A float parameter used as a choice: truncated toward zero and clamped to lo..hi; a float
    outside the int range counts as the lowest int and so lands on lo. */
int paramChoice (ParameterCache::Value v, int lo, int hi, int fallback = 0) noexcept;

/** Truncates toward zero; non-finite or out-of-range values give the lowest int. */
int truncateToInt (double x) noexcept;
