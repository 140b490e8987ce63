/*
 * Turns a pivot frequency and a gain into three biquads whose level changes evenly per octave. The
 * gain is first reduced to an unsigned amount d, which sets the factor k = 10^(d / 80) that
 * spreads each shelf's zero and pole around its corner. Two sections are computed from the four
 * lowest corners and the third is interpolated from a table. The analog network then supplies the
 * level the cascade needs at 100 Hz, and a falling tilt is made last, by inverting the finished
 * rising one.
 */
#include "dsp/eq/FlatTilt.h"

#include "dsp/eq/DesignConstants.h"

#include "dsp/eq/CascadeResponse.h"
#include "dsp/eq/MatchedSection.h"
#include "dsp/eq/tables/BandDesignTables.h"

#include <algorithm>
#include <cmath>
#include <complex>

using designconst::pi;
using designconst::sqrtHalf;

namespace
{
    constexpr double firstCorner = 8.40898;
    constexpr double cornerStep = 5.656854249492381;   // 2^2.5: shelves 2.5 octaves apart
    constexpr double log10Of32 = 1.505149978319906;

    double cornerPower (int i) noexcept
    {
        if (i == 2)
            return 32.00000000000001;
        return std::pow (cornerStep, i);
    }

}

double flatTiltCorner (int i) noexcept
{
    return firstCorner * cornerPower (i);
}

namespace
{
    /** The twelve corners and the 32 levelling points, computed once. */
    struct TiltConstants
    {
        double corners[12];
        double points[32];
        double logPoints[32];

        TiltConstants() noexcept
        {
            for (int i = 0; i < 12; ++i)
                corners[i] = flatTiltCorner (i);
            for (int n = 0; n < 32; ++n)
            {
                // Midpoints of 32 equal logarithmic steps between the sixth and seventh corners.
                // They span exactly one shelf spacing, so the ripple between shelves averages out.
                points[n] = firstCorner * std::pow (cornerStep, 5) * std::pow (cornerStep, (n + 0.5) / 32.0);
                logPoints[n] = std::log10 (points[n]);
            }
        }
    };

    const TiltConstants& tiltConstants() noexcept
    {
        static const TiltConstants constants;
        return constants;
    }
}

double flatTiltNetworkDb (double k, double x) noexcept
{
    // Each shelf's squared magnitude is ((c / k)^2 + x^2) / ((c k)^2 + x^2).
    const auto& tc = tiltConstants();
    const double x2 = x * x;
    double num = 1.0, den = 1.0;
    for (int i = 0; i < 12; ++i)
    {
        // The zero sits at c / k and the pole at c k, so one shelf climbs 40 log10 k = d / 2 dB.
        // At d = 30 that is 15 dB in 2.5 octaves, or 6 dB per octave.
        const double lo = tc.corners[i] / k, hi = tc.corners[i] * k;
        num *= lo * lo + x2;
        den *= hi * hi + x2;
    }
    return 10.0 * std::log10 (num / den);
}

double flatTiltAmount (double frequency, double gainDb, bool& negative) noexcept
{
    const double gc = std::clamp (gainDb, -30.0, 30.0);
    double t = gc / 30.0;
    // Keeps both ratios below greater than 1, so neither logarithm is zero and the divisions stay
    // finite.
    const double fc = std::clamp (frequency, 20.5, 20479.0);
    // A pivot at 80 Hz lies 8 octaves under 20480 Hz, so a gain of 30 is held to 5/8 of itself,
    // 18.75, and the top ends 30 dB up.
    if (t > 0.0)
        t = std::min (t, log10Of32 / std::log10 (20480.0 / fc));
    if (t < 0.0)
        t = std::max (t, -log10Of32 / std::log10 (fc / 20.0));
    negative = t < 0.0;
    return std::abs (t) * 30.0;
}

double flatTiltNetworkOffset (double k, double d) noexcept
{
    // Slope of the ideal line in dB per decade: d spread over five octaves, a factor of 32. For d
    // = 30 it is 19.93.
    const double mo = d * 20.0 / 30.102999566398118;
    const auto& tc = tiltConstants();
    double sum = 0.0;
    for (int n = 0; n < 32; ++n)
        sum += flatTiltNetworkDb (k, tc.points[n]) - mo * tc.logPoints[n];
    return sum / 32.0;
}

void lookupFlatTiltSection (double sampleRate, double d, double out[4]) noexcept
{
    using namespace bandtables;
    const double fr = std::clamp (sampleRate, 22050.0, 192000.0);
    const double lfr = std::log (fr);
    int l = tiltRates - 2;
    for (int k = 0; k < tiltRates - 2; ++k)
        if (lfr <= std::log ((double) tiltRateGrid[(size_t) k + 1])) { l = k; break; }
    const double l0 = std::log ((double) tiltRateGrid[(size_t) l]), l1 = std::log ((double) tiltRateGrid[(size_t) l + 1]);
    const double tr = (lfr - l0) / (l1 - l0);

    double dt = std::max (d, 0.25);
    // Below 0.25 the coefficients for 0.25 shrink in proportion: d = 0.1 takes 0.4 of them, so the
    // section fades towards a plain pass-through.
    const double e = d < 0.25 ? 4.0 * d : 1.0;
    dt = std::min (dt, 30.0);
    int g = tiltAmounts - 2;
    for (int k = 0; k < tiltAmounts - 2; ++k)
        if (dt <= tiltAmountGrid[(size_t) k + 1]) { g = k; break; }
    const double tt = (dt - tiltAmountGrid[(size_t) g]) / (tiltAmountGrid[(size_t) g + 1] - tiltAmountGrid[(size_t) g]);

    for (int v = 0; v < 4; ++v)
    {
        const double lo = flatTiltSections[l][g][v] + (flatTiltSections[l][g + 1][v] - flatTiltSections[l][g][v]) * tt;
        const double hi = flatTiltSections[l + 1][g][v] + (flatTiltSections[l + 1][g + 1][v] - flatTiltSections[l + 1][g][v]) * tt;
        out[v] = (lo + (hi - lo) * tr) * e;
    }
}

void designFlatTiltLowSections (double sampleRate, double k, BiquadCoeffs out[2]) noexcept
{
    const double r = -2.0 * pi / sampleRate;
    for (int n = 0; n < 2; ++n)
    {
        const double ca = flatTiltCorner (2 * n);
        const double cb = cornerStep * ca;
        // Matched Z: a root at f Hz becomes exp (-2 pi f / sampleRate), which lies inside the unit
        // circle for any positive f.
        const double zb = std::exp (r * cb / k), za = std::exp (r * ca / k);
        const double pb = std::exp (r * cb * k), pa = std::exp (r * ca * k);
        out[n] = { 1.0, -(zb + za), zb * za, -(pb + pa), pb * pa };
    }
}

void designFlatTilt (BiquadCascade& cascade, double fs, double frequency, double gainDb) noexcept
{
    bool negative = false;
    const double d = flatTiltAmount (frequency, gainDb, negative);
    if (d < 1e-6)
        return;

    const double k = std::pow (10.0, d / 80.0);
    BiquadCoeffs low[2];
    designFlatTiltLowSections (fs, k, low);
    cascade.sections[0] = low[0];
    cascade.sections[1] = low[1];

    double upper[4];
    lookupFlatTiltSection (fs, d, upper);
    cascade.sections[2] = { 1.0, upper[0], upper[1], upper[2], upper[3] };
    cascade.count = 3;

    // Level at 100 Hz against the network shifted to pass 0 dB at the pivot.
    const double mo = d * 20.0 / 30.102999566398118;
    const double offset = flatTiltNetworkOffset (k, d);
    const double target = flatTiltNetworkDb (k, 100.0) - offset - mo * std::log10 (std::max (1.0, frequency));
    const double mag = std::abs (cascadeResponseAt (cascade, 100.0, fs));
    // One factor on the first numerator levels the whole cascade without moving a pole or zero.
    const double scale = std::pow (10.0, target / 20.0) / std::max (mag, 1e-12);
    cascade.sections[0].b0 *= scale;
    cascade.sections[0].b1 *= scale;
    cascade.sections[0].b2 *= scale;

    // The inversion has to follow the levelling, because target belongs to the rising tilt.
    if (gainDb < 0.0)
        for (int i = 0; i < 3; ++i)
            cascade.sections[(size_t) i] = invertSection (cascade.sections[(size_t) i]);
}
