#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/MatchedSection.h"

#include <array>

/** The designs of the basic band shapes (0 Bell .. 9 All pass), built from the band's
    sample rate, frequency (Hz), gain (dB), Q and slope index: pole-matched sections with
    fitted corrections, the cut slopes, the flat tilt and the fits near Nyquist. Pure
    functions: no state, no allocation. The creative models build their layers from
    these; designBandFilter (BandFilterDesign.h) picks between the two. */

/** One basic band shape as a cascade. Never fails: settings that are not finite (or a
    sample rate that is not above 0), and codes that name no basic shape, give a unity
    cascade, and every returned section is finite and stable. */
BiquadCascade designBasicBandFilter (int shapeCode, double sampleRate, double frequency, double gainDb,
                                     double q, int slopeIndex) noexcept;

/** One peaking section (a Bell band), also used for the extra bells of band modules. */
BiquadCoeffs designBellSection (double sampleRate, double frequency, double gainDb, double q) noexcept;

/** Where a matched correction is looked up along its frequency and Q axes: the parts of
    the lookup that do not depend on the gain. */
struct MatchedLookupAxes
{
    double wc = 0.0;   // w0 held to the table's range
    double tq = 0.0;   // the share of the way across the Q cell, in log Q
    int qCell = 0;
    int freqCell = 0;   // the first cell whose upper edge is at or above wc, over the whole grid
};

MatchedLookupAxes matchedLookupAxes (double q, double w0) noexcept;

/** lookupMatchedCorrection at axes worked out before: the same correction. */
MatchCorrection lookupMatchedCorrectionAt (int kind, double gainAbsDb, const MatchedLookupAxes& axes) noexcept;

/** What a Bell's design at one sample rate, frequency and Q keeps for any gain: a band
    whose gain alone moves (its dynamics) designs from it each time without working the
    rest out again. */
struct BellPlacement
{
    double sampleRate = -1.0, frequency = -1.0, q = -1.0;   // what it was made for
    bool valid = false;                                     // all of them finite, the rate above 0
    double g = 0.0;                                         // the prototype's Q term
    MatchedPlacement placement;
    MatchedLookupAxes axes;
};

BellPlacement bellPlacement (double sampleRate, double frequency, double q) noexcept;

/** designBellSection at a placement made before: the same section, bit for bit. */
BiquadCoeffs designBellSectionAt (const BellPlacement& at, double gainDb) noexcept;

/** One low or high shelf section. */
BiquadCoeffs designShelfSection (bool highShelf, double sampleRate, double frequency, double gainDb, double q) noexcept;

/** One pole-matched section of a prototype with the fitted corrections of its kind
    (0 Bell, 1 Low shelf, 2 High shelf, 3 Tilt shelf) looked up at its gain and Q. */
BiquadCoeffs designMatchedSection (const AnalogBiquadProto& proto, double sampleRate, double frequency,
                                   bool invert, bool bellUpperPoint, int correctionKind,
                                   double gainAbsDb, double q) noexcept;

/** The fitted correction of a matched section kind at w0 (radians per sample). */
MatchCorrection lookupMatchedCorrection (int kind, double gainAbsDb, double q, double w0) noexcept;

/** Bilinear lookup of the Band pass (3 values) or All pass (2 values) fit tables at
    angular frequency w and Q; pass the table as its first value. */
std::array<double, 3> lookupFitTable (const float* table, int valueCount, double w, double q) noexcept;

/** The single-section designs of the Notch, Band pass, Tilt shelf and All pass bands. */
BiquadCoeffs designNotchSection (double sampleRate, double frequency, double q) noexcept;
BiquadCoeffs designBandPassSection (double sampleRate, double frequency, double q) noexcept;
BiquadCoeffs designTiltShelfSection (double sampleRate, double frequency, double gainDb, double q) noexcept;
BiquadCoeffs designAllPassSection (double sampleRate, double frequency, double q) noexcept;

/** The shelf damping of both shelves and the Tilt shelf at band Q q. */
double shelfDamping (double q) noexcept;

/** Band frequencies above this share of the sample rate are fitted near Nyquist. */
inline constexpr double nearNyquistRatio = 0.46950708212109127;
