/*
 * Turns a set of equaliser bands into symmetric FIR kernels that apply the bands' magnitudes with
 * a constant delay. Each unmuted band multiplies its magnitude curve into the accumulator of its
 * channel group, and the groups are then combined into one, two or four channel paths. Every path
 * or factor becomes a kernel by inverse FFT, rotation to the middle and windowing. With two sets,
 * the Left/Right and Mid/Side kernels are made apart and convolved through their spectra. The
 * transform, window and phasors are shared state that build() must prepare for the current length
 * before any kernel is computed.
 */
#include "dsp/eq/LinearPhaseKernel.h"

#include "dsp/eq/BandAnalogModel.h"
#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    constexpr double magnitudeLimit = 1.0e8;

    bool isPowerOfTwo (int x) noexcept { return x > 0 && (x & (x - 1)) == 0; }

    int ceilLog2 (int x) noexcept
    {
        int order = 0;
        while ((1 << order) < x)
            ++order;
        return order;
    }

    double finiteOr (double x, double fallback) noexcept { return std::isfinite (x) ? x : fallback; }
}

LinearPhaseKernelBuilder::LinearPhaseKernelBuilder() = default;
LinearPhaseKernelBuilder::~LinearPhaseKernelBuilder() = default;

int LinearPhaseKernelBuilder::latencyOf (const LinearKernelRequest& r) noexcept
{
    // Index of the kernel's centre tap. One set with rateFactor 1 and length 4096 gives 1024 +
    // 2048 = 3072. It agrees with build() for sets of 1 or 2 and a rateFactor of at least 1, the
    // values build() otherwise falls back to.
    return r.sets * (r.rateFactor * 1024 + r.length / 2);
}

bool LinearPhaseKernelBuilder::cancelled (const std::atomic<bool>* cancel) const noexcept
{
    // A null flag means the build cannot be cancelled. Relaxed order is enough because no other
    // data is read on the strength of the flag.
    return cancel != nullptr && cancel->load (std::memory_order_relaxed);
}

void LinearPhaseKernelBuilder::prepareTransform (int order)
{
    if (fft == nullptr || fftOrder != order)
    {
        fft = std::make_unique<RealFftDouble> (order);
        fftOrder = order;
    }

    // The inverse transform's gain, measured on a flat spectrum rather than assumed, so
    // a flat band set gives a kernel of exactly unit gain whatever the FFT's scaling.
    if (ifftGainOrder != order)
    {
        const int bins = fft->binCount();
        std::fill (fft->binData(), fft->binData() + bins, std::complex<double> (1.0, 0.0));
        fft->inverse();
        // A flat spectrum inverts to a single impulse at sample 0, so its height is the
        // transform's gain. A height of 4096 would give a correction of 1/4096.
        const double x0 = fft->timeData()[0];
        ifftGain = std::abs (x0) > 1.0e-12 ? 1.0 / x0 : 1.0;
        ifftGainOrder = order;
    }
}

void LinearPhaseKernelBuilder::prepareWindow (int length)
{
    if (windowLength == length)
        return;
    window.resize ((size_t) length);
    // Dividing by length, not length - 1, puts the value 1 exactly at length / 2, where the
    // kernel's peak lies, and 0 at the first tap.
    for (int n = 0; n < length; ++n)
        window[(size_t) n] = 0.5 - 0.5 * std::cos (twoPi * n / length);
    windowLength = length;
}

void LinearPhaseKernelBuilder::preparePhasors (int length)
{
    if (phasorLength == length)
        return;
    const int bins = length / 2 + 1;
    phasors.resize ((size_t) bins);
    // z^-1 at bin j, on the same frequency grid j * rate / length that the basic bands are sampled
    // on.
    for (int j = 0; j < bins; ++j)
        phasors[(size_t) j] = std::polar (1.0, -twoPi * j / length);
    phasorLength = length;
}

const std::vector<double>& LinearPhaseKernelBuilder::basicBandMagnitudes (const PhaseKernelBand& band, double rate, int length)
{
    // The key is compared in full, so bands that land on the same slot replace each other's curve
    // but never read a wrong one. The returned reference holds until the next call that refills
    // the slot.
    auto& cache = bandCache[(size_t) std::clamp (band.band, 0, maxBands - 1)];
    const bool same = cache.shape == band.shape && cache.slope == band.slope && cache.length == length
                      && cache.frequency == band.frequency && cache.gain == band.gainDb && cache.q == band.q
                      && cache.rate == rate;
    if (same)
        return cache.magnitudes;

    BandAnalogModel model;
    model.setup (band.shape, rate, band.frequency, band.gainDb, band.q, band.slope);
    const int bins = length / 2 + 1;
    cache.magnitudes.resize ((size_t) bins);
    for (int j = 0; j < bins; ++j)
        cache.magnitudes[(size_t) j] = finiteOr (std::abs (model.responseAt (j * rate / length)), 1.0);

    cache.shape = band.shape;
    cache.slope = band.slope;
    cache.length = length;
    cache.frequency = band.frequency;
    cache.gain = band.gainDb;
    cache.q = band.q;
    cache.rate = rate;
    return cache.magnitudes;
}

void LinearPhaseKernelBuilder::multiplyCreativeBand (const PhaseKernelBand& band, double rate, std::vector<double>& into)
{
    // The response comes from the digital cascade, evaluated on the unit circle with its phase
    // dropped. It is computed anew on each build, and into must have as many bins as the phasors.
    const auto cascade = designBandFilter (band.shape, rate, band.frequency, band.gainDb, band.q, band.slope, &band.spec);
    const int bins = (int) into.size();
    for (int j = 0; j < bins; ++j)
    {
        const auto z = phasors[(size_t) j];
        const auto z2 = z * z;
        double magnitude = 1.0;
        for (int s = 0; s < cascade.count; ++s)
        {
            const auto& c = cascade.sections[(size_t) s];
            const double num = std::abs (c.b0 + c.b1 * z + c.b2 * z2);
            const double den = std::abs (1.0 + c.a1 * z + c.a2 * z2);
            magnitude *= den > 0.0 ? num / den : 1.0;
        }
        into[(size_t) j] *= finiteOr (magnitude, 1.0);
    }
}

void LinearPhaseKernelBuilder::zeroPhaseKernel (const std::vector<double>& V, int length, double* out)
{
    const int M = fft->size();
    // 1 for one set, 2 for two sets, where the transform is twice the kernel length. Filling every
    // second bin then repeats the kernel twice at half height, which the factor spacing in scale
    // makes up for.
    const int spacing = M / length;
    const int bins = length / 2 + 1;
    auto* spectrum = fft->binData();
    std::fill (spectrum, spectrum + fft->binCount(), std::complex<double> {});
    // Signed values pass with their sign: the Mid/Side cross kernels are half the
    // difference of two magnitudes and go negative wherever the Side group is louder.
    for (int j = 0; j < bins; ++j)
        spectrum[(size_t) (j * spacing)] = std::clamp (finiteOr (V[(size_t) j], 0.0), -magnitudeLimit, magnitudeLimit);
    fft->inverse();

    const double* x = fft->timeData();
    const double scale = ifftGain * spacing;
    // A real spectrum gives a signal symmetric about sample 0; the rotation moves that centre to
    // length / 2. With length 16 and M = 32, tap 0 reads x[24], tap 8 reads x[0] and tap 15 reads
    // x[7].
    for (int n = 0; n < length; ++n)
        out[n] = x[(M + n - length / 2) % M] * scale * window[(size_t) n];
}

bool LinearPhaseKernelBuilder::build (const LinearKernelRequest& r, PhaseKernelSet& out, const std::atomic<bool>* cancel)
{
    // A false return can leave out empty or partly filled, so its kernels may be used only after
    // true.
    out = PhaseKernelSet {};
    const int N = r.length;
    if (! (r.sampleRate > 0.0) || ! std::isfinite (r.sampleRate) || ! isPowerOfTwo (N) || N < 16)
        return false;

    const int B = N / 2 + 1;
    const int S = r.sets == 2 ? 2 : 1;
    const int leading = std::max (1, r.rateFactor) * 1024;
    // Two sets need the doubled size because convolving two kernels of N taps gives 2N - 1
    // samples, which would wrap round in a transform of N.
    const int order = ceilLog2 (N) + (S == 2 ? 1 : 0);

    prepareTransform (order);
    prepareWindow (N);
    preparePhasors (N);

    // One magnitude accumulator per channel group; a group no band uses reads as 1.
    for (int g = 0; g < 5; ++g)
        groupUsed[(size_t) g] = false;
    for (const auto& band : r.bands)
    {
        if (band.muted)
            continue;
        if (cancelled (cancel))
            return false;

        const int g = std::clamp (band.placement, 0, 4);
        auto& A = accumulators[(size_t) g];
        if (! groupUsed[(size_t) g])
        {
            A.assign ((size_t) B, 1.0);
            groupUsed[(size_t) g] = true;
        }

        if (band.shape < BandShape::creativeBase)
        {
            const auto& magnitudes = basicBandMagnitudes (band, r.sampleRate, N);
            for (int j = 0; j < B; ++j)
                A[(size_t) j] *= magnitudes[(size_t) j];
        }
        else
        {
            multiplyCreativeBand (band, r.sampleRate, A);
        }
    }

    auto group = [this] (int g, int j) noexcept { return groupUsed[(size_t) g] ? accumulators[(size_t) g][(size_t) j] : 1.0; };
    const bool msUsed = groupUsed[groupMid] || groupUsed[groupSide];
    const bool lrUsed = groupUsed[groupLeft] || groupUsed[groupRight];

    if (S == 1)
    {
        // Mid/Side use decides first, since its four paths can also carry the Left/Right gains;
        // two paths cannot carry a Mid/Side difference.
        out.routing = msUsed ? 2 : (lrUsed ? 1 : 0);
        out.count = msUsed ? 4 : (lrUsed ? 2 : 1);
        out.length = N + leading;

        values.resize ((size_t) B);
        baseKernels[0].resize ((size_t) N);
        for (int k = 0; k < out.count; ++k)
        {
            if (cancelled (cancel))
                return false;

            for (int j = 0; j < B; ++j)
            {
                const double st = group (groupStereo, j), left = group (groupLeft, j), right = group (groupRight, j);
                // Mid and Side gains act on left and right as a matrix with half their sum on the
                // direct paths and half their difference on the crossed ones. Mid 2 and Side 1
                // give 1.5 and 0.5; equal gains leave nothing crossing.
                const double avg = 0.5 * (group (groupMid, j) + group (groupSide, j));
                const double dif = 0.5 * (group (groupMid, j) - group (groupSide, j));
                double v = st;
                if (out.routing == 1)
                    v = k == 0 ? st * left : st * right;
                else if (out.routing == 2)
                    v = k == 0 ? avg * st * left : k == 1 ? dif * st * right : k == 2 ? dif * st * left : avg * st * right;
                values[(size_t) j] = v;
            }

            zeroPhaseKernel (values, N, baseKernels[0].data());
            auto& kernel = out.kernels[(size_t) k];
            kernel.assign ((size_t) out.length, 0.0f);
            for (int n = 0; n < N; ++n)
                kernel[(size_t) (leading + n)] = (float) baseKernels[0][(size_t) n];
        }
        return true;
    }

    // Two sets: the Left/Right filters and the Mid/Side filters as separate zero-phase
    // kernels, convolved into each other per true-stereo path.
    const int M = fft->size();   // 2N
    const int spectrumBins = fft->binCount();
    values.resize ((size_t) B);
    for (int k = 0; k < 4; ++k)
    {
        if (cancelled (cancel))
            return false;

        for (int j = 0; j < B; ++j)
        {
            const double st = group (groupStereo, j);
            values[(size_t) j] = k == 0 ? st * group (groupLeft, j)
                               : k == 1 ? st * group (groupRight, j)
                               : k == 2 ? group (groupMid, j) : group (groupSide, j);
        }
        auto& base = baseKernels[(size_t) k];
        base.resize ((size_t) N);
        zeroPhaseKernel (values, N, base.data());

        // Zeros up to 2N make the product of two spectra a linear convolution. The FFT buffer is
        // free to overwrite here because the kernel has already been copied into base.
        double* time = fft->timeData();
        std::copy (base.begin(), base.end(), time);
        std::fill (time + N, time + M, 0.0);
        fft->forward();
        // Copied out because the next pass reuses the transform's buffers.
        spectra[(size_t) k].assign (fft->binData(), fft->binData() + spectrumBins);
    }

    // Four paths are produced here even when no band uses Mid or Side; P2 and P3 are then equal
    // and the crossed kernels come out as zero.
    out.routing = 2;
    out.count = 4;
    out.length = 2 * (N + leading);
    const auto& P0 = spectra[0];
    const auto& P1 = spectra[1];
    const auto& P2 = spectra[2];
    const auto& P3 = spectra[3];
    for (int k = 0; k < 4; ++k)
    {
        if (cancelled (cancel))
            return false;

        auto* bins = fft->binData();
        for (int l = 0; l < spectrumBins; ++l)
        {
            const auto avg = 0.5 * (P2[(size_t) l] + P3[(size_t) l]);
            const auto dif = 0.5 * (P2[(size_t) l] - P3[(size_t) l]);
            bins[l] = k == 0 ? avg * P0[(size_t) l] : k == 1 ? dif * P1[(size_t) l]
                    : k == 2 ? dif * P0[(size_t) l] : avg * P1[(size_t) l];
        }
        fft->inverse();

        const double* y = fft->timeData();
        auto& kernel = out.kernels[(size_t) k];
        kernel.assign ((size_t) out.length, 0.0f);
        // No window or spacing factor is applied, as both factors already had them. Two centres at
        // N / 2 add up to N, so the peak lands at 2 * leading + N: with N = 4096 and leading =
        // 1024 that is 6144, the value of latencyOf().
        for (int n = 0; n < 2 * N - 1; ++n)
            kernel[(size_t) (2 * leading + n)] = (float) (y[n] * ifftGain);
    }
    return true;
}
