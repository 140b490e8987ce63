/*
 * Designs second-order filter sections that follow an analog prototype's magnitude up to Nyquist,
 * with impulse-invariant poles and a numerator solved from three target magnitudes. A design runs
 * from the placement, which gain does not affect, through the pole pair and its optional
 * correction to the numerator solve, and ends in a matched-Z section when the solve is skipped or
 * fails. Notch, band-pass and all-pass sections share the pole step but write their numerators in
 * closed form. Nothing is kept between calls.
 */
#include "dsp/eq/MatchedSection.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/DesignConstants.h"

#include <algorithm>
#include <cmath>
#include <complex>

using designconst::pi;
using designconst::sqrtHalf;

namespace
{

    // Catches the infinities and NaNs that reach the coefficients when the solve divides by (1 -
    // p) p at p = 0 or p = 1.
    bool allFinite (const BiquadCoeffs& c) noexcept
    {
        return std::isfinite (c.b0) && std::isfinite (c.b1) && std::isfinite (c.b2)
            && std::isfinite (c.a1) && std::isfinite (c.a2);
    }
}

double AnalogBiquadProto::magnitudeSquared (double x) const noexcept
{
    const double x2 = x * x;
    const double nz = wZ * wZ - x2, np = wP * wP - x2;
    const double num = nz * nz + 4.0 * zetaZ * zetaZ * wZ * wZ * x2;
    const double den = np * np + 4.0 * zetaP * zetaP * wP * wP * x2;
    return G * G * num / den;
}

std::optional<BiquadCoeffs> AnalogBiquadProto::tryMatchedDesign (double w0, double upperRatio,
                                                                 const MatchCorrection& corr) const noexcept
{
    return tryMatchedDesignAt (w0, halfSineSquared (w0), upperRatio, corr);
}

std::optional<BiquadCoeffs> AnalogBiquadProto::tryMatchedDesignAt (double w0, double p, double upperRatio,
                                                                   const MatchCorrection& corr) const noexcept
{
    auto poles = matchedPolePair (zetaP, w0 * wP);

    // The pole nudge is dropped as a pair when it would leave the stability triangle. The dB
    // corrections below apply even then.
    if (corr.dA1 != 0.0 || corr.dA2 != 0.0)
    {
        const double a2c = poles.a2 + corr.dA2;
        const double a1c = poles.a1 + corr.dA1;
        if (std::abs (a2c) < 1.0 && 1.0 + a2c > std::abs (a1c))
            poles = { a1c, a2c };
    }

    const double dcTarget = magnitudeSquared (0.0);
    // Targets are squared magnitudes, hence the division by 10: a centreDb of 3 scales the target
    // by about 1.995. The DC target takes no correction.
    const double centreTarget = magnitudeSquared (1.0) * std::pow (10.0, corr.centreDb / 10.0);
    const double upperTarget = magnitudeSquared (upperRatio) * std::pow (10.0, corr.upperDb / 10.0);
    return solveMatchedNumeratorAt (poles.a1, poles.a2, p, dcTarget, centreTarget, upperTarget);
}

PolePair matchedPolePair (double d, double w) noexcept
{
    if (d < 1.0)
    {
        const double e = std::exp (-d * w);
        return { -2.0 * e * std::cos (std::sqrt (1.0 - d * d) * w), e * e };
    }

    // The analog poles are real here, at -w r and -w / r, because their product is w^2. For d =
    // 1.25, r is 2 and the sampled poles are e^(-w / 2) and e^(-2 w); at d = 1 they coincide.
    const double r = d + std::sqrt (d * d - 1.0);
    const double p1 = std::exp (-w / r), p2 = std::exp (-w * r);
    return { -(p1 + p2), p1 * p2 };
}

double halfSineSquared (double w0) noexcept
{
    const double sh = std::sin (w0 * 0.5);
    return sh * sh;
}

std::optional<BiquadCoeffs> solveMatchedNumerator (double a1, double a2, double w0,
                                                   double T0, double Tc, double Tn) noexcept
{
    return solveMatchedNumeratorAt (a1, a2, halfSineSquared (w0), T0, Tc, Tn);
}

std::optional<BiquadCoeffs> solveMatchedNumeratorAt (double a1, double a2, double p, double T0, double Tc, double Tn) noexcept
{
    const double D0 = (1.0 + a1 + a2) * (1.0 + a1 + a2);
    const double Dn = (1.0 - a1 + a2) * (1.0 - a1 + a2);
    const double Dc = D0 - 4.0 * (a1 + 4.0 * a2 + a1 * a2) * p + 16.0 * a2 * p * p;

    const double N0 = D0 * T0;
    const double o = N0 - Dn * Tn;
    const double B2 = (N0 - Dc * Tc - o * p) / ((1.0 - p) * p);

    const double W = std::sqrt (N0 > 0.0 ? N0 : 0.0);
    const double P = W * W - o;
    // P is Dn Tn up to rounding. The negated comparison also turns away NaN.
    if (! (P >= 0.0))
        return std::nullopt;
    const double V = std::sqrt (P);
    const double S = (V + W) * 0.5;
    // S stands for b0 + b2 and B2 for 16 b0 b2, so R is (b0 - b2)^2, and a negative R means that
    // no real pair exists.
    const double R = S * S - B2 * 0.25;
    if (! (R >= 0.0))
        return std::nullopt;

    BiquadCoeffs c;
    // Taking the larger root for b0 leaves the smaller one to b2, as a minimum-phase numerator
    // needs.
    c.b0 = (std::sqrt (R) + S) * 0.5;
    c.b1 = W - S;
    c.b2 = S - c.b0;
    c.a1 = a1;
    c.a2 = a2;

    if (! allFinite (c) || ! (c.b0 > 0.0))
        return std::nullopt;
    // Zeros on or outside the unit circle are refused, because invertSection turns zeros into
    // poles.
    if (std::abs (c.b2 / c.b0) >= 1.0 || 1.0 + c.b2 / c.b0 <= std::abs (c.b1 / c.b0))
        return std::nullopt;
    return c;
}

bool applyPoleCorrection (double& a1, double& a2, double dA1, double dA2) noexcept
{
    const double a2c = a2 + dA2;
    if (std::abs (a2c) >= 1.0 || 1.0 + a2c <= std::abs (a1 + dA1))
        return false;
    a1 += dA1;
    a2 = a2c;
    return true;
}

BiquadCoeffs invertSection (const BiquadCoeffs& c) noexcept
{
    return { 1.0 / c.b0, c.a1 / c.b0, c.a2 / c.b0, c.b1 / c.b0, c.b2 / c.b0 };
}

MatchedPlacement matchedPlacement (double sampleRate, double frequency, bool bellUpperPoint) noexcept
{
    MatchedPlacement at;
    at.w0 = 2.0 * pi * frequency / sampleRate;

    double fm = sampleRate * 0.5;
    if (bellUpperPoint)
    {
        // At 48 kHz a 1 kHz bell is matched at 21600 Hz (ratio 21.6) and a 19 kHz bell at 22800
        // Hz; from 20 kHz up the point is Nyquist itself.
        const double lower = std::max (0.45 * sampleRate, 1.2 * frequency);
        fm = std::min (sampleRate * 0.5, lower);
    }
    at.upperRatio = fm / frequency;
    at.halfSineSquared = halfSineSquared (at.w0);
    return at;
}

BiquadCoeffs designMatchedSectionWith (const AnalogBiquadProto& proto, double sampleRate, double frequency, bool invert,
                                       bool bellUpperPoint, const MatchCorrection& corr) noexcept
{
    return designMatchedSectionAt (proto, matchedPlacement (sampleRate, frequency, bellUpperPoint), invert, corr);
}

BiquadCoeffs designMatchedSectionAt (const AnalogBiquadProto& proto, const MatchedPlacement& at, bool invert,
                                     const MatchCorrection& corr) noexcept
{
    const double w0 = at.w0;
    std::optional<BiquadCoeffs> section;
    // 0.03 radians is about 229 Hz at 48 kHz. Below it the solve's divisor (1 - p) p, roughly w0^2
    // / 4, gets very small, so such bands go straight to matched-Z, which uses no corrections.
    if (w0 >= 0.03)
    {
        section = proto.tryMatchedDesignAt (w0, at.halfSineSquared, at.upperRatio, corr);
        if (! section)
            section = proto.tryMatchedDesignAt (w0, at.halfSineSquared, at.upperRatio, MatchCorrection {});
    }

    BiquadCoeffs c;
    if (section)
    {
        c = *section;
    }
    else
    {
        // Matched-Z: poles and zeros both impulse invariant, DC gain equal to the
        // prototype's.
        const auto poles = matchedPolePair (proto.zetaP, w0 * proto.wP);
        const auto zeros = matchedPolePair (proto.zetaZ, w0 * proto.wZ);
        const double k = proto.G * proto.wZ * proto.wZ / (proto.wP * proto.wP)
                       * (1.0 + poles.a1 + poles.a2) / (1.0 + zeros.a1 + zeros.a2);
        c = { k, k * zeros.a1, k * zeros.a2, poles.a1, poles.a2 };
    }

    return invert ? invertSection (c) : c;
}

BiquadCoeffs designCookbookSection (int kind, double sampleRate, double frequency, double /*gainDb*/, double q) noexcept
{
    if (! isCutBandType (kind))
        return {};

    const double f = clampBandFrequency (frequency, sampleRate);
    const double w = 2.0 * pi * f / sampleRate;
    const double cw = std::cos (w);
    // The gain at the clamped frequency equals the floored q, so 0.7071 gives about -3 dB. The
    // floor keeps the division away from zero.
    const double alpha = std::sin (w) / (2.0 * std::max (q, 0.01));
    const double a0 = 1.0 + alpha;

    BiquadCoeffs c;
    if (kind == BandShape::lowCut)
    {
        c.b0 = (1.0 + cw) * 0.5 / a0;
        c.b1 = -(1.0 + cw) / a0;
        c.b2 = c.b0;
    }
    else
    {
        c.b0 = (1.0 - cw) * 0.5 / a0;
        c.b1 = (1.0 - cw) / a0;
        c.b2 = c.b0;
    }
    c.a1 = -2.0 * cw / a0;
    c.a2 = (1.0 - alpha) / a0;
    return c;
}

double sectionMagnitudeSquared (const BiquadCoeffs& c, double w) noexcept
{
    // This is the same quadratic in sin^2 (w / 2) that the numerator solve uses, so no complex
    // arithmetic is needed.
    const double sh = std::sin (w * 0.5);
    const double p = sh * sh;
    const double n = (c.b0 + c.b1 + c.b2) * (c.b0 + c.b1 + c.b2)
                   - 4.0 * (c.b0 * c.b1 + 4.0 * c.b0 * c.b2 + c.b1 * c.b2) * p
                   + 16.0 * c.b0 * c.b2 * p * p;
    const double d = (1.0 + c.a1 + c.a2) * (1.0 + c.a1 + c.a2)
                   - 4.0 * (c.a1 + 4.0 * c.a2 + c.a1 * c.a2) * p
                   + 16.0 * c.a2 * p * p;
    return n / d;
}

BiquadCoeffs designNotchSectionWith (double w0, double q, double dA1, double dA2) noexcept
{
    const double qa = std::max (q, 0.025) * sqrtHalf;
    auto poles = matchedPolePair (1.0 / (2.0 * qa), w0);
    if (std::abs (poles.a2 + dA2) < 1.0 && 1.0 + poles.a2 + dA2 > std::abs (poles.a1 + dA1))
    {
        poles.a1 += dA1;
        poles.a2 += dA2;
    }

    // Zeros on the unit circle at the band frequency, unity gain at DC.
    const double cw = std::cos (w0);
    // Taken from the poles after their nudge, so the DC gain stays 1 with or without a correction.
    const double b0 = (1.0 + poles.a1 + poles.a2) / std::max (2.0 - 2.0 * cw, 1e-30);
    return { b0, -2.0 * cw * b0, b0, poles.a1, poles.a2 };
}

BiquadCoeffs designBandPassSectionWith (double w0, double q, double dA1, double dA2, double z) noexcept
{
    const double qa = std::max (q, 0.025) * sqrtHalf;
    auto poles = matchedPolePair (1.0 / (2.0 * qa), w0);
    if (std::abs (poles.a2 + dA2) < 1.0 && 1.0 + poles.a2 + dA2 > std::abs (poles.a1 + dA1))
    {
        poles.a1 += dA1;
        poles.a2 += dA2;
    }

    // A zero at DC and one at -z: 0 dB exactly at the band frequency.
    const std::complex<double> e1 = std::polar (1.0, -w0), e2 = std::polar (1.0, -2.0 * w0);
    // Measured on the nudged poles, so a correction cannot move the gain at w0 off 0 dB. The
    // factor 2 sin (w0 / 2) is the magnitude of the DC zero, so w0 must be above 0.
    const double denMag = std::abs (1.0 + poles.a1 * e1 + poles.a2 * e2);
    const double zeroMag = std::abs (1.0 + z * e1);
    const double g = denMag / (std::max (zeroMag, 1e-30) * 2.0 * std::sin (w0 * 0.5));
    return { g, (z - 1.0) * g, -z * g, poles.a1, poles.a2 };
}

BiquadCoeffs designAllPassSectionWith (double w0, double q, double dA1, double dA2) noexcept
{
    const double qa = std::max (q, 0.025) * sqrtHalf;
    auto poles = matchedPolePair (1.0 / (2.0 * qa), w0);
    applyPoleCorrection (poles.a1, poles.a2, dA1, dA2);
    // The numerator is the denominator reversed, which holds the magnitude at 1 for every
    // frequency; the pole correction changes phase only.
    return { poles.a2, poles.a1, 1.0, poles.a1, poles.a2 };
}
