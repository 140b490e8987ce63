/*
 * Turns two knob positions into a discrete state-space filter section. The surfaces are evaluated
 * into numerator and denominator polynomials, which designSection then normalises, writes as a
 * state matrix and discretises by inverting one small matrix. The two public designers share this
 * path and differ only in order, 3 or 4. Working arrays live on the stack and nothing is kept
 * between calls.
 */
#include "dsp/rack_tone/Ar4Sections.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace
{
    constexpr double twoPi = 6.283185307179586476925286766559;

    // Mirrored knobs swap numerator and denominator, so (0.2, 0.5) yields the reciprocal of the
    // response at (0.8, 0.5).
    void surfaceFit (const double (*surfaces)[9], int count, double a, double b, double* num, double* den) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            num[j] = ar4Surface (surfaces[j], a, b);
            den[j] = ar4Surface (surfaces[j], 1.0 - a, 1.0 - b);
        }
    }

    /** Bilinear design of an order-N section from num/den (N + 1 coefficients each). */
    template <std::size_t S>
    void designSection (double (&Ad)[S][S], double (&Bd)[S], double (&Cd)[S], double& Dd,
                        const double* num, const double* den, double sampleRate) noexcept
    {
        constexpr int N = (int) S;
        // 1. Normalised by the highest denominator coefficient; the direct term and the
        //    residual numerator.
        double a[S + 1], bn[S + 1];
        for (int k = 0; k <= N; ++k)
        {
            a[k] = den[k] / den[N];
            bn[k] = num[k] / den[N];
        }
        // Splitting off the direct term leaves a residual of lower degree than the denominator:
        // (2s + 3) / (s + 1) gives m = 2 and c[0] = 3 - 2 x 1 = 1. At the centre position bn
        // equals a, so m is 1, c is zero and the section passes its input unchanged.
        const double m = bn[N];
        double c[S];
        for (int k = 0; k < N; ++k)
            c[k] = bn[k] - m * a[k];

        // 2. Controllable canonical form: ones on the superdiagonal, the last row -a_0..-a_(N-1).
        double A[S][S] {};
        for (int r = 0; r + 1 < N; ++r)
            A[r][r + 1] = 1.0;
        for (int k = 0; k < N; ++k)
            A[N - 1][k] = -a[k];

        // 3. M = I - (T/2) A and P = I + (T/2) A, T the sample period in kHz-normalised time.
        const double T = twoPi * 1000.0 / (sampleRate > 0.0 ? sampleRate : 48000.0);
        // M is augmented to twice its width: the right half starts as the identity and holds the
        // inverse once the left half is reduced.
        double M[S][2 * S] {}, P[S][S] {};
        for (int r = 0; r < N; ++r)
            for (int k = 0; k < N; ++k)
            {
                const double identity = r == k ? 1.0 : 0.0;
                M[r][k] = identity - 0.5 * T * A[r][k];
                P[r][k] = identity + 0.5 * T * A[r][k];
                M[r][N + k] = identity;
            }

        // 4. M^-1 by elimination with partial pivoting (on a tie the upper row stays).
        for (int k = 0; k < N; ++k)
        {
            int pivot = k;
            for (int r = k + 1; r < N; ++r)
                if (std::abs (M[r][k]) > std::abs (M[pivot][k]))
                    pivot = r;
            if (pivot != k)
                for (int col = 0; col < 2 * N; ++col)
                    std::swap (M[k][col], M[pivot][col]);
            // The pivot is copied first because the loop overwrites M[k][k] at col = k; f below is
            // copied for the same reason.
            const double p = M[k][k];
            for (int col = 0; col < 2 * N; ++col)
                M[k][col] /= p;
            for (int r = 0; r < N; ++r)
            {
                if (r == k || M[r][k] == 0.0)
                    continue;
                const double f = M[r][k];
                for (int col = 0; col < 2 * N; ++col)
                    M[r][col] -= f * M[k][col];
            }
        }

        // 5. Ad = M^-1 P, Bd = M^-1 B T (B = e_N), Cd = C M^-1, Dd = m + Cd[N - 1] T / 2.
        for (int r = 0; r < N; ++r)
        {
            for (int k = 0; k < N; ++k)
            {
                double sum = 0.0;
                for (int j = 0; j < N; ++j)
                    sum += M[r][N + j] * P[j][k];
                Ad[r][k] = sum;
            }
            // B is zero but for its last entry, so the product is just the last column of the
            // inverse, at index 2N - 1.
            Bd[r] = M[r][N + N - 1] * T;
        }
        for (int k = 0; k < N; ++k)
        {
            double sum = 0.0;
            for (int j = 0; j < N; ++j)
                sum += c[j] * M[j][N + k];
            Cd[k] = sum;
        }
        // Cd already contains the inverse, so its last entry is C M^-1 B.
        Dd = m + Cd[N - 1] * T * 0.5;
    }
}

// The coefficients are grouped by power of a, then b: c[5] (p = 1, q = 2) weighs a b^2.
double ar4Surface (const double* c, double a, double b) noexcept
{
    double value = 0.0, ap = 1.0;
    for (int p = 0; p < 3; ++p)
    {
        value += ap * (c[3 * p] + c[3 * p + 1] * b + c[3 * p + 2] * b * b);
        ap *= a;
    }
    return value;
}

void ar4SurfaceFitA (const double (*surfaces)[9], double a, double b, double* num, double* den) noexcept
{
    surfaceFit (surfaces, 4, a, b, num, den);
}

void ar4SurfaceFitB (const double (*surfaces)[9], double a, double b, double* num, double* den) noexcept
{
    surfaceFit (surfaces, 5, a, b, num, den);
}

// The rate must be the one the section runs at, since it fixes T: at 192 kHz T is about 0.0327.
void ar4DesignSectionA (Ar4SectionA& out, const double (*surfaces)[9], double a, double b, double sampleRate) noexcept
{
    double num[4], den[4];
    ar4SurfaceFitA (surfaces, a, b, num, den);
    designSection<3> (out.Ad, out.Bd, out.Cd, out.Dd, num, den, sampleRate);
}

void ar4DesignSectionB (Ar4SectionB& out, const double (*surfaces)[9], double a, double b, double sampleRate) noexcept
{
    double num[5], den[5];
    ar4SurfaceFitB (surfaces, a, b, num, den);
    designSection<4> (out.Ad, out.Bd, out.Cd, out.Dd, num, den, sampleRate);
}
