/*
 * Turns a record or reproduce knob position into decibels by linear interpolation in a measured
 * table, with fixed values returned at and beyond both ends of the knob.
 */
#include "dsp/rack_tone/Ax102Tapers.h"

const double ax102RecTaper[ax102RecKnotCount] {
#include "dsp/rack_tone/tables/Ax102RecTaper.inc"
};

const double ax102ReproTaper[ax102ReproKnotCount] {
#include "dsp/rack_tone/tables/Ax102ReproTaper.inc"
};

double ax102RecKnot (int k) noexcept { return (k + 1) * 0.001; }
double ax102ReproKnot (int k) noexcept { return 0.001 + k * (0.999 / 998.0); }

namespace
{
    template <typename Knot>
    double bisect (const double* table, int count, Knot knot, double knob) noexcept
    {
        // Both callers have already dealt with knobs outside the knots, so the bracket holds from
        // the start. A record knob of 0.0015 ends between knots 0 and 1 and gives the mean of
        // their values.
        int lo = 0, hi = count - 1;   // knot(lo) <= knob < knot(hi)
        while (hi - lo > 1)
        {
            const int mid = (lo + hi) / 2;
            if (knot (mid) <= knob)
                lo = mid;
            else
                hi = mid;
        }
        const double x0 = knot (lo), x1 = knot (hi);
        return table[lo] + (table[hi] - table[lo]) * (knob - x0) / (x1 - x0);
    }
}

double ax102RecLevelToDb (double knob) noexcept
{
    // Written as a negation so that NaN also gives -200.
    if (! (knob > 0.001))
        return -200.0;
    if (knob >= 1.0)
        return 9.5;
    return bisect (ax102RecTaper, ax102RecKnotCount, ax102RecKnot, knob);
}

double ax102ReproLevelToDb (double knob) noexcept
{
    if (! (knob > 0.001))
        return -200.0;
    if (knob >= 1.0)
        return 9.3;
    return bisect (ax102ReproTaper, ax102ReproKnotCount, ax102ReproKnot, knob);
}
