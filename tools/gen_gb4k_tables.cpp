// Writes the GB-4K's generated tables: its three gain-reduction curves and its two
// band-limiting kernels.
//
// Curves: one per ratio ("2:1", "4:1", "10:1"), the reduction in dB (0 or negative) at
// detector levels -75 .. +35 dB in 1 dB steps. Each is a shape-preserving cubic through
// its measured points, leaving 0 with zero slope one dB below the knee, so it is 0 below
// the knee and never rises with the level.
//
// Kernels: symmetric 129-tap low-pass kernels, A for rates below 60 kHz and B from 60 kHz
// up. Each is a windowed ideal low-pass with a smooth transition (sinc times a transition
// sinc times a Kaiser window); its cutoff, transition width and window are fitted to the
// kernel's band edges with the centre tap (for B also its two neighbours) at the measured
// values and the other taps scaled so that the kernel sums to 1.0031 (+0.027 dB at DC).
//
// Re-run:  ninja -C <build> tool_gen_gb4k_tables
//          <build>/tools/tool_gen_gb4k_tables > dsp/rack/tables/Gb4kTables.inc

#include "tools/FitSupport.h"
#include "tools/MonotoneCubic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr int taps = 129, centre = 64;
    constexpr double kernelSum = 1.0031;

    struct Anchor
    {
        double hz, rate, db, weight;
    };

    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 60; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    double sinc (double x) { return x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x); }

    /** The kernel for cutoff fc and transition half-width tw (both as fractions of the
        rate) and Kaiser beta, with the given centre tap (and, when above 0, the given
        neighbours of the centre) and the fixed sum. */
    std::vector<double> kernelFor (double fc, double tw, double beta, double centreTap, double neighbour = 0.0)
    {
        const int fixedReach = neighbour > 0.0 ? 1 : 0;
        std::vector<double> h (taps);
        double others = 0.0;
        for (int n = 0; n < taps; ++n)
        {
            const int k = n - centre;
            const double r = (double) k / centre;
            const double w = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
            h[(size_t) n] = 2.0 * fc * sinc (2.0 * fc * k) * sinc (2.0 * tw * k) * w;
            if (std::abs (k) > fixedReach)
                others += h[(size_t) n];
        }
        const double scale = (kernelSum - centreTap - 2.0 * neighbour) / others;
        for (int n = 0; n < taps; ++n)
        {
            const int k = n - centre;
            h[(size_t) n] = k == 0 ? centreTap : (std::abs (k) <= fixedReach ? neighbour : h[(size_t) n] * scale);
        }
        return h;
    }

    double responseDb (const std::vector<double>& h, double hz, double rate)
    {
        double sum = h[centre];
        for (int k = 1; k <= centre; ++k)
            sum += 2.0 * h[(size_t) (centre + k)] * std::cos (2.0 * pi * hz * k / rate);
        return 20.0 * std::log10 (std::max (std::abs (sum), 1e-30));
    }

    std::vector<double> fitKernel (double centreTap, const std::vector<Anchor>& anchors, double neighbour,
                                   Eigen::VectorXd start)
    {
        const int residuals = (int) anchors.size();
        const fit::Residuals f = [&] (const Eigen::VectorXd& x, Eigen::VectorXd& r)
        {
            if (x[0] <= 0.05 || x[0] >= 0.5 || x[1] < 0.0 || x[1] > 0.2 || x[2] < 0.0 || x[2] > 20.0)
                return false;
            const auto h = kernelFor (x[0], x[1], x[2], centreTap, neighbour);
            for (size_t i = 0; i < anchors.size(); ++i)
                r[(Eigen::Index) i] = anchors[i].weight * (responseDb (h, anchors[i].hz, anchors[i].rate) - anchors[i].db);
            return true;
        };
        // The responses ripple with the parameters: a coarse search around the start
        // finds the right basin, the damped Gauss-Newton steps then settle in it.
        Eigen::VectorXd best = start, trial (3), r (residuals);
        double bestCost = HUGE_VAL;
        for (int i = -20; i <= 20; ++i)
            for (int j = 0; j <= 30; ++j)
                for (int k = 0; k <= 28; ++k)
                {
                    trial << start[0] + 0.001 * i, 0.0015 * j, 0.5 * k;
                    if (f (trial, r) && r.squaredNorm() < bestCost)
                    {
                        bestCost = r.squaredNorm();
                        best = trial;
                    }
                }
        const auto result = fit::levenbergMarquardt (f, best, residuals, 400);
        return kernelFor (result.params[0], result.params[1], result.params[2], centreTap, neighbour);
    }

    std::vector<double> curveFor (double knee, const std::vector<double>& levels, const std::vector<double>& values)
    {
        std::vector<double> xs { knee - 1.0 }, ys { 0.0 };
        xs.insert (xs.end(), levels.begin(), levels.end());
        ys.insert (ys.end(), values.begin(), values.end());
        const fit::MonotoneCubic f (xs, ys, 0.0);
        std::vector<double> c (111);
        for (int j = 0; j < 111; ++j)
        {
            const double level = -75.0 + j;
            c[(size_t) j] = level < knee ? 0.0 : std::min (0.0, f (level));
        }
        return c;
    }

    void writeArray (const char* declaration, const std::vector<std::vector<double>>& rows, const char* format, int perLine)
    {
        std::printf ("%s {\n", declaration);
        for (const auto& row : rows)
        {
            if (rows.size() > 1)
                std::printf ("  {");
            for (size_t i = 0; i < row.size(); ++i)
            {
                std::printf ("%s", i % (size_t) perLine == 0 ? "\n    " : " ");
                std::printf (format, row[i]);
                if (i + 1 < row.size())
                    std::printf (",");
            }
            std::printf (rows.size() > 1 ? "\n  },\n" : "\n");
        }
        std::printf ("};\n\n");
    }
}

int main()
{
    const std::vector<double> levels { -25, -15, -5, 0, 5, 15, 25, 35 };
    const std::vector<std::vector<double>> curves {
        curveFor (-41.0, levels, { -4.431, -9.977, -14.99, -17.35, -20, -26.14, -33.11, -40.51 }),
        curveFor (-30.0, levels, { -2.166, -9.091, -16.65, -20.59, -24.61, -32.85, -41.3, -49.88 }),
        curveFor (-25.0, levels, { -0.156, -8.382, -17.28, -21.76, -26.26, -35.31, -44.42, -53.57 }) };

    // Kernel A: flat to 20 kHz at 44.1 kHz (-0.10 dB), -3 dB near 21 kHz, -0.29 dB at 22 kHz at 48 kHz.
    Eigen::VectorXd startA (3);
    startA << 0.484, 0.01, 4.0;
    const auto kernelA = fitKernel (0.970608152842, { { 20000, 44100, -0.10, 100 }, { 22000, 48000, -0.29, 100 },
                                                      { 21000, 44100, -3.0, 1 } }, 0.0, startA);
    // Kernel B: -0.83 dB at 24 kHz and -66 dB at 30 kHz at 96 kHz, its centre's neighbours 0.3158.
    Eigen::VectorXd startB (3);
    startB << 0.269, 0.02, 6.0;
    const auto kernelB = fitKernel (0.539417180243, { { 24000, 96000, -0.83, 100 }, { 30000, 96000, -66.0, 1 } }, 0.3158, startB);

    std::printf ("// Generated by tools/gen_gb4k_tables.cpp; do not edit by hand.\n");
    std::printf ("// Re-run: ninja -C <build> tool_gen_gb4k_tables && <build>/tools/tool_gen_gb4k_tables > dsp/rack/tables/Gb4kTables.inc\n");
    std::printf ("// Gain reduction in dB (0 or negative) at -75 .. +35 dB, per ratio; the two 129-tap kernels.\n");
    std::printf ("// Kernel A: %.4f dB at 20 kHz, %.4f dB at 21 kHz (44.1 kHz); %.4f dB at 22 kHz (48 kHz).\n",
                 responseDb (kernelA, 20000, 44100), responseDb (kernelA, 21000, 44100), responseDb (kernelA, 22000, 48000));
    std::printf ("// Kernel B: %.4f dB at 24 kHz, %.4f dB at 30 kHz (96 kHz); neighbours %.6f.\n\n",
                 responseDb (kernelB, 24000, 96000), responseDb (kernelB, 30000, 96000), kernelB[centre + 1]);
    writeArray ("const double gb4kCurves[3][111]", curves, "%.6g", 12);
    writeArray ("const double gb4kKernelA[129]", { kernelA }, "%.17g", 4);
    writeArray ("const double gb4kKernelB[129]", { kernelB }, "%.17g", 4);
    return 0;
}
