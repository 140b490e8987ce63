#pragma once

#include <cmath>

/** Degrees in (-180, 180], with 180 added first when the band's polarity is flipped. */
inline double wrapPhaseDegrees (double degrees, bool addHalfTurn) noexcept
{
    if (! std::isfinite (degrees))
        return 0.0;
    double d = degrees + (addHalfTurn ? 180.0 : 0.0);
    d = std::fmod (d, 360.0);
    if (d <= -180.0) d += 360.0;
    if (d > 180.0)   d -= 360.0;
    return d;
}

/** Coefficients of a band's phase rotation. */
struct PhaseRotatorCoeffs
{
    double degrees = 0.0, frequency = 1000.0, q = 0.7071;
    bool identity = true;
};

inline PhaseRotatorCoeffs designPhaseRotator (double degrees, double frequency, double q, double /*sampleRate*/) noexcept
{
    PhaseRotatorCoeffs c;
    c.degrees = degrees; c.frequency = frequency; c.q = q;
    c.identity = std::abs (degrees) < 0.05;
    return c;
}

/** Turns a band's phase at its frequency, fading the rotation in and out.
    Pass-through for now: the signal leaves unchanged, only the fade state moves. */
struct PhaseRotator
{
    void prepare (double sampleRate) noexcept
    {
        smoothing = 1.0 - std::exp (-1.0 / (0.005 * sampleRate));
        fadeStep = (float) (1.0 / (0.02 * sampleRate));
        reset();
    }
    void reset() noexcept { fade = 0.0f; active = false; }

    void process (float* const*, int /*numChannels*/, int numSamples, const PhaseRotatorCoeffs&, bool on) noexcept
    {
        // The rotation fades in and out over 20 ms so that switching it never clicks.
        const float delta = fadeStep * (float) numSamples;
        fade = on ? (fade + delta > 1.0f ? 1.0f : fade + delta)
                  : (fade - delta < 0.0f ? 0.0f : fade - delta);
        active = on || fade > 0.0f;
    }

    bool atRest() const noexcept { return fade <= 0.0f && ! active; }

    double smoothing = 0.0;
    float fadeStep = 0.0f;
    float fade = 0.0f;
    bool active = false;
};
