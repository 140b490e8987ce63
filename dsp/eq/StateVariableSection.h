#pragma once

#include "dsp/eq/BiquadTypes.h"

#include <cmath>

/** A second-order section run in trapezoidal state-variable form: the same transfer
    function as its direct-form coefficients, but its two memories are the integrators'
    (a band pass and a low pass of the section's input) rather than sums of past inputs
    and outputs. Those stand for the signal whatever the coefficients, so a section whose
    coefficients move or jump under a running signal carries its memory on at the signal's
    level, where a direct form's memories meet coefficients they were not summed for and
    can ring or, switched between two settings again and again, grow without bound.

    The direct form maps onto it through the bilinear substitution it was designed with:
    z^-1 = (1 - v) / (1 + v) turns both polynomials into ones in v, whose denominator
    v^2 + k g v + g^2 gives the integrators' gain g and damping k, and whose numerator
    mixes the high, band and low pass outputs. */
struct StateVariableSection
{
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;   // the integrators' solve
    double m0 = 1.0, m1 = 0.0, m2 = 0.0;   // input, band pass and low pass mix

    StateVariableSection() noexcept = default;

    /** The form of a section whose poles lie inside the unit circle; any other (a pole on
        or outside it, coefficients that are not finite) passes its input unchanged. */
    explicit StateVariableSection (const BiquadCoeffs& c) noexcept
    {
        // Both polynomials at v, times (1 + v)^2.
        const double n2 = c.b0 - c.b1 + c.b2, n1 = 2.0 * (c.b0 - c.b2), n0 = c.b0 + c.b1 + c.b2;
        const double d2 = 1.0 - c.a1 + c.a2, d1 = 2.0 * (1.0 - c.a2), d0 = 1.0 + c.a1 + c.a2;
        // Poles inside the unit circle leave all three positive.
        if (! (d2 > 0.0 && d1 > 0.0 && d0 > 0.0))
            return;
        const double toMonic = 1.0 / d2;
        const double g = std::sqrt (d0 * toMonic), k = d1 * toMonic / g, perG = 1.0 / g;
        // The high, band and low pass outputs' weights.
        const double high = n2 * toMonic, band = n1 * toMonic * perG, low = n0 * toMonic * perG * perG;
        const double solve = 1.0 / (1.0 + g * (g + k));
        StateVariableSection s;
        s.a1 = solve;
        s.a2 = g * solve;
        s.a3 = g * g * solve;
        s.m0 = high;
        s.m1 = band - high * k;
        s.m2 = low - high;
        if (std::isfinite (s.a1) && std::isfinite (s.a2) && std::isfinite (s.a3) && std::isfinite (s.m0) && std::isfinite (s.m1)
            && std::isfinite (s.m2))
            *this = s;
    }

    /** One sample through the section; state holds the two integrators. */
    double process (double (&state)[2], double x) const noexcept
    {
        const double v3 = x - state[1];
        const double v1 = a1 * state[0] + a2 * v3;
        const double v2 = state[1] + a2 * state[0] + a3 * v3;
        state[0] = 2.0 * v1 - state[0];
        state[1] = 2.0 * v2 - state[1];
        return m0 * x + m1 * v1 + m2 * v2;
    }
};
