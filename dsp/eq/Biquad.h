#pragma once

#include "dsp/eq/BiquadTypes.h"

#include <algorithm>
#include <cmath>

/** A filter section that carries its own memory: the widener, the band wideners and the
    band saturation run chains of these. Transposed direct form II, double precision; a
    first-order section has b2 = a2 = 0 and the default section passes the signal. */
struct Biquad
{
    BiquadCoeffs c;
    double s1 = 0.0, s2 = 0.0;

    double process (double x) noexcept
    {
        const double y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    void clearState() noexcept { s1 = 0.0; s2 = 0.0; }

    /** Drops memories too small to matter, so long silences never reach denormal range. */
    void flushTiny() noexcept
    {
        if (std::abs (s1) < 1.0e-30) s1 = 0.0;
        if (std::abs (s2) < 1.0e-30) s2 = 0.0;
    }
};

/** Frequency held inside the range every section designer accepts. */
inline double clampDesignFrequency (double frequency, double rate) noexcept
{
    return std::clamp (frequency, 5.0, 0.49 * rate);
}

/** Second-order low-pass of the familiar cookbook form, memory cleared. */
Biquad designLowPassBiquad (double frequency, double q, double rate) noexcept;

/** Second-order high-pass of the familiar cookbook form, memory cleared. */
Biquad designHighPassBiquad (double frequency, double q, double rate) noexcept;

/** Band-pass with 0 dB at its centre (constant peak gain form). */
BiquadCoeffs designUnityBandPass (double frequency, double q, double rate) noexcept;

/** Whether a new design can take over the signal state of the old one section by
    section: the same number of sections, and every section's poles near its
    predecessor's. A glide step of a continuous design moves the denominators by far
    less than the bound; a design that regroups, replaces or widely moves its poles moves
    some by much more, and the old states fed to the new poles ring far above the
    signal. */
bool sectionsFollowOn (const BiquadCascade& from, const BiquadCascade& to) noexcept;
