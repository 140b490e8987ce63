#pragma once

#include <cmath>

/** The memory of one direct-form-I section on one signal: the last two inputs and the
    last two outputs. Every direct-form-I filter in the product keeps this one record:
    in double precision for the detectors, the weighting and the rack's fixed filters,
    in single precision for the modulation followers, and in a two-lane vector where two
    channels run side by side. Zero-initialised it is a section at rest. */
template<typename SampleType>
struct Df1State
{
    using Sample = SampleType;

    Sample x1 {}, x2 {}, y1 {}, y2 {};

    /** One sample through the section `c` (any record with fields b0, b1, b2, a1, a2 and
        a0 = 1): y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, summed left to right. */
    template<typename Coeffs>
    Sample run (const Coeffs& c, Sample x) noexcept
    {
        const Sample y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        advance (x, y);
        return y;
    }

    /** The same section with the history terms summed first and the new input joining
        last, so that a cascade waits one multiply-add per section for its input rather
        than the whole sum. Rounds differently from run(): a filter keeps one of the two. */
    template<typename Coeffs>
    Sample runHistoryFirst (const Coeffs& c, Sample x) noexcept
    {
        const Sample history = (c.b1 * x1 + c.b2 * x2) - (c.a1 * y1 + c.a2 * y2);
        const Sample y = history + c.b0 * x;
        advance (x, y);
        return y;
    }

    /** x becomes the last input and y the last output. */
    void advance (Sample x, Sample y) noexcept
    {
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }

    /** The memory scaled by r: the section rings on as if its past had come in r times
        as loud (a gain moved ahead of it without a glide). */
    void scale (Sample r) noexcept
    {
        x1 *= r;
        x2 *= r;
        y1 *= r;
        y2 *= r;
    }

    bool finite() const noexcept { return std::isfinite (x1) && std::isfinite (x2) && std::isfinite (y1) && std::isfinite (y2); }
};

/** One sample through the section `c` with the memory `s`; see Df1State::run. The
    input converts to the state's precision. */
template<typename Coeffs, typename SampleType>
inline SampleType df1Step (const Coeffs& c, Df1State<SampleType>& s, typename Df1State<SampleType>::Sample x) noexcept
{
    return s.run (c, x);
}
