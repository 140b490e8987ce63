/*
 * Computes the interpolation low-pass kernels for all four rate classes together and hands out
 * pointers into that one static store.
 */
#include "dsp/rack_tone/Ar4Tables.h"

#include <algorithm>
#include <cmath>

#include "dsp/rack_tone/tables/Ar4Fits.inc"

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Power series of the Bessel function I0; each term follows from the last by a factor (x /
    // 2k)^2.
    double besselI0 (double x) noexcept
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 60; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    struct Kernels
    {
        // Sized for the longest kernel; the 65-tap classes leave the rest zero.
        double taps[4][257] {};

        Kernels() noexcept
        {
            // Per class: the host rate, the factor, and the edges (Hz) between which the
            // kernel turns from flat to 60 dB down.
            struct Design { double hostRate; int factor; double passHz, stopHz; };
            constexpr Design designs[4] { { 48000.0, 4, 20700.0, 24300.0 }, { 44100.0, 4, 20500.0, 23900.0 },
                                          { 96000.0, 2, 29300.0, 46600.0 }, { 88200.0, 2, 26900.0, 42800.0 } };
            constexpr double attenuationDb = 60.0;
            const double beta = 0.1102 * (attenuationDb - 8.7);
            for (int c = 0; c < 4; ++c)
            {
                const auto& d = designs[c];
                const int n = ar4KernelTaps (c);
                const double rate = d.hostRate * d.factor;
                // Class 0: 22500 / 192000 = 0.1171875.
                const double cutoff = 0.5 * (d.passHz + d.stopHz) / rate;   // cycles per sample
                const double centre = 0.5 * (n - 1);
                double sum = 0.0;
                for (int i = 0; i < n; ++i)
                {
                    const double t = i - centre;
                    // Tap counts are odd, so t is exactly 0 at the middle tap, where the sinc
                    // takes its limit.
                    const double sinc = t == 0.0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * t) / (pi * t);
                    const double r = t / centre;
                    taps[c][i] = sinc * besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
                    sum += taps[c][i];
                }
                // Scaling to the factor makes up for the level lost when zeros are interleaved
                // between host samples.
                for (int i = 0; i < n; ++i)
                    taps[c][i] *= d.factor / sum;
            }
        }
    };
}

const double* ar4InterpolationKernel (int rateClass) noexcept
{
    static const Kernels kernels;
    // Out-of-range classes take the nearest end, so -1 reads class 0.
    return kernels.taps[rateClass < 0 ? 0 : (rateClass > 3 ? 3 : rateClass)];
}
