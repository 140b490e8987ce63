// Writes the PX-5 passive program equaliser's fitted tables as one C++ source.
//
// Low section (s = Laplace variable over 2 pi x 100 rad/s), per Low Freq:
//  - the boost alone is a first-order shelf (h s + p G) / (s + p): its DC gain G rises
//    linearly in dB from 2.12 dB at boost 0.1 to 15.18 dB at 1, its top gain h from 0.03
//    to 0.13 dB, and its pole p halves from boost 0.1 to 1; p at boost 1 is fitted by
//    least squares to the stated boost levels;
//  - the attenuation alone is a second-order shelf (s^2 + s wz / Qz + wz^2) /
//    (s^2 + s wp / Qp + wp^2), flat at attenuation 0.1 and below; its zero moves from the
//    pole (ln wz and ln Qz linear in (c - 0.1) / 0.9) to the fitted values at 1, which
//    meet the stated attenuation levels;
//  - together the two multiply, and six log-parameters (ln G, ln p, ln wz, ln Qz, ln wp,
//    ln Qp) move by ub uc Delta, ub and uc the knobs' distances from 0.1 over 0.9: Delta is
//    fitted (lightly held toward 0) to the stated levels with both knobs at 1, and the
//    product form stays continuous where either knob crosses 0.1;
//  - below boost 0.1 the boost is the stated low gain, flat: table B carries it with the
//    boost pole of 0.1 cancelled by a zero, so every row keeps three poles.
// Every row stores D(s) = s^3 + e^q2 s^2 + e^q1 s + e^q0 (a real pole times a Hurwitz
// quadratic: Hurwitz, and q2 + q1 > q0 holds, which bilinear interpolation keeps) and
// N(s) = hfGain D + w2 e^q2 s^2 + w1 e^q1 s + w0 e^q0.
//
// High boost (per High Freq, boost on grid30, bandwidth on grid11): the bell's gain r / d
// at f0 is G1 (bw) boost^k (bw) dB, G1 and k quadratics in the bandwidth through the stated
// 3 kHz levels at boost 1 and 0.6, scaled down by up to 0.6 dB toward 16 kHz (in log
// frequency); d moves from the stated 186.04 at boost 0 (log-linear in sqrt boost) to the
// stated 0.332, 0.495, 0.795 at boost 1 (a quadratic in the bandwidth); r = d x the gain.
//
// Run by the build:  tool_gen_px5_tables <output directory>   (writes Px5Fits.cpp)

#include "tools/FitSupport.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    using cd = std::complex<double>;
    constexpr double ln10over20 = 0.11512925464970229;

    double fromDb (double db) { return std::exp (db * ln10over20); }
    double toDb (double v) { return std::log (v) / ln10over20; }

    std::vector<double> grid22() { return { 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6, 0.61, 0.63, 0.65, 0.67, 0.7, 0.75, 0.8, 0.85, 0.9, 0.95, 1.0 }; }
    std::vector<double> grid8() { return { 0.0, 0.01, 0.02, 0.03, 0.05, 0.07, 0.09, 0.0999 }; }
    std::vector<double> grid91()
    {
        std::vector<double> g;
        for (int i = 0; i <= 90; ++i)
            g.push_back (0.1 + 0.01 * i);
        return g;
    }
    std::vector<double> grid30()
    {
        std::vector<double> g { 0.0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.075 };
        for (int i = 0; i <= 10; ++i)
            g.push_back (0.1 + 0.05 * i);
        for (double v : { 0.61, 0.62, 0.63, 0.65, 0.67, 0.7 })
            g.push_back (v);
        for (int i = 0; i <= 5; ++i)
            g.push_back (0.75 + 0.05 * i);
        return g;
    }
    std::vector<double> grid11()
    {
        std::vector<double> g;
        for (int i = 0; i <= 10; ++i)
            g.push_back (0.1 * i);
        return g;
    }

    const double lowGains[8] { 1.0, 1.02844, 1.05669, 1.08474, 1.14025, 1.195, 1.249, 1.27546 };

    double lowGainAt (double b)
    {
        const auto g = grid8();
        for (size_t i = 0; i + 1 < g.size(); ++i)
            if (b <= g[i + 1])
                return lowGains[i] + (lowGains[i + 1] - lowGains[i]) * std::max (0.0, (b - g[i]) / (g[i + 1] - g[i]));
        return lowGains[7];
    }

    //==============================================================================
    // The low section model.

    struct Model
    {
        double G = 1, h = 1, p = 1;            // boost shelf: DC gain, top gain, pole
        double wz = 1, qz = 1, wp = 1, qp = 1; // attenuation shelf
    };

    cd response (const Model& m, double hz)
    {
        const cd s (0.0, hz / 100.0);
        return (m.h * s + m.p * m.G) / (s + m.p) * (s * s + s * m.wz / m.qz + m.wz * m.wz) / (s * s + s * m.wp / m.qp + m.wp * m.wp);
    }

    struct Point { double hz, level; };

    struct LowFreqFit
    {
        double p1 = 1;                          // boost pole at boost 1
        double wz1 = 1, qz1 = 1, wp1 = 1, qp1 = 1;
        double delta[6] {};
    };

    double ramp01 (double x) { return std::clamp ((x - 0.1) / 0.9, 0.0, 1.0); }

    Model boostOnly (const LowFreqFit& f, double b)
    {
        Model m;
        const double u = ramp01 (b);
        m.G = fromDb (2.12 + u * (15.18 - 2.12));
        m.h = fromDb (0.03 + u * 0.10);
        m.p = f.p1 * std::exp2 (1.0 - u);
        m.wz = m.wp = f.wp1;
        m.qz = m.qp = f.qp1;
        return m;
    }

    Model combined (const LowFreqFit& f, double b, double c)
    {
        Model m = boostOnly (f, b);
        const double uc = ramp01 (c), ub = ramp01 (b);
        m.wz = std::exp (std::log (f.wp1) + uc * (std::log (f.wz1) - std::log (f.wp1)));
        m.qz = std::exp (std::log (f.qp1) + uc * (std::log (f.qz1) - std::log (f.qp1)));
        const double k = ub * uc;
        m.G *= std::exp (k * f.delta[0]);
        m.p *= std::exp (k * f.delta[1]);
        m.wz *= std::exp (k * f.delta[2]);
        m.qz *= std::exp (k * f.delta[3]);
        m.wp *= std::exp (k * f.delta[4]);
        m.qp *= std::exp (k * f.delta[5]);
        return m;
    }

    /** Below boost 0.1: the flat low gain with the pole of boost 0.1 cancelled. */
    Model cutWithFlatBoost (const LowFreqFit& f, double b, double c)
    {
        Model m = combined (f, 0.1, c);
        m.G = m.h = lowGainAt (std::min (b, 0.0999));
        return m;
    }

    LowFreqFit fitLowFreq (const std::vector<Point>& boost, const std::vector<Point>& cut, const std::vector<Point>& both, double cornerHz)
    {
        LowFreqFit f;
        const double c0 = cornerHz / 100.0;
        {
            fit::Residuals res = [&] (const Eigen::VectorXd& x, Eigen::VectorXd& r) {
                LowFreqFit t = f;
                t.p1 = std::exp (x[0]);
                const Model m = boostOnly (t, 1.0);
                for (size_t i = 0; i < boost.size(); ++i)
                    r[(Eigen::Index) i] = toDb (std::abs (response (m, boost[i].hz))) - boost[i].level;
                return true;
            };
            Eigen::VectorXd x (1);
            x << std::log (c0 * 1.5);
            f.p1 = std::exp (fit::levenbergMarquardt (res, x, (int) boost.size(), 500).params[0]);
        }
        {
            fit::Residuals res = [&] (const Eigen::VectorXd& x, Eigen::VectorXd& r) {
                LowFreqFit t = f;
                t.wz1 = std::exp (x[0]); t.qz1 = std::exp (x[1]); t.wp1 = std::exp (x[2]); t.qp1 = std::exp (x[3]);
                if (t.qz1 > 5.0 || t.qp1 > 5.0 || t.qz1 < 0.1 || t.qp1 < 0.1)
                    return false;
                const Model m = cutWithFlatBoost (t, 0.0, 1.0);
                for (size_t i = 0; i < cut.size(); ++i)
                    r[(Eigen::Index) i] = toDb (std::abs (response (m, cut[i].hz))) - cut[i].level;
                return true;
            };
            Eigen::VectorXd x (4);
            x << std::log (c0 * 0.3), std::log (0.7), std::log (c0 * 3.0), std::log (0.7);
            const auto r = fit::levenbergMarquardt (res, x, (int) cut.size(), 2000).params;
            f.wz1 = std::exp (r[0]); f.qz1 = std::exp (r[1]); f.wp1 = std::exp (r[2]); f.qp1 = std::exp (r[3]);
        }
        {
            const int n = (int) both.size();
            fit::Residuals res = [&] (const Eigen::VectorXd& x, Eigen::VectorXd& r) {
                LowFreqFit t = f;
                for (int k = 0; k < 6; ++k)
                    t.delta[k] = x[k];
                const Model m = combined (t, 1.0, 1.0);
                if (m.qz > 5.0 || m.qp > 5.0 || m.qz < 0.1 || m.qp < 0.1)
                    return false;
                for (int i = 0; i < n; ++i)
                    r[i] = toDb (std::abs (response (m, both[(size_t) i].hz))) - both[(size_t) i].level;
                for (int k = 0; k < 6; ++k)
                    r[n + k] = 0.002 * x[k];
                return true;
            };
            // A few deterministic starting points: the zero's and the pole's frequency and Q.
            fit::Result best;
            best.cost = 1e300;
            for (int i = 0; i < 81; ++i)
            {
                Eigen::VectorXd x = Eigen::VectorXd::Zero (6);
                x[2] = (i % 3 - 1) * 1.0;
                x[3] = (i / 3 % 3 - 1) * 1.0;
                x[4] = (i / 9 % 3 - 1) * 1.0;
                x[5] = (i / 27 % 3 - 1) * 1.0;
                const auto result = fit::levenbergMarquardt (res, x, n + 6, 2000);
                if (result.ok && result.cost < best.cost)
                    best = result;
            }
            const auto& result = best;
            for (int k = 0; k < 6; ++k)
                f.delta[k] = result.params[k];
        }
        return f;
    }

    /** The seven stored values of a model: q2, q1, q0, hfGain, w2, w1, w0. */
    std::vector<double> row (const Model& m)
    {
        const double d2 = m.p + m.wp / m.qp, d1 = m.p * m.wp / m.qp + m.wp * m.wp, d0 = m.p * m.wp * m.wp;
        const double pg = m.p * m.G;
        const double n2 = m.h * m.wz / m.qz + pg, n1 = m.h * m.wz * m.wz + pg * m.wz / m.qz, n0 = pg * m.wz * m.wz;
        return { std::log (d2), std::log (d1), std::log (d0), m.h, (n2 - m.h * d2) / d2, (n1 - m.h * d1) / d1, (n0 - m.h * d0) / d0 };
    }

    //==============================================================================
    // The bell.

    double quadThrough (double v0, double vm, double v1, double x)
    {
        const double a1 = -3.0 * v0 + 4.0 * vm - v1, a2 = 2.0 * v0 - 4.0 * vm + 2.0 * v1;
        return v0 + a1 * x + a2 * x * x;
    }

    void bell (int freqIndex, double boost, double bw, double& r, double& d)
    {
        static constexpr double freqs[7] { 3000, 4000, 5000, 6000, 8000, 10000, 16000 };
        const double g1 = quadThrough (12.0, 9.2, 6.5, bw);
        const double k = quadThrough (std::log (3.2 / 12.0), std::log (2.2 / 9.2), std::log (1.3 / 6.5), bw) / std::log (0.6);
        const double scale = 1.0 - (0.6 / 12.0) * std::log (freqs[freqIndex] / 3000.0) / std::log (16000.0 / 3000.0);
        const double gainDb = boost > 0.0 ? g1 * std::pow (boost, k) * scale : 0.0;
        const double d1 = quadThrough (0.332, 0.495, 0.795, bw);
        const double u = std::sqrt (std::max (boost, 0.0));
        d = std::exp ((1.0 - u) * std::log (186.04) + u * std::log (d1));
        r = d * fromDb (gainDb);
    }

    void printFloats (FILE* out, const std::vector<double>& v)
    {
        for (size_t i = 0; i < v.size(); ++i)
            std::fprintf (out, "%s%s", fit::formatFloat (v[i]).c_str(), i + 1 < v.size() ? ", " : "");
    }
}

int main (int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    FILE* out = std::fopen ((dir + "/Px5Fits.cpp").c_str(), "w");
    if (out == nullptr)
        return 1;

    // Stated levels per Low Freq: boost 1 alone, attenuation 1 alone, both at 1.
    const std::vector<Point> boost[3] {
        { { 20, 14.8 }, { 30, 14.3 }, { 300, 3.7 }, { 1000, 0.5 } },
        { { 20, 15.0 }, { 60, 13.7 }, { 300, 5.7 }, { 1000, 1.1 } },
        { { 20, 15.1 }, { 100, 14.2 }, { 300, 10.2 }, { 1000, 3.4 } } };
    const std::vector<Point> cut[3] {
        { { 20, -20.9 }, { 30, -19.1 }, { 300, -4.4 }, { 1000, -0.7 } },
        { { 20, -23.0 }, { 60, -19.2 }, { 300, -8.6 }, { 1000, -2.1 } },
        { { 20, -23.6 }, { 100, -20.6 }, { 300, -14.0 }, { 1000, -5.9 } } };
    const std::vector<Point> both[3] {
        { { 20, 10.3 }, { 30, 9.8 }, { 300, -4.3 }, { 1000, -1.0 } },
        { { 20, 10.5 }, { 60, 9.1 }, { 500, -6.0 }, { 1000, -3.2 } },
        { { 20, 10.7 }, { 100, 9.7 }, { 500, 0.7 }, { 1000, -5.8 } } };
    const double corners[3] { 30.0, 60.0, 100.0 };

    LowFreqFit fits[3];
    for (int f = 0; f < 3; ++f)
    {
        fits[f] = fitLowFreq (boost[f], cut[f], both[f], corners[f]);
        auto report = [&] (const char* what, const Model& m, const std::vector<Point>& pts) {
            std::fprintf (stderr, "%g Hz %s:", corners[f], what);
            for (const auto& p : pts)
                std::fprintf (stderr, " %.2f (%.1f)", toDb (std::abs (response (m, p.hz))), p.level);
            std::fprintf (stderr, "\n");
        };
        report ("boost", boostOnly (fits[f], 1.0), boost[f]);
        report ("cut", cutWithFlatBoost (fits[f], 0.0, 1.0), cut[f]);
        report ("both", combined (fits[f], 1.0, 1.0), both[f]);
    }

    std::fprintf (out, "// Generated at build time by tools/gen_px5_tables.cpp; do not edit.\n"
                       "#include \"dsp/rack_tone/Px5Tables.h\"\n\n");

    const auto g22 = grid22(), g8 = grid8(), g91 = grid91(), g30 = grid30(), g11 = grid11();
    std::fprintf (out, "const float px5LowFitA[3][22][22][7] {\n");
    for (int f = 0; f < 3; ++f)
    {
        std::fprintf (out, "{\n");
        for (double b : g22)
        {
            std::fprintf (out, " {\n");
            for (double c : g22)
            {
                std::fprintf (out, "  { ");
                printFloats (out, row (combined (fits[f], b, c)));
                std::fprintf (out, " },\n");
            }
            std::fprintf (out, " },\n");
        }
        std::fprintf (out, "},\n");
    }
    std::fprintf (out, "};\n\nconst float px5LowFitB[3][8][22][7] {\n");
    for (int f = 0; f < 3; ++f)
    {
        std::fprintf (out, "{\n");
        for (double b : g8)
        {
            std::fprintf (out, " {\n");
            for (double c : g22)
            {
                std::fprintf (out, "  { ");
                printFloats (out, row (cutWithFlatBoost (fits[f], b, c)));
                std::fprintf (out, " },\n");
            }
            std::fprintf (out, " },\n");
        }
        std::fprintf (out, "},\n");
    }
    std::fprintf (out, "};\n\nconst float px5LowBoost[3][91][3] {\n");
    for (int f = 0; f < 3; ++f)
    {
        std::fprintf (out, "{\n");
        for (double b : g91)
        {
            const Model m = boostOnly (fits[f], b);
            std::fprintf (out, "  { ");
            printFloats (out, { m.h, m.G - m.h, std::log (m.p) });
            std::fprintf (out, " },\n");
        }
        std::fprintf (out, "},\n");
    }
    std::fprintf (out, "};\n\nconst float px5HighBoost[7][30][11][2] {\n");
    for (int f = 0; f < 7; ++f)
    {
        std::fprintf (out, "{\n");
        for (double b : g30)
        {
            std::fprintf (out, " { ");
            for (double q : g11)
            {
                double r, d;
                bell (f, b, q, r, d);
                std::fprintf (out, "{ ");
                printFloats (out, { r, d });
                std::fprintf (out, " }, ");
            }
            std::fprintf (out, "},\n");
        }
        std::fprintf (out, "},\n");
    }
    std::fprintf (out, "};\n");
    std::fclose (out);
    return 0;
}
