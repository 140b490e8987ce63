/*
 * Finds the segment of a breakpoint table that holds a control position, then blends the two
 * coefficient rows at its ends linearly.
 */
#include "dsp/rack_tone/CoefficientRows.h"

#include <algorithm>
#include <cmath>

const double hx69MidBreakpoints[17] = {
    0.0, 0.02, 0.05, 0.1, 0.1692, 0.2385, 0.3077, 0.3769, 0.4462,
    0.5154, 0.5846, 0.6538, 0.7231, 0.7923, 0.8615, 0.9308, 1.0
};

void interpolateCoefficientRows (const double* t, const double (*rows)[coefficientRowLength],
                                 double x, double* out) noexcept
{
    // A NaN would fail each comparison, pass through the clamp and spread to the whole output row.
    if (! std::isfinite (x))
        x = 0.0;

    // Five breakpoints at a time while x lies beyond them, then one by one.
    constexpr int lastSegment = coefficientRowCount - 2;
    int i = 0;
    // With hx69MidBreakpoints, x = 0.5 jumps to i = 5, steps on to 8 and gives f = 0.0538 /
    // 0.0692, about 0.78.
    while (i + 5 <= lastSegment && x > t[i + 5])
        i += 5;
    while (i < lastSegment && x > t[i + 1])
        ++i;

    const double f = std::clamp ((x - t[i]) / (t[i + 1] - t[i]), 0.0, 1.0);
    for (int k = 0; k < coefficientRowLength; ++k)
        out[k] = f * rows[i + 1][k] + (1.0 - f) * rows[i][k];
}
