#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

/** Moves one band parameter to a new target in a straight line, over a time that
    shrinks as the move grows: small tweaks glide for about 130 to 150 ms so they do
    not zip, large jumps arrive within 12 to 22 ms so they do not lag. The band stage
    keeps one per band for frequency (natural-log Hz), gain (dB) and Q. */
struct ParamGlide
{
    double current = 0.0;
    double target = 0.0;
    double step = 0.0;
    std::int32_t samplesLeft = 0;

    /** current = target = x, no ramp. */
    void jumpTo (double x) noexcept;

    /** New target on the natural-log frequency scale. */
    void setFrequencyTarget (double logFrequency, double sampleRate) noexcept;
    void setGainTarget (double gainDb, double sampleRate) noexcept;
    void setQTarget (double q, double sampleRate) noexcept;

    /** Moves the glide on by n samples; lands exactly on the target at the end. */
    void advance (int n) noexcept;

    /** exp (current), the frequency glide's Hz: worked out again only once current has
        moved, as the band stage asks for it several times a block. */
    double exponentOfCurrent() noexcept
    {
        if (! (current == exponentFor))
        {
            exponentFor = current;
            exponent = std::exp (current);
        }
        return exponent;
    }

    /** log (hz), the frequency glide's target for a setting: worked out again only once
        the setting has changed. */
    double logarithmOf (double hz) noexcept
    {
        if (! (hz == logarithmFor))
        {
            logarithmFor = hz;
            logarithm = std::log (hz);
        }
        return logarithm;
    }

private:
    double exponentFor = std::numeric_limits<double>::quiet_NaN(), exponent = 0.0;
    double logarithmFor = std::numeric_limits<double>::quiet_NaN(), logarithm = 0.0;
};

/** Ramp times in ms for a move of the given distance (octaves, dB, Q). */
double frequencyGlideMs (double octaves) noexcept;
double gainGlideMs (double db) noexcept;
double qGlideMs (double distance) noexcept;

/** Samples of a ramp of t ms at the sample rate: rounded half away from zero, at least 1. */
std::int32_t glideSamples (double ms, double sampleRate) noexcept;
