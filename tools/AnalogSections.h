#pragma once

// Section helpers shared by the table generators of the stepped and symmetric equalisers:
// analog second-order prototypes and their bilinear transform, prewarped at the section's
// own frequency (kept below 0.4 of the rate, so a corner above the audio band still maps
// to a sane digital section).

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

namespace sections
{
    constexpr double pi = 3.14159265358979323846;

    /** (n2 s^2 + n1 s + n0) / (d2 s^2 + d1 s + d0), s in rad/s. */
    struct Analog
    {
        double n2, n1, n0, d2, d1, d0;

        std::complex<double> at (double hz) const
        {
            const std::complex<double> s (0.0, 2.0 * pi * hz);
            return (n2 * s * s + n1 * s + n0) / (d2 * s * s + d1 * s + d0);
        }
    };

    /** b0, b1, b2, a0, a1, a2 with a0 = 1. */
    struct Digital
    {
        double c[6];

        std::complex<double> at (double hz, double fs) const
        {
            const auto z1 = std::exp (std::complex<double> (0.0, -2.0 * pi * hz / fs));
            return (c[0] + c[1] * z1 + c[2] * z1 * z1) / (c[3] + c[4] * z1 + c[5] * z1 * z1);
        }
    };

    inline double warpConstant (double hz, double fs)
    {
        const double f = std::min (hz, 0.4 * fs);
        return 2.0 * pi * f / std::tan (pi * f / fs);
    }

    /** s = K (1 - z^-1) / (1 + z^-1), K prewarped at `hz`. */
    inline Digital bilinear (const Analog& h, double hz, double fs)
    {
        const double k = warpConstant (hz, fs), k2 = k * k;
        if (h.n2 == 0.0 && h.d2 == 0.0)
        {
            // First order: no common factor (1 + z^-1), which would put a cancelled pole
            // on the unit circle.
            const double b0 = h.n1 * k + h.n0, b1 = h.n0 - h.n1 * k, a0 = h.d1 * k + h.d0, a1 = h.d0 - h.d1 * k;
            return { { b0 / a0, b1 / a0, 0.0, 1.0, a1 / a0, 0.0 } };
        }
        const double b0 = h.n2 * k2 + h.n1 * k + h.n0, b1 = 2.0 * (h.n0 - h.n2 * k2), b2 = h.n2 * k2 - h.n1 * k + h.n0;
        const double a0 = h.d2 * k2 + h.d1 * k + h.d0, a1 = 2.0 * (h.d0 - h.d2 * k2), a2 = h.d2 * k2 - h.d1 * k + h.d0;
        return { { b0 / a0, b1 / a0, b2 / a0, 1.0, a1 / a0, a2 / a0 } };
    }

    inline double w (double hz) { return 2.0 * pi * hz; }

    /** A bell of `db` at hz: 1 + (10^(db/20) - 1) x a band-pass of quality q x A. */
    inline Analog peak (double hz, double q, double db)
    {
        const double a = std::pow (10.0, db / 40.0), o = w (hz);
        return { 1.0, o * a / q, o * o, 1.0, o / (q * a), o * o };
    }

    /** g x a unit band-pass: g at hz, phase 0 there. */
    inline Analog bandPass (double hz, double q, double g)
    {
        const double o = w (hz);
        return { 0.0, g * o / q, 0.0, 1.0, o / q, o * o };
    }

    inline Analog highPass (double hz, double q)
    {
        const double o = w (hz);
        return { 1.0, 0.0, 0.0, 1.0, o / q, o * o };
    }

    inline Analog lowPass (double hz, double q)
    {
        const double o = w (hz);
        return { 0.0, 0.0, o * o, 1.0, o / q, o * o };
    }

    /** First order: 1 + k x omega / (s + omega), a lift of 1 + k below hz. */
    inline Analog lowShelf1 (double hz, double k)
    {
        const double o = w (hz);
        return { 0.0, 1.0, o * (1.0 + k), 0.0, 1.0, o };
    }

    /** First order: 1 + k x s / (s + omega), a lift of 1 + k above hz. */
    inline Analog highShelf1 (double hz, double k)
    {
        const double o = w (hz);
        return { 0.0, 1.0 + k, o, 0.0, 1.0, o };
    }

    /** Largest pole radius of a digital section (below 1: stable). */
    inline double poleRadius (const Digital& d)
    {
        const double a1 = d.c[4] / d.c[3], a2 = d.c[5] / d.c[3];
        const std::complex<double> disc = std::sqrt (std::complex<double> (a1 * a1 - 4.0 * a2, 0.0));
        return std::max (std::abs ((-a1 + disc) / 2.0), std::abs ((-a1 - disc) / 2.0));
    }

    inline void printRow (std::FILE* out, const Digital& d)
    {
        std::fprintf (out, "{ %.17g, %.17g, %.17g, %.17g, %.17g, %.17g }", d.c[0], d.c[1], d.c[2], d.c[3], d.c[4], d.c[5]);
    }
}
