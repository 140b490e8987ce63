#include "dsp/eq/CorrectionKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int L = 512;
constexpr int K = 257;

using Complex = std::complex<double>;

CorrectionSpectrum constantSpectrum (Complex value)
{
    return CorrectionSpectrum ((size_t) K, value);
}

CorrectionSpectrum singleBin (int bin, Complex value)
{
    auto s = constantSpectrum (0.0);
    s[(size_t) bin] = value;
    return s;
}

/** Undoes the centring: sample n of the correction, time 0 at n = 0. */
double uncentred (const std::vector<double>& kernel, int n)
{
    return kernel[(size_t) ((n + L / 2) % L)];
}

/** Bin k of the kernel's 512-point transform, taken from the uncentred samples. */
Complex binOfKernel (const std::vector<double>& kernel, int k)
{
    Complex acc;
    for (int n = 0; n < L; ++n)
        acc += uncentred (kernel, n) * std::polar (1.0, -2.0 * pi * k * n / L);
    return acc;
}

void expectUnitImpulseAtCentre (const std::vector<double>& kernel)
{
    ASSERT_EQ (kernel.size(), (size_t) L);
    for (int n = 0; n < L; ++n)
        ASSERT_NEAR (kernel[(size_t) n], n == 256 ? 1.0 : 0.0, 1e-12) << "sample " << n;
}
} // namespace

//==============================================================================
TEST (CorrectionKernel, NeutralSpectraGiveAUnitImpulseAtTheCentre)
{
    const auto grid = makeCorrectionKernelGrid();
    std::vector<double> kernel { 5.0 };   // resized in place

    buildCorrectionKernel (grid, CorrectionSpectrum {}, CorrectionSpectrum {}, kernel);
    expectUnitImpulseAtCentre (kernel);

    buildCorrectionKernel (grid, constantSpectrum (1.0), constantSpectrum (1.0), kernel);
    expectUnitImpulseAtCentre (kernel);

    buildCorrectionKernel (grid, CorrectionSpectrum {}, kernel);
    expectUnitImpulseAtCentre (kernel);

    CorrectionAccumulators unused;
    for (auto pairing : { CorrectionPairing::stereoTimesMid, CorrectionPairing::sideAlone })
    {
        buildCorrectionKernel (grid, unused, pairing, kernel);
        expectUnitImpulseAtCentre (kernel);
    }
}

//==============================================================================
struct SingleBinCase
{
    int bin;
    double rho, phi;            // the bin given to the builder
    double rhoOut, phiOut;      // what the taper leaves of it
};

class CorrectionKernelSingleBin : public ::testing::TestWithParam<SingleBinCase> {};

TEST_P (CorrectionKernelSingleBin, MatchesTheClosedFormInverseTransform)
{
    const auto c = GetParam();
    const auto grid = makeCorrectionKernelGrid();
    std::vector<double> kernel;

    // One bin k of value r e^(i p) inverts to (2 r / L) cos (2 pi k n / L + p).
    buildCorrectionKernel (grid, singleBin (c.bin, std::polar (c.rho, c.phi)), kernel);
    for (int n = 0; n < L; ++n)
        ASSERT_NEAR (uncentred (kernel, n), 2.0 * c.rhoOut / L * std::cos (2.0 * pi * c.bin * n / L + c.phiOut), 1e-12)
            << "sample " << n;

    // The product form multiplies bin by bin: a second spectrum of 2 doubles it.
    buildCorrectionKernel (grid, singleBin (c.bin, std::polar (c.rho, c.phi)), constantSpectrum (2.0), kernel);
    for (int n = 0; n < L; ++n)
        ASSERT_NEAR (uncentred (kernel, n), 4.0 * c.rhoOut / L * std::cos (2.0 * pi * c.bin * n / L + c.phiOut), 1e-12)
            << "sample " << n;
}

INSTANTIATE_TEST_SUITE_P (Bins, CorrectionKernelSingleBin, ::testing::Values (
    SingleBinCase { 1, 1.0, 0.7, 1.0, 0.7 },
    SingleBinCase { 37, 0.5, -2.0, 0.5, -2.0 },
    SingleBinCase { 200, 3.0, 3.0, 3.0, 3.0 },
    SingleBinCase { 247, 1.0, 1.5, 1.0, 1.5 },    // just below the tapered bins
    SingleBinCase { 250, 0.8, 0.0, 0.8, 0.0 },    // phase 0 passes a tapered bin unchanged
    // A phase of pi at bin 255: damped by exp (-0.01192 pi^2), about 0.889, turned to 0.22613 pi.
    SingleBinCase { 255, 1.0, pi, std::exp (-0.01192 * pi * pi), 0.22613 * pi }));

TEST (CorrectionKernel, PhaseOfPiAtBin255IsDampedToAbout0889)
{
    EXPECT_NEAR (std::exp (-0.01192 * pi * pi), 0.889, 5e-4);
}

//==============================================================================
TEST (CorrectionKernel, TopNineBinsTakeTheirTaperConstants)
{
    const double phaseKeep[9] = { 0.00393, 0.02354, 0.07051, 0.14872, 0.25816, 0.39883, 0.57073, 0.77387, 1.0 };
    const double magnitudeDamp[9] = { -0.00011, -0.00027, -0.00088, -0.00201, -0.00367, -0.00586, -0.00861, -0.01192, -0.01142 };

    const auto grid = makeCorrectionKernelGrid();
    const double phi = 1.2, rho = 0.6;
    for (int j = 0; j < 9; ++j)
    {
        const int bin = 248 + j;
        std::vector<double> kernel;
        buildCorrectionKernel (grid, singleBin (bin, std::polar (rho, phi)), CorrectionSpectrum {}, kernel);

        const double rhoExpected = rho * std::exp (magnitudeDamp[j] * phi * phi);
        const double phiExpected = (1.0 - phaseKeep[j]) * phi;
        const Complex got = binOfKernel (kernel, bin);
        // Bins 1 .. 255 come back as they were given; the Nyquist bin appears twice over
        // in the sum and carries its real part alone.
        const Complex expected = bin < 256 ? std::polar (rhoExpected, phiExpected)
                                           : Complex (rhoExpected * std::cos (phiExpected), 0.0);
        EXPECT_NEAR (got.real(), expected.real(), 1e-12) << "bin " << bin;
        EXPECT_NEAR (got.imag(), expected.imag(), 1e-12) << "bin " << bin;
    }
}

TEST (CorrectionKernel, NyquistBinEndsRealEvenWithAnImaginaryPart)
{
    const auto grid = makeCorrectionKernelGrid();
    std::vector<double> kernel;
    buildCorrectionKernel (grid, singleBin (256, Complex (0.3, 0.4)), kernel);
    // Phase fully removed (keep factor 1.0): only the damped magnitude remains.
    const double phi = std::atan2 (0.4, 0.3);
    const double rhoOut = 0.5 * std::exp (-0.01142 * phi * phi);
    for (int n = 0; n < L; ++n)
        ASSERT_NEAR (uncentred (kernel, n), ((n & 1) != 0 ? -rhoOut : rhoOut) / L, 1e-12) << n;
}

TEST (CorrectionKernel, NonFiniteBinsCountAsNoCorrection)
{
    const auto grid = makeCorrectionKernelGrid();
    auto spectrum = constantSpectrum (1.0);
    spectrum[40] = Complex (std::nan (""), 0.0);
    spectrum[41] = Complex (INFINITY, 1.0);
    std::vector<double> kernel;
    buildCorrectionKernel (grid, spectrum, kernel);
    expectUnitImpulseAtCentre (kernel);
}

//==============================================================================
struct PairingCase
{
    CorrectionPairing pairing;
    int leftOrRight;
    double centre;   // product of the chosen accumulators' constant gains
};

class CorrectionKernelPairing : public ::testing::TestWithParam<PairingCase> {};

TEST_P (CorrectionKernelPairing, MultipliesTheNamedAccumulators)
{
    const auto c = GetParam();
    const auto grid = makeCorrectionKernelGrid();

    // Constant real gains per placement: the kernel is that gain times a unit impulse.
    CorrectionAccumulators acc;
    acc[CorrectionPlacement::left] = constantSpectrum (2.0);
    acc[CorrectionPlacement::right] = constantSpectrum (3.0);
    acc[CorrectionPlacement::stereo] = constantSpectrum (5.0);
    acc[CorrectionPlacement::mid] = constantSpectrum (7.0);
    acc[CorrectionPlacement::side] = constantSpectrum (11.0);

    std::vector<double> kernel;
    buildCorrectionKernel (grid, acc, c.pairing, kernel, c.leftOrRight);
    ASSERT_EQ (kernel.size(), (size_t) L);
    for (int n = 0; n < L; ++n)
        ASSERT_NEAR (kernel[(size_t) n], n == 256 ? c.centre : 0.0, 1e-11) << "sample " << n;

    // An accumulator that no band used reads as 1.
    acc[CorrectionPlacement::stereo].clear();
    buildCorrectionKernel (grid, acc, c.pairing, kernel, c.leftOrRight);
    const bool withStereo = c.pairing != CorrectionPairing::midAlone && c.pairing != CorrectionPairing::sideAlone;
    EXPECT_NEAR (kernel[256], withStereo ? c.centre / 5.0 : c.centre, 1e-11);
}

INSTANTIATE_TEST_SUITE_P (SevenForms, CorrectionKernelPairing, ::testing::Values (
    PairingCase { CorrectionPairing::stereoTimesMid, 0, 35.0 },
    PairingCase { CorrectionPairing::stereoTimesSide, 0, 55.0 },
    PairingCase { CorrectionPairing::stereoTimesLeft, 0, 10.0 },
    PairingCase { CorrectionPairing::stereoTimesRight, 0, 15.0 },
    PairingCase { CorrectionPairing::stereoTimesLeftOrRight, 0, 10.0 },
    PairingCase { CorrectionPairing::stereoTimesLeftOrRight, 1, 15.0 },
    PairingCase { CorrectionPairing::midAlone, 0, 7.0 },
    PairingCase { CorrectionPairing::sideAlone, 0, 11.0 }));
