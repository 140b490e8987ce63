#pragma once

#include <complex>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

/** In-place complex transform of data.size() points (a power of two); the inverse
    divides by the size. */
void complexFftInPlace (std::vector<std::complex<double>>& data, bool inverse);

/** Transform size the minimum-phase construction uses for an n-tap kernel at an
    oversampling factor: the smallest power of two at least n x max (factor, 4) and at
    least 8192. */
int minimumPhaseTransformSize (int n, int factor) noexcept;

/** The minimum-phase kernel with the magnitude response of kernel[0 .. n-1], by the
    real-cepstrum method (log magnitude, causal fold of the cepstrum, exponential),
    cut to n samples. A larger factor leaves less time aliasing of the cepstrum.
    Magnitudes more than 200 dB below the peak are raised to that floor. Non-finite
    taps count as 0; an all-zero kernel comes back as zeros. Allocates. */
std::vector<double> makeMinimumPhase (const double* kernel, int n, int factor);

/** `makeMinimumPhase` on float data: widened to double, narrowed back. */
std::vector<float> makeMinimumPhaseFloat (const float* kernel, int n, int factor);

/** Process-wide store of the minimum-phase kernels of constant tables, each computed
    once (factor 32) and kept until the process ends.

    The key is the table's address and length, so a table must have static storage
    duration. Any thread may ask, the audio thread included: each store's lock is held
    across the lookup and, on the first request of a key, across the computation, so a
    kernel is computed exactly once and a second caller waits for it; later requests
    cost one lock and one lookup. Returned references stay valid and unchanged for the
    life of the process. */
class MinPhaseKernelCache
{
public:
    static MinPhaseKernelCache& instance();

    const std::vector<double>& kernelFor (const double* table, int n);
    const std::vector<float>& kernelForFloat (const float* table, int n);

private:
    MinPhaseKernelCache() = default;

    template <typename T>
    struct KeyOrder
    {
        bool operator() (const std::pair<const T*, int>& a, const std::pair<const T*, int>& b) const noexcept
        {
            if (a.first != b.first)
                return std::less<const T*>() (a.first, b.first);
            return a.second < b.second;
        }
    };

    template <typename T>
    struct Store
    {
        std::mutex lock;
        std::map<std::pair<const T*, int>, std::vector<T>, KeyOrder<T>> kernels;
    };

    Store<double> doubleStore;
    Store<float> floatStore;
};

/** The cached minimum-phase kernel of a table of n doubles. */
const std::vector<double>& minPhaseKernelFor (const double* table, int n);

/** The cached minimum-phase kernel of a table of n floats. */
const std::vector<float>& minPhaseKernelForFloat (const float* table, int n);
