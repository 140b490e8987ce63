#pragma once

#include "dsp/eq/BiquadTypes.h"

#include <cmath>

/** Running state of one direct-form-I section of one channel: the last two inputs and
    outputs. The feedback limiters keep their fixed colour filters in this form. */
struct LimiterSectionState
{
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

inline double runLimiterSection (const BiquadCoeffs& c, LimiterSectionState& s, double x) noexcept
{
    const double y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

inline bool limiterSectionFinite (const LimiterSectionState& s) noexcept
{
    return std::isfinite (s.x1) && std::isfinite (s.x2) && std::isfinite (s.y1) && std::isfinite (s.y2);
}

/** Coupling high-passes of the limiters' output transformers, by the bilinear transform
    without prewarping (k = 2 fs): these sit at a few hertz, where prewarping changes
    nothing audible. */
inline BiquadCoeffs couplingHighPass1 (double hz, double fs) noexcept
{
    const double k = 2.0 * fs, w = 2.0 * M_PI * hz;
    return { k / (w + k), -k / (w + k), 0.0, (w - k) / (w + k), 0.0 };
}

inline BiquadCoeffs couplingHighPass2 (double hz, double q, double fs) noexcept
{
    const double k = 2.0 * fs, w = 2.0 * M_PI * hz;
    const double g = k * k + w * k / q + w * w;
    return { k * k / g, -2.0 * k * k / g, k * k / g, (2.0 * w * w - 2.0 * k * k) / g, (k * k - w * k / q + w * w) / g };
}

/** The time constant of a one-pole follower: 1 - exp (-1 / (seconds x fs)). */
inline double onePoleCoeff (double seconds, double fs) noexcept
{
    return 1.0 - std::exp (-1.0 / (seconds * fs));
}
