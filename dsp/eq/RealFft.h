#pragma once

#include <complex>
#include <mutex>

/** Thin wrappers over FFTW for the transforms of the convolution engine and the
    minimum-phase construction.

    FFTW's planner is not thread-safe, so every plan in the process is created under
    `fftwPlannerMutex()`; any other code in the program that makes FFTW plans must take
    the same lock. Plans are made once per size and kept for the life of the process,
    so only the first object of a size pays for planning. Executing a plan takes no
    lock and allocates nothing, which makes `forward` and `inverse` safe on the audio
    thread; constructing an object allocates and locks, so it belongs to preparation. */
std::mutex& fftwPlannerMutex();

/** Real transform of 2^order float samples, out of place between two buffers that the
    object owns (aligned for FFTW's vector code). */
class RealFft
{
public:
    explicit RealFft (int order);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    int size() const noexcept { return length; }
    int binCount() const noexcept { return length / 2 + 1; }

    float* timeData() noexcept { return time; }
    std::complex<float>* binData() noexcept { return bins; }

    /** timeData (size samples) -> binData (size / 2 + 1 bins, non-negative frequencies). */
    void forward() noexcept;

    /** binData -> timeData, without scaling (a round trip multiplies by size).
        The bins are used as scratch and hold no meaning afterwards. */
    void inverse() noexcept;

private:
    int length = 0;
    float* time = nullptr;
    std::complex<float>* bins = nullptr;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};

/** The same in double precision, for the long transforms of kernel building. Plans
    are made by estimate, so a first use never spends seconds measuring. */
class RealFftDouble
{
public:
    explicit RealFftDouble (int order);
    ~RealFftDouble();

    RealFftDouble (const RealFftDouble&) = delete;
    RealFftDouble& operator= (const RealFftDouble&) = delete;

    int size() const noexcept { return length; }
    int binCount() const noexcept { return length / 2 + 1; }

    double* timeData() noexcept { return time; }
    std::complex<double>* binData() noexcept { return bins; }

    void forward() noexcept;
    /** Unscaled, and uses the bins as scratch, as in `RealFft::inverse`. */
    void inverse() noexcept;

private:
    int length = 0;
    double* time = nullptr;
    std::complex<double>* bins = nullptr;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};

/** In-place complex transform of n points (n a power of two, at least 1), forward with
    the negative exponent, inverse with the positive one, neither scaled. Takes the
    planner lock the first time a size is used; any alignment of data is accepted. */
void complexFftDouble (std::complex<double>* data, int n, bool inverse);
