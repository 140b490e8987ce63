#pragma once

#include "dsp/eq/BiquadTypes.h"

#include <optional>

/** Designs shapes 0 to 7 whose band frequency lies close to (or above) Nyquist by
    fitting the digital squared magnitude to the analog prototype's at fixed points,
    so such bands keep their analog shape instead of cramping against Nyquist.
    Returns false when no fit succeeds; the caller then runs the normal design. */
bool designNearNyquist (BiquadCascade& cascade, int shapeCode, double sampleRate, double frequency,
                        double gainDb, double q, int slopeIndex) noexcept;

/** Gauss-Jordan elimination with partial pivoting of an n x (n + 1) augmented matrix
    stored row by row (n at most 5); the solution replaces the last column. */
bool solveLinearSystem (double* matrix, int n) noexcept;

/** Finds the minimum-phase numerator (b0, b1, b2) whose squared magnitude, as a
    polynomial in p = sin^2(w / 2), is P0 + P1 p + P2 p^2. */
std::optional<BiquadCoeffs> factorMagnitudePoly (double P0, double P1, double P2) noexcept;

/** Squared magnitude of the analog shelf prototype at normalised frequency x. */
double shelfMagnitudeSquared (double a, double damping, double x, bool high) noexcept;

/** The five-point and three-point fits of one section to a target squared magnitude
    T(w) given at the fit points; exposed for the tests. */
std::optional<BiquadCoeffs> fitFivePoint (const double targets[5]) noexcept;
std::optional<BiquadCoeffs> fitThreePoint (const double targets[3]) noexcept;

/** The digital angular frequencies of the five fit points. */
extern const double nyquistFitPoints[5];
