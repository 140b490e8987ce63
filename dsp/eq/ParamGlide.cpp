/*
 * Turns a jump in a band parameter into a straight ramp whose length is read from a distance
 * table. A setter measures the distance from current to the new target, looks up a time, converts
 * it to samples and stores the step; advance() then spends those samples block by block. Setting
 * an unchanged target leaves a running ramp alone, so a setter may be called on every block.
 */
#include "dsp/eq/ParamGlide.h"

#include <cmath>
#include <limits>

namespace
{
    struct RampPoint
    {
        double distance, ms;
    };

    // Distances must rise strictly from row to row, since rampMs() divides by their difference;
    // past the last row its time holds.
    constexpr RampPoint frequencyRamp[] {
        { 0, 132 }, { 0.25, 131 }, { 0.5, 120.4 }, { 1, 98.5 }, { 2, 60.4 },
        { 3, 34.7 }, { 4, 22 }, { 6, 12 }, { 12, 12 } };
    constexpr RampPoint gainRamp[] {
        { 0, 151 }, { 1, 138 }, { 2, 125 }, { 3, 112.3 }, { 4.5, 95 }, { 6, 79.5 },
        { 9, 53.8 }, { 12, 35.5 }, { 18, 21.5 }, { 60, 21.5 } };
    constexpr RampPoint qRamp[] {
        { 0, 142 }, { 0.5, 140 }, { 1, 129 }, { 2.5, 100.6 }, { 3, 92.5 }, { 5, 66 },
        { 7, 42 }, { 15, 18 }, { 40, 12 } };

    template <size_t N>
    double rampMs (const RampPoint (&table)[N], double distance) noexcept
    {
        if (! (distance > 0.0))
            return table[0].ms;   // also a NaN distance
        for (size_t i = 1; i < N; ++i)
        {
            if (table[i].distance >= distance)
            {
                const auto& lo = table[i - 1];
                const auto& hi = table[i];
                // For 1.5 octaves the rows at 1 and 2 give 98.5 - 38.1 * 0.5 = 79.45 ms.
                return lo.ms + (hi.ms - lo.ms) * (distance - lo.distance) / (hi.distance - lo.distance);
            }
        }
        return table[N - 1].ms;
    }

    void startRamp (ParamGlide& g, double value, double ms, double sampleRate) noexcept
    {
        g.target = value;
        const std::int32_t samples = glideSamples (ms, sampleRate);
        g.samplesLeft = samples;
        // At least 1 sample, so the division is defined; measuring from current lets a ramp
        // retargeted midway carry on without a jump.
        g.step = (g.target - g.current) / samples;
    }
}

double frequencyGlideMs (double octaves) noexcept { return rampMs (frequencyRamp, octaves); }
double gainGlideMs (double db) noexcept { return rampMs (gainRamp, db); }
double qGlideMs (double distance) noexcept { return rampMs (qRamp, distance); }

std::int32_t glideSamples (double ms, double sampleRate) noexcept
{
    const double raw = ms * 0.001 * sampleRate;
    if (! (raw >= 1.0))
        return 1;   // also a sample rate that is not a number
    const double rounded = std::round (raw);
    // Converting a double beyond the int32 range is undefined, so the cap comes before the cast.
    if (rounded > (double) std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return (std::int32_t) rounded;
}

void ParamGlide::jumpTo (double x) noexcept
{
    current = target = x;
    step = 0.0;
    samplesLeft = 0;
}

void ParamGlide::setFrequencyTarget (double logFrequency, double sampleRate) noexcept
{
    if (logFrequency == target)
        return;
    // Dividing by ln 2 turns the log difference into octaves: 1000 to 2000 Hz is 1.
    const double octaves = std::abs (logFrequency - current) / 0.69314718056;
    startRamp (*this, logFrequency, frequencyGlideMs (octaves), sampleRate);
}

void ParamGlide::setGainTarget (double gainDb, double sampleRate) noexcept
{
    if (gainDb == target)
        return;
    const double distance = std::abs (gainDb - current);
    startRamp (*this, gainDb, gainGlideMs (distance), sampleRate);
}

void ParamGlide::setQTarget (double q, double sampleRate) noexcept
{
    if (q == target)
        return;
    const double distance = std::abs (q - current);
    startRamp (*this, q, qGlideMs (distance), sampleRate);
}

void ParamGlide::advance (int n) noexcept
{
    if (samplesLeft <= 0 || n <= 0)
        return;
    const std::int32_t m = n < samplesLeft ? n : samplesLeft;
    // The summed steps gather rounding error, which the final assignment removes.
    current += m * step;
    samplesLeft -= m;
    if (samplesLeft == 0)
        current = target;
}
