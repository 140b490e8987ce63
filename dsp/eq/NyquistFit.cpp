/*
 * Fits digital sections directly to the squared magnitude of an analog shape at frequencies from
 * DC to Nyquist. With p = sin^2(w/2), a section's squared magnitude is a ratio of two quadratics
 * in p, so matching it is a linear system, and the quadratics are then factored back into filter
 * coefficients. designNearNyquist picks the target and tries a five-point fit, then a first-order
 * three-point one; low-cut pairs get a least-squares fit before either. Phase takes no part in the
 * match. A step without a real, stable answer returns empty, which either moves on to the next fit
 * or makes the design return false.
 */
#include "dsp/eq/NyquistFit.h"

#include "dsp/eq/DesignConstants.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CutSlopes.h"

#include <algorithm>
#include <cmath>

using designconst::pi;
using designconst::sqrtHalf;

namespace
{

    // Half of each entry of nyquistFitPoints, in the same order (0.3 pi / 2 = 0.4712...). The two
    // tables must change together, or targets would be matched at the wrong p.
    const double halfAngles[5] { 0.0, 0.47123889803846897, 0.9424777960769379, 1.335176877775662, 1.5707963267948966 };

    double pointP (int i) noexcept
    {
        const double s = std::sin (halfAngles[i]);
        return s * s;
    }

    // Takes a denominator still held in b0, b1, b2, as factorMagnitudePoly returns it. Divided by
    // b0, its poles must lie strictly inside the unit circle.
    bool stableSection (const BiquadCoeffs& d) noexcept
    {
        return std::abs (d.b2 / d.b0) < 1.0 && 1.0 + d.b2 / d.b0 > std::abs (d.b1 / d.b0);
    }

    /** Target squared magnitude of a basic shape at analog frequency x (band at 1). */
    double shapeTarget (int shapeCode, double x, double gainDb, double qa) noexcept
    {
        const double qp = qa * sqrtHalf;
        const double A = std::pow (10.0, gainDb / 40.0);
        const double m = 1.0 / (2.0 * 0.709 * std::pow (qa, 0.469));
        const double u = 1.0 - x * x;
        switch (shapeCode)
        {
            case BandShape::bell:
            {
                // At the centre (x = 1, u = 0) the ratio is A^4 = 10^(gainDb / 10): 6 dB gives
                // 3.98. At DC it is 1.
                const double n = (A * x / qp) * (A * x / qp) + u * u;
                const double d = (x / (qp * A)) * (x / (qp * A)) + u * u;
                return n / d;
            }
            case BandShape::lowShelf:  return shelfMagnitudeSquared (A, m, x, false);
            case BandShape::highShelf: return shelfMagnitudeSquared (A, m, x, true);
            case BandShape::notch:     return u * u / ((x / qp) * (x / qp) + u * u);
            case BandShape::bandPass:  return (x / qp) * (x / qp) / (u * u + (x / qp) * (x / qp));
            // The high shelf rises from 1 to 10^(gainDb / 5); the last factor shifts that to run
            // from -gainDb to +gainDb, with 0 dB at x = 1.
            case BandShape::tiltShelf: return shelfMagnitudeSquared (std::pow (10.0, gainDb / 20.0), m, x, true) * std::pow (10.0, -gainDb / 10.0);
            default: return 1.0;
        }
    }

    /** Low cut pair: a fixed double zero at DC under a least-squares denominator. */
    std::optional<BiquadCoeffs> fitLowCutPair (double w0, double qk) noexcept
    {
        double ata[2][2] {}, atb[2] {};
        for (int j = 0; j <= 40; ++j)
        {
            // 41 points from a quarter of Nyquist up to Nyquist. Leaving out DC keeps T, the
            // divisor below, above zero.
            const double w = (0.25 + 0.75 * j / 40.0) * pi;
            const double sh = std::sin (w * 0.5);
            const double p = sh * sh;
            const double x = w / w0;
            const double T = x * x * x * x / (x * x / (qk * qk) + (1 - x * x) * (1 - x * x));
            // The numerator is fixed at 16 p^2 / w0^4, which tends to x^4 at low frequencies, as T
            // does. Dividing by T gives the denominator wanted here, and e is that less its
            // constant term 1, to be fitted by d1 p + d2 p^2.
            const double e = (16.0 * p * p / (w0 * w0 * w0 * w0)) / T - 1.0;
            // Weights by the inverse square of the wanted denominator, so that relative rather
            // than absolute error is minimised.
            const double c = 1.0 / ((1.0 + e) * (1.0 + e));
            const double r0 = p, r1 = p * p;
            ata[0][0] += c * r0 * r0;
            ata[0][1] += c * r0 * r1;
            ata[1][1] += c * r1 * r1;
            atb[0] += c * r0 * e;
            atb[1] += c * r1 * e;
        }
        double m[2 * 3] { ata[0][0], ata[0][1], atb[0], ata[0][1], ata[1][1], atb[1] };
        if (! solveLinearSystem (m, 2))
            return std::nullopt;
        const auto d = factorMagnitudePoly (1.0, m[2], m[5]);
        if (! d || ! stableSection (*d))
            return std::nullopt;
        // d was solved with a constant term of 1, so dividing by its b0 makes the denominator
        // monic and the gain must be divided alike.
        const double g = 1.0 / (w0 * w0 * d->b0);
        return BiquadCoeffs { g, -2.0 * g, g, d->b1 / d->b0, d->b2 / d->b0 };
    }
}

const double nyquistFitPoints[5] { 0.0, 0.3 * pi, 0.6 * pi, 0.85 * pi, pi };

// Gauss-Jordan elimination with partial pivoting on n rows of n + 1 values, the last being the
// right-hand side. Works in place: on success the unknowns are in the last column; on failure the
// contents are partly reduced.
bool solveLinearSystem (double* a, int n) noexcept
{
    const int cols = n + 1;
    for (int i = 0; i < n; ++i)
    {
        int pivot = i;
        for (int r = i + 1; r < n; ++r)
            if (std::abs (a[r * cols + i]) > std::abs (a[pivot * cols + i]))
                pivot = r;
        // Written as a negated comparison so that a NaN pivot fails as well as a nearly zero one.
        if (! (std::abs (a[pivot * cols + i]) >= 1e-14))
            return false;
        if (pivot != i)
            for (int c = 0; c < cols; ++c)
                std::swap (a[i * cols + c], a[pivot * cols + c]);

        for (int r = 0; r < n; ++r)
        {
            if (r == i)
                continue;
            const double f = a[r * cols + i] / a[i * cols + i];
            for (int c = i; c < cols; ++c)
                a[r * cols + c] -= f * a[i * cols + c];
        }
    }
    for (int i = 0; i < n; ++i)
        a[i * cols + n] /= a[i * cols + i];
    return true;
}

// Finds b0, b1, b2 whose squared magnitude is P0 + P1 p + P2 p^2. The value at DC is (b0 + b1 +
// b2)^2, at Nyquist (b0 - b1 + b2)^2, and P2 is 16 b0 b2. For 1 - p: W = 1, top = 0, S = 0.5, R =
// 0.25, giving 0.5, 0.5, 0.
std::optional<BiquadCoeffs> factorMagnitudePoly (double P0, double P1, double P2) noexcept
{
    if (! (P0 >= 0.0))
        return std::nullopt;
    const double W = std::sqrt (P0);
    const double top = W * W + P1 + P2;
    if (! (top >= 0.0))
        return std::nullopt;
    // S is b0 + b2. With the product b0 b2 = P2 / 16, both are roots of one quadratic; b0 takes
    // the larger root, which keeps |b2| <= b0.
    const double S = (std::sqrt (top) + W) * 0.5;
    const double R = S * S - P2 * 0.25;
    if (! (R >= 0.0))
        return std::nullopt;
    BiquadCoeffs c;
    c.b0 = (std::sqrt (R) + S) * 0.5;
    c.b1 = W - S;
    c.b2 = S - c.b0;
    c.a1 = c.a2 = 0.0;
    if (! (c.b0 > 0.0) || ! (std::abs (c.b2 / c.b0) <= 1.0))
        return std::nullopt;
    return c;
}

// The low shelf goes from a^4 at DC to 1 far above x = 1, the high shelf from 1 to a^4, so a is
// the fourth root of the shelf's power gain.
double shelfMagnitudeSquared (double a, double b, double x, bool high) noexcept
{
    const double x2 = x * x;
    const double up = a * 4.0 * b * b * x2 + (a - x2) * (a - x2);
    const double dn = (1.0 / a) * 4.0 * b * b * x2 + (1.0 / a - x2) * (1.0 / a - x2);
    return high ? a * a * a * a * dn / up : up / dn;
}

std::optional<BiquadCoeffs> fitFivePoint (const double T[5]) noexcept
{
    double m[5 * 6];
    for (int i = 0; i < 5; ++i)
    {
        const double p = pointP (i);
        double* row = m + i * 6;
        row[0] = 1.0;
        row[1] = p;
        row[2] = p * p;
        row[3] = -T[i] * p;
        row[4] = -T[i] * p * p;
        // The equation N(p) = T D(p) with D's constant term fixed at 1, its unknown terms moved to
        // the left. A target of 1 everywhere, such as a 0 dB bell, makes these columns dependent
        // and the solve fails.
        row[5] = T[i];
    }
    if (! solveLinearSystem (m, 5))
        return std::nullopt;

    const auto n = factorMagnitudePoly (m[5], m[11], m[17]);
    const auto d = factorMagnitudePoly (1.0, m[23], m[29]);
    if (! n || ! d || ! stableSection (*d))
        return std::nullopt;
    return BiquadCoeffs { n->b0 / d->b0, n->b1 / d->b0, n->b2 / d->b0, d->b1 / d->b0, d->b2 / d->b0 };
}

std::optional<BiquadCoeffs> fitThreePoint (const double T[3]) noexcept
{
    // T must hold the targets at DC, 0.6 pi and pi, entries 0, 2 and 4 of nyquistFitPoints.
    const double ps[3] { 0.0, pointP (2), 1.0 };
    double m[3 * 4];
    for (int i = 0; i < 3; ++i)
    {
        double* row = m + i * 4;
        row[0] = 1.0;
        row[1] = ps[i];
        row[2] = -T[i] * ps[i];
        row[3] = T[i];
    }
    if (! solveLinearSystem (m, 3))
        return std::nullopt;
    const double C0 = m[3], C1 = m[7], E1 = m[11];

    if (! (C0 >= 0.0))
        return std::nullopt;
    const double t = std::sqrt (C0);
    if (! (C0 + C1 >= 0.0))
        return std::nullopt;
    // For v + (t - v) z^-1 the DC sum is t and the Nyquist value 2v - t, which gives v as the mean
    // of the two roots. The denominator's u follows in the same way with a DC sum of 1.
    const double v = (std::sqrt (C0 + C1) + t) * 0.5;
    if (! (v > 0.0))
        return std::nullopt;
    if (! (1.0 + E1 >= 0.0))
        return std::nullopt;
    const double u = (std::sqrt (1.0 + E1) + 1.0) * 0.5;
    if (! (u > 0.0))
        return std::nullopt;
    const double h = (1.0 - u) / u;
    if (! (std::abs (h) < 1.0))
        return std::nullopt;
    return BiquadCoeffs { v / u, (t - v) / u, 0.0, h, 0.0 };
}

// Overwrites sections as it goes but sets count only on success, so after false the sections may
// hold part of a cut.
bool designNearNyquist (BiquadCascade& cascade, int shapeCode, double fs, double frequency,
                        double gainDb, double q, int slopeIndex) noexcept
{
    const double w0 = 2.0 * pi * frequency / fs;
    if (! (w0 > 0.0))
        return false;
    if (shapeCode >= BandShape::lowCut && shapeCode <= BandShape::bandPass)
        gainDb = 0.0;
    const double qa = std::max (q, 0.025);

    auto fitTarget = [] (auto&& target) -> std::optional<BiquadCoeffs> {
        double T5[5];
        for (int i = 0; i < 5; ++i)
            T5[i] = target (nyquistFitPoints[i]);
        if (auto c = fitFivePoint (T5))
            return c;
        const double T3[3] { T5[0], T5[2], T5[4] };
        return fitThreePoint (T3);
    };

    if (isCutBandType (shapeCode))
    {
        const int n = cutSlopeOrders[(size_t) clampSlopeIndex (slopeIndex)];
        if (clampSlopeIndex (slopeIndex) == brickwallSlopeIndex || n < 1)
            return false;
        const bool lowCut = shapeCode == BandShape::lowCut;

        int written = 0;
        // An odd order has one real pole, fitted as its own section; order 5 becomes this one and
        // two pairs.
        if (n % 2 == 1)
        {
            auto c = fitTarget ([w0, lowCut] (double w) {
                const double x = w / w0;
                return lowCut ? x * x / (x * x + 1.0) : 1.0 / (x * x + 1.0);
            });
            if (! c)
                return false;
            cascade.sections[(size_t) written++] = *c;
        }
        for (int k = 0; k < n / 2; ++k)
        {
            double qk = butterworthPairQ (n, k);
            // Only the first pair follows the band's Q, up to maxCutPairQ; the others keep their
            // Butterworth values.
            if (k == 0)
                qk = std::min (maxCutPairQ, qk * qa);

            std::optional<BiquadCoeffs> c;
            if (lowCut)
                c = fitLowCutPair (w0, qk);
            if (! c)
                c = fitTarget ([w0, qk, lowCut] (double w) {
                    const double x = w / w0;
                    const double num = lowCut ? x * x * x * x : 1.0;
                    return num / (x * x / (qk * qk) + (1 - x * x) * (1 - x * x));
                });
            if (! c)
                return false;
            cascade.sections[(size_t) written++] = *c;
        }
        cascade.count = std::max (1, written);
        return true;
    }

    auto c = fitTarget ([=] (double w) { return shapeTarget (shapeCode, w / w0, gainDb, qa); });
    if (! c)
        return false;
    cascade.sections[0] = *c;
    cascade.count = 1;
    return true;
}
