// Writes the MM-1 mastering maximiser's tables:
//
// - its three band-split kernels at 48 kHz (2401 taps, linear phase, centre tap 1200, DC
//   sum 1): Kaiser-windowed sincs whose cutoff, window shape and window length are fitted
//   to the unit's measured magnitudes (full band: -1 dB at 22.9 kHz, -3 dB at 23.35 kHz,
//   -6 dB at Nyquist; low: -0.1 dB at 59 Hz, -3 dB at 96 Hz, -6 dB at 109 Hz, -20 dB at
//   138 Hz, -60 dB at 173 Hz; lower: -0.1 dB at 3.5 kHz, -3 dB at 5.2 kHz, -6 dB at
//   5.8 kHz, -20 dB at 7.2 kHz), with the stop bands held under their measured floors;
// - its style table, 5 styles x 21 amount steps (0, 5, .. 100 %) x 11 columns, through
//   the unit's measured rows: threshold, ratio, knee and range vary linearly with the
//   amount, the times and shelf frequencies geometrically, and past the outer measured
//   rows both carry on along the nearest two; "Punch" uses the rows of "Loud", and "Wide",
//   measured at one amount only, follows the course of "Transparent" around that row
//   (by difference for the linear columns, by ratio for the geometric ones);
// - its wet makeup, dry and side gain tables in dB over the amount 0..100, linear between
//   the unit's breakpoints and stored to 0.01 dB.
//
// Writes the tables to stdout; refresh the checked-in copy from the repository root:
//   build/tools/tool_gen_mm1_tables > dsp/rack/tables/Mm1Tables.inc

#include "tools/FitSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double fs = 48000.0;
    constexpr int centre = 1200;

    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 200; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
            if (term < 1e-17 * sum)
                break;
        }
        return sum;
    }

    /** Taps 0..1200 of the right half (tap 0 is the centre) of a Kaiser-windowed sinc of
        cutoff fc, shape beta and half-length m (taps at m or beyond are 0), scaled so that
        the whole symmetric kernel sums to 1. */
    std::vector<double> windowedSinc (double fc, double beta, double m)
    {
        std::vector<double> h ((size_t) centre + 1, 0.0);
        const double i0Beta = besselI0 (beta);
        for (int k = 0; k <= centre; ++k)
        {
            if (k >= m)
                break;
            const double x = 2.0 * fc / fs * k;
            const double sinc = k == 0 ? 1.0 : std::sin (pi * x) / (pi * x);
            const double r = (double) k / m;
            h[(size_t) k] = 2.0 * fc / fs * sinc * besselI0 (beta * std::sqrt (1.0 - r * r)) / i0Beta;
        }
        double sum = h[0];
        for (int k = 1; k <= centre; ++k)
            sum += 2.0 * h[(size_t) k];
        for (auto& v : h)
            v /= sum;
        return h;
    }

    /** The zero-phase amplitude of a symmetric kernel given by its right half. */
    double amplitude (const std::vector<double>& half, double f)
    {
        const double w = 2.0 * pi * f / fs;
        double a = half[0];
        int last = (int) half.size() - 1;
        while (last > 0 && half[(size_t) last] == 0.0)
            --last;
        for (int k = 1; k <= last; ++k)
            a += 2.0 * half[(size_t) k] * std::cos (w * k);
        return a;
    }

    double dbOf (double a) { return 20.0 * std::log10 (std::max (std::abs (a), 1e-300)); }

    struct Anchor { double hz, db; };

    /** The highest level in dB from f0 to f1 on a fine grid. */
    double peakDb (const std::vector<double>& half, double f0, double f1, double step)
    {
        double peak = -1e300;
        for (double f = f0; f <= f1 + 1e-9; f += step)
            peak = std::max (peak, dbOf (amplitude (half, f)));
        return peak;
    }

    struct KernelTarget
    {
        const char* name;
        std::vector<Anchor> anchors;
        double fc, beta, m;            // starting point
        double stopFrom, stopFloorDb;  // stop band edge and the level it must stay under
        double flatTo;                 // pass band edge of 0.1 dB flatness, 0 for none
        double stopCheckTo, stopStep;  // where the fit watches the stop band, and how finely
    };

    std::vector<double> fitKernel (const KernelTarget& want)
    {
        const int count = (int) want.anchors.size();
        auto toParams = [] (const Eigen::VectorXd& x, double& fc, double& beta, double& m)
        {
            fc = x[0];
            beta = x[1];
            m = std::min ((double) centre + 1.0, x[2]);
        };
        fit::Residuals residuals = [&] (const Eigen::VectorXd& x, Eigen::VectorXd& r)
        {
            double fc, beta, m;
            toParams (x, fc, beta, m);
            if (! (fc > 1.0 && fc < fs) || ! (beta > 0.0 && beta < 60.0) || ! (m > 8.0 && x[2] <= centre + 1.0))
                return false;
            const auto h = windowedSinc (fc, beta, m);
            if (want.stopFloorDb < 0.0)
            {
                // The stop band's peak (its first side lobes, near the edge) is held half
                // a dB under the floor.
                const double over = peakDb (h, want.stopFrom, want.stopCheckTo, want.stopStep) - (want.stopFloorDb - 0.5);
                r[count] = over > 0.0 ? 30.0 * over : 0.0;
            }
            else
            {
                r[count] = 0.0;
            }
            for (int i = 0; i < count; ++i)
            {
                // Deep anchors count less per dB than the near-unity ones.
                const double target = want.anchors[(size_t) i].db;
                const double weight = target > -10.0 ? 10.0 : (target > -30.0 ? 1.0 : 0.3);
                r[i] = weight * (dbOf (amplitude (h, want.anchors[(size_t) i].hz)) - target);
            }
            return true;
        };
        Eigen::VectorXd x (3);
        x << want.fc, want.beta, want.m;
        const auto result = fit::levenbergMarquardt (residuals, x, count + 1, 400);
        double fc, beta, m;
        toParams (result.params, fc, beta, m);
        auto h = windowedSinc (fc, beta, m);

        std::fprintf (stderr, "%s: fc %.3f Hz, beta %.4f, half-length %.2f, cost %.3g\n", want.name, fc, beta, m, result.cost);
        for (const auto& a : want.anchors)
            std::fprintf (stderr, "   %9.1f Hz: %9.4f dB (wanted %g)\n", a.hz, dbOf (amplitude (h, a.hz)), a.db);
        if (want.stopFloorDb < 0.0)
            std::fprintf (stderr, "   stop band from %g Hz peaks at %.2f dB (floor %g)\n", want.stopFrom,
                          peakDb (h, want.stopFrom, fs / 2.0, 1.0), want.stopFloorDb);
        if (want.flatTo > 0.0)
        {
            double lo = 1e300, hi = -1e300;
            for (double f = 0.0; f <= want.flatTo; f += 5.0)
            {
                const double d = dbOf (amplitude (h, f));
                lo = std::min (lo, d);
                hi = std::max (hi, d);
            }
            std::fprintf (stderr, "   0 .. %g Hz within %.4f .. %.4f dB\n", want.flatTo, lo, hi);
        }
        return h;
    }

    /** A float literal that reads back to the same single-precision value. */
    std::string floatLiteral (double v)
    {
        const float f = (float) v;
        if (f == 0.0f)
            return "0.0f";
        char buf[40];
        std::snprintf (buf, sizeof (buf), "%.9g", (double) f);
        std::string s (buf);
        if (s.find ('.') == std::string::npos && s.find ('e') == std::string::npos)
            s += ".0";
        return s + "f";
    }

    // --- Style table ---------------------------------------------------------------------

    constexpr int styles = 5, steps = 21, columns = 11;

    struct MeasuredRow { int style, amount; double v[columns]; };

    const MeasuredRow measuredRows[] {
        { 0, 0,   { 0.433265, 3.63353, 30.9584, 4.14015, 20.6971, 52.3761, 0.661569, 0.301773, 0.00114133, 4596.89, 6493.55 } },
        { 0, 50,  { -20.4043, 1.55888, 29.9653, 6, 22.0822, 50.3512, 0.000641521, 0.3, 0.00094901, 4555.11, 6439.71 } },
        { 0, 100, { -37.0657, 1.64349, 56.3988, 5.99996, 21.2821, 56.3958, 0.000001, 0.306794, 0.000001, 4411.16, 6222.34 } },
        { 1, 50,  { -12.2709, 138.146, 11.9759, 2.99989, 16.4686, 11.4637, 0.000001, 0.3, 0.000001, 5353, 8672.73 } },
        { 1, 100, { -25.7986, 43.4685, 15.2977, 2.99991, 14.3586, 14.8558, 0.000001, 0.3, 0.000001, 5108.76, 8346.19 } },
        { 3, 50,  { -11.5091, 4.29549, 16.4491, 4.9779, 22.4409, 26.7419, 0.0992179, 0.913435, 0.00189833, 4856.69, 7724.78 } },
        { 4, 0,   { 5.99942, 5.05663, 2.12624, 3.38129, 2.3177, 0.79841, 0.000001, 0.3, 0.000001, 1485.21, 10455.8 } },
        { 4, 100, { -22.4749, 3.97971, 1.49589, 8.99946, 2.7162, 0.966303, 0.000001, 0.318819, 0.000001, 743.54, 9744.47 } },
    };

    bool isGeometric (int column) { return column >= 4; }

    /** A column through a style's measured rows at an amount: linear or geometric between
        the two rows around it, or along the nearest two past the outer ones. */
    double throughRows (int style, int column, double amount)
    {
        std::vector<const MeasuredRow*> rows;
        for (const auto& r : measuredRows)
            if (r.style == style)
                rows.push_back (&r);
        size_t i = 0;
        while (i + 2 < rows.size() && amount > rows[i + 1]->amount)
            ++i;
        const auto& a = *rows[i];
        const auto& b = *rows[i + 1];
        const double t = (amount - a.amount) / (double) (b.amount - a.amount);
        if (isGeometric (column))
            return std::exp (std::log (a.v[column]) + (std::log (b.v[column]) - std::log (a.v[column])) * t);
        return a.v[column] + (b.v[column] - a.v[column]) * t;
    }

    double styleValue (int style, int column, double amount)
    {
        switch (style)
        {
            case 2: return styleValue (1, column, amount);
            case 3:
            {
                const MeasuredRow& own = measuredRows[5];
                const double course = throughRows (0, column, amount), at = throughRows (0, column, own.amount);
                return isGeometric (column) ? own.v[column] * course / at : own.v[column] + course - at;
            }
            default: return throughRows (style, column, amount);
        }
    }

    // --- Gain tables ---------------------------------------------------------------------

    using Breakpoints = std::vector<std::pair<double, double>>;

    const Breakpoints transparentGain { { 0, 0 }, { 50, 0.5 }, { 91, 5.83 }, { 92, 5.97 }, { 100, 7.01 } };
    const Breakpoints loudWet { { 0, 0 }, { 8, 0.08 }, { 9, 0.29 }, { 24, 0.44 }, { 25, 0.65 }, { 41, 0.81 }, { 42, 1.02 },
                                { 50, 1.1 }, { 51, 1.13 }, { 52, 1.36 }, { 56, 1.48 }, { 57, 1.71 }, { 60, 1.8 }, { 61, 2.03 },
                                { 64, 2.12 }, { 65, 2.35 }, { 68, 2.44 }, { 69, 2.67 }, { 72, 2.76 }, { 73, 2.99 }, { 76, 3.08 },
                                { 77, 3.31 }, { 80, 3.4 }, { 81, 3.63 }, { 85, 3.75 }, { 86, 3.98 }, { 89, 4.07 }, { 90, 4.3 },
                                { 93, 4.39 }, { 94, 4.62 }, { 97, 4.71 }, { 98, 4.94 }, { 100, 5.0 } };
    const Breakpoints loudDry { { 0, 0 }, { 50, 0.5 }, { 100, 2.0 } };
    const Breakpoints punchGain { { 0, 0 }, { 50, 0.5 }, { 100, 3.0 } };
    const Breakpoints wideGain { { 0, 0 }, { 50, 1.0 }, { 100, 5.0 } };
    const Breakpoints deessWet { { 0, 0 }, { 90, 0.9 }, { 91, 1.11 }, { 92, 1.12 }, { 93, 1.33 }, { 94, 1.34 }, { 95, 1.55 },
                                 { 96, 1.56 }, { 97, 1.77 }, { 98, 1.78 }, { 99, 1.99 }, { 100, 2.0 } };
    const Breakpoints deessDry { { 0, 0 }, { 100, 1.0 } };

    double throughBreakpoints (const Breakpoints& points, double x)
    {
        for (size_t i = 0; i + 1 < points.size(); ++i)
            if (x <= points[i + 1].first)
            {
                const auto [x0, y0] = points[i];
                const auto [x1, y1] = points[i + 1];
                return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
            }
        return points.back().second;
    }

    void printGainRow (const Breakpoints& points, const char* end = ",")
    {
        std::printf ("{");
        for (int a = 0; a <= 100; ++a)
        {
            const double v = std::round (throughBreakpoints (points, a) * 100.0) / 100.0;
            std::printf ("%s%s", a % 10 == 0 ? "\n " : " ", fit::formatFloat (v).c_str());
            std::printf (a < 100 ? "," : "");
        }
        std::printf ("\n}%s\n", end);
    }
}

int main()
{
    const KernelTarget targets[] {
        { "full", { { 22300.0, -0.05 }, { 22900.0, -1.0 }, { 23350.0, -3.0 }, { 24000.0, -6.0 } },
          23000.0, 8.0, 100.0, 0.0, 0.0, 22300.0, 0.0, 0.0 },
        { "low", { { 59.0, -0.1 }, { 96.0, -3.0 }, { 109.0, -6.0 }, { 138.0, -20.0 }, { 173.0, -60.0 } },
          109.0, 11.5, 1200.0, 200.0, -110.0, 0.0, 700.0, 0.5 },
        { "lower", { { 3500.0, -0.1 }, { 5200.0, -3.0 }, { 5800.0, -6.0 }, { 7200.0, -20.0 } },
          5800.0, 9.5, 22.0, 10000.0, -90.0, 0.0, 24000.0, 10.0 },
    };

    std::printf ("// Generated by tools/gen_mm1_tables.cpp; do not edit by hand.\n");
    std::printf ("// Re-run from the repository root:\n");
    std::printf ("//   build/tools/tool_gen_mm1_tables > dsp/rack/tables/Mm1Tables.inc\n\n");

    std::printf ("// The right halves (centre tap first, taps 1200 .. 2400) of the full-band, low-band and\n");
    std::printf ("// lower-band kernels at 48 kHz; the left halves mirror them.\n");
    std::printf ("static constexpr float mm1KernelHalves[3][1201] = {\n");
    for (const auto& want : targets)
    {
        const auto h = fitKernel (want);
        std::printf ("{");
        for (int k = 0; k <= centre; ++k)
            std::printf ("%s%s%s", k % 6 == 0 ? "\n " : " ", floatLiteral (h[(size_t) k]).c_str(), k < centre ? "," : "");
        std::printf ("\n},\n");
    }
    std::printf ("};\n\n");

    std::printf ("// [style][amount step k = amount 5k %%][column]: threshold dB, ratio, knee dB, range dB,\n");
    std::printf ("// attack, release, rise, fall and hold ms, shelf zero and pole Hz.\n");
    std::printf ("static constexpr double mm1StyleRows[5][21][11] = {\n");
    for (int s = 0; s < styles; ++s)
    {
        std::printf ("{\n");
        for (int k = 0; k < steps; ++k)
        {
            std::printf ("  {");
            for (int c = 0; c < columns; ++c)
                std::printf ("%s%.9g", c == 0 ? " " : ", ", styleValue (s, c, 5.0 * k));
            std::printf (" },\n");
        }
        std::printf ("},\n");
    }
    std::printf ("};\n\n");

    std::printf ("// Wet makeup and dry gain in dB per style over the amount 0..100, and the side gain.\n");
    std::printf ("static constexpr float mm1WetRows[5][101] = {\n");
    for (const auto* row : { &transparentGain, &loudWet, &punchGain, &wideGain, &deessWet })
        printGainRow (*row);
    std::printf ("};\n\nstatic constexpr float mm1DryRows[5][101] = {\n");
    for (const auto* row : { &transparentGain, &loudDry, &punchGain, &wideGain, &deessDry })
        printGainRow (*row);
    std::printf ("};\n\nstatic constexpr float mm1SideRow[101] =\n");
    printGainRow (wideGain, ";");
    return 0;
}
