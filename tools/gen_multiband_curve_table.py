#!/usr/bin/env python3
"""Builds the Multiband unit's static-curve table: the overshoot in dB (the amount above
threshold after the knee, before the ratio) for 9 grid thresholds -48, -42, ..., 0 dB,
11 grid knees -10, -7.5, ..., 15 and 85 input levels -72 .. +12 dB in 1 dB steps.

The curve family is fixed by measured rows (the ANCHORS below, typed in as given) and
filled in smoothly between them:
  * knee 0 is a hard knee, max(level - threshold, 0), plus a small correction that a
    monotone cubic (PCHIP) carries through the measured rows at thresholds -48, -24 and
    0 dB; between those thresholds the correction is blended linearly;
  * the other measured knees are measured at -24 dB only: there the row is the PCHIP
    through the measured points, and every other threshold takes the same knee shape
    relative to its own threshold (the difference to knee 0 at the same distance above
    threshold) on top of its own knee-0 row;
  * knees between two measured ones (-7.5, -2.5, 2.5, 7.5, 12.5) are their average;
  * nothing is negative.

Re-run from the repository root:
    python3 tools/gen_multiband_curve_table.py > dsp/rack/tables/MultibandCurveTable.inc
"""

import math
import sys

THRESHOLDS = [-48.0 + 6.0 * i for i in range(9)]
KNEES = [-10.0 + 2.5 * i for i in range(11)]
LEVELS = [-72.0 + i for i in range(85)]

ANCHOR_LEVELS = [-60, -48, -36, -30, -27, -24, -21, -18, -12, -6, 0, 6, 12]
ANCHORS = {
    (-24, -10): [0.10, 0.50, 1.91, 3.49, 4.61, 5.98, 7.61, 9.48, 13.90, 18.97, 24.04, 29.33, 34.96],
    (-24, -5):  [0, 0, 0, 0, 1.62, 3.49, 5.60, 7.91, 12.98, 18.47, 23.97, 29.20, 34.89],
    (-24, 0):   [0, 0, 0, 0, 0, 0.01, 2.99, 5.98, 11.97, 17.95, 23.79, 29.07, 34.83],
    (-24, 5):   [0, 0, 0, 0, 0, 0, 1.50, 4.16, 10.85, 17.69, 23.79, 29.07, 34.83],
    (-24, 10):  [0, 0, 0, 0, 0, 0, 1.13, 3.44, 10.15, 17.47, 23.79, 29.07, 34.83],
    (-24, 15):  [0, 0, 0, 0, 0, 0, 1.03, 3.11, 8.99, 14.10, 15.56, 20.60, 26.35],
    (-48, 0):   [0, 0.11, 12.10, 18.10, 21.10, 24.10, 27.10, 30.10, 36.10, 42.09, 47.66, 53.16, 58.93],
    (0, 0):     [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.01, 5.76, 11.28],
}


def pchip(xs, ys):
    """Monotone piecewise-cubic Hermite interpolant (Fritsch-Carlson); constant beyond
    the ends."""
    n = len(xs)
    h = [xs[i + 1] - xs[i] for i in range(n - 1)]
    delta = [(ys[i + 1] - ys[i]) / h[i] for i in range(n - 1)]
    d = [0.0] * n
    d[0], d[-1] = delta[0], delta[-1]
    for i in range(1, n - 1):
        if delta[i - 1] * delta[i] <= 0.0:
            d[i] = 0.0
        else:
            w1 = 2.0 * h[i] + h[i - 1]
            w2 = h[i] + 2.0 * h[i - 1]
            d[i] = (w1 + w2) / (w1 / delta[i - 1] + w2 / delta[i])
    for i in (0, n - 1):   # keep the end slopes from overshooting
        k = 0 if i == 0 else n - 2
        if d[i] * delta[k] <= 0.0:
            d[i] = 0.0
        elif abs(d[i]) > 3.0 * abs(delta[k]):
            d[i] = 3.0 * delta[k]

    def f(x):
        if x <= xs[0]:
            return ys[0]
        if x >= xs[-1]:
            return ys[-1]
        i = 0
        while x > xs[i + 1]:
            i += 1
        t = (x - xs[i]) / h[i]
        t2, t3 = t * t, t * t * t
        return ((2 * t3 - 3 * t2 + 1) * ys[i] + (t3 - 2 * t2 + t) * h[i] * d[i]
                + (-2 * t3 + 3 * t2) * ys[i + 1] + (t3 - t2) * h[i] * d[i + 1])
    return f


def hard(level, threshold):
    return max(level - threshold, 0.0)


# Knee-0 corrections at the three measured thresholds, as functions of the input level.
correction = {}
for thr in (-48, -24, 0):
    ys = [a - hard(l, thr) for l, a in zip(ANCHOR_LEVELS, ANCHORS[(thr, 0)])]
    correction[thr] = pchip(ANCHOR_LEVELS, ys)


def knee0(thr, level):
    if thr <= -24:
        t = (thr + 48.0) / 24.0
        c = (1 - t) * correction[-48](level) + t * correction[-24](level)
    else:
        t = (thr + 24.0) / 24.0
        c = (1 - t) * correction[-24](level) + t * correction[0](level)
    return hard(level, thr) + c


# Measured knees at -24 dB as functions of the input level.
MEASURED_KNEES = [-10, -5, 0, 5, 10, 15]
measured = {}
for knee in MEASURED_KNEES:
    if knee == 0:
        measured[knee] = lambda level: knee0(-24.0, level)
        continue
    f = pchip(ANCHOR_LEVELS, ANCHORS[(-24, knee)])
    if knee == -10:
        # The softest knee still reads a little far below threshold: continue its
        # decay (0.5 dB to 0.1 dB over the last 12 dB) below the lowest measurement.
        decay = 12.0 / math.log(0.50 / 0.10)
        measured[knee] = (lambda f, decay: lambda level: f(level) if level >= -60 else 0.10 * math.exp((level + 60.0) / decay))(f, decay)
    else:
        measured[knee] = f


def knee_shape(knee, above):
    """How a measured knee differs from the hard knee at `above` dB over threshold."""
    above = min(max(above, -48.0), 36.0)   # the span of the -24 dB rows
    level = -24.0 + above
    return measured[knee](level) - measured[0](level)


def value(thr, knee, level):
    if knee in MEASURED_KNEES:
        v = knee0(thr, level) if knee == 0 else knee0(thr, level) + knee_shape(knee, level - thr)
        return max(v, 0.0)
    lower, upper = knee - 2.5, knee + 2.5
    return 0.5 * (value(thr, lower, level) + value(thr, upper, level))


def main():
    out = sys.stdout
    out.write("// Generated by tools/gen_multiband_curve_table.py; do not edit by hand.\n")
    out.write("// Re-run from the repository root:\n")
    out.write("//     python3 tools/gen_multiband_curve_table.py > dsp/rack/tables/MultibandCurveTable.inc\n")
    out.write("// Multiband static curve: overshoot in dB, [threshold -48..0 step 6][knee -10..15 step 2.5]\n")
    out.write("// [input level -72..+12 dB step 1].\n")
    for thr in THRESHOLDS:
        out.write("{\n")
        for knee in KNEES:
            row = [value(thr, knee, level) for level in LEVELS]
            text = ", ".join("%.4ff" % v if v != 0.0 else "0.0f" for v in row)
            out.write("    { " + text + " },\n")
        out.write("},\n")


if __name__ == "__main__":
    main()
