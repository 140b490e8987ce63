#pragma once

// The linear-phase output kernels of the tone generators: a Blackman-windowed FIR with
// the magnitude of a second-order Butterworth low-pass, normalised to unity at DC.

#include <algorithm>
#include <cmath>
#include <vector>

namespace kernels
{
    /** `length` taps about tap `centre` (the taps either side of it that fit in the length:
        a 192-tap kernel about tap 96 leaves tap 0 without a partner, so it stays 0), the
        magnitude 1 / sqrt (1 + (f / fc)^4) sampled densely up to fs / 2; padded with zeros
        to `padded` taps. */
    inline std::vector<double> butterworthLowPass (int length, int centre, double fs, double fc, int padded = 192)
    {
        constexpr double pi = 3.14159265358979323846;
        const int half = std::min (centre, length - 1 - centre);
        std::vector<double> h ((size_t) length, 0.0);
        for (int m = 0; m <= half; ++m)
        {
            double sum = 0.0;
            const int points = 8192;
            for (int k = 0; k <= points; ++k)
            {
                const double w = pi * k / points, f = w * fs / (2.0 * pi);
                sum += (k == 0 || k == points ? 0.5 : 1.0) * std::cos (w * m) / std::sqrt (1.0 + std::pow (f / fc, 4.0));
            }
            const double win = 0.42 + 0.5 * std::cos (pi * m / (half + 1)) + 0.08 * std::cos (2.0 * pi * m / (half + 1));
            h[(size_t) (centre + m)] = h[(size_t) (centre - m)] = sum / points * win;
        }
        double dc = 0.0;
        for (double v : h)
            dc += v;
        for (double& v : h)
            v /= dc;
        h.resize ((size_t) padded, 0.0);
        return h;
    }
}
