#pragma once

#include "dsp/eq/BiquadTypes.h"

#include <optional>

/** The building blocks of the pole-matched band sections. They use no tables, so the
    table generators in tools/ run exactly the arithmetic that the bands run. */

/** Analog second-order prototype normalised so that the band frequency is 1:
    H(s) = G (s^2 + 2 zetaZ wZ s + wZ^2) / (s^2 + 2 zetaP wP s + wP^2). */
struct MatchCorrection;

struct AnalogBiquadProto
{
    double G = 1.0, wZ = 1.0, zetaZ = 1.0, wP = 1.0, zetaP = 1.0;

    /** Squared magnitude at normalised frequency x. */
    double magnitudeSquared (double x) const noexcept;

    /** Impulse-invariant poles (optionally nudged by the correction) with a numerator
        that meets the prototype's magnitude at DC, at the band frequency and, imposed
        at Nyquist, at upperRatio times the band frequency. */
    std::optional<BiquadCoeffs> tryMatchedDesign (double w0, double upperRatio, const MatchCorrection& corr) const noexcept;

    /** The same with sin^2 (w0 / 2) given (halfSineSquared), for a caller that keeps it. */
    std::optional<BiquadCoeffs> tryMatchedDesignAt (double w0, double halfSineSquaredW0, double upperRatio,
                                                    const MatchCorrection& corr) const noexcept;
};

/** Fitted refinements of one matched section; all zero gives the plain matched design. */
struct MatchCorrection
{
    double dA1 = 0.0, dA2 = 0.0, centreDb = 0.0, upperDb = 0.0;
};

struct PolePair
{
    double a1 = 0.0, a2 = 0.0;
};

/** Impulse-invariant pole pair of s^2 + 2 d w s + w^2 sampled at unit rate. */
PolePair matchedPolePair (double damping, double w) noexcept;

/** Numerator whose squared magnitude over the given poles is T0 at DC, Tc at w0 and Tn
    at Nyquist; fails when no real, minimum-phase numerator exists. */
std::optional<BiquadCoeffs> solveMatchedNumerator (double a1, double a2, double w0,
                                                   double dcTarget, double centreTarget, double upperTarget) noexcept;

/** sin^2 (w0 / 2), which the numerator's solve reads at the band frequency. */
double halfSineSquared (double w0) noexcept;

/** solveMatchedNumerator with halfSineSquared (w0) given. */
std::optional<BiquadCoeffs> solveMatchedNumeratorAt (double a1, double a2, double halfSineSquaredW0, double dcTarget,
                                                     double centreTarget, double upperTarget) noexcept;

/** Adds the corrections to the poles when the result stays inside the stability
    triangle; returns false (and leaves the poles) otherwise. */
bool applyPoleCorrection (double& a1, double& a2, double dA1, double dA2) noexcept;

/** True when the pole pair (a1, a2) lies strictly inside the stability triangle. */
inline bool polesStable (double a1, double a2) noexcept
{
    return a2 < 1.0 && a2 > -1.0 && 1.0 + a2 > (a1 < 0 ? -a1 : a1);
}

/** The section's reciprocal normalised by its old b0, so that a cut of x dB undoes the
    boost of x dB exactly. */
BiquadCoeffs invertSection (const BiquadCoeffs& c) noexcept;

/** The whole matched design of one prototype with an explicit correction: matched
    solve with the correction, then without it, then the matched-Z fallback; inverted
    when asked. sampleRate and frequency are already clamped by the caller. */
BiquadCoeffs designMatchedSectionWith (const AnalogBiquadProto& proto, double sampleRate, double frequency,
                                       bool invert, bool bellUpperPoint, const MatchCorrection& corr) noexcept;

/** Where a matched section sits, which none of its gain changes: w0 (radians per
    sample), sin^2 (w0 / 2) and the ratio of the upper matching point to the band
    frequency (Nyquist, or for a Bell a little above the band near Nyquist). */
struct MatchedPlacement
{
    double w0 = 0.0, halfSineSquared = 0.0, upperRatio = 1.0;
};

MatchedPlacement matchedPlacement (double sampleRate, double frequency, bool bellUpperPoint) noexcept;

/** designMatchedSectionWith at a placement worked out before: the same section. */
BiquadCoeffs designMatchedSectionAt (const AnalogBiquadProto& proto, const MatchedPlacement& at, bool invert,
                                     const MatchCorrection& corr) noexcept;

/** Cookbook (bilinear) high-pass (kind BandShape::lowCut) or low-pass (BandShape::highCut)
    section; any other kind gives the identity section. */
BiquadCoeffs designCookbookSection (int kind, double sampleRate, double frequency, double gainDb, double q) noexcept;

/** The band frequency raised to 10 Hz and then held at or below 0.49 fs. */
inline double clampBandFrequency (double frequency, double sampleRate) noexcept
{
    double f = frequency < 10.0 ? 10.0 : frequency;
    const double top = 0.49 * sampleRate;
    return f > top ? top : f;
}

/** The Notch, Band pass and All pass sections at w0 (radians per sample, already
    clamped) from explicit fitted values; the band designs look these up. */
BiquadCoeffs designNotchSectionWith (double w0, double q, double dA1, double dA2) noexcept;
BiquadCoeffs designBandPassSectionWith (double w0, double q, double dA1, double dA2, double zero) noexcept;
BiquadCoeffs designAllPassSectionWith (double w0, double q, double dA1, double dA2) noexcept;

/** Squared magnitude of one section at angular frequency w (radians per sample). */
double sectionMagnitudeSquared (const BiquadCoeffs& c, double w) noexcept;
