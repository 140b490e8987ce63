/*
 * Turns one or two complex correction spectra into a real FIR kernel by a direct cosine and sine
 * sum over the grid's tables. The pairing form only picks accumulators and passes them to the
 * spectrum forms, which check the grid, fill a private array with one value per bin and give it to
 * kernelFromSpectrum to taper, transform and centre in place. A grid that fails the check, or a
 * pairing outside the enumeration, yields a unit impulse at the centre instead.
 */
#include "CorrectionKernel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int taperBins = 9;

// Per top bin (248 .. 256 on the 257-bin grid): the share of the phase that is removed,
// reaching all of it at the Nyquist bin, where a real kernel can carry no phase.
constexpr double taperPhaseKeep[taperBins] = { 0.00393, 0.02354, 0.07051, 0.14872, 0.25816,
                                               0.39883, 0.57073, 0.77387, 1.0 };

// Per top bin: magnitude damping per squared radian of phase, so bins that needed a
// large phase turn do not ring at the top of the band.
constexpr double taperMagnitudeDamp[taperBins] = { -0.00011, -0.00027, -0.00088, -0.00201, -0.00367,
                                                   -0.00586, -0.00861, -0.01192, -0.01142 };

constexpr double pi = 3.14159265358979323846;

bool gridIsUsable (const CorrectionKernelGrid& grid) noexcept
{
    // The smallest length accepted, 18, gives 10 bins, so the nine tapered ones are 1 to 9 and bin
    // 0 is never touched. The tables must hold a full turn of L entries because the transform
    // indexes them modulo L.
    const int L = grid.kernelLength;
    return L >= 2 * taperBins && L % 2 == 0 && grid.binCount == L / 2 + 1
        && static_cast<int> (grid.cosTable.size()) >= L && static_cast<int> (grid.sinTable.size()) >= L;
}

std::complex<double> binOf (const CorrectionSpectrum& s, int k) noexcept
{
    // 1 is the neutral factor: where one spectrum ends early, the product is the other spectrum
    // unchanged.
    if (s.empty() || k >= static_cast<int> (s.size()))
        return { 1.0, 0.0 };
    return s[(size_t) k];
}

/** Steps shared by every form: taper, real inverse transform, centring. X holds K bins. */
void kernelFromSpectrum (const CorrectionKernelGrid& grid, std::vector<std::complex<double>>& X,
                         std::vector<double>& kernel)
{
    const int L = grid.kernelLength;
    const int K = grid.binCount;

    // Each kernel sample sums over the bins, so a single NaN left here would spread to the whole
    // kernel. The test sees the finished product: one bad factor sets that bin to 1 whatever the
    // other factor was.
    for (auto& x : X)
        if (! std::isfinite (x.real()) || ! std::isfinite (x.imag()))
            x = { 1.0, 0.0 };

    for (int j = 0; j < taperBins; ++j)
    {
        auto& x = X[(size_t) (K - taperBins + j)];
        const double rho = std::abs (x);
        const double phi = std::atan2 (x.imag(), x.real());
        // The damping entries are negative, so this only lowers the magnitude. With phi = 2 at j =
        // 7 the factor is exp(-0.01192 x 4), about 0.953, and the phase shrinks to 0.22613 x 2,
        // about 0.45.
        const double rhoTapered = rho * std::exp (taperMagnitudeDamp[j] * phi * phi);
        const double phiTapered = (1.0 - taperPhaseKeep[j]) * phi;
        x = { rhoTapered * std::cos (phiTapered), rhoTapered * std::sin (phiTapered) };
    }
    X[(size_t) (K - 1)].imag (0.0);

    kernel.resize ((size_t) L);
    // Its phase is gone by now, so this value is never negative: an input of -1 (phi = pi) arrives
    // as about +0.893.
    const double nyquist = X[(size_t) (K - 1)].real();
    for (int n = 0; n < L; ++n)
    {
        double sum = 0.0;
        int index = 0;   // (k n) mod L, advanced by n per bin
        for (int k = 1; k <= K - 2; ++k)
        {
            // Both index and n are below L, so one subtraction is enough to wrap: for n = 300, k =
            // 2 gives 600 - 512 = 88.
            index += n;
            if (index >= L)
                index -= L;
            sum += X[(size_t) k].real() * grid.cosTable[(size_t) index] - X[(size_t) k].imag() * grid.sinTable[(size_t) index];
        }
        // A real signal's inner bins each have a conjugate mirror, hence the factor 2; bin 0 and
        // the Nyquist bin have none and count once. The Nyquist cosine is just +1 or -1 by the
        // parity of n.
        const double value = (X[0].real() + ((n & 1) != 0 ? -nyquist : nyquist) + 2.0 * sum) / L;
        // With L = 512, n = 0 lands at 256, n = 511 at 255 and n = 256 at 0.
        kernel[(size_t) ((n + L / 2) % L)] = value;
    }
}

void neutralKernel (const CorrectionKernelGrid& grid, std::vector<double>& kernel)
{
    // A negative length would become a huge size_t, so it is taken as 0 and gives an empty kernel.
    const int L = std::max (grid.kernelLength, 0);
    kernel.assign ((size_t) L, 0.0);
    if (L > 0)
        kernel[(size_t) (L / 2)] = 1.0;
}
} // namespace

CorrectionKernelGrid makeCorrectionKernelGrid()
{
    CorrectionKernelGrid grid;
    grid.cosTable.resize ((size_t) grid.kernelLength);
    grid.sinTable.resize ((size_t) grid.kernelLength);
    for (int n = 0; n < grid.kernelLength; ++n)
    {
        const double angle = 2.0 * pi * n / grid.kernelLength;
        grid.cosTable[(size_t) n] = std::cos (angle);
        grid.sinTable[(size_t) n] = std::sin (angle);
    }
    return grid;
}

void buildCorrectionKernel (const CorrectionKernelGrid& grid, const CorrectionSpectrum& first,
                            const CorrectionSpectrum& second, std::vector<double>& kernel)
{
    if (! gridIsUsable (grid))
    {
        neutralKernel (grid, kernel);
        return;
    }

    // The working copy is needed because kernelFromSpectrum overwrites its bins, while the
    // caller's spectra must stay as they are.
    std::vector<std::complex<double>> X ((size_t) grid.binCount);
    for (int k = 0; k < grid.binCount; ++k)
        X[(size_t) k] = binOf (first, k) * binOf (second, k);
    kernelFromSpectrum (grid, X, kernel);
}

void buildCorrectionKernel (const CorrectionKernelGrid& grid, const CorrectionSpectrum& only,
                            std::vector<double>& kernel)
{
    if (! gridIsUsable (grid))
    {
        neutralKernel (grid, kernel);
        return;
    }

    std::vector<std::complex<double>> X ((size_t) grid.binCount);
    for (int k = 0; k < grid.binCount; ++k)
        X[(size_t) k] = binOf (only, k);
    kernelFromSpectrum (grid, X, kernel);
}

void buildCorrectionKernel (const CorrectionKernelGrid& grid, const CorrectionAccumulators& accumulators,
                            CorrectionPairing pairing, std::vector<double>& kernel, int leftOrRight)
{
    using P = CorrectionPlacement;
    const auto& stereo = accumulators[P::stereo];

    switch (pairing)
    {
        case CorrectionPairing::stereoTimesMid:   buildCorrectionKernel (grid, stereo, accumulators[P::mid], kernel); return;
        case CorrectionPairing::stereoTimesSide:  buildCorrectionKernel (grid, stereo, accumulators[P::side], kernel); return;
        case CorrectionPairing::stereoTimesLeft:  buildCorrectionKernel (grid, stereo, accumulators[P::left], kernel); return;
        case CorrectionPairing::stereoTimesRight: buildCorrectionKernel (grid, stereo, accumulators[P::right], kernel); return;
        case CorrectionPairing::stereoTimesLeftOrRight:
            buildCorrectionKernel (grid, stereo, accumulators[leftOrRight >= 1 ? P::right : P::left], kernel);
            return;
        case CorrectionPairing::midAlone:  buildCorrectionKernel (grid, accumulators[P::mid], kernel); return;
        case CorrectionPairing::sideAlone: buildCorrectionKernel (grid, accumulators[P::side], kernel); return;
    }
    neutralKernel (grid, kernel);
}
