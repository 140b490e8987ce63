/*
 * Builds the tables of a double-precision transform for one size, then runs it in place in either
 * direction from those same tables. prepare has to come before perform, which takes its length
 * from the last prepare and expects data to hold that many values.
 */
#include "dsp/rack_tone/Cx3Fft.h"

#include <cmath>
#include <utility>

void Cx3Fft::prepare (int size)
{
    n = size;
    twiddles.resize ((size_t) (n / 2));
    for (int k = 0; k < n / 2; ++k)
        twiddles[(size_t) k] = std::polar (1.0, -6.283185307179586476925286766559 * k / n);

    // bits ends as log2 of n, which relies on n being a power of two. For n = 8 it is 3, and index
    // 1 (001) maps to 4 (100).
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    bitReversed.resize ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReversed[(size_t) i] = r;
    }
}

void Cx3Fft::perform (std::complex<double>* data, bool inverse) const noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const int j = bitReversed[(size_t) i];
        // Swapping from the lower index only; otherwise the second visit to a pair would undo the
        // first.
        if (j > i)
            std::swap (data[i], data[j]);
    }

    for (int length = 2; length <= n; length <<= 1)
    {
        const int half = length / 2, step = n / length;
        for (int start = 0; start < n; start += length)
            for (int j = 0; j < half; ++j)
            {
                // The product written out: std::complex's operator* checks for infinities.
                const auto w = twiddles[(size_t) (j * step)];
                const double wr = w.real(), wi = inverse ? -w.imag() : w.imag();
                const auto x = data[start + j + half];
                const std::complex<double> v (x.real() * wr - x.imag() * wi, x.real() * wi + x.imag() * wr);
                const auto u = data[start + j];
                data[start + j] = u + v;
                data[start + j + half] = u - v;
            }
    }

    if (inverse)
    {
        const double scale = 1.0 / n;
        for (int i = 0; i < n; ++i)
            data[i] *= scale;
    }
}
