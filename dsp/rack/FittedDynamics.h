#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/Df1Section.h"

#include <algorithm>
#include <cmath>

/** Building blocks shared by the rack's fitted two-bay compressors (Dual Comp, STARDRIFT,
    VODIDU, XC-8): their filters run as double-precision direct-form-I sections, their
    knobs read fitted tapers, their times become one-pole coefficients and their gain
    computers read nine-point knees. Plain inline functions; audio-thread safe. */
namespace fitted
{
    /** The history of one direct-form-I section: the last two inputs and outputs. */
    using Section = Df1State<double>;

    /** y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 with the history terms summed first and
        the new input last, so a cascade waits one multiply-add per section for its
        input rather than the whole sum. */
    inline double run (const BiquadCoeffs& c, Section& s, double x) noexcept
    {
        return s.runHistoryFirst (c, x);
    }

    /** The section that exactly undoes `c`: its poles become the zeros and the other way
        round, so emphasis and de-emphasis around a saturator cancel for small signals. */
    inline BiquadCoeffs inverse (const BiquadCoeffs& c) noexcept
    {
        return { 1.0 / c.b0, c.a1 / c.b0, c.a2 / c.b0, c.b1 / c.b0, c.b2 / c.b0 };
    }

    /** A bilinear first-order high-pass at `frequency`, held inside 1 Hz .. 0.45 fs. */
    inline BiquadCoeffs firstOrderHighPass (double frequency, double fs) noexcept
    {
        const double f = std::clamp (frequency, 1.0, 0.45 * fs);
        const double k = std::tan (3.141592653589793 * f / fs);
        const double b0 = 1.0 / (1.0 + k);
        return { b0, -b0, 0.0, (k - 1.0) / (k + 1.0), 0.0 };
    }

    /** A time in ms as the step of a one-pole follower: s += (target - s) x coefficient. */
    inline double timeCoefficient (double ms, double fs) noexcept
    {
        return 1.0 - std::exp (-1000.0 / (std::max (ms, 0.0001) * fs));
    }

    inline void follow (double& s, double target, double coefficient) noexcept
    {
        s += (target - s) * coefficient;
    }

    /** A knob taper of `points` values at evenly spaced positions: `position` runs from 0
        to points - 1 and is interpolated linearly. */
    inline double taper (const float* t, int points, double position) noexcept
    {
        const double v = std::clamp (position, 0.0, (double) (points - 1));
        const int i = std::min ((int) v, points - 2);
        return (double) t[i] + ((double) t[i + 1] - (double) t[i]) * (v - i);
    }

    /** A time table read geometrically between its points: `position` from 0 to
        points - 1. */
    inline double geometric (const float* t, int points, double position) noexcept
    {
        const double e = std::clamp (position, 0.0, (double) (points - 1));
        const int j = std::min ((int) e, points - 2);
        const double f = e - j;
        return std::exp ((1.0 - f) * std::log ((double) t[j]) + f * std::log ((double) t[j + 1]));
    }

    /** The gain computer's knee: nine points at -12, -9, ..., +12 dB over the threshold,
        0 at and below -12 dB and rising with slope 1 beyond +12 dB. */
    inline double knee9 (const float* knee, double over) noexcept
    {
        if (! (over > -12.0))
            return 0.0;
        if (over >= 12.0)
            return (double) knee[8] + (over - 12.0);
        const double p = (over + 12.0) / 3.0;
        const int i = std::min ((int) p, 7);
        return (double) knee[i] + ((double) knee[i + 1] - (double) knee[i]) * (p - i);
    }

    /** 10^(dB / 20) in double precision. */
    inline double gainOf (double dB) noexcept
    {
        return std::exp (dB * 0.11512925464970229);   // ln 10 / 20
    }

    /** 20 log10 (magnitude + 1e-30), the detectors' level in dB. */
    inline double levelDb (double magnitude) noexcept
    {
        return 8.685889638065035 * std::log (magnitude + 1e-30);   // 20 / ln 10
    }

    /** y / (1 + |y / level|^sharpness)^(1 / sharpness): a soft clip that leaves small
        values alone and bends large ones towards +-level. The bend is evaluated in single
        precision, the precision of the samples the bay writes, through base-2 logarithms:
        with u = sharpness log2 |y / level| the divisor is 2^(log2 (1 + 2^u) / sharpness).
        Where 2^u cannot change 1 + it (|y / level| below `quietRatio`, quietRatioFor) the
        result is y itself, and where 1 cannot change 2^u + it the logarithm is u. */
    inline double softClip (double y, double level, double sharpness, double inverseSharpness, double quietRatio) noexcept
    {
        const double r = std::abs (y / level);
        if (r < quietRatio)
            return y;
        const float u = (float) sharpness * std::log2 ((float) r);
        const float l = u > 25.0f ? u : std::log2 (1.0f + std::exp2 (u));
        return y * (double) std::exp2 (-(float) inverseSharpness * l);
    }

    /** tanh through one expm1, exact to a few units in the last place: the colour stages'
        saturators call it once per sample and channel. */
    inline double fastTanh (double x) noexcept
    {
        if (std::abs (x) > 20.0)
            return x > 0.0 ? 1.0 : -1.0;
        const double e = std::expm1 (2.0 * x);
        return e / (e + 2.0);
    }

    /** The ratio below which r^sharpness stays under 2^-25, so that 1 + r^sharpness is 1
        in single precision. */
    inline double quietRatioFor (double sharpness) noexcept
    {
        return sharpness > 0.0 ? std::pow (2.0, -25.0 / sharpness) : 0.0;
    }

    /** A parameter field that is not finite reads as its default. */
    inline float finiteOr (float v, float fallback) noexcept
    {
        return std::isfinite (v) ? v : fallback;
    }

    inline bool finite (const Section& s) noexcept
    {
        return s.finite();
    }

    /** Values this small only ever decay further; clearing them keeps a silent bay free of
        denormals on hosts that do not flush them. */
    inline void flushTiny (double& v) noexcept
    {
        if (std::abs (v) < 1.0e-30)
            v = 0.0;
    }

    inline void flushTiny (Section& s) noexcept
    {
        flushTiny (s.x1);
        flushTiny (s.x2);
        flushTiny (s.y1);
        flushTiny (s.y2);
    }

    /** The sample written back: finite, or 0. */
    inline float outputSample (double v) noexcept
    {
        const float f = (float) v;
        return std::isfinite (f) ? f : 0.0f;
    }
}
