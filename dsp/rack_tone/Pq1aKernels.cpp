/*
 * Computes linear-phase filter tables for four sample-rate classes: windowed half-band sincs for
 * resampling, and a frequency-sampled kernel that shapes the top of the band. The first call to
 * pq1aClassKernels runs build(), which fills static arrays through the two kernel builders and
 * points the class records at them. Some arrays serve two classes, so a changed table can affect
 * both. An array's size must agree with the tap count given to its builder and stored in its
 * record.
 */
#include "dsp/rack_tone/Pq1aKernels.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Sums the power series of (x^2 / 4)^k / (k!)^2, getting a term from the one before by the
    // factor q / k^2. For x = 2, q is 1 and the terms run 1, 1, 0.25, 0.0278, towards about
    // 2.2796.
    double besselI0 (double x) noexcept
    {
        double sum = 1.0, term = 1.0;
        const double q = 0.25 * x * x;
        for (int k = 1; k < 200; ++k)
        {
            term *= q / ((double) k * (double) k);
            sum += term;
            if (term < 1e-18 * sum)
                break;
        }
        return sum;
    }

    // Needs n > 1, as c is a divisor. Rounding could push 1 - r * r just below zero at the end
    // taps, so it is floored before the square root.
    double kaiser (int k, int n, double beta) noexcept
    {
        const double c = 0.5 * (n - 1);
        const double r = ((double) k - c) / c;
        return besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
    }

    /** Raised-cosine amplitude fall from 1 at f1 to 0 at f2. */
    double raisedCosineFall (double f, double f1, double f2) noexcept
    {
        if (f <= f1)
            return 1.0;
        if (f >= f2)
            return 0.0;
        return 0.5 * (1.0 + std::cos (pi * (f - f1) / (f2 - f1)));
    }

    constexpr double classRate[] { 48000.0, 44100.0, 96000.0, 88200.0 };

    double stageA0[199], stageA1[219], stageA2[115], stageB[39];
    double edge0[511], edge1[511], edge2[127], edge3[127];
    Pq1aClassKernels classes[5];

    void build()
    {
        pq1aHalfBandKernel (stageA0, 199);
        pq1aHalfBandKernel (stageA1, 219);
        pq1aHalfBandKernel (stageA2, 115);
        pq1aHalfBandKernel (stageB, 39);
        pq1aBandEdgeKernel (edge0, 511, 0);
        pq1aBandEdgeKernel (edge1, 511, 1);
        pq1aBandEdgeKernel (edge2, 127, 2);
        pq1aBandEdgeKernel (edge3, 127, 3);
        classes[0] = { stageA0, 199, stageB, 39, edge0, 511, 4, 108, 0 };
        classes[1] = { stageA1, 219, stageB, 39, edge1, 511, 4, 118, 0 };
        classes[2] = { stageA2, 115, nullptr, 0, edge2, 127, 2, 57, 0 };
        classes[3] = { stageA2, 115, nullptr, 0, edge3, 127, 2, 57, 0 };
        // Latency is in host samples: class 0 gives (511 - 1) / 2 + 108 = 363, class 2 gives 63 +
        // 57 = 120.
        for (int c = 0; c < 4; ++c)
            classes[c].latency = (classes[c].bandEdgeTaps - 1) / 2 + classes[c].resamplerDelay;
        classes[4] = {};
    }
}

void pq1aHalfBandKernel (double* out, int n) noexcept
{
    constexpr double beta = 0.1102 * (125.0 - 8.7);
    const int c = (n - 1) / 2;
    double sum = 0.0;
    for (int k = 0; k < n; ++k)
    {
        const int d = k - c;
        double s;
        // Taps left of the centre have negative d; comparing the remainder with 0 still sorts
        // them, since an odd negative d leaves -1.
        if (d == 0)
            s = 1.0;
        else if (d % 2 == 0)
            s = 0.0;   // the exact zeros of the half-band: sin (pi d / 2) is not exactly 0 in floating point
        else
            s = std::sin (pi * 0.5 * d) / (pi * 0.5 * d);
        out[k] = 0.5 * s * kaiser (k, n, beta);
        sum += out[k];
    }
    for (int k = 0; k < n; ++k)
        out[k] /= sum;
}

double pq1aBandEdgeTarget (int rateClass, double hz) noexcept
{
    const double f = std::abs (hz);
    switch (rateClass)
    {
        // Flat to 20.7 kHz, 3 dB down near 21.9 kHz.
        case 0: return raisedCosineFall (f, 20555.0, 24250.0);
        // Flat to 20.5 kHz, then a rise that makes up the half-band loss at the band edge.
        case 1:
        {
            if (f <= 20500.0)
                return 1.0;
            // The rise is a raised cosine in decibels: at 21275 Hz t is 0.5, giving 2.225 dB or
            // about 1.29. Above 22050 Hz it holds 4.45 dB.
            const double t = std::min (1.0, (f - 20500.0) / (22050.0 - 20500.0));
            const double db = 4.45 * 0.5 * (1.0 - std::cos (pi * t));
            return std::pow (10.0, db / 20.0);
        }
        case 2: return raisedCosineFall (f, 27600.0, 48000.0);
        case 3: return raisedCosineFall (f, 25100.0, 44100.0);
        default: return 1.0;
    }
}

void pq1aBandEdgeKernel (double* out, int n, int rateClass) noexcept
{
    const double fs = classRate[std::clamp (rateClass, 0, 3)];
    constexpr int points = 8192;
    constexpr double beta = 8.0;
    const double c = 0.5 * (n - 1);
    double sum = 0.0;
    for (int k = 0; k < n; ++k)
    {
        // Midpoint sampling of (2 / fs) x integral over 0..fs/2 of A(f) cos (2 pi f (k - c) / fs).
        const double step = 0.5 * fs / points;
        // The angle advances by a fixed theta per point, so a complex rotation replaces a cosine
        // call in the inner loop. Starting at theta / 2 puts the samples at interval midpoints.
        const double theta = 2.0 * pi * step * ((double) k - c) / fs;
        const std::complex<double> rotate (std::cos (theta), std::sin (theta));
        std::complex<double> phase (std::cos (0.5 * theta), std::sin (0.5 * theta));
        double acc = 0.0;
        for (int i = 0; i < points; ++i)
        {
            acc += pq1aBandEdgeTarget (rateClass, (i + 0.5) * step) * phase.real();
            phase *= rotate;
        }
        out[k] = acc / points * kaiser (k, n, beta);
        sum += out[k];
    }
    for (int k = 0; k < n; ++k)
        out[k] /= sum;
}

const Pq1aClassKernels& pq1aClassKernels (int rateClass) noexcept
{
    // Callers that arrive during the first build wait for it to finish, so none sees a half-filled
    // table.
    static std::once_flag once;
    std::call_once (once, build);
    return classes[rateClass >= 0 && rateClass < 4 ? rateClass : 4];
}
