#pragma once

#include <complex>
#include <vector>

/** The CX-3's transform: in-place radix-2 decimation in time over N complex doubles
    (bit-reversal permutation by table, then butterflies with twiddles exp(-2 pi i k / N),
    conjugated for the inverse, which also divides by N). prepare() allocates; perform()
    allocates nothing. */
struct Cx3Fft
{
    void prepare (int size);
    void perform (std::complex<double>* data, bool inverse) const noexcept;
    int size() const noexcept { return n; }

private:
    int n = 0;
    std::vector<std::complex<double>> twiddles;   // n / 2
    std::vector<int> bitReversed;                  // n
};
