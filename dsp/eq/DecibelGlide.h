#pragma once

#include <algorithm>
#include <cmath>

/** A gain that glides to its target in a straight line in decibels, over a set time from
    wherever it stands. Gains that change at the same moment in stages in series, each on
    such a glide of the same length, add their decibels along the way: the sound moves
    from where it was to where it goes and never past either. Silence is reached through
    a floor (-100 dB) and left from it. */
class DecibelGlide
{
public:
    static constexpr double floorGain = 1.0e-5;   // -100 dB
    /** The time the plug-in's gains in series glide over (the input and output gains and
        the tonal/transient split's part gains). */
    static constexpr double gainSeconds = 0.03;

    /** The glide's length at the rate; the gain keeps its value. */
    void prepare (double sampleRate, double seconds) noexcept { length = std::max (1, (int) std::lround (seconds * sampleRate)); }

    /** The gain is `gain` at once, with nothing left to glide. */
    void jumpTo (double gain) noexcept
    {
        target = gain;
        db = dbOf (gain);
        stepDb = 0.0;
        left = 0;
    }

    /** A new target starts a glide of the set length; the same target goes on as it was. */
    void setTarget (double gain) noexcept
    {
        if (gain == target)
            return;
        target = gain;
        left = length;
        stepDb = (dbOf (gain) - db) / left;
    }

    /** The gain now. */
    double gain() const noexcept
    {
        return left == 0 && ! (target > floorGain) ? std::max (target, 0.0) : std::pow (10.0, db / 20.0);
    }

    /** Moves on by n samples. */
    void advance (int n) noexcept
    {
        if (left <= 0)
            return;
        if (n >= left)
        {
            db = dbOf (target);
            left = 0;
            return;
        }
        db += stepDb * n;
        left -= n;
    }

    bool isGliding() const noexcept { return left > 0; }

private:
    static double dbOf (double gain) noexcept { return 20.0 * std::log10 (std::max (gain, floorGain)); }

    double target = 1.0, db = 0.0, stepDb = 0.0;
    int left = 0, length = 1;
};
