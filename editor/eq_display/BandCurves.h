#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/CreativeFilterSpec.h"
#include "editor/eq_display/ResponseEvaluators.h"

#include <array>
#include <complex>

/** The display's fixed grid of 320 curve columns (10 Hz .. 25 kHz, logarithmic) and the
    per-rate tables that evaluate a band's designed filter on it, with the four-times-rate
    copies that keep the curves meaningful near and above the Nyquist frequency. */
struct BandCurveTables
{
    static constexpr int columns = eqeval::curveColumns;
    static constexpr int leadIn = eqeval::leadInPoints;
    using Complex = std::complex<double>;

    BandCurveTables() noexcept;

    /** Recomputes every rate-dependent table when fs differs from curveRate (nothing
        otherwise); a rate that is not above 0 counts as 44100 Hz. */
    void setSampleRate (double fs) noexcept;

    std::array<float, columns> columnFreq {};   // 10 x 2500^(k / 319), fixed

    double curveRate = 0.0;
    // At the rate, with the column frequency held to 0.4999 fs.
    std::array<Complex, columns> z1 {}, z2 {}, zHalf {}, z1Copy {};
    // At four times the rate, without the hold.
    std::array<Complex, columns> z1x4 {}, z2x4 {};
    int nyquistColumn = columns;
    float nyquistFraction = 0.0f;
    std::array<float, columns> fadeAboveNyquist {};
    std::array<float, columns> fadeToHighRate {};
    int highRateStart = columns;
    // The 40 lead-in points 10^(i / 40) Hz, at the rate and at four times the rate.
    std::array<Complex, leadIn> leadZ1 {}, leadZ2 {}, leadZHalf {}, leadZ1Copy {};
    std::array<Complex, leadIn> leadZ1x4 {}, leadZ2x4 {};
};

/** Band slope parameter value (0..17) to its position in the ascending slope list, and back. */
inline constexpr std::array<int, 18> slopeListPosition { 1, 3, 5, 7, 10, 12, 14, 16, 9, 11, 13, 15, 0, 2, 4, 6, 8, 17 };
inline constexpr std::array<int, 18> slopeAtListPosition { 12, 0, 13, 1, 14, 2, 15, 3, 16, 8, 4, 9, 5, 10, 6, 11, 7, 17 };

/** The slope list position of a slope parameter value, clamped into 0..17 first. */
int slopePositionOf (float slopeValue) noexcept;

/** Writes the cascade's magnitude in dB at columns [from, to) of the given tables
    (power floored at 1e-18 per section, the denominator at 1e-30). */
void cascadeMagnitudeColumns (const BiquadCascade& cascade, const std::complex<double>* z1,
                              const std::complex<double>* z2, int from, int to, float* out) noexcept;

/** One band's magnitude curve in dB at the 320 columns: the band's shape code, gain (dB),
    frequency (Hz), Q and steepness (position 0..17 in the ascending slope list; cut
    bands blend the two neighbouring slope designs), the creative spec or none. */
void computeBandCurve (const BandCurveTables& tables, int code, float gain, float frequency, float q,
                       float steepness, float* out, const CreativeFilterSpec* spec) noexcept;
