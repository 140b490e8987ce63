#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/Df1Section.h"

#include <cmath>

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
