#pragma once

#include "dsp/eq/BiquadTypes.h"

#include <array>
#include <optional>

/** Builds the cascade of a Low cut (highPass = true) or High cut band at any of the 18
    slopes: integer Butterworth-type orders whose most resonant pair follows the band's
    Q, the 3 dB/oct staircase of shelves, the fractional 9 to 27 dB/oct slopes and the
    fixed elliptic "Brickwall". The cascade must start reset. */
void designCutFilter (BiquadCascade& cascade, bool highPass, double sampleRate, double frequency,
                      double q, int slopeIndex) noexcept;

/** One resonant second-order high-pass (Low cut) or low-pass (High cut) section. */
BiquadCoeffs designCutSection (bool highPass, double sampleRate, double frequency, double q) noexcept;

/** Fitted (dA1, dA2, dB) of a resonant cut section at w (radians per sample) and Q. */
std::array<double, 3> lookupCutCorrection (bool highPass, double w, double q) noexcept;

/** The first-order section (s + zero) / (s + pole), band frequency at w: impulse
    invariant pole, magnitude matched at DC and Nyquist. */
BiquadCoeffs designFirstOrderMatched (double zero, double pole, double w) noexcept;

/** The first-order response of an odd cut order carried by one second-order section,
    from its row values (dPole, pole2, zeroLp1, zeroLp2, zeroHp) at w0. */
BiquadCoeffs designFirstOrderCutSection (bool highPass, double w0, const double* row) noexcept;

/** The resonant section from explicit corrections (used by the table generators). */
BiquadCoeffs designCutSectionWith (bool highPass, double sampleRate, double frequency, double q,
                                   double dA1, double dA2, double dB) noexcept;

/** The matched resonant section at w0 with qm already floored; fails only when a
    low-pass numerator cannot be solved. */
std::optional<BiquadCoeffs> designMatchedCutSection (bool highPass, double w0, double qm,
                                                     double dA1, double dA2, double dB) noexcept;

/** Q of the k-th pole pair of an order-n Butterworth pattern. */
double butterworthPairQ (int n, int k) noexcept;

/** The most resonant pair follows the band's Q, held below this. */
inline constexpr double maxCutPairQ = 28.284271247461902;
