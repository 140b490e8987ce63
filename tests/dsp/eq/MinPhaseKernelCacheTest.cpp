#include "dsp/eq/MinPhaseKernelCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

std::vector<double> randomKernel (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> h ((size_t) n);
    for (auto& v : h)
        v = dist (rng);
    return h;
}

/** |H| of a kernel on `points` frequencies from 0 to Nyquist. */
std::vector<double> magnitudeResponse (const std::vector<double>& h, int points)
{
    std::vector<double> mag ((size_t) points);
    for (int k = 0; k < points; ++k)
    {
        const double w = pi * k / (points - 1);
        std::complex<double> acc;
        for (size_t n = 0; n < h.size(); ++n)
            acc += h[n] * std::polar (1.0, -w * (double) n);
        mag[(size_t) k] = std::abs (acc);
    }
    return mag;
}

// Tables of static storage, as the cache requires.
const double cachedTable[48] = { 0.05, 0.1, -0.2, 0.4, 1.0, 0.4, -0.2, 0.1, 0.05, 0.02 };
const float cachedFloatTable[32] = { 0.1f, 0.3f, 1.0f, 0.3f, 0.1f, -0.05f };
const double concurrentTable[64] = { 0.3, -0.6, 1.0, 0.2, -0.1 };
} // namespace

//==============================================================================
struct MinPhaseCase
{
    const char* name;
    bool lowpass;          // a windowed-sinc low pass, else white noise taps
    int length;
    int factor;
    double magnitudeTolerance;   // largest error of |H|, as a share of the peak
    double energyTolerance;      // largest shortfall of the partial energy, as a share of the total
};

static std::vector<double> testKernel (const MinPhaseCase& c)
{
    if (! c.lowpass)
        return randomKernel (c.length, (unsigned) c.length);

    std::vector<double> h ((size_t) c.length);
    const int n = c.length;
    for (int i = 0; i < n; ++i)
    {
        const double x = i - (n - 1) / 2.0;
        const double sinc = x == 0.0 ? 1.0 : std::sin (2.0 * pi * 0.1 * x) / (2.0 * pi * 0.1 * x);
        const double window = 0.42 - 0.5 * std::cos (2.0 * pi * i / (n - 1)) + 0.08 * std::cos (4.0 * pi * i / (n - 1));
        h[(size_t) i] = 0.2 * sinc * window;
    }
    return h;
}

class MinimumPhaseKernel : public ::testing::TestWithParam<MinPhaseCase> {};

TEST_P (MinimumPhaseKernel, KeepsTheMagnitudeAndFrontLoadsTheEnergy)
{
    const auto c = GetParam();
    const auto h = testKernel (c);
    const auto m = makeMinimumPhase (h.data(), c.length, c.factor);
    ASSERT_EQ (m.size(), h.size());

    // Same magnitude response: only the time aliasing of the cepstrum (smaller at a
    // larger factor) and the cut of the result to the table's length separate them.
    const auto magIn = magnitudeResponse (h, 1025);
    const auto magOut = magnitudeResponse (m, 1025);
    const double peak = *std::max_element (magIn.begin(), magIn.end());
    for (size_t k = 0; k < magIn.size(); ++k)
        ASSERT_NEAR (magOut[k], magIn[k], c.magnitudeTolerance * peak) << "frequency point " << k;

    // Minimum phase: of all kernels with this magnitude it has the most energy in its
    // first n samples, for every n; the total energy is the same.
    double partialIn = 0.0, partialOut = 0.0, totalIn = 0.0;
    for (double v : h)
        totalIn += v * v;
    for (size_t n = 0; n < h.size(); ++n)
    {
        partialIn += h[n] * h[n];
        partialOut += m[n] * m[n];
        ASSERT_GE (partialOut, partialIn - c.energyTolerance * totalIn) << "n = " << n;
    }
    EXPECT_NEAR (partialOut, totalIn, 10.0 * c.energyTolerance * totalIn);

    // The linear-phase low pass has its energy in the middle; its minimum-phase
    // version must have most of it at the start.
    if (c.lowpass)
    {
        double early = 0.0;
        for (size_t n = 0; n < h.size() / 8; ++n)
            early += m[n] * m[n];
        EXPECT_GT (early, 0.9 * totalIn);
    }
}

INSTANTIATE_TEST_SUITE_P (Kernels, MinimumPhaseKernel, ::testing::Values (
    MinPhaseCase { "noise16", false, 16, 32, 1e-3, 1e-5 },
    MinPhaseCase { "noise64", false, 64, 32, 1e-3, 1e-5 },
    MinPhaseCase { "noise100", false, 100, 8, 2e-3, 1e-4 },
    MinPhaseCase { "noise257", false, 257, 32, 2e-3, 1e-4 },
    MinPhaseCase { "lowpass2048", true, 2048, 32, 1e-3, 1e-4 },
    MinPhaseCase { "lowpass2048factor8", true, 2048, 8, 1e-2, 5e-3 }),
    [] (const ::testing::TestParamInfo<MinPhaseCase>& caseInfo) { return std::string (caseInfo.param.name); });

TEST (MinimumPhaseKernelShapes, MaximumPhasePairTurnsIntoItsMirror)
{
    // 0.5 + z^-1 has its zero at -2; the minimum-phase kernel with the same magnitude
    // is 1 + 0.5 z^-1.
    const double h[] = { 0.5, 1.0 };
    const auto m = makeMinimumPhase (h, 2, 32);
    EXPECT_NEAR (m[0], 1.0, 1e-6);
    EXPECT_NEAR (m[1], 0.5, 1e-6);
}

TEST (MinimumPhaseKernelShapes, AlreadyMinimumPhaseKernelsComeBackUnchanged)
{
    std::vector<double> impulse (64, 0.0);
    impulse[0] = 1.0;
    const auto a = makeMinimumPhase (impulse.data(), 64, 32);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR (a[i], impulse[i], 1e-9) << i;

    // A decaying exponential (one pole well inside the unit circle, cut short) is
    // minimum phase too.
    std::vector<double> decay (32);
    for (size_t i = 0; i < decay.size(); ++i)
        decay[i] = std::pow (0.5, (double) i);
    const auto b = makeMinimumPhase (decay.data(), 32, 32);
    for (size_t i = 0; i < b.size(); ++i)
        EXPECT_NEAR (b[i], decay[i], 1e-6) << i;
}

TEST (MinimumPhaseKernelShapes, ShortAndEmptyKernels)
{
    const double one[] = { -0.75 };
    EXPECT_EQ (makeMinimumPhase (one, 1, 32), std::vector<double> { -0.75 });
    EXPECT_TRUE (makeMinimumPhase (one, 0, 32).empty());

    const std::vector<double> zeros (40, 0.0);
    EXPECT_EQ (makeMinimumPhase (zeros.data(), 40, 32), zeros);

    std::vector<double> withNan = randomKernel (40, 9);
    withNan[7] = std::numeric_limits<double>::quiet_NaN();
    for (double v : makeMinimumPhase (withNan.data(), 40, 32))
        ASSERT_TRUE (std::isfinite (v));
}

TEST (MinimumPhaseKernelShapes, TransformSizeFollowsLengthAndFactor)
{
    struct Row { int n, factor, size; };
    for (const auto r : { Row { 2048, 8, 16384 }, Row { 256, 32, 8192 }, Row { 257, 32, 16384 },
                          Row { 100, 1, 8192 }, Row { 4096, 2, 16384 }, Row { 4096, 4, 16384 },
                          Row { 65536, 32, 2097152 } })
        EXPECT_EQ (minimumPhaseTransformSize (r.n, r.factor), r.size) << r.n << " taps, factor " << r.factor;

    // Factors below 4 compute exactly what factor 4 does.
    const auto h = randomKernel (3000, 12);
    EXPECT_EQ (makeMinimumPhase (h.data(), 3000, 1), makeMinimumPhase (h.data(), 3000, 4));
}

TEST (MinimumPhaseKernelShapes, FloatVersionMatchesTheDoubleOneToFloatRounding)
{
    const auto h = randomKernel (80, 13);
    const std::vector<float> hf (h.begin(), h.end());
    const auto md = makeMinimumPhase (std::vector<double> (hf.begin(), hf.end()).data(), 80, 8);
    const auto mf = makeMinimumPhaseFloat (hf.data(), 80, 8);
    ASSERT_EQ (mf.size(), md.size());
    for (size_t i = 0; i < mf.size(); ++i)
        EXPECT_EQ (mf[i], (float) md[i]);
}

//==============================================================================
TEST (MinPhaseKernelCache, SameKeyGivesTheSameStoredKernel)
{
    const auto& a = minPhaseKernelFor (cachedTable, 10);
    const auto& b = minPhaseKernelFor (cachedTable, 10);
    EXPECT_EQ (&a, &b);
    EXPECT_EQ (a, makeMinimumPhase (cachedTable, 10, 32));

    // The same table under another length is an entry of its own.
    const auto& longer = minPhaseKernelFor (cachedTable, 48);
    EXPECT_NE (&longer, &a);
    EXPECT_EQ (longer.size(), 48u);
    EXPECT_EQ (a.size(), 10u);

    const auto& f1 = minPhaseKernelForFloat (cachedFloatTable, 6);
    const auto& f2 = minPhaseKernelForFloat (cachedFloatTable, 6);
    EXPECT_EQ (&f1, &f2);
    EXPECT_EQ (f1, makeMinimumPhaseFloat (cachedFloatTable, 6, 32));
}

TEST (MinPhaseKernelCache, ConcurrentFirstRequestsShareOneKernel)
{
    constexpr int threads = 8;
    const std::vector<double>* seen[threads] = {};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back ([&seen, t] { seen[t] = &minPhaseKernelFor (concurrentTable, 64); });
    for (auto& th : pool)
        th.join();

    for (int t = 1; t < threads; ++t)
        EXPECT_EQ (seen[t], seen[0]);
    EXPECT_EQ (*seen[0], makeMinimumPhase (concurrentTable, 64, 32));
}
