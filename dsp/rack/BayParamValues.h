#pragma once

#include "dsp/rack/ModuleKinds.h"

#include <array>
#include <atomic>
#include <cmath>
#include <climits>

/** The live plain values of one bay's parameters, one pointer per entry of
    bayParamSuffixes and in the same order. The owner fills the pointers once, when it
    binds to its parameter tree; a parameter the layout lacks stays null, and every
    reader then keeps that parameter's default. The audio thread reads through these
    pointers only, never by ID. */
struct BayParamValues
{
    std::array<const std::atomic<float>*, bayParamSuffixCount> values {};

    const std::atomic<float>* at (int suffixIndex) const noexcept
    {
        return suffixIndex >= 0 && suffixIndex < bayParamSuffixCount ? values[(std::size_t) suffixIndex] : nullptr;
    }

    /** The plain value, or `fallback` when the parameter is missing. */
    float get (int suffixIndex, float fallback) const noexcept
    {
        const auto* v = at (suffixIndex);
        return v != nullptr ? v->load (std::memory_order_relaxed) : fallback;
    }
};

/** The position of `suffix` in bayParamSuffixes, or -1 when no bay parameter has it. */
int bayParamSuffixIndex (const char* suffix) noexcept;

/** Conversions from a parameter's plain value to what an engine reads. */
namespace bayvalue
{
    /** Truncation toward zero; NaN reads 0 and values beyond the int range saturate. */
    inline int truncated (float v) noexcept
    {
        if (! (v == v))
            return 0;
        if (v >= 2147483520.0f)
            return INT_MAX;
        if (v <= -2147483648.0f)
            return INT_MIN;
        return (int) v;
    }

    /** Truncation, then clamping to lo..hi (NaN reads lo). */
    inline int truncatedIn (float v, int lo, int hi) noexcept
    {
        if (! (v == v))
            return lo;
        const int t = truncated (v);
        return t < lo ? lo : (t > hi ? hi : t);
    }

    /** A switch: on above 0.5. */
    inline bool on (float v) noexcept { return v > 0.5f; }

    /** A percentage as a fraction. */
    inline float fraction (float v) noexcept { return v * 0.01f; }

    /** The nearest integer, halves to the even neighbour, independent of the rounding mode
        the host left the FPU in. */
    inline int nearestEven (float v) noexcept
    {
        if (! (v == v))
            return 0;
        const double x = (double) v;
        const double lower = std::floor (x);
        const double diff = x - lower;
        double r = diff < 0.5 ? lower : (diff > 0.5 ? lower + 1.0 : (std::fmod (lower, 2.0) == 0.0 ? lower : lower + 1.0));
        if (r >= 2147483647.0) return INT_MAX;
        if (r <= -2147483648.0) return INT_MIN;
        return (int) r;
    }
}
