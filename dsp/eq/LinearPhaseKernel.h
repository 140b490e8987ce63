#pragma once

#include "dsp/eq/PhaseKernelBands.h"
#include "dsp/eq/RealFft.h"

#include <array>
#include <atomic>
#include <complex>
#include <memory>
#include <vector>

/** What the linear-phase kernel is built from: the bands left to it, the kernel length
    N (a power of two) and the number of channel sets (2 when its bands mix Left/Right
    with Mid/Side placements on a stereo bus). */
struct LinearKernelRequest
{
    double sampleRate = 48000.0;
    int length = 4096;            // N
    int sets = 1;                 // 1 or 2
    int rateFactor = 1;           // 1, 2, 4 or 8: the kernel starts after rateFactor x 1024 zeros per set
    std::vector<PhaseKernelBand> bands;   // in band order; muted bands are listed and add nothing
};

/** Builds the linear-phase kernel: every band's magnitude response multiplied per channel
    group on an N-point grid, turned into one long zero-phase FIR filter (Hann-windowed,
    centred at N/2) per path, so the bands keep their magnitudes and lose all phase
    distortion at the price of a fixed delay.

    With one set: each kernel holds rateFactor x 1024 zeros and then the N taps; the
    delay is rateFactor x 1024 + N/2. With two sets (Left/Right and Mid/Side bands
    together): four true-stereo kernels of 2 (N + rateFactor x 1024) samples, the
    Left/Right and Mid/Side filters convolved into each other, with twice that delay.

    A plain record that keeps what is costly to make between builds: the transform,
    its measured gain, the window and each basic band's magnitude response, recomputed
    only when that band's design inputs, the grid or the rate change. One builder is used
    by one thread at a time. */
class LinearPhaseKernelBuilder
{
public:
    static constexpr int maxBands = 100;

    LinearPhaseKernelBuilder();
    ~LinearPhaseKernelBuilder();

    LinearPhaseKernelBuilder (const LinearPhaseKernelBuilder&) = delete;
    LinearPhaseKernelBuilder& operator= (const LinearPhaseKernelBuilder&) = delete;

    /** Builds the kernels of a request into `out`. False (and `out` emptied) when the
        request cannot be built: a rate that is not above 0, a length that is not a power
        of two of at least 16, or a build abandoned through `cancel`. `cancel` is read
        between the costly steps; a set flag makes the build give up early. */
    bool build (const LinearKernelRequest& request, PhaseKernelSet& out,
                const std::atomic<bool>* cancel = nullptr);

    /** The delay in samples of the kernels a request builds. */
    static int latencyOf (const LinearKernelRequest& request) noexcept;

private:
    struct BandMagnitudeCache
    {
        int shape = -1, slope = 0, length = 0;
        double frequency = 0.0, gain = 0.0, q = 0.0, rate = 0.0;
        std::vector<double> magnitudes;   // N/2 + 1
    };

    bool cancelled (const std::atomic<bool>* cancel) const noexcept;
    void prepareTransform (int order);
    void prepareWindow (int length);
    void preparePhasors (int length);
    const std::vector<double>& basicBandMagnitudes (const PhaseKernelBand& band, double rate, int length);
    void multiplyCreativeBand (const PhaseKernelBand& band, double rate, std::vector<double>& into);
    /** Step of every kernel: the zero-phase N-tap kernel of a magnitude spectrum V
        (N/2 + 1 values), written to out[0 .. N-1]. Signed values keep their sign. */
    void zeroPhaseKernel (const std::vector<double>& V, int length, double* out);

    std::array<BandMagnitudeCache, maxBands> bandCache;
    std::unique_ptr<RealFftDouble> fft;
    int fftOrder = -1;
    double ifftGain = 1.0;
    int ifftGainOrder = -1;
    std::vector<double> window;
    int windowLength = 0;
    std::vector<std::complex<double>> phasors;   // e^(-j 2 pi j / N), j = 0 .. N/2
    int phasorLength = 0;

    // Work areas kept between builds.
    std::array<std::vector<double>, 5> accumulators;
    std::array<bool, 5> groupUsed {};
    std::vector<double> values;
    std::array<std::vector<double>, 4> baseKernels;
    std::array<std::vector<std::complex<double>>, 4> spectra;
};
