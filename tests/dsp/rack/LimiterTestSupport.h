#pragma once

// Small fixtures shared by the feedback-limiter engine tests: a stereo block driven
// through the slot dispatch, sine programs and level readings.

#include "dsp/rack/SlotDispatch.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace limitertest
{
    struct Stereo
    {
        std::vector<float> left, right, ramp;

        explicit Stereo (size_t n, float value = 0.0f) : left (n, value), right (n, value), ramp (n, 1.0f) {}

        static Stereo sine (size_t n, double hz, double amplitude, double fs, double rightScale = 1.0)
        {
            Stereo s (n);
            for (size_t i = 0; i < n; ++i)
            {
                s.left[i] = (float) (amplitude * std::sin (2.0 * M_PI * hz * (double) i / fs));
                s.right[i] = (float) rightScale * s.left[i];
            }
            return s;
        }

        /** Uniform noise at `amplitude` from a plain linear congruential generator, the
            right channel the left one reversed. */
        static Stereo mirroredNoise (size_t n, unsigned seed, float amplitude = 0.5f)
        {
            Stereo s (n);
            for (size_t i = 0; i < n; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                s.left[i] = amplitude * ((float) (seed >> 8) / 8388608.0f - 1.0f);
                s.right[n - 1 - i] = s.left[i];
            }
            return s;
        }

        /** Runs the block through the bay in blocks of at most 512 samples. */
        Stereo& run (RackSlotState& bay, const RackSlotParams& p, int channels = 2)
        {
            for (size_t start = 0; start < left.size(); start += 512)
            {
                const int n = (int) std::min<size_t> (512, left.size() - start);
                float* ch[] { left.data() + start, right.data() + start };
                runSlotEngine (bay, ch, channels, n, p, ramp.data() + start);
            }
            return *this;
        }
    };

    inline RackSlotParams paramsFor (int kind)
    {
        RackSlotParams p;
        defaultSlotParams (p);
        p.engineType = moduleKindToDspType (kind);
        return p;
    }

    inline std::unique_ptr<RackSlotState> bayAt (double fs)
    {
        auto bay = std::make_unique<RackSlotState>();
        bay->sampleRate = fs;
        resetSlotEngines (*bay);
        return bay;
    }

    /** RMS level in dB of samples [from, to). */
    inline double rmsDb (const std::vector<float>& v, size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += (double) v[i] * v[i];
        return 10.0 * std::log10 (std::max (sum / (double) (to - from), 1e-30));
    }

    inline double peakOf (const std::vector<float>& v, size_t from, size_t to)
    {
        double p = 0.0;
        for (size_t i = from; i < to; ++i)
            p = std::max (p, (double) std::abs (v[i]));
        return p;
    }

    /** A second of noise (both channels alike, from `seed`) through the bay at a setting:
        the left channel out. */
    inline std::vector<float> noiseSecond (RackSlotState& bay, const RackSlotParams& p, unsigned seed)
    {
        std::mt19937 noise (seed);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        Stereo s (48000);
        for (size_t i = 0; i < s.left.size(); ++i)
            s.left[i] = s.right[i] = uniform (noise);
        return s.run (bay, p).left;
    }

    /** How far (dB) the second half of a second at `to` stands from the same second played
        by a bay that has held `to` since a second before, when `from` played that second
        before it: a reduction caught at the jump settles where the new setting does. */
    inline double levelAfterJumpAgainstHeldDb (const RackSlotParams& from, const RackSlotParams& to)
    {
        auto held = bayAt (48000.0);
        noiseSecond (*held, to, 1);
        const double own = peakOf (noiseSecond (*held, to, 2), 24000, 48000);
        auto bay = bayAt (48000.0);
        noiseSecond (*bay, from, 1);
        const double after = peakOf (noiseSecond (*bay, to, 2), 24000, 48000);
        return 20.0 * std::log10 (after / own);
    }

    /** The larger steady peak (the last quarter second) of two settings played one after
        the other on a second of noise (reversed for the second), and the peak of the
        first tenth of a second after the jump between them. */
    struct JumpPeaks
    {
        double steady, transition;
    };

    inline JumpPeaks jumpPeaks (RackSlotState& bay, const Stereo& noise, const RackSlotParams& from, const RackSlotParams& to)
    {
        auto before = noise;
        before.run (bay, from);
        auto after = noise;
        std::reverse (after.left.begin(), after.left.end());
        after.run (bay, to);
        const size_t n = noise.left.size(), quarter = n / 4, tenth = n / 10;
        return { std::max ({ peakOf (before.left, n - quarter, n), peakOf (before.right, n - quarter, n),
                             peakOf (after.left, n - quarter, n), peakOf (after.right, n - quarter, n) }),
                 std::max (peakOf (after.left, 0, tenth), peakOf (after.right, 0, tenth)) };
    }

    inline bool allFinite (const std::vector<float>& v)
    {
        return std::all_of (v.begin(), v.end(), [] (float x) { return std::isfinite (x); });
    }
}
