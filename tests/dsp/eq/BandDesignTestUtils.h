/*
 * Puts a designed cascade and its analogue model on the same decibel scale, so that tests can
 * compare them at a frequency. The remaining helpers look at the coefficients themselves (pole
 * radius, finiteness, the reset state) or run them sample by sample, which also exercises the
 * recursion that the formula leaves out.
 */
#pragma once

#include "dsp/eq/BandAnalogModel.h"
#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/CascadeResponse.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace bandtest
{
    inline double digitalDb (const BiquadCascade& c, double hz, double fs)
    {
        return 20.0 * std::log10 (std::abs (cascadeResponseAt (c, hz, fs)));
    }

    inline double analogDb (const BandAnalogModel& m, double hz)
    {
        return 20.0 * std::log10 (std::abs (m.responseAt (hz)));
    }

    /** Largest pole radius of the cascade (both roots of every denominator). */
    inline double maxPoleRadius (const BiquadCascade& c)
    {
        /* Stays 0 for an empty cascade; a result below 1 means every section in use is stable. */
        double r = 0.0;
        for (int i = 0; i < c.count; ++i)
        {
            const auto& s = c.sections[(size_t) i];
            /* The complex root covers conjugate pairs too: a1 = 0, a2 = 0.81 gives disc = 1.8i,
               poles at ±0.9i and radius 0.9. */
            const std::complex<double> disc = std::sqrt (std::complex<double> (s.a1 * s.a1 - 4.0 * s.a2, 0.0));
            const auto p1 = (-s.a1 + disc) * 0.5, p2 = (-s.a1 - disc) * 0.5;
            r = std::max ({ r, std::abs (p1), std::abs (p2) });
        }
        return r;
    }

    inline bool allFinite (const BiquadCascade& c)
    {
        /* Goes through every slot, so a stale NaN past count fails too. */
        for (int i = 0; i < BiquadCascade::maxSections; ++i)
        {
            const auto& s = c.sections[(size_t) i];
            if (! std::isfinite (s.b0) || ! std::isfinite (s.b1) || ! std::isfinite (s.b2)
                || ! std::isfinite (s.a1) || ! std::isfinite (s.a2))
                return false;
        }
        return true;
    }

    inline bool isReset (const BiquadCascade& c)
    {
        if (c.count != 1)
            return false;
        for (const auto& s : c.sections)
            if (s != BiquadCoeffs {})
                return false;
        return true;
    }

    /** Runs a sine through the cascade sample by sample and returns its settled gain in dB:
        checks the designed coefficients behave as the formula says when actually run. */
    inline double measuredSineGainDb (const BiquadCascade& c, double hz, double fs, int settle, int measure)
    {
        SectionState st[BiquadCascade::maxSections] {};
        double peakIn = 0.0, sumOut = 0.0, sumIn = 0.0;
        const double w = 2.0 * 3.14159265358979323846 * hz / fs;
        for (int n = 0; n < settle + measure; ++n)
        {
            double x = std::sin (w * n);
            double y = x;
            for (int i = 0; i < c.count; ++i)
                y = processSection (c.sections[(size_t) i], st[i], y);
            /* The start-up transient is left out, so settle must outlast the slowest pole's
               ringing. */
            if (n >= settle)
            {
                sumIn += x * x;
                sumOut += y * y;
                peakIn = std::max (peakIn, std::abs (x));
            }
        }
        /* A ratio of energies, hence 10 and not 20: halving the amplitude gives 0.25, about -6.02
           dB. With measure at 0 it is 0/0, NaN. */
        return 10.0 * std::log10 (sumOut / sumIn);
    }
}
