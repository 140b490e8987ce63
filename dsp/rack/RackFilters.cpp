/*
 * Turns a filter's frequency, Q and gain into biquad coefficients, and converts levels and table
 * positions. Each designer takes the cosine and alpha from anglesFor, forms six raw coefficients
 * and hands them to store, which divides them by a0. Nothing is kept between calls, so they may
 * come in any order.
 */
#include "dsp/rack/RackFilters.h"

#include <cmath>

namespace
{
    constexpr double twoPi = 6.28318530717958;

    struct Angles
    {
        double c, alpha;
    };

    Angles anglesFor (double frequency, double q, double sampleRate) noexcept
    {
        // The upper limit is tested first, so a rate too low for 1 Hz still gets a
        // frequency below Nyquist.
        double f = frequency;
        // At 48 kHz the ceiling is 21600 Hz. The negated second test also catches a NaN frequency,
        // which becomes 1 Hz.
        if (f > 0.45 * sampleRate)
            f = 0.45 * sampleRate;
        else if (! (f >= 1.0))
            f = 1.0;

        const double w = twoPi * f / sampleRate;
        // q divides here, so it must be above zero.
        return { std::cos (w), std::sin (w) / (2.0 * q) };
    }

    BiquadCoeffs& store (BiquadCoeffs& out, double b0, double b1, double b2,
                         double a0, double a1, double a2) noexcept
    {
        out.b0 = b0 / a0;
        out.b1 = b1 / a0;
        out.b2 = b2 / a0;
        out.a1 = a1 / a0;
        out.a2 = a2 / a0;
        return out;
    }
}

BiquadCoeffs& designHighPass (BiquadCoeffs& out, double frequency, double q, double sampleRate) noexcept
{
    const auto [c, alpha] = anglesFor (frequency, q, sampleRate);
    // The three numerator terms sum to zero, which blocks DC completely.
    return store (out, (1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

BiquadCoeffs& designPeaking (BiquadCoeffs& out, double frequency, double q, double gainDb, double sampleRate) noexcept
{
    const auto [c, alpha] = anglesFor (frequency, q, sampleRate);
    // Dividing by 40 gives the square root of the linear gain, because the centre response is a *
    // a: +12 dB gives a = 1.995 and a gain of 3.98.
    const double a = std::pow (10.0, gainDb / 40.0);
    return store (out, 1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a);
}

BiquadCoeffs& designHighShelf (BiquadCoeffs& out, double frequency, double q, double gainDb, double sampleRate) noexcept
{
    const auto [c, alpha] = anglesFor (frequency, q, sampleRate);
    const double a = std::pow (10.0, gainDb / 40.0);
    const double beta = 2.0 * std::sqrt (a) * alpha;
    // The gain is 1 at DC and a * a at Nyquist.
    return store (out,
                  a * ((a + 1.0) + (a - 1.0) * c + beta),
                  -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
                  a * ((a + 1.0) + (a - 1.0) * c - beta),
                  (a + 1.0) - (a - 1.0) * c + beta,
                  2.0 * ((a - 1.0) - (a + 1.0) * c),
                  (a + 1.0) - (a - 1.0) * c - beta);
}

BiquadCoeffs& designLowShelf (BiquadCoeffs& out, double frequency, double q, double gainDb, double sampleRate) noexcept
{
    const auto [c, alpha] = anglesFor (frequency, q, sampleRate);
    const double a = std::pow (10.0, gainDb / 40.0);
    const double beta = 2.0 * std::sqrt (a) * alpha;
    // The high shelf with the sign of c turned round: a * a at DC, 1 at Nyquist.
    return store (out,
                  a * ((a + 1.0) - (a - 1.0) * c + beta),
                  2.0 * a * ((a - 1.0) - (a + 1.0) * c),
                  a * ((a + 1.0) - (a - 1.0) * c - beta),
                  (a + 1.0) + (a - 1.0) * c + beta,
                  -2.0 * ((a - 1.0) + (a + 1.0) * c),
                  (a + 1.0) + (a - 1.0) * c - beta);
}

float dbToGain (float dB) noexcept
{
    return std::pow (10.0f, dB * 0.05f);
}

float gainToDb (float gain) noexcept
{
    const float floored = gain > 1.0e-9f ? gain : 1.0e-9f;   // NaN lands on the floor too
    return 20.0f * std::log10 (floored);
}

float lookupPiecewiseLinear (float x, const float* xs, const float* ys, int n) noexcept
{
    if (! (x > xs[0]))   // at or below the first point, and NaN
        return ys[0];

    // The last two xs must differ. With final points (0, 0) and (10, 5), x = 14 reads 7.
    if (x >= xs[n - 1])
        return ys[n - 1] + (ys[n - 1] - ys[n - 2]) / (xs[n - 1] - xs[n - 2]) * (x - xs[n - 1]);

    int lo = 0, hi = n - 1;
    // Bisection keeps xs[lo] <= x < xs[hi]; with n = 2 the loop is skipped.
    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;
        if (x < xs[mid])
            hi = mid;
        else
            lo = mid;
    }
    return ys[lo] + (x - xs[lo]) / (xs[hi] - xs[lo]) * (ys[hi] - ys[lo]);
}
