#pragma once

#include "dsp/eq/BiquadTypes.h"

#include <cmath>

/** The second-order low or high pass of the familiar bilinear "cookbook" form at a given
    Q (Butterworth at Q = 1/sqrt 2). Detectors, side-chain filters, followers and
    crossovers all use this one design; callers clamp frequency and Q to what they need. */
inline BiquadCoeffs designCookbookPass (bool highPass, double sampleRate, double frequency, double q) noexcept
{
    const double w = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    const double cosw = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = (highPass ? (1.0 + cosw) : (1.0 - cosw)) * 0.5 / a0;
    return { b0, (highPass ? -2.0 : 2.0) * b0, b0, -2.0 * cosw / a0, (1.0 - alpha) / a0 };
}

/** The same design with its coefficients narrowed into any record with float fields
    b0, b1, b2, a1, a2 (other fields keep their values). */
template <typename Section>
inline Section designCookbookPassFloat (Section s, bool highPass, double sampleRate, double frequency, double q) noexcept
{
    const auto c = designCookbookPass (highPass, sampleRate, frequency, q);
    s.b0 = (float) c.b0;
    s.b1 = (float) c.b1;
    s.b2 = (float) c.b2;
    s.a1 = (float) c.a1;
    s.a2 = (float) c.a2;
    return s;
}
