#pragma once

// The detector scheme that the FET 76 and TL-17 limiters share: a driven detector that
// also sees part of the reduction already applied, a static curve solved for that
// feedback loop (the inverse curve), fast, slow and hold gain-reduction states with a
// program-dependent release, and the two saturating stages of the output path.

#include <algorithm>
#include <cmath>

namespace feedbacklimiter
{
    inline constexpr int curvePoints = 721;   // detector level -120 dB + 0.25 dB x index

    /** Solves the static curve for the loop: for the level the detector sees once the loop
        has settled (x + a d(x)), the reduction d that goes with it. `reduction` is the
        open-loop curve (gain reduction in dB by input level), which is kept on the
        detector's grid in `settled`: the reduction at which the loop settles for a level
        held. */
    template<typename Curve>
    void buildInverseCurve (float (&inverse)[curvePoints], float feedback, Curve&& reduction,
                            float (&settled)[curvePoints]) noexcept
    {
        float (&d)[curvePoints] = settled;
        float y[curvePoints];
        for (int i = 0; i < curvePoints; ++i)
        {
            const float x = -120.0f + 0.25f * (float) i;
            d[i] = reduction (x);
            y[i] = x + feedback * d[i];
            if (i > 0)
                y[i] = std::max (y[i], y[i - 1] + 0.0001f);   // strictly increasing
        }
        int i = 0;
        for (int j = 0; j < curvePoints; ++j)
        {
            const float t = -120.0f + 0.25f * (float) j;
            while (i < curvePoints - 2 && t > y[i + 1])
                ++i;
            if (t <= y[0])
                inverse[j] = d[0];
            else if (t >= y[curvePoints - 1])
                inverse[j] = d[curvePoints - 1];
            else
            {
                const float u = std::clamp ((t - y[i]) / std::max (y[i + 1] - y[i], 0.000001f), 0.0f, 1.0f);
                inverse[j] = d[i] + (d[i + 1] - d[i]) * u;
            }
        }
    }

    /** The same without the open-loop curve kept. */
    template<typename Curve>
    void buildInverseCurve (float (&inverse)[curvePoints], float feedback, Curve&& reduction) noexcept
    {
        float d[curvePoints];
        buildInverseCurve (inverse, feedback, reduction, d);
    }

    /** A 41-point row 2 dB apart from `start`: flat below, extended past the top but never
        above 0, linear between. */
    inline float rowAt (const float* row, float start, float level) noexcept
    {
        const float b = (level - start) / 2.0f;
        if (! (b > 0.0f))
            return row[0];
        if (b >= 40.0f)
            return std::min (row[40] + (row[40] - row[39]) * (b - 40.0f), 0.0f);
        const int i = (int) b;
        return row[i] + (row[i + 1] - row[i]) * (b - (float) i);
    }

    /** One channel's (or the linked pair's) gain-reduction states, dB. */
    struct GrState
    {
        float fastGr = 0.0f, slowGr = 0.0f, holdGr = 0.0f, lastGr = 0.0f;

        bool finite() const noexcept
        {
            return std::isfinite (fastGr) && std::isfinite (slowGr) && std::isfinite (holdGr) && std::isfinite (lastGr);
        }
    };

    /** The per-block dynamics of the detector. */
    struct Dynamics
    {
        float feedback, blend;
        float attackCoeff, releaseCoeff, releaseFloor;
        float releaseHold, programRelease;
        float slowFallCoeff, slowRiseCoeff, holdFallCoeff, holdRiseCoeff;
        bool unitOff;
        /** More reduction is taken at once, by the fast and the slow state together: for a
            moment after a change of the unit's curve, whose new reduction the states would
            otherwise reach only at the attack (and the slow state's fall). */
        bool catchAtOnce;
        /** The open-loop curve on the detector's grid, or none. With it a catch goes no
            deeper than where the loop settles for the level: read through a lighter
            reduction than it will hold, the detector asks for far more where the loop's
            curve is steep. */
        const float* settled = nullptr;
    };

    /** A curve on the detector's grid at a grid position (clamped at its ends). */
    inline float onGrid (const float* curve, float position) noexcept
    {
        if (! (position > 0.0f))
            return curve[0];
        if (position >= (float) (curvePoints - 1))
            return curve[curvePoints - 1];
        const int i = (int) position;
        return curve[i] + (curve[i + 1] - curve[i]) * (position - (float) i);
    }

    /** One detector step on a rectified level; returns the gain change e in dB.

        The attack and the loop-tracking release divide by 1 - slope x coefficient, the
        slope being that of the inverse curve. The curves never rise, so the slope is 0 or
        negative and the divisor at least 1; it is held there, so that a coefficient of 1
        can never divide by 0 or flip the sign. */
    inline float detect (GrState& s, const float (&inverse)[curvePoints], float rectified, const Dynamics& d) noexcept
    {
        const float levelDb = 20.0f * std::log10 (rectified + 1.0e-12f);
        const float K = (levelDb + d.feedback * s.lastGr + 120.0f) * 4.0f;
        float g, slope = 0.0f;
        if (! (K > 0.0f))
            g = inverse[0];
        else if (K >= (float) (curvePoints - 1))
            g = inverse[curvePoints - 1];
        else
        {
            const int i = (int) K;
            const float step = inverse[i + 1] - inverse[i];
            g = inverse[i] + step * (K - (float) i);
            slope = std::min (step * 4.0f * d.feedback * (1.0f - d.blend), 0.0f);
        }

        // Only a catch reads the settled curve, so the detector's other samples pay nothing for it.
        const bool catching = d.catchAtOnce && s.fastGr > g;
        const float caught = catching && d.settled != nullptr ? std::max (g, onGrid (d.settled, (levelDb + 120.0f) * 4.0f)) : g;
        if (catching && s.fastGr > caught)
        {
            s.fastGr = caught;
            s.slowGr = std::min (s.slowGr, caught);
        }
        else if (s.fastGr > g)   // more reduction wanted
            s.fastGr += (g - s.fastGr) * d.attackCoeff / (1.0f - slope * d.attackCoeff);
        else
        {
            const float T = std::min (d.releaseHold * s.holdGr, g);
            if (T > s.fastGr)
            {
                float n = (1.0f - s.fastGr * d.programRelease / 20.0f) * d.releaseCoeff;
                n = n > 1.0f ? 1.0f : std::max (n, d.releaseFloor);
                float step = (T - s.fastGr) * n;
                if (T == g)
                    step /= (1.0f - n * slope);
                s.fastGr += step;
            }
        }
        s.slowGr += (s.fastGr - s.slowGr) * (s.slowGr > s.fastGr ? d.slowFallCoeff : d.slowRiseCoeff);
        s.holdGr += (s.fastGr - s.holdGr) * (s.holdGr > s.fastGr ? d.holdFallCoeff : d.holdRiseCoeff);
        const float e = d.unitOff ? 0.0f : d.blend * s.slowGr + (1.0f - d.blend) * s.fastGr;
        s.lastGr = e;
        return e;
    }

    /** One saturating transformer stage: a polynomial bend, then a soft ceiling at
        scale (1 +- bias) with the given knee. */
    struct Stage
    {
        float x2, x3, scale, knee, bias;
    };

    inline float saturate (const Stage& st, float u) noexcept
    {
        const float w = u + st.x2 * u * u + st.x3 * u * u * u;
        const float ceiling = st.scale * (w >= 0.0f ? 1.0f + st.bias : 1.0f - st.bias);
        const float r = std::abs (w / ceiling);
        if (! (r > 0.0f))
            return w;
        // The powers through base-2 logarithms: a single-precision stage needs no more.
        const float octaves = st.knee * std::log2 (r);
        // Well below the ceiling (t = r^knee under 2^-25) 1 + t rounds to 1: the stage
        // passes w unchanged.
        if (octaves < -25.0f)
            return w;
        const float t = std::exp2 (octaves);
        return w * std::exp2 (-std::log2 (1.0f + t) / st.knee);
    }

    /** 10^(dB / 20) in single precision. */
    inline float gainOfDb (float dB) noexcept
    {
        return std::exp (dB * 0.115129254649702f);
    }

    /** 1 - exp (-1 / (10^L fs)) for a log10 time L in seconds. */
    inline float logTimeCoeff (double logSeconds, double fs) noexcept
    {
        return (float) (1.0 - std::exp (-1.0 / (std::pow (10.0, logSeconds) * fs)));
    }
}
