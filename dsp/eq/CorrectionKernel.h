#pragma once

#include <array>
#include <complex>
#include <vector>

/** The grid the natural-phase correction is computed on: a 512-point transform, so 257
    bins from 0 to the Nyquist frequency, with its cosine and sine tables. */
struct CorrectionKernelGrid
{
    int binCount = 257;       // K = kernelLength / 2 + 1
    int kernelLength = 512;   // L
    std::vector<double> cosTable;   // cos (2 pi n / L), n = 0 .. L-1
    std::vector<double> sinTable;   // sin (2 pi n / L), n = 0 .. L-1
};

/** The 257-bin, 512-sample grid with its tables filled. */
CorrectionKernelGrid makeCorrectionKernelGrid();

/** Complex correction per bin, bin k at k x sampleRate / L. An empty spectrum stands
    for 1 at every bin (a channel group with no corrected band). */
using CorrectionSpectrum = std::vector<std::complex<double>>;

/** The real kernel of the product first x second: the top nine bins are tapered (their
    phase faded towards 0 at the Nyquist bin, large phases damped in magnitude), the
    spectrum is transformed back to L samples, and the result is rotated so that time 0
    lies at sample L/2 (256), the non-causal half first. A bin that is not finite, or
    missing from a short spectrum, counts as 1. The kernel is resized to L. */
void buildCorrectionKernel (const CorrectionKernelGrid& grid, const CorrectionSpectrum& first,
                            const CorrectionSpectrum& second, std::vector<double>& kernel);

/** The same for one spectrum alone. */
void buildCorrectionKernel (const CorrectionKernelGrid& grid, const CorrectionSpectrum& only,
                            std::vector<double>& kernel);

/** The five accumulators of the correction, one per band placement. */
enum class CorrectionPlacement { left = 0, right = 1, stereo = 2, mid = 3, side = 4 };

struct CorrectionAccumulators
{
    std::array<CorrectionSpectrum, 5> spectra;   // indexed by CorrectionPlacement

    const CorrectionSpectrum& operator[] (CorrectionPlacement p) const noexcept { return spectra[(size_t) p]; }
    CorrectionSpectrum& operator[] (CorrectionPlacement p) noexcept { return spectra[(size_t) p]; }
};

/** Which accumulators a kernel is built from. The both-channel (stereo) group is part
    of every kernel that drives a left, right, mid or side output together with it;
    the mid and side groups alone serve the two-set correction. */
enum class CorrectionPairing
{
    stereoTimesMid,
    stereoTimesSide,
    stereoTimesLeft,
    stereoTimesRight,
    stereoTimesLeftOrRight,   // left for index 0, right for index 1
    midAlone,
    sideAlone
};

/** The kernel of one pairing of the accumulators; leftOrRight (0 left, 1 right,
    clamped) is read only by stereoTimesLeftOrRight. */
void buildCorrectionKernel (const CorrectionKernelGrid& grid, const CorrectionAccumulators& accumulators,
                            CorrectionPairing pairing, std::vector<double>& kernel, int leftOrRight = 0);
