/*
 * Turns FIR kernels into minimum-phase ones through the real cepstrum and keeps the results for
 * constant tables. A cached request goes through the singleton to the store of its sample type,
 * which computes the kernel on the first request and afterwards returns the stored vector. The
 * float path widens its taps and runs the double computation. The two stores have separate locks,
 * so float and double requests do not wait for each other.
 */
#include "MinPhaseKernelCache.h"

#include "RealFft.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void complexFftInPlace (std::vector<std::complex<double>>& data, bool inverse)
{
    const auto n = data.size();
    // A size that is not a power of two leaves the data untouched, and so does one above 2^30,
    // which keeps the cast to int in range.
    if (n <= 1 || (n & (n - 1)) != 0 || n > (size_t (1) << 30))
        return;

    complexFftDouble (data.data(), static_cast<int> (n), inverse);

    if (inverse)
    {
        const double scale = 1.0 / static_cast<double> (n);
        for (auto& v : data)
            v *= scale;
    }
}

int minimumPhaseTransformSize (int n, int factor) noexcept
{
    // The product is formed in 64 bits because n times factor can overflow an int. With factor 32,
    // 100 taps need 3200 and get the minimum of 8192, while 300 taps need 9600 and get 16384.
    const std::int64_t wanted = std::max<std::int64_t> (static_cast<std::int64_t> (std::max (n, 0)) * std::max (factor, 4), 8192);
    std::int64_t size = 1;
    while (size < wanted && size < (std::int64_t (1) << 30))
        size <<= 1;
    return static_cast<int> (size);
}

std::vector<double> makeMinimumPhase (const double* kernel, int n, int factor)
{
    auto tap = [kernel] (int i) noexcept
    {
        const double v = kernel != nullptr ? kernel[i] : 0.0;
        return std::isfinite (v) ? v : 0.0;
    };

    // A single tap is returned with its sign; longer kernels lose their overall sign, since only
    // magnitudes enter the cepstrum.
    if (n <= 1)
    {
        std::vector<double> out (static_cast<size_t> (std::max (n, 0)));
        for (int i = 0; i < static_cast<int> (out.size()); ++i)
            out[(size_t) i] = tap (i);
        return out;
    }

    const int size = minimumPhaseTransformSize (n, factor);
    int order = 0;
    while ((1 << order) < size)
        ++order;

    // The signal and its cepstrum are real, so real transforms do the work of the
    // complex ones in half the time; that keeps long kernels from stalling the caller.
    RealFftDouble fft (order);
    double* time = fft.timeData();
    auto* bins = fft.binData();
    const int binCount = fft.binCount();

    std::fill (time, time + size, 0.0);
    for (int i = 0; i < n; ++i)
        time[i] = tap (i);
    fft.forward();

    double peak = 0.0;
    for (int k = 0; k < binCount; ++k)
        peak = std::max (peak, std::abs (bins[k]));
    // Silence has no usable logarithm, and a peak that overflowed is treated the same way.
    if (! (peak > 0.0) || ! std::isfinite (peak))
        return std::vector<double> (static_cast<size_t> (n), 0.0);

    // Magnitudes 200 dB below the peak are raised to that floor, so deep notches stay
    // deep without their logarithm running away.
    const double floor = std::max (peak * 1e-10, 1e-300);
    for (int k = 0; k < binCount; ++k)
        bins[k] = { std::log (std::max (floor, std::abs (bins[k]))), 0.0 };

    fft.inverse();   // real cepstrum, times size
    const double scale = 1.0 / static_cast<double> (size);
    // Folding the cepstrum doubles the first half and clears the second, while the two points that
    // are their own mirror image, 0 and size / 2, count once. The log magnitude is thereby
    // unchanged and the spectrum gains the minimum phase as its imaginary part.
    time[0] *= scale;
    time[size / 2] *= scale;
    for (int j = 1; j < size / 2; ++j)
    {
        time[j] *= 2.0 * scale;
        time[size - j] = 0.0;
    }

    fft.forward();
    // For taps { 0, 1 } each magnitude is 1, so the logs and the cepstrum are 0, the exponential
    // is 1 and the result is { 1, 0 }: the delay is gone.
    for (int k = 0; k < binCount; ++k)
        bins[k] = std::exp (bins[k]);
    fft.inverse();

    std::vector<double> out (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        out[(size_t) i] = time[i] * scale;
    return out;
}

std::vector<float> makeMinimumPhaseFloat (const float* kernel, int n, int factor)
{
    std::vector<double> wide (static_cast<size_t> (std::max (n, 0)), 0.0);
    if (kernel != nullptr)
        for (int i = 0; i < n; ++i)
            wide[(size_t) i] = static_cast<double> (kernel[i]);

    const auto minimum = makeMinimumPhase (wide.data(), n, factor);
    return std::vector<float> (minimum.begin(), minimum.end());
}

//==============================================================================
MinPhaseKernelCache& MinPhaseKernelCache::instance()
{
    // Never destroyed: engines torn down during static destruction may still hold
    // references into it.
    static auto* cache = new MinPhaseKernelCache();
    return *cache;
}

namespace
{
constexpr int cacheFactor = 32;
}

const std::vector<double>& MinPhaseKernelCache::kernelFor (const double* table, int n)
{
    std::lock_guard<std::mutex> lock (doubleStore.lock);
    const auto key = std::make_pair (table, n);
    auto it = doubleStore.kernels.find (key);
    // Map nodes do not move on insertion and nothing erases them, so the returned reference
    // outlives the lock.
    if (it == doubleStore.kernels.end())
        it = doubleStore.kernels.emplace (key, makeMinimumPhase (table, n, cacheFactor)).first;
    return it->second;
}

const std::vector<float>& MinPhaseKernelCache::kernelForFloat (const float* table, int n)
{
    std::lock_guard<std::mutex> lock (floatStore.lock);
    const auto key = std::make_pair (table, n);
    auto it = floatStore.kernels.find (key);
    if (it == floatStore.kernels.end())
        it = floatStore.kernels.emplace (key, makeMinimumPhaseFloat (table, n, cacheFactor)).first;
    return it->second;
}

const std::vector<double>& minPhaseKernelFor (const double* table, int n)
{
    return MinPhaseKernelCache::instance().kernelFor (table, n);
}

const std::vector<float>& minPhaseKernelForFloat (const float* table, int n)
{
    return MinPhaseKernelCache::instance().kernelForFloat (table, n);
}
