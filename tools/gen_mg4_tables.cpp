// Writes the MG-4 tube equaliser's fitted tables as one C++ source. Every bank row is a
// least-squares fit (complex, 0.5 Hz .. 30 kHz on a log grid, lightly regularised) of the
// bank's weights to an analog target, with the bank designed as the engine designs it at
// 192 kHz (q 0.6):
//  - band rows (banks 0..3, 16 sections 6 Hz .. 60 kHz), 57 knob knots per set; the band
//    gain is 0 dB over 0.49 .. 0.51 (the centre detent) and else 24 (x - 0.5) dB less the
//    detent, so -11.76 .. +11.76 dB:
//      low:  low shelf (Q 0.7) at 80 Hz (shift off) or 150 Hz (on);
//      mid:  peak at 1.6 kHz, Q 0.5 ("Flat") or 1.0 ("Full");
//      high: high shelf at 5 kHz, Q 0.5 ("Smooth") or 1.0 ("Sharp");
//      air:  high shelf (Q 0.7) at 14 kHz (off) or 20 kHz (on);
//  - cross rows (bank 4, 12 sections 8 Hz .. 40 kHz): the bands' interaction, a peak of
//    -0.08 (low + high) + 0.04 mid dB (the band gains at the corner's knobs) at 500 Hz
//    x 1.2 with the low shift x 0.9 with the high shift, Q 0.5 (0.7 with the mid shift);
//  - aggression rows (bank 5, 10 sections 6 Hz .. 60 kHz): the direct weight fixed at
//    0.9884, 1.5922, 2.0107, 2.3216, 2.6794 and the rest fitted to a 3 kHz peak (Q 0.8) of
//    0, 1.5, 3, 4, 5 dB;
//  - the trim taper: the quadratic in dB through -44.5922046 at 0, -17.2731833 at 0.5 and
//    0 at 1 (rising over the whole knob);
//  - the output kernel: 48 taps at the base rate, symmetric about tap 12 with zeros
//    beyond, the zero-phase response 1 / sqrt (1 + (f / 30 kHz)^4) at 48 kHz,
//    Blackman-windowed, DC gain exactly 1.
//
// Run by the build:  tool_gen_mg4_tables <output directory>   (writes Mg4Fits.cpp)

#include <Eigen/Dense>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    using cd = std::complex<double>;
    constexpr double pi = 3.14159265358979323846;
    constexpr double fitRate = 192000.0;

    struct Fitter
    {
        int count;
        std::vector<double> freqs;
        Eigen::MatrixXd a;
        Eigen::LDLT<Eigen::MatrixXd> normal;
        Eigen::LDLT<Eigen::MatrixXd> normalTail;   // without the direct weight

        Fitter (int sections, double low, double high) : count (sections)
        {
            for (int i = 0; i < 320; ++i)
                freqs.push_back (0.5 * std::pow (60000.0, i / 319.0));
            const int m = (int) freqs.size(), n = 2 * sections + 1;
            a.resize (2 * m, n);
            const double k = 2.0 * fitRate, k2 = k * k;
            for (int r = 0; r < m; ++r)
            {
                const cd z = std::exp (cd (0.0, -2.0 * pi * freqs[(size_t) r] / fitRate));
                a (2 * r, 0) = 1.0;
                a (2 * r + 1, 0) = 0.0;
                for (int i = 0; i < sections; ++i)
                {
                    const double w = 2.0 * pi * low * std::pow (high / low, (double) i / (sections - 1)), w2 = w * w;
                    const double v = k2 + k * w / 0.6 + w2;
                    const double a1 = 2.0 * (w2 - k2) / v, a2 = (k2 - k * w / 0.6 + w2) / v;
                    const cd den = 1.0 + a1 * z + a2 * z * z;
                    const cd lp = (w2 / v) * (1.0 + 2.0 * z + z * z) / den, bp = (k * w / v) * (1.0 - z * z) / den;
                    a (2 * r, 2 * i + 1) = lp.real();
                    a (2 * r + 1, 2 * i + 1) = lp.imag();
                    a (2 * r, 2 * i + 2) = bp.real();
                    a (2 * r + 1, 2 * i + 2) = bp.imag();
                }
            }
            Eigen::MatrixXd nm = a.transpose() * a;
            nm += 1e-9 * nm.trace() / n * Eigen::MatrixXd::Identity (n, n);
            normal.compute (nm);
            normalTail.compute (nm.bottomRightCorner (n - 1, n - 1));
        }

        template <typename Target>
        Eigen::VectorXd target (Target&& t) const
        {
            Eigen::VectorXd v (2 * (int) freqs.size());
            for (size_t r = 0; r < freqs.size(); ++r)
            {
                const cd h = t (freqs[r]);
                v ((int) (2 * r)) = h.real();
                v ((int) (2 * r + 1)) = h.imag();
            }
            return v;
        }

        template <typename Target>
        std::vector<double> fit (Target&& t) const
        {
            const Eigen::VectorXd w = normal.solve (a.transpose() * target (t));
            return std::vector<double> (w.data(), w.data() + w.size());
        }

        /** The direct weight fixed, the others fitted. */
        template <typename Target>
        std::vector<double> fitWithDirect (double direct, Target&& t) const
        {
            const int n = 2 * count + 1;
            const Eigen::VectorXd rest = target (t) - direct * a.col (0);
            const Eigen::VectorXd w = normalTail.solve (a.rightCols (n - 1).transpose() * rest);
            std::vector<double> out { direct };
            for (int i = 0; i < n - 1; ++i)
                out.push_back (w (i));
            return out;
        }
    };

    cd shelf (bool low, double f0, double gainDb, double q, double f)
    {
        const double a = std::pow (10.0, gainDb / 40.0), w = 2.0 * pi * f0;
        const cd s (0.0, 2.0 * pi * f);
        const double r = std::sqrt (a) / q * w;
        if (low)
            return a * (s * s + r * s + a * w * w) / (a * s * s + r * s + w * w);
        return a * (a * s * s + r * s + w * w) / (s * s + r * s + a * w * w);
    }

    cd peak (double f0, double gainDb, double q, double f)
    {
        const double a = std::pow (10.0, gainDb / 40.0), w = 2.0 * pi * f0;
        const cd s (0.0, 2.0 * pi * f);
        return (s * s + s * (a * w / q) + w * w) / (s * s + s * (w / (a * q)) + w * w);
    }

    double bandGainDb (double x)
    {
        const double d = x - 0.5;
        if (std::abs (d) <= 0.01)
            return 0.0;
        return 24.0 * (d > 0.0 ? d - 0.01 : d + 0.01);
    }

    void printRow (FILE* out, const std::vector<double>& v, bool asFloat)
    {
        std::fprintf (out, "{");
        for (size_t i = 0; i < v.size(); ++i)
            std::fprintf (out, asFloat ? "%.9gf%s" : "%.17g%s", v[i], i + 1 < v.size() ? "," : "");
        std::fprintf (out, "},\n");
    }

    void printFlat (FILE* out, const std::vector<double>& v)
    {
        for (size_t i = 0; i < v.size(); ++i)
            std::fprintf (out, "%.17g,%s", v[i], i % 8 == 7 ? "\n" : "");
        std::fprintf (out, "\n");
    }
}

int main (int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    FILE* out = std::fopen ((dir + "/Mg4Fits.cpp").c_str(), "w");
    if (out == nullptr)
        return 1;
    std::fprintf (out, "// Generated at build time by tools/gen_mg4_tables.cpp; do not edit.\n"
                       "#include \"dsp/rack_tone/Mg4Tables.h\"\n\n");

    std::vector<double> knots;
    for (int i = 0; i <= 18; ++i) knots.push_back (0.025 * i);
    for (int i = 1; i <= 20; ++i) knots.push_back (0.45 + 0.005 * i);
    for (int i = 1; i <= 18; ++i) knots.push_back (0.55 + 0.025 * i);
    std::fprintf (out, "const double mg4BandKnots[57] {");
    for (size_t i = 0; i < knots.size(); ++i)
        std::fprintf (out, "%.17g%s", knots[i], i + 1 < knots.size() ? "," : "};\n\n");

    const Fitter band (16, 6.0, 60000.0), cross (12, 8.0, 40000.0), agg (10, 6.0, 60000.0);
    std::fprintf (out, "const double mg4BandWeights[8][57][33] {\n");
    for (int set = 0; set < 8; ++set)
    {
        const int b = set / 2;
        const bool shift = set % 2 == 1;
        std::fprintf (out, "{\n");
        for (double x : knots)
        {
            const double g = bandGainDb (x);
            printRow (out, band.fit ([&] (double f) -> cd {
                switch (b)
                {
                    case 0:  return shelf (true, shift ? 150.0 : 80.0, g, 0.7, f);
                    case 1:  return peak (1600.0, g, shift ? 1.0 : 0.5, f);
                    case 2:  return shelf (false, 5000.0, g, shift ? 1.0 : 0.5, f);
                    default: return shelf (false, shift ? 20000.0 : 14000.0, g, 0.7, f);
                }
            }), false);
        }
        std::fprintf (out, "},\n");
    }
    std::fprintf (out, "};\n\nconst float mg4CrossWeights[8][9][13][9][25] {\n");
    const double midKnots[13] { 0, 0.062, 0.125, 0.188, 0.25, 0.312, 0.375, 0.438, 0.5, 0.625, 0.75, 0.875, 1 };
    for (int combination = 0; combination < 8; ++combination)
    {
        const bool ls = combination & 4, ms = combination & 2, hs = combination & 1;
        std::fprintf (out, "{\n");
        for (int l = 0; l < 9; ++l)
        {
            std::fprintf (out, "{\n");
            for (int m = 0; m < 13; ++m)
            {
                std::fprintf (out, "{\n");
                for (int h = 0; h < 9; ++h)
                {
                    const double g = -0.08 * (bandGainDb (l * 0.125) + bandGainDb (h * 0.125)) + 0.04 * bandGainDb (midKnots[m]);
                    const double f0 = 500.0 * (ls ? 1.2 : 1.0) * (hs ? 0.9 : 1.0);
                    printRow (out, cross.fit ([&] (double f) { return peak (f0, g, ms ? 0.7 : 0.5, f); }), true);
                }
                std::fprintf (out, "},\n");
            }
            std::fprintf (out, "},\n");
        }
        std::fprintf (out, "},\n");
    }
    std::fprintf (out, "};\n\nconst double mg4AggWeights[5][21] {\n");
    const double direct[5] { 0.9884, 1.5922, 2.0107, 2.3216, 2.6794 }, aggDb[5] { 0.0, 1.5, 3.0, 4.0, 5.0 };
    for (int i = 0; i < 5; ++i)
        printRow (out, agg.fitWithDirect (direct[i], [&] (double f) { return cd (peak (3000.0, aggDb[i], 0.8, f)); }), false);

    std::fprintf (out, "};\n\nconst double mg4TrimTaper[101] {\n");
    {
        const double c = -44.5922046;
        // f (x) = p x^2 + q x + c with f (0.5) = -17.2731833 and f (1) = 0.
        const double q = 4.0 * (-17.2731833 - c) - (0.0 - c), p = -c - q;
        std::vector<double> taper;
        for (int i = 0; i <= 100; ++i)
        {
            const double x = i / 100.0;
            taper.push_back (i == 0 ? c : (i == 50 ? -17.2731833 : (i == 100 ? 0.0 : (p * x + q) * x + c)));
        }
        printFlat (out, taper);
    }
    std::fprintf (out, "};\n\nconst double mg4OutputKernel[48] {\n");
    {
        std::vector<double> h (48, 0.0);
        constexpr int centre = 12;
        for (int m = 0; m <= centre; ++m)
        {
            double sum = 0.0;
            const int points = 8192;
            for (int k = 0; k <= points; ++k)
            {
                const double w = pi * k / points, f = w * 48000.0 / (2.0 * pi);
                sum += (k == 0 || k == points ? 0.5 : 1.0) * std::cos (w * m) / std::sqrt (1.0 + std::pow (f / 30000.0, 4.0));
            }
            const double win = 0.42 + 0.5 * std::cos (pi * m / (centre + 1)) + 0.08 * std::cos (2.0 * pi * m / (centre + 1));
            h[(size_t) (centre + m)] = h[(size_t) (centre - m)] = sum / points * win;
        }
        double dc = 0.0;
        for (double v : h) dc += v;
        for (double& v : h) v /= dc;
        printFlat (out, h);
    }
    std::fprintf (out, "};\n");
    return std::fclose (out) == 0 ? 0 : 1;
}
