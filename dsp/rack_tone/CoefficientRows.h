#pragma once

/** The HX-69's mid-band filter is fitted at 17 positions of its mid control; these are
    the positions (ascending, 0 to 1; from 0.1 on they step by 0.9 / 13, to four decimals). */
extern const double hx69MidBreakpoints[17];

constexpr int coefficientRowCount = 17;
constexpr int coefficientRowLength = 19;

/** Blends the two fitted rows around control position x: the segment i with
    t[i] < x <= t[i + 1] (i = 0 up to t[1], i = 15 beyond t[15]), then
    out = f rows[i + 1] + (1 - f) rows[i] with f = (x - t[i]) / (t[i + 1] - t[i]) clamped to
    0..1. A breakpoint returns its own row exactly; positions below 0 (or not finite) give
    row 0, above 1 row 16. Pure; any thread. */
void interpolateCoefficientRows (const double* breakpoints,
                                 const double (*rows)[coefficientRowLength],
                                 double x, double* out) noexcept;
