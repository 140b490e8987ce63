/*
 * Checks two kinds of coefficient code against independent arithmetic: interpolation between rows
 * of a breakpoint table, and the design of third- and fourth-order state-space sections from
 * knob-dependent polynomial surfaces. Synthetic rows reveal which rows were blended and how. For
 * the sections, helpers build stable surfaces, design a section and evaluate the same surfaces as
 * an analog numerator and denominator. The tests then compare the section's response, or its
 * simulated step, with that analog ratio.
 */
#include "dsp/rack_tone/Ar4Sections.h"
#include "dsp/rack_tone/CoefficientRows.h"

#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

namespace
{
    using cd = std::complex<double>;
    constexpr double twoPi = 6.283185307179586476925286766559;

    /** Rows whose every coefficient names its row and column: R[k][c] = 100 k + c. */
    struct SyntheticRows
    {
        double rows[coefficientRowCount][coefficientRowLength];
        SyntheticRows()
        {
            for (int k = 0; k < coefficientRowCount; ++k)
                for (int c = 0; c < coefficientRowLength; ++c)
                    rows[k][c] = 100.0 * k + c;
        }
    };

    /** Surfaces of a stable band: the constant terms give a Hurwitz polynomial, the other
        eight terms of each surface a small knob dependence. */
    template <std::size_t Size>
    std::vector<std::array<double, 9>> syntheticSurfaces (const double (&constant)[Size], unsigned seed)
    {
        constexpr int Count = (int) Size;
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> d (-0.05, 0.05);
        std::vector<std::array<double, 9>> s ((size_t) Count);
        for (int j = 0; j < Count; ++j)
        {
            // Term 0 does not depend on the knobs. With both knobs in 0..1 the eight random terms
            // add at most 8 * 0.05 = 0.4. At worst hurwitz3 becomes 1.4, 2.1, 1.8, 1.4, and 2.1 *
            // 1.8 = 3.78 still exceeds 1.4 * 1.4 = 1.96, which keeps a cubic stable.
            s[(size_t) j][0] = constant[j];
            for (int c = 1; c < 9; ++c)
                s[(size_t) j][(size_t) c] = d (rng);
        }
        return s;
    }

    // Coefficients run in ascending powers, N + 1 of them, so index 0 is the constant term.
    template <int N>
    cd analogResponse (const double* num, const double* den, cd s)
    {
        cd n = 0.0, d = 0.0, sp = 1.0;
        for (int j = 0; j <= N; ++j)
        {
            n += num[j] * sp;
            d += den[j] * sp;
            sp *= s;
        }
        return n / d;
    }

    /** Dd + Cd (zI - Ad)^-1 Bd by solving (zI - Ad) v = Bd with complex elimination. */
    template <int N, typename Section>
    cd digitalResponse (const Section& sec, cd z)
    {
        constexpr std::size_t S = (std::size_t) N;
        // Augmented matrix: zI - Ad in the first N columns and Bd in the last, so row operations
        // act on both sides together.
        cd m[S][S + 1];
        for (int r = 0; r < N; ++r)
        {
            for (int c = 0; c < N; ++c)
                m[r][c] = (r == c ? z : cd (0.0)) - sec.Ad[r][c];
            m[r][N] = sec.Bd[r];
        }
        for (int k = 0; k < N; ++k)
        {
            int p = k;
            // Picks the largest remaining entry of column k as pivot, to avoid dividing by a zero
            // or tiny diagonal entry.
            for (int r = k + 1; r < N; ++r)
                if (std::abs (m[r][k]) > std::abs (m[p][k]))
                    p = r;
            std::swap (m[k], m[p]);
            // Clears column k above the pivot as well as below it. The left part ends up diagonal,
            // so each unknown is one division and no back substitution is needed.
            for (int r = 0; r < N; ++r)
                if (r != k)
                {
                    const cd f = m[r][k] / m[k][k];
                    for (int c = k; c <= N; ++c)
                        m[r][c] -= f * m[k][c];
                }
        }
        cd y = sec.Dd;
        for (int r = 0; r < N; ++r)
            y += sec.Cd[r] * m[r][N] / m[r][r];
        return y;
    }

    const double hurwitz3[4] = { 1.0, 2.5, 2.2, 1.0 };                       // s^3 + 2.2 s^2 + 2.5 s + 1
    const double hurwitz4[5] = { 1.0, 2.6131259, 3.4142136, 2.6131259, 1.0 }; // fourth-order Butterworth
}

//==============================================================================
struct RowCase { double x; int lowRow, highRow; double highWeight; };

// Each case holds a position, the two rows expected around it and the weight of the upper one. On
// a breakpoint or beyond an end, both indices name the same row.
class CoefficientRows : public ::testing::TestWithParam<RowCase> {};

TEST_P (CoefficientRows, BlendTheRowsAroundThePosition)
{
    const auto c = GetParam();
    const SyntheticRows r;
    double out[coefficientRowLength];
    interpolateCoefficientRows (hx69MidBreakpoints, r.rows, c.x, out);
    // For x = 0.01, halfway between the breakpoints 0 and 0.02, column 4 must be exactly 0.5 * 104
    // + 0.5 * 4 = 54.
    for (int k = 0; k < coefficientRowLength; ++k)
        EXPECT_EQ (out[k], c.highWeight * r.rows[c.highRow][k] + (1.0 - c.highWeight) * r.rows[c.lowRow][k]) << c.x << " " << k;
}

// Positions outside 0..1 clamp to the end rows: -3 gives row 0 and 7 gives row 16. NaN has to land
// on row 0.
INSTANTIATE_TEST_SUITE_P (Positions, CoefficientRows, ::testing::Values (
    RowCase { 0.0, 0, 0, 0.0 }, RowCase { 1.0, 16, 16, 1.0 }, RowCase { 0.01, 0, 1, 0.5 },
    RowCase { 0.02, 1, 1, 1.0 }, RowCase { 0.1, 3, 3, 1.0 }, RowCase { 0.5154, 9, 9, 1.0 },
    RowCase { 0.9308, 15, 15, 1.0 }, RowCase { -3.0, 0, 0, 0.0 }, RowCase { 7.0, 16, 16, 1.0 },
    RowCase { std::numeric_limits<double>::quiet_NaN(), 0, 0, 0.0 }));

TEST (CoefficientRows, EveryBreakpointReturnsItsRowExactly)
{
    const SyntheticRows r;
    double out[coefficientRowLength];
    for (int k = 0; k < coefficientRowCount; ++k)
    {
        interpolateCoefficientRows (hx69MidBreakpoints, r.rows, hx69MidBreakpoints[k], out);
        for (int c = 0; c < coefficientRowLength; ++c)
            ASSERT_EQ (out[c], r.rows[k][c]) << k << " " << c;
    }
    // Between two breakpoints the blend is linear in the position.
    const double x = 0.5 * (hx69MidBreakpoints[6] + hx69MidBreakpoints[7]);
    // Column 4 holds 604 in row 6 and 704 in row 7, so 654 is expected.
    interpolateCoefficientRows (hx69MidBreakpoints, r.rows, x, out);
    EXPECT_NEAR (out[4], 0.5 * (r.rows[6][4] + r.rows[7][4]), 1.0e-9);
}

//==============================================================================
TEST (Ar4Surfaces, NumeratorAtTheKnobsDenominatorAtTheMirroredKnobs)
{
    double surfaces[4][9] {};
    for (int j = 0; j < 4; ++j)
        for (int c = 0; c < 9; ++c)
            surfaces[j][c] = (j + 1) * 0.1 + c * 0.01;
    double num[4], den[4];
    ar4SurfaceFitA (surfaces, 0.2, 0.9, num, den);
    for (int j = 0; j < 4; ++j)
    {
        double expectNum = 0.0, expectDen = 0.0;
        for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q)
            {
                // Term 3p + q multiplies a^p * b^q: term 5 is a * b^2, here 0.2 * 0.81. The
                // denominator takes the same terms at 1 - 0.2 = 0.8 and 1 - 0.9 = 0.1.
                expectNum += surfaces[j][3 * p + q] * std::pow (0.2, p) * std::pow (0.9, q);
                expectDen += surfaces[j][3 * p + q] * std::pow (0.8, p) * std::pow (0.1, q);
            }
        EXPECT_NEAR (num[j], expectNum, 1.0e-14) << j;
        EXPECT_NEAR (den[j], expectDen, 1.0e-14) << j;
    }

    // Only constant terms: numerator and denominator agree at any knob positions.
    double constant[5][9] {};
    for (int j = 0; j < 5; ++j)
        constant[j][0] = hurwitz4[j];
    double numB[5], denB[5];
    ar4SurfaceFitB (constant, 0.13, 0.77, numB, denB);
    for (int j = 0; j < 5; ++j)
    {
        EXPECT_EQ (numB[j], hurwitz4[j]);
        EXPECT_EQ (denB[j], hurwitz4[j]);
    }
}

template <typename T> class Ar4Design : public ::testing::Test {};

struct OrderA { using Section = Ar4SectionA; static constexpr int N = 3; };
struct OrderB { using Section = Ar4SectionB; static constexpr int N = 4; };
using Orders = ::testing::Types<OrderA, OrderB>;
TYPED_TEST_SUITE (Ar4Design, Orders);

namespace
{
    // Designs the section and evaluates num and den from the same surfaces and knobs, so that a
    // test can compare the two. Order 3 fills four rows of raw and order 4 all five; the callers'
    // five-element arrays fit both.
    template <typename Order>
    void design (typename Order::Section& sec, const std::vector<std::array<double, 9>>& s, double a, double b,
                 double fs, double* num, double* den)
    {
        double raw[5][9];
        for (size_t j = 0; j < s.size(); ++j)
            for (size_t c = 0; c < 9; ++c)
                raw[j][c] = s[j][c];
        if constexpr (Order::N == 3)
        {
            ar4DesignSectionA (sec, raw, a, b, fs);
            ar4SurfaceFitA (raw, a, b, num, den);
        }
        else
        {
            ar4DesignSectionB (sec, raw, a, b, fs);
            ar4SurfaceFitB (raw, a, b, num, den);
        }
    }

    template <typename Order>
    std::vector<std::array<double, 9>> surfacesFor (unsigned seed)
    {
        if constexpr (Order::N == 3)
            return syntheticSurfaces (hurwitz3, seed);
        else
            return syntheticSurfaces (hurwitz4, seed);
    }
}

// At 0.5 the mirrored knob is also 0.5, so numerator and denominator are identical and the
// response is 1. The section must express that as a direct path of exactly 1 with nothing taken
// from its states.
TYPED_TEST (Ar4Design, CentreKnobsPassTheInputUnchanged)
{
    constexpr int N = TypeParam::N;
    typename TypeParam::Section sec;
    double num[5], den[5];
    design<TypeParam> (sec, surfacesFor<TypeParam> (3), 0.5, 0.5, 48000.0, num, den);
    for (int k = 0; k < N; ++k)
        EXPECT_EQ (sec.Cd[k], 0.0) << k;
    EXPECT_EQ (sec.Dd, 1.0);
}

TYPED_TEST (Ar4Design, KeepsTheAnalogDcGainAndMatchesItAtTheWarpedFrequency)
{
    constexpr int N = TypeParam::N;
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (auto [a, b] : { std::pair<double, double> { 0.2, 0.7 }, { 0.9, 0.1 }, { 0.0, 1.0 } })
        {
            typename TypeParam::Section sec;
            double num[5], den[5];
            design<TypeParam> (sec, surfacesFor<TypeParam> (11), a, b, fs, num, den);

            // DC: Dd + Cd (I - Ad)^-1 Bd = num[0] / den[0].
            EXPECT_NEAR (std::abs (digitalResponse<N> (sec, cd (1.0)) - num[0] / den[0]), 0.0, 1.0e-9) << fs;

            // At f the section matches the analog H at the bilinear-warped frequency.
            const double T = twoPi * 1000.0 / fs;
            // T is scaled so that s = j stands for 1 kHz. At 48 kHz, 1000 Hz maps to about
            // j1.0014, but 15000 Hz to about j22.87 instead of j15. The highest test frequency
            // stays below half the lowest rate.
            for (double f : { 50.0, 1000.0, 5000.0, 15000.0 })
            {
                const double w = twoPi * f / fs;
                const cd z = std::polar (1.0, w);
                const cd s (0.0, 2.0 / T * std::tan (w / 2.0));
                const cd expect = analogResponse<N> (num, den, s);
                EXPECT_LT (std::abs (digitalResponse<N> (sec, z) - expect), 1.0e-9 * std::max (1.0, std::abs (expect)))
                    << fs << " " << f;
            }
        }
}

// Settling needs stable poles as well as the right gain: an unstable section would grow over the
// 48000 steps instead of reaching num[0] / den[0].
TYPED_TEST (Ar4Design, TheSectionRunsAsDesigned)
{
    // Running y = Cd.x + Dd u, x = Ad x + Bd u on a unit step settles at the DC gain.
    constexpr int N = TypeParam::N;
    typename TypeParam::Section sec;
    double num[5], den[5];
    design<TypeParam> (sec, surfacesFor<TypeParam> (5), 0.3, 0.6, 48000.0, num, den);
    double x[(std::size_t) N] {}, y = 0.0;
    for (int n = 0; n < 48000; ++n)
    {
        y = sec.Dd;
        for (int k = 0; k < N; ++k)
            y += sec.Cd[k] * x[k];
        // The new state is built apart from x because the later rows still need the old values.
        double next[(std::size_t) N];
        for (int r = 0; r < N; ++r)
        {
            next[r] = sec.Bd[r];
            for (int k = 0; k < N; ++k)
                next[r] += sec.Ad[r][k] * x[k];
        }
        std::copy (next, next + N, x);
    }
    EXPECT_NEAR (y, num[0] / den[0], 1.0e-9);
}
