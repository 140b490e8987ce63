#pragma once

#include "dsp/eq/BiquadTypes.h"

/** The small filter designers and level helpers that the rack's dynamics engines share
    for their side-chain and colour filters, and that the unit screens use to draw and
    label a module. The four designers are the familiar second-order "cookbook" shapes;
    each writes normalised coefficients (a0 = 1) into `out` and returns it. The frequency
    is held inside 1 Hz .. 0.45 x sampleRate; q is the filter's Q, used as given. */
BiquadCoeffs& designHighPass (BiquadCoeffs& out, double frequency, double q, double sampleRate) noexcept;
BiquadCoeffs& designPeaking (BiquadCoeffs& out, double frequency, double q, double gainDb, double sampleRate) noexcept;
BiquadCoeffs& designHighShelf (BiquadCoeffs& out, double frequency, double q, double gainDb, double sampleRate) noexcept;
BiquadCoeffs& designLowShelf (BiquadCoeffs& out, double frequency, double q, double gainDb, double sampleRate) noexcept;

/** 10^(dB / 20) in single precision. */
float dbToGain (float dB) noexcept;

/** 20 log10 (gain) in single precision, floored at a gain of 1e-9: a gain of 0 or below
    (or NaN) reads -180 dB. */
float gainToDb (float gain) noexcept;

/** Piecewise-linear reading of a knob or knee table: xs ascending, n at least 2. Below the
    first point the first value holds; beyond the last point the last segment is extended. */
float lookupPiecewiseLinear (float x, const float* xs, const float* ys, int n) noexcept;

namespace rackfilters
{
    /** One direct-form-I section in double; s holds x[n-1], x[n-2], y[n-1], y[n-2]. */
    inline double runSection (const BiquadCoeffs& c, double* s, double x) noexcept
    {
        const double y = c.b0 * x + c.b1 * s[0] + c.b2 * s[1] - c.a1 * s[2] - c.a2 * s[3];
        s[1] = s[0];
        s[0] = x;
        s[3] = s[2];
        s[2] = y;
        return y;
    }
}
