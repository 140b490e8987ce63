#pragma once

#include "BandDesignTestUtils.h"
#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/CreativeFilterSpec.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

/** Closed-form analog responses and measuring helpers shared by the creative filter
    tests. The formulas are written from the filter families' textbook definitions, not
    from the designer's code, so that a test compares two independent derivations. */
namespace creativetest
{
    constexpr double pi = 3.14159265358979323846;
    using Complex = std::complex<double>;

    // Stability, finiteness and the flat cascade are checked as for the basic band types.
    using bandtest::allFinite;
    using bandtest::maxPoleRadius;
    inline bool isIdentity (const BiquadCascade& c) { return bandtest::isReset (c); }

    inline double db (double magnitude) { return 20.0 * std::log10 (magnitude); }

    inline Complex responseAt (const BiquadCascade& c, double hz, double fs)
    {
        const Complex z1 = std::polar (1.0, -2.0 * pi * hz / fs), z2 = z1 * z1;
        Complex h = 1.0;
        for (int i = 0; i < c.count; ++i)
        {
            const auto& s = c.sections[(size_t) i];
            h *= (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
        }
        return h;
    }

    inline double responseDb (const BiquadCascade& c, double hz, double fs) { return db (std::abs (responseAt (c, hz, fs))); }

    /** Largest pole radius over every section (both roots of each denominator). */
    /** Prewarped analog frequency of a digital one (bilinear constant 2 fs). */
    inline double analogOmega (double hz, double fs, double lo = 1.0, double hiShare = 0.4975)
    {
        const double f = std::min (std::max (hz, lo), hiShare * fs);
        return 2.0 * fs * std::tan (pi * f / fs);
    }

    /** Quality factors of a Butterworth prototype's pole pairs, the most resonant first,
        with that one multiplied by boost (held to 0.5..60). */
    inline std::vector<double> butterworthQs (int n, double boost)
    {
        std::vector<double> qs;
        for (int i = 0; i < n / 2; ++i)
            qs.push_back (1.0 / (2.0 * std::sin ((2.0 * i + 1.0) * pi / (2.0 * n))));
        if (! qs.empty() && n >= 2)
            qs[0] = std::min (60.0, std::max (0.5, qs[0] * boost));
        return qs;
    }

    /** |H (j x)| of a unit-cutoff low pass with these pair qualities and, for odd
        orders, a real pole at -1. */
    inline double lowPassPrototype (double x, const std::vector<double>& qs, bool oddOrder)
    {
        double mag2 = 1.0;
        for (double q : qs)
            mag2 /= (1.0 - x * x) * (1.0 - x * x) + (x / q) * (x / q);
        if (oddOrder)
            mag2 /= 1.0 + x * x;
        return std::sqrt (mag2);
    }

    /** |H (j x)| of a Chebyshev type I low pass normalised to 1 at DC. */
    inline double chebyshevPrototype (double x, int n, double rippleDb)
    {
        const double eps2 = std::pow (10.0, rippleDb / 10.0) - 1.0;
        const double ax = std::abs (x);
        const double t = ax <= 1.0 ? std::cos (n * std::acos (ax)) : std::cosh (n * std::acosh (ax));
        const double t0 = (n % 2 == 0) ? 1.0 : 0.0;
        return std::sqrt ((1.0 + eps2 * t0 * t0) / (1.0 + eps2 * t * t));
    }

    /** Measures the complex gain of a block processor at a frequency with a sine of the
        given amplitude: settles, then correlates the output with sine and cosine. */
    template <typename Process>
    Complex measureGain (Process&& process, double hz, double fs, double amplitude, int settle, int measure,
                         int block = 256)
    {
        std::vector<float> buf ((size_t) block);
        const double w = 2.0 * pi * hz / fs;
        double sumS = 0.0, sumC = 0.0;
        long n = 0;
        const int total = settle + measure;
        for (int start = 0; start < total; start += block)
        {
            const int m = std::min (block, total - start);
            for (int i = 0; i < m; ++i)
                buf[(size_t) i] = (float) (amplitude * std::sin (w * (double) (start + i)));
            process (buf.data(), m);
            for (int i = 0; i < m; ++i, ++n)
                if (n >= settle)
                {
                    sumS += buf[(size_t) i] * std::sin (w * (double) n);
                    sumC += buf[(size_t) i] * std::cos (w * (double) n);
                }
        }
        return Complex (sumS, sumC) * (2.0 / (measure * amplitude));
    }

    /** Settings of a model with the controls' defaults. */
    inline CreativeFilterSpec specFor (int model)
    {
        CreativeFilterSpec s;
        s.model = model;
        return s;
    }
}
