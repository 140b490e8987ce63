// The TE-2's resampler kernels against the figures they are designed to.

#include "dsp/rack_tone/Te2Kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
    // Sums the Fourier series directly at f in cycles per sample, where 0.5 is Nyquist, so a limit
    // can be checked at any frequency without an FFT grid.
    double magnitudeDb (const double* h, int n, double f)
    {
        std::complex<double> s = 0.0;
        for (int k = 0; k < n; ++k)
            s += h[k] * std::polar (1.0, -2.0 * M_PI * f * k);
        return 20.0 * std::log10 (std::abs (s));
    }

    /** The largest |dB| (pass band) or dB (stop band) over [f0, f1]. */
    double worst (const double* h, int n, double f0, double f1, bool pass)
    {
        // The pass band starts from 0 because |dB| cannot be negative; the stop band needs a start
        // far below its limits, or the start itself would be the maximum.
        double w = pass ? 0.0 : -400.0;
        for (double f = f0; f <= f1; f += 0.00005)
            w = std::max (w, pass ? std::abs (magnitudeDb (h, n, f)) : magnitudeDb (h, n, f));
        return w;
    }

    double sum (const double* h, int n)
    {
        double s = 0.0;
        for (int k = 0; k < n; ++k)
            s += h[k];
        return s;
    }
}

TEST (Te2Kernels, HalfBand127)
{
    EXPECT_NEAR (sum (te2Kernel127, 127), 1.0, 1e-12);
    EXPECT_EQ (te2Kernel127[63], 0.5);
    for (int k = 0; k < 127; ++k)
    {
        EXPECT_EQ (te2Kernel127[k], te2Kernel127[126 - k]);
        // Taps an even distance from the centre, such as 61 and 65, must be exactly zero; the
        // centre itself, 63, is left out because it holds 0.5.
        if (k != 63 && (k - 63) % 2 == 0)
        {
            EXPECT_EQ (te2Kernel127[k], 0.0) << k;
        }
    }
    EXPECT_LT (worst (te2Kernel127, 127, 0.0, 0.235, true), 0.097);
    // At a quarter of the rate the odd-distance taps cancel, which leaves the centre tap: 20 log10
    // (0.5) = -6.02 dB.
    EXPECT_NEAR (magnitudeDb (te2Kernel127, 127, 0.25), -6.02, 0.01);
    EXPECT_LT (worst (te2Kernel127, 127, 0.2705, 0.3, false), -86.0);
    EXPECT_LT (worst (te2Kernel127, 127, 0.3, 0.5, false), -92.0);
}

TEST (Te2Kernels, LowPass27)
{
    EXPECT_NEAR (sum (te2Kernel27, 27), 1.0, 1e-12);
    for (int k = 0; k < 27; ++k)
        EXPECT_EQ (te2Kernel27[k], te2Kernel27[26 - k]);
    EXPECT_LT (worst (te2Kernel27, 27, 0.0, 0.11, true), 0.1);
    EXPECT_NEAR (magnitudeDb (te2Kernel27, 27, 0.16), -3.0, 0.1);
    EXPECT_LT (magnitudeDb (te2Kernel27, 27, 0.26), -60.0);
    EXPECT_LT (worst (te2Kernel27, 27, 0.3, 0.5, false), -75.0);
}
