// Writes the TP-610 tube preamp's fitted tables as one C++ source:
//  - equaliser rows: 49 weights of the 24-section resonator bank (2 Hz .. 60 kHz, Q 0.7, at
//    the processing rate of each rate family: 176.4 kHz for 44.1 / 88.2 / 176.4 kHz hosts,
//    192 kHz for 48 / 96 / 192 kHz), least-squares fitted (complex, 0.5 Hz .. 30 kHz on a
//    log grid, lightly regularised) to analog shelving targets:
//      610-A: low shelf at 100 Hz of -6 / 0 / +6 dB, high shelf at 10 kHz of -6 / 0 / +3 /
//             +6 dB, both Q 0.6; row = high + 4 x low;
//      610-B: low shelf at 70 / 200 / 100 Hz (fitted index 0, 1, 2), high shelf at 4.5 k /
//             10 k / 7 kHz, gains -9 -6 -4.5 -3 -1.5 0 1.5 3 4.5 6 9 dB, Q 0.6;
//             row = lowFreq x 363 + highFreq x 121 + low x 11 + high;
//  Every row includes the coupling high-pass at 6 Hz (second order, Q 0.707) that keeps
//  each tube stage's slowly moving bias offset from the stage after it.
//  - colour rows, one per model and family, fitted the same way to the model's fixed
//    colour: 610-A +0.8 dB low shelf at 40 Hz with a -1 dB high shelf at 14 kHz; 610-B
//    +0.5 dB at 50 Hz with -0.7 dB at 16 kHz;
//  - six stage curves (knots, slopes, values): the slope x -> (1 + |x / c|^4)^(-5/4) per
//    side (the curve x / (1 + |x / c|^4)^(1/4): linear to well within 1 % up to a quarter
//    of the corner, so a bias left by loud passages barely moves the small-signal gain), integrated knot to knot by the quadratic rule the engine evaluates, with c per
//    side chosen (bisection) so that the curve meets its stated end value exactly; knots
//    are denser towards 0, which is a knot with value 0 and slope 1;
//  - correction kernels per model and rate: symmetric about tap 39 with zeros beyond, the
//    zero-phase response 1 / sqrt (1 + (f / fc)^4) (fc 35 kHz for 610-A, 45 kHz for 610-B),
//    Blackman-windowed, DC gain exactly 1.
//
// Run by the build:  tool_gen_tp610_tables <output directory>   (writes Tp610Fits.cpp)

#include "tools/FitSupport.h"
#include "tools/LowPassKernel.h"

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

    struct Section { double a1, a2, lp0, lp1, lp2, bp0, bp1, bp2; };

    // The same bank as the engine's designResonatorBank.
    std::vector<Section> bank (double fs)
    {
        std::vector<Section> out;
        const double k = 2.0 * fs, k2 = k * k;
        for (int i = 0; i < 24; ++i)
        {
            const double w = 2.0 * pi * 2.0 * std::pow (60000.0 / 2.0, i / 23.0), w2 = w * w;
            const double v = k2 + k * w / 0.7 + w2;
            out.push_back ({ 2.0 * (w2 - k2) / v, (k2 - k * w / 0.7 + w2) / v, w2 / v, 2.0 * w2 / v, w2 / v, k * w / v, 0.0, -k * w / v });
        }
        return out;
    }

    cd shelf (bool low, double f0, double gainDb, double q, double f)
    {
        const double a = std::pow (10.0, gainDb / 40.0), w = 2.0 * pi * f0;
        const cd s (0.0, 2.0 * pi * f);
        const double r = std::sqrt (a) / q * w;
        if (low)
            return a * (s * s + r * s + a * w * w) / (a * s * s + r * s + w * w);
        return a * (a * s * s + r * s + w * w) / (s * s + r * s + a * w * w);
    }

    /** The coupling network's second-order high-pass (Q 0.707) at 6 Hz: each stage's bias
        shift is a slow offset that the coupling keeps away from the next stage. */
    cd coupling (double f)
    {
        const double w = 2.0 * pi * 6.0;
        const cd s (0.0, 2.0 * pi * f);
        return s * s / (s * s + w / 0.7071067811865476 * s + w * w);
    }

    struct Fitter
    {
        std::vector<double> freqs;
        Eigen::MatrixXd solve;   // 49 x (2 x points)
        Eigen::MatrixXd design;
        mutable double worst = 0.0;

        explicit Fitter (double fs)
        {
            // From 0.5 Hz, so that the bank's lowest sections cannot ring below the band.
            for (int i = 0; i < 320; ++i)
                freqs.push_back (0.5 * std::pow (60000.0, i / 319.0));
            const auto sections = bank (fs);
            const int m = (int) freqs.size();
            Eigen::MatrixXd a (2 * m, 49);
            for (int r = 0; r < m; ++r)
            {
                const cd z = std::exp (cd (0.0, -2.0 * pi * freqs[(size_t) r] / fs));
                a (2 * r, 0) = 1.0;
                a (2 * r + 1, 0) = 0.0;
                for (int i = 0; i < 24; ++i)
                {
                    const auto& s = sections[(size_t) i];
                    const cd den = 1.0 + s.a1 * z + s.a2 * z * z;
                    const cd lp = (s.lp0 + s.lp1 * z + s.lp2 * z * z) / den, bp = (s.bp0 + s.bp1 * z + s.bp2 * z * z) / den;
                    a (2 * r, 2 * i + 1) = lp.real();
                    a (2 * r + 1, 2 * i + 1) = lp.imag();
                    a (2 * r, 2 * i + 2) = bp.real();
                    a (2 * r + 1, 2 * i + 2) = bp.imag();
                }
            }
            Eigen::MatrixXd n = a.transpose() * a;
            n += 1e-9 * n.trace() / 49.0 * Eigen::MatrixXd::Identity (49, 49);
            solve = n.ldlt().solve (a.transpose());
            design = a;
        }

        template <typename Target>
        std::vector<double> fit (Target&& target) const
        {
            Eigen::VectorXd t (2 * (int) freqs.size());
            for (size_t r = 0; r < freqs.size(); ++r)
            {
                const cd h = target (freqs[r]);
                t ((int) (2 * r)) = h.real();
                t ((int) (2 * r + 1)) = h.imag();
            }
            const Eigen::VectorXd w = solve * t;
            worst = std::max (worst, (design * w - t).cwiseAbs().maxCoeff());
            return std::vector<double> (w.data(), w.data() + 49);
        }
    };

    using fit::printRow;

    struct CurveSpec { double lowX, highX, lowV, highV; int count; };

    // One side's knots (0 excluded), slopes and values for a corner c.
    double sideEnd (double end, int n, double c, std::vector<double>* xs, std::vector<double>* ss, std::vector<double>* vs)
    {
        double x = 0.0, s = 1.0, v = 0.0;
        for (int k = 1; k <= n; ++k)
        {
            const double r = (double) k / n;
            const double nx = end * r * r;
            const double q = (nx / c) * (nx / c), ns = std::pow (1.0 + q * q, -1.25);
            v += (nx - x) * 0.5 * (s + ns);
            x = nx;
            s = ns;
            if (xs != nullptr)
            {
                xs->push_back (x);
                ss->push_back (s);
                vs->push_back (v);
            }
        }
        return v;
    }

    void curve (FILE* out, const CurveSpec& spec, int index)
    {
        const int low = (spec.count - 1) / 2, high = spec.count - 1 - low;
        auto cornerFor = [] (double end, int n, double target) {
            double lo = 1e-6, hi = 1e6;
            for (int i = 0; i < 200; ++i)
            {
                const double mid = std::sqrt (lo * hi);
                (std::abs (sideEnd (end, n, mid, nullptr, nullptr, nullptr)) < std::abs (target) ? lo : hi) = mid;
            }
            return std::sqrt (lo * hi);
        };
        std::vector<double> lx, ls, lv, hx, hs, hv;
        sideEnd (spec.lowX, low, cornerFor (spec.lowX, low, spec.lowV), &lx, &ls, &lv);
        sideEnd (spec.highX, high, cornerFor (spec.highX, high, spec.highV), &hx, &hs, &hv);
        lv.back() = spec.lowV;     // the bisection leaves a rounding of the end value
        hv.back() = spec.highV;
        std::vector<double> x, s, v;
        for (int i = low - 1; i >= 0; --i)
        {
            x.push_back (lx[(size_t) i]);
            s.push_back (ls[(size_t) i]);
            v.push_back (lv[(size_t) i]);
        }
        x.push_back (0.0);
        s.push_back (1.0);
        v.push_back (0.0);
        for (int i = 0; i < high; ++i)
        {
            x.push_back (hx[(size_t) i]);
            s.push_back (hs[(size_t) i]);
            v.push_back (hv[(size_t) i]);
        }
        x.resize (122, 0.0);
        s.resize (122, 0.0);
        v.resize (122, 0.0);
        std::fprintf (out, "// curve %d: %d knots\n{", index, spec.count);
        for (const auto* row : { &x, &s, &v })
            printRow (out, *row);
        std::fprintf (out, "},\n");
    }
}

int main (int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    FILE* out = std::fopen ((dir + "/Tp610Fits.cpp").c_str(), "w");
    if (out == nullptr)
        return 1;
    std::fprintf (out, "// Generated at build time by tools/gen_tp610_tables.cpp; do not edit.\n"
                       "#include \"dsp/rack_tone/Tp610Tables.h\"\n\n");

    const double familyRates[2] { 176400.0, 192000.0 };
    const double gainsB[11] { -9, -6, -4.5, -3, -1.5, 0, 1.5, 3, 4.5, 6, 9 };
    const double lowA[3] { -6, 0, 6 }, highA[4] { -6, 0, 3, 6 };
    const double lowFreqB[3] { 70, 200, 100 }, highFreqB[3] { 4500, 10000, 7000 };

    std::vector<Fitter> fitters;
    for (double fs : familyRates)
        fitters.emplace_back (fs);

    std::fprintf (out, "const double tp610EqRowsA[2][12][49] {\n");
    for (int f = 0; f < 2; ++f)
    {
        std::fprintf (out, "{\n");
        for (int row = 0; row < 12; ++row)
            printRow (out, fitters[(size_t) f].fit ([&] (double hz) {
                return coupling (hz) * shelf (true, 100.0, lowA[row / 4], 0.6, hz) * shelf (false, 10000.0, highA[row % 4], 0.6, hz); }));
        std::fprintf (out, "},\n");
    }
    std::fprintf (out, "};\n\nconst double tp610EqRowsB[2][1089][49] {\n");
    for (int f = 0; f < 2; ++f)
    {
        std::fprintf (out, "{\n");
        for (int row = 0; row < 1089; ++row)
        {
            const int lf = row / 363, hf = (row / 121) % 3, lo = (row / 11) % 11, hi = row % 11;
            printRow (out, fitters[(size_t) f].fit ([&] (double hz) {
                return coupling (hz) * shelf (true, lowFreqB[lf], gainsB[lo], 0.6, hz) * shelf (false, highFreqB[hf], gainsB[hi], 0.6, hz); }));
        }
        std::fprintf (out, "},\n");
    }
    std::fprintf (out, "};\n\nconst double tp610ColourRows[2][2][49] {\n");
    const double colour[2][4] { { 40.0, 0.8, 14000.0, -1.0 }, { 50.0, 0.5, 16000.0, -0.7 } };
    for (int model = 0; model < 2; ++model)
    {
        std::fprintf (out, "{\n");
        for (int f = 0; f < 2; ++f)
            printRow (out, fitters[(size_t) f].fit ([&] (double hz) {
                const auto* c = colour[model];
                return coupling (hz) * shelf (true, c[0], c[1], 0.7, hz) * shelf (false, c[2], c[3], 0.7, hz); }));
        std::fprintf (out, "},\n");
    }

    const CurveSpec curves[6] {
        { -3.85033, 3.85033, -2.40326, 0.617285, 122 }, { -5.81436, 5.71008, -1.52704, 0.429418, 122 },
        { -5.45985, 5.45985, -1.17628, 0.653172, 122 }, { -6.58446, 6.58446, -1.54898, 1.13136, 122 },
        { -80.0, 80.0, -2.95605, 6.045, 53 }, { -6.16751, 6.16751, -1.47217, 0.768576, 122 } };
    std::fprintf (out, "};\n\nconst int tp610CurveCounts[6] { 122, 122, 122, 122, 53, 122 };\n\n"
                       "const double tp610CurveData[6][3][122] {\n");
    for (int i = 0; i < 6; ++i)
        curve (out, curves[i], i);

    std::fprintf (out, "};\n\nconst double tp610Kernels[2][6][192] {\n");
    const double rates[6] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    const int lengths[6] { 96, 96, 128, 128, 192, 192 };
    for (int model = 0; model < 2; ++model)
    {
        std::fprintf (out, "{\n");
        for (int r = 0; r < 6; ++r)
            printRow (out, kernels::butterworthLowPass (lengths[r], 39, rates[r], model == 0 ? 35000.0 : 45000.0));
        std::fprintf (out, "},\n");
    }
    std::fprintf (out, "};\n");
    std::fprintf (stderr, "largest complex fit error: %g / %g\n", fitters[0].worst, fitters[1].worst);
    return std::fclose (out) == 0 ? 0 : 1;
}
