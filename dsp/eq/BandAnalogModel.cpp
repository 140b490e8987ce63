/*
 * Turns one band's settings into an analog prototype and evaluates its complex response at a
 * frequency in Hz. setup must run first: it resets the whole model and stores what the shape
 * needs, and responseAt only reads it. Most shapes are second-order ratios in s = j·x/frequency.
 * Cuts are a product of poles or an extrapolation from two digital cascades, and flat tilt is a
 * chain of first-order shelves with corners fixed in Hz.
 */
#include "dsp/eq/BandAnalogModel.h"

#include "dsp/eq/DesignConstants.h"

#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CascadeResponse.h"
#include "dsp/eq/FlatTilt.h"

#include <algorithm>
#include <cmath>

using designconst::pi;
using designconst::sqrtHalf;

namespace
{
    constexpr double firstCorner = 8.40898;
    // 2^2.5, so the corners lie two and a half octaves apart: about 8.4, 47.6, 269, 1522, 8611 and
    // 48710 Hz for the first six.
    constexpr double cornerStep = 5.656854249492381;

    double tiltCornerPower (int i) noexcept
    {
        return i == 2 ? 32.00000000000001 : std::pow (cornerStep, i);
    }
}

std::complex<double> BandAnalogModel::tiltNetworkProduct (int count, double f) const noexcept
{
    std::complex<double> h = 1.0;
    for (int i = 0; i < count; ++i)
    {
        const double c = firstCorner * tiltCornerPower (i);
        // Zero at c / tiltK, pole at c * tiltK: the magnitude goes from 1 / tiltK² far below c,
        // through 1 / tiltK at c, to 1 far above.
        h *= std::complex<double> (c / tiltK, f) / std::complex<double> (c * tiltK, f);
    }
    return h;
}

void BandAnalogModel::setup (int newShape, double sampleRate, double newFrequency, double newGainDb,
                             double newQ, int newSlope) noexcept
{
    *this = BandAnalogModel {};
    if (! std::isfinite (sampleRate) || ! (sampleRate > 0.0) || ! std::isfinite (newFrequency)
        || ! std::isfinite (newGainDb) || ! std::isfinite (newQ))
        return;   // settings the design refuses too: the default model is flat

    shapeCode = newShape;
    frequency = newFrequency;
    slopeIndex = newSlope;
    gainDb = bandTypeIgnoresGain (newShape) ? 0.0 : newGainDb;
    // The floor keeps the divisions by q below finite for zero or negative input. A q of 1 makes g
    // 0.7071, the Butterworth value.
    q = std::max (newQ, 0.025);
    const double g = q * sqrtHalf;

    switch (shapeCode)
    {
        case BandShape::bell:
        {
            // At the centre only c1 / c2 = A² remains, the full gain: 12 dB gives A = 1.995 and a
            // ratio of 3.98.
            const double A = std::pow (10.0, gainDb / 40.0);
            c1 = A / g;
            c2 = 1.0 / (A * g);
            break;
        }
        case BandShape::lowShelf:
        case BandShape::highShelf:
        case BandShape::tiltShelf:
        {
            const bool tilt = shapeCode == BandShape::tiltShelf;
            // A shelf's step is A². Tilt doubles it and c3 lowers the whole curve by gainDb: 6 dB
            // makes a 12 dB step from -6 to +6.
            const double A = std::pow (10.0, (tilt ? 2.0 * gainDb : gainDb) / 40.0);
            c1 = A;
            c2 = std::sqrt (A) / (sqrtHalf * std::pow (q, 0.469752));
            c3 = tilt ? std::pow (10.0, -gainDb / 20.0) : 1.0;
            break;
        }
        case BandShape::notch:
        case BandShape::bandPass:
        case BandShape::allPass:
            c1 = 1.0 / g;
            break;
        default:
            break;
    }

    if (isCutBandType (shapeCode))
    {
        const int i = clampSlopeIndex (slopeIndex);
        // An order of 0 in the table marks a slope that has no pole formula.
        usesDigitalReference = i == brickwallSlopeIndex || cutSlopeOrders[(size_t) i] == 0;
        if (! usesDigitalReference)
        {
            const int n = cutSlopeOrders[(size_t) i];
            cutOrder = n;
            for (int k = 0; k < std::min (n / 2, 8); ++k)
            {
                // Butterworth pair quality factors: order 4 gives 1.307 and 0.541. Only the first,
                // most resonant pair takes the user's q, so q = 1 leaves the cut maximally flat.
                double qk = 1.0 / (2.0 * std::sin ((2 * k + 1) * pi / (2.0 * n)));
                if (k == 0)
                    qk = std::min (28.284271247461902, qk * q);
                pairDamping[(size_t) k] = 1.0 / qk;
            }
        }
        else
        {
            rate64 = 64.0 * sampleRate;
            rate128 = 128.0 * sampleRate;
            cascade64 = designBandFilter (shapeCode, rate64, frequency, 0.0, q, slopeIndex, nullptr);
            cascade128 = designBandFilter (shapeCode, rate128, frequency, 0.0, q, slopeIndex, nullptr);
        }
    }

    if (shapeCode == BandShape::flatTilt)
    {
        bool negative = false;
        const double d = flatTiltAmount (frequency, gainDb, negative);
        // A negligible tilt returns early, and responseAt must test tiltFlat before using the
        // corners, which are still zero.
        tiltFlat = d < 1e-9;
        tiltInvert = negative;
        if (tiltFlat)
            return;
        // Each shelf then spans d / 2 dB: d = 10 gives tiltK = 1.334 and 5 dB.
        tiltK = std::pow (10.0, d / 80.0);
        for (int i = 0; i < 6; ++i)
            tiltCorners[(size_t) i] = firstCorner * tiltCornerPower (i);
        // The slope in dB per decade, equal to d / 5 dB per octave.
        const double mo = d * 20.0 / 30.102999566398118;
        const double offset = flatTiltNetworkOffset (tiltK, d);
        // The six upper shelves lie above audio frequencies: they stand in as their gain at 1 Hz.
        tiltGain = std::pow (10.0, (-offset - mo * std::log10 (std::max (1.0, frequency))) / 20.0)
                 * std::abs (tiltNetworkProduct (12, 1.0) / tiltNetworkProduct (6, 1.0));
    }
}

std::complex<double> BandAnalogModel::responseAt (double x) const noexcept
{
    using C = std::complex<double>;
    const double v = x / frequency;
    const C s (0.0, v);

    switch (shapeCode)
    {
        case BandShape::bell:      return (s * s + c1 * s + 1.0) / (s * s + c2 * s + 1.0);
        // At v = 1 both polynomials have equal magnitude, leaving c1: half the gain in dB,
        // whatever q is.
        case BandShape::lowShelf:  return c1 * (s * s + c2 * s + c1) / (c1 * s * s + c2 * s + 1.0);
        case BandShape::highShelf: return c1 * (c1 * s * s + c2 * s + 1.0) / (s * s + c2 * s + c1);
        case BandShape::notch:     return (s * s + 1.0) / (s * s + c1 * s + 1.0);
        case BandShape::bandPass:  return c1 * s / (s * s + c1 * s + 1.0);
        case BandShape::tiltShelf: return c1 * c3 * (c1 * s * s + c2 * s + 1.0) / (s * s + c2 * s + c1);
        case BandShape::allPass:   return (s * s - c1 * s + 1.0) / (s * s + c1 * s + 1.0);
        case BandShape::flatTilt:
        {
            if (tiltFlat)
                return 1.0;
            // The corners are in Hz, so x is used unscaled here; the band's frequency acts only
            // through tiltGain.
            C h = tiltGain;
            for (int i = 0; i < 6; ++i)
                h *= C (tiltCorners[(size_t) i] / tiltK, x) / C (tiltCorners[(size_t) i] * tiltK, x);
            return tiltInvert ? 1.0 / h : h;
        }
        case BandShape::lowCut:
        case BandShape::highCut:
        {
            if (usesDigitalReference)
            {
                // Twice the 128x log response minus the 64x one cancels an error that halves when
                // the rate doubles: 2(L + e) - (L + 2e) = L.
                const C L64 = cascadeLogResponse (x, cascade64, rate64);
                const C L128 = cascadeLogResponse (x, cascade128, rate128);
                const double m = std::round ((L64.imag() - L128.imag()) / (2.0 * pi));
                return std::exp (C (2.0 * L128.real() - L64.real(),
                                    2.0 * (L128.imag() + 2.0 * pi * m) - L64.imag()));
            }

            C u;
            if (shapeCode == BandShape::lowCut)
            {
                // 1 / s has no value at 0 Hz, where a low cut's response is 0.
                if (x <= 0.0)
                    return 0.0;
                u = 1.0 / s;
            }
            else
            {
                u = s;
            }
            // An odd order has one real pole besides its pairs; order 1 has nothing else, so q
            // does not affect it.
            C D = (cutOrder % 2 == 1) ? u + 1.0 : C (1.0);
            for (int k = 0; k < std::min (cutOrder / 2, 8); ++k)
                D *= u * u + pairDamping[(size_t) k] * u + 1.0;
            return 1.0 / D;
        }
        default:
            return 1.0;   // creative and drawn filters, and unused codes
    }
}
