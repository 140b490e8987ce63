/*
 * Turns the level knob into decibels: a bisection finds the two neighbouring knots and a straight
 * line joins their table entries.
 */
#include "dsp/rack_tone/Hx69Tapers.h"

#include <cmath>

const double hx69LevelTaper[hx69LevelKnotCount] {
#include "dsp/rack_tone/tables/Hx69LevelTaper.inc"
};

double hx69LevelKnot (int k) noexcept
{
    // The knots run in steps of 0.001 but skip 0.779.
    return (k < 778 ? k + 1 : k + 2) * 0.001;
}

double hx69LevelToDb (double knob) noexcept
{
    // Written as a negation so that NaN also gives -400.
    if (! (knob > 0.0))
        return -400.0;
    if (knob < 0.001)
        return 20.0 * std::log10 (knob / 0.001) + hx69LevelTaper[0];
    if (knob >= 1.0)
        return knob > 1.0 ? 10.0 : hx69LevelTaper[hx69LevelKnotCount - 1];

    // The returns above leave 0.001 <= knob < 1, so the bracket holds from the start.
    int lo = 0, hi = hx69LevelKnotCount - 1;   // knot(lo) <= knob < knot(hi)
    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;
        if (hx69LevelKnot (mid) <= knob)
            lo = mid;
        else
            hi = mid;
    }
    const double x0 = hx69LevelKnot (lo), x1 = hx69LevelKnot (hi);
    return hx69LevelTaper[lo] + (hx69LevelTaper[hi] - hx69LevelTaper[lo]) * (knob - x0) / (x1 - x0);
}
