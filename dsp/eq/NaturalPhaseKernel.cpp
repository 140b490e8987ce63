/*
 * Builds the FIR kernels that bring the digital band filters closer to their analog models in
 * magnitude and phase. Each corrected band multiplies its analog-to-digital ratio into the
 * spectrum of its placement group, and kernels are made only once the loop over the bands has
 * finished. One set yields one, two or four kernels directly from the groups. Two sets combine
 * four group kernels as spectra into true-stereo paths, and there the responses of the Left/Right
 * bands also enter the cross paths.
 */
#include "dsp/eq/NaturalPhaseKernel.h"

#include "dsp/eq/BandAnalogModel.h"
#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/RealFft.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
    using Complex = std::complex<double>;
    constexpr double twoPi = 6.283185307179586476925286766559;

    constexpr int gridBins = 257;          // 0 .. Nyquist of a 512-point grid
    constexpr int gridLength = 512;
    constexpr int oneSetLength = 576;      // 64 zeros, then the 512-tap kernel
    constexpr int twoSetLength = 1152;     // 128 zeros, then 1024 taps
    constexpr int twoSetTransform = 2048;

    bool isFinite (Complex c) noexcept { return std::isfinite (c.real()) && std::isfinite (c.imag()); }

    /** The cascade's response at z^-1 = e^(-jw), given as the unit phasor z. */
    Complex cascadeAt (const BiquadCascade& cascade, Complex z) noexcept
    {
        const Complex z2 = z * z;
        Complex h = 1.0;
        for (int s = 0; s < cascade.count; ++s)
        {
            const auto& c = cascade.sections[(size_t) s];
            h *= (c.b0 + c.b1 * z + c.b2 * z2) / (1.0 + c.a1 * z + c.a2 * z2);
        }
        return h;
    }

    // Taps that would pass the end are dropped and a short kernel is padded with zeros. Both
    // layouts fit exactly: 64 + 512 = 576 and 128 + 1024 = 1152.
    void toFloatKernel (const std::vector<double>& taps, int leadingZeros, double scale, std::vector<float>& out, int length)
    {
        out.assign ((size_t) length, 0.0f);
        for (size_t n = 0; n < taps.size() && leadingZeros + (int) n < length; ++n)
            out[(size_t) leadingZeros + n] = (float) (taps[n] * scale);
    }

    // Kept for every unmuted Left or Right band, corrected or not, because the cross-path ratio
    // needs their whole digital response.
    struct LeftRightBand
    {
        int placement;
        BiquadCascade cascade;
    };
}

bool buildNaturalPhaseKernels (const NaturalCorrectionRequest& r, const CorrectionKernelGrid& grid, PhaseKernelSet& out)
{
    out = PhaseKernelSet {};
    const double fs = r.sampleRate;
    // The negated comparison rejects a NaN rate too, and `out` has already been emptied by then.
    if (! (fs > 0.0) || ! std::isfinite (fs))
        return false;

    CorrectionAccumulators C;
    std::vector<LeftRightBand> leftRight;
    leftRight.reserve (r.bands.size());

    for (const auto& band : r.bands)
    {
        if (band.muted)
            continue;
        const int p = std::clamp (band.placement, 0, 4);
        // An uncorrected band matters only through the Left/Right ratio, so in the other
        // placements it can be skipped before the costly design.
        if (! band.corrected && p >= 2)
            continue;

        const auto cascade = designBandFilter (band.shape, fs, band.frequency, band.gainDb, band.q, band.slope, &band.spec);
        if (p < 2)
            leftRight.push_back ({ p, cascade });
        if (! band.corrected)
            continue;

        BandAnalogModel model;
        model.setup (band.shape, fs, band.frequency, band.gainDb, band.q, band.slope);
        // A brickwall cut is corrected only where its digital output is above 0.01 (-40 dB). Bins
        // below the threshold keep their factor of 1.
        const bool brickwall = isCutBandType (band.shape) && band.slope == brickwallSlopeIndex;
        const double threshold = brickwall ? 0.01 : 1.0e-12;

        auto& spectrum = C.spectra[(size_t) p];
        // An empty spectrum marks a group that no corrected band uses, which `used` tests later.
        // Starting at 1 lets several bands multiply in.
        if (spectrum.empty())
            spectrum.assign ((size_t) gridBins, Complex (1.0, 0.0));

        for (int k = 0; k < gridBins; ++k)
        {
            const Complex hd = cascadeAt (cascade, std::polar (1.0, -twoPi * k / gridLength));
            const double magnitude = std::abs (hd);
            // Where the digital filter has (almost) no output there is nothing to correct.
            if (! (magnitude > threshold) || (k == 0 && magnitude < 1.0e-6))
                continue;

            // Bin k lies at k fs / 512, so at 48 kHz the step is 93.75 Hz and bin 256 is Nyquist.
            Complex factor = model.responseAt (k * fs / gridLength) / hd;
            if (! isFinite (factor))
                continue;
            const double size = std::abs (factor);
            // The cap shortens the factor but keeps its phase. It limits each band separately, not
            // the product of several bands.
            if (size > naturalCorrectionCap)
                factor *= naturalCorrectionCap / size;
            spectrum[(size_t) k] *= factor;
        }
    }

    auto used = [&C] (int g) { return ! C.spectra[(size_t) g].empty(); };
    const bool msUsed = used (groupMid) || used (groupSide);
    const bool lrUsed = used (groupLeft) || used (groupRight);
    std::vector<double> taps;

    if (r.sets != 2)
    {
        out.length = oneSetLength;
        if (msUsed)
        {
            std::vector<double> mid, side;
            buildCorrectionKernel (grid, C, CorrectionPairing::stereoTimesMid, mid);
            buildCorrectionKernel (grid, C, CorrectionPairing::stereoTimesSide, side);
            std::vector<double> sum (mid.size()), difference (mid.size());
            for (size_t n = 0; n < mid.size(); ++n)
            {
                // With M = (L + R) / 2 and S = (L - R) / 2, each output takes (mid + side) / 2 of
                // its own channel and (mid - side) / 2 of the other. Equal mid and side kernels
                // therefore cancel the cross paths.
                sum[n] = 0.5 * (mid[n] + side[n]);
                difference[n] = 0.5 * (mid[n] - side[n]);
            }
            out.routing = 2;
            out.count = 4;
            toFloatKernel (sum, 64, 1.0, out.kernels[0], oneSetLength);
            toFloatKernel (difference, 64, 1.0, out.kernels[1], oneSetLength);
            toFloatKernel (difference, 64, 1.0, out.kernels[2], oneSetLength);
            toFloatKernel (sum, 64, 1.0, out.kernels[3], oneSetLength);
        }
        else
        {
            // Without Left or Right corrections one kernel is enough; it is built even when no
            // group is in use.
            out.routing = lrUsed ? 1 : 0;
            out.count = lrUsed ? 2 : 1;
            for (int e = 0; e < out.count; ++e)
            {
                buildCorrectionKernel (grid, C, CorrectionPairing::stereoTimesLeftOrRight, taps, e);
                toFloatKernel (taps, 64, 1.0, out.kernels[(size_t) e], oneSetLength);
            }
        }
        return true;
    }

    // Two sets: each group's kernel as a 2048-point spectrum, combined per true-stereo path.
    std::vector<Complex> P[4];
    const CorrectionPairing pairings[4] { CorrectionPairing::stereoTimesLeft, CorrectionPairing::stereoTimesRight,
                                          CorrectionPairing::midAlone, CorrectionPairing::sideAlone };
    for (int i = 0; i < 4; ++i)
    {
        buildCorrectionKernel (grid, C, pairings[i], taps);
        P[i].assign ((size_t) twoSetTransform, Complex {});
        // Rotates the centre tap, index 256, to index 0 and wraps the earlier taps to the end (tap
        // 0 goes to 1792), so that multiplying spectra adds no delay.
        for (int n = 0; n < (int) taps.size(); ++n)
            P[i][(size_t) ((n - gridLength / 2 + twoSetTransform) % twoSetTransform)] = taps[(size_t) n];
        complexFftDouble (P[i].data(), twoSetTransform, false);
    }

    // The right bands over the left bands, for the paths that cross between channels.
    constexpr int halfBins = twoSetTransform / 2 + 1;
    std::vector<Complex> ratio ((size_t) halfBins, Complex (1.0, 0.0));
    for (int l = 0; l < halfBins; ++l)
    {
        const Complex z = std::polar (1.0, -twoPi * l / twoSetTransform);
        Complex left = 1.0, right = 1.0;
        for (const auto& band : leftRight)
            (band.placement == groupLeft ? left : right) *= cascadeAt (band.cascade, z);
        // Both sides must be clear of zero because one cross path multiplies by the ratio and the
        // other divides by it. Elsewhere the ratio stays 1.
        if (std::abs (left) > 1.0e-9 && std::abs (right) > 1.0e-9)
        {
            const Complex q = right / left;
            ratio[(size_t) l] = isFinite (q) ? q : Complex (1.0, 0.0);
        }
    }

    out.routing = 2;
    out.count = 4;
    out.length = twoSetLength;
    std::vector<Complex> y ((size_t) twoSetTransform);
    std::vector<double> kernel ((size_t) twoSetTransform / 2);
    for (int path = 0; path < 4; ++path)
    {
        for (int l = 0; l < halfBins; ++l)
        {
            const Complex avg = 0.5 * (P[2][(size_t) l] + P[3][(size_t) l]);
            const Complex dif = 0.5 * (P[2][(size_t) l] - P[3][(size_t) l]);
            const Complex R = ratio[(size_t) l];
            Complex v = path == 0 ? avg * P[0][(size_t) l]
                      : path == 1 ? dif * P[1][(size_t) l] * R
                      : path == 2 ? dif * P[0][(size_t) l] / R
                                  : avg * P[1][(size_t) l];
            // The DC and Nyquist bins of a real signal are real, and the other bins are mirrored
            // as conjugates, so the inverse transform is real apart from rounding.
            if (l == 0 || l == halfBins - 1)
                v = v.real();
            y[(size_t) l] = v;
            if (l > 0 && l < halfBins - 1)
                y[(size_t) (twoSetTransform - l)] = std::conj (v);
        }
        complexFftDouble (y.data(), twoSetTransform, true);
        // Undoes the rotation and keeps the middle 1024 samples: time 0 lands at index 512, then
        // at 640 behind the 128 zeros, twice the 64 + 256 of the one-set layout. The division
        // makes up for the unscaled inverse.
        for (int m = -512; m < 512; ++m)
            kernel[(size_t) (m + 512)] = y[(size_t) ((m + twoSetTransform) % twoSetTransform)].real() / twoSetTransform;
        toFloatKernel (kernel, 128, 1.0, out.kernels[(size_t) path], twoSetLength);
    }
    return true;
}
