// Writes the HG-2 harmonic generator's fitted data as Hg2Tables.cpp into the folder given.
//
// Curves (31 values at the shared breakpoints): each is a soft clipper
//   y = s x / (1 + (|x| / k)^p)^(1/p)
// per half, solved so that it passes the points the unit is known by - pentode: slope
// about 2.3, 0.3435 at 0.15, 14.26 at 7, 19.32 at 128, -5.421 at -128; triode: 0.06625 at
// 0.15, 1.204 at 7, then a cubic expansion from 16 on up to 3653 at 128 and -298 at -128;
// saturation: 0.311 at 0.35, 26 at 128, -4.281 at -128; alternative saturation: nearly
// straight, 0.354 at 0.35, a gentle quadratic lift to 141.4 at 128 and -142.9 at -128.
//
// Tapers: pentode and triode drive (v / 50)^g through 0, 1 at 50 and their end values;
// output level in dB from a floor of -88.454034 dB, 0 dB at 50, +5.96864 dB at 100;
// saturation amount (v / 50)^g through 0.507008 at 25; density compensation falling
// linearly in dB from +0.00107 dB to 0 over its lower half and rising as a parabola to
// +2 dB over its upper half.
//
// Resampler kernels: Kaiser-windowed sincs, 81 taps cut at 0.125 of the 4x rate and a
// 41-tap half-band, each normalised to a sum of 1.
//
// Per fitted rate (44.1, 48, 88.2, 96, 176.4, 192 kHz):
//   - the 33-tap linear-phase tone kernel: a least-squares fit of the tone stage's
//     roll-off, 0 dB to 2 kHz, -0.16 dB at 10 kHz, -0.68 at 15 kHz, -1.53 at 20 kHz
//     (a monotone cubic through those points, continued at its last slope), with its
//     taps summing to 1.0003;
//   - three output sections: a 5 Hz Butterworth high-pass and a -0.17 dB gain;
//   - six calibration sections: "Dark" one high shelf fitted at 48 kHz to -0.72 dB at
//     5 kHz and -1.0 dB from 10 kHz, "Bright" one fitted to +0.72 dB at 8 kHz, +1.05 at
//     10 kHz and +1.85 at 20 kHz, each followed by two pass sections;
//   - eleven air chains: chain 0 one high shelf of +0.68 dB from 5 kHz (nothing below
//     200 Hz), chain 10 one of +2.3 dB at 8 kHz, +2.9 at 10 kHz and +4.4 at 20 kHz; chain
//     i runs both, chain 0's at (1 - w) and chain 10's at w of their gains, with
//     w = (i / 10)^g and g set so that chain 5 lifts 10 kHz by 1.0 dB.
// Per family (internal rate 176.4 or 192 kHz): six saturation voicings, Low, Flat and
// High, each plain and alternative, of band-limiting sections and shelves.
//
// Shelves and peaks are the usual cookbook forms, designed at the rate they run at.
//
//   usage: gen_hg2_tables <output folder>

#include "tools/FitSupport.h"
#include "tools/MonotoneCubic.h"

#include <Eigen/Dense>

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double breakpoints[31] { -128, -64, -32, -16, -10, -7, -5, -3.5, -2.5, -1.8, -1.3, -0.9, -0.6, -0.35, -0.15, 0,
                                       0.15, 0.35, 0.6, 0.9, 1.3, 1.8, 2.5, 3.5, 5, 7, 10, 16, 32, 64, 128 };
    constexpr double fittedRates[6] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

    struct Section
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };

    double soft (double x, double s, double k, double p) { return s * x / std::pow (1.0 + std::pow (std::abs (x) / k, p), 1.0 / p); }

    double bisect (const std::function<double (double)>& f, double lo, double hi)
    {
        const bool rising = f (hi) > f (lo);
        for (int i = 0; i < 200; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            ((f (mid) < 0.0) == rising ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }

    /** s, k, p of the half through (x1, y1), (x2, y2), (x3, y3). */
    std::array<double, 3> solveHalf (double x1, double y1, double x2, double y2, double x3, double y3, std::array<double, 3> start)
    {
        fit::Residuals r = [&] (const Eigen::VectorXd& q, Eigen::VectorXd& out) {
            const double s = q[0], k = std::exp (q[1]), p = std::exp (q[2]);
            out[0] = soft (x1, s, k, p) / y1 - 1.0;
            out[1] = soft (x2, s, k, p) / y2 - 1.0;
            out[2] = soft (x3, s, k, p) / y3 - 1.0;
            return true;
        };
        Eigen::VectorXd q (3);
        q << start[0], std::log (start[1]), std::log (start[2]);
        const auto res = fit::levenbergMarquardt (r, q, 3, 500);
        return { res.params[0], std::exp (res.params[1]), std::exp (res.params[2]) };
    }

    struct Curves
    {
        double pentode[31], triode[31], saturation[31], alt[31];
    };

    Curves makeCurves()
    {
        Curves c {};
        // Pentode.
        const auto pos = solveHalf (0.15, 0.3435, 7.0, 14.26, 128.0, 19.32, { 2.29, 8.5, 3.5 });
        const double kn = bisect ([&] (double k) { return soft (-128.0, pos[0], k, 2.0) + 5.421; }, 0.1, 100.0);
        // Triode: a compressing half up to 16, a cubic expansion beyond.
        const double ts = 0.06625 / 0.15;
        auto triodeSoft = [&] (double k) { return soft (7.0, ts, k, 2.0); };
        const double tk0 = bisect ([&] (double k) { return triodeSoft (k) - 1.204; }, 0.5, 100.0);
        const double tsExact = bisect ([&] (double s) { return soft (0.15, s, tk0, 2.0) - 0.06625; }, 0.3, 0.6);
        const double tk = bisect ([&] (double k) { return soft (7.0, tsExact, k, 2.0) - 1.204; }, 0.5, 100.0);
        const double knee = 16.0;
        const double ePos = (3653.0 - soft (128.0, tsExact, tk, 2.0)) / std::pow (128.0 - knee, 3.0);
        const double eNeg = (298.0 + soft (-128.0, tsExact, tk, 2.0)) / std::pow (128.0 - knee, 3.0);
        auto triode = [&] (double x) {
            const double over = std::max (0.0, std::abs (x) - knee);
            return soft (x, tsExact, tk, 2.0) + (x >= 0 ? ePos : -eNeg) * over * over * over;
        };
        // Saturation, plain: s from 0.311 at 0.35, corners from the two ends.
        double ss = 0.311 / 0.35, sk = 30.0;
        for (int i = 0; i < 20; ++i)
        {
            sk = bisect ([&] (double k) { return soft (128.0, ss, k, 2.0) - 26.0; }, 1.0, 1000.0);
            ss = bisect ([&] (double s) { return soft (0.35, s, sk, 2.0) - 0.311; }, 0.5, 1.5);
        }
        const double skn = bisect ([&] (double k) { return soft (-128.0, ss, k, 2.0) + 4.281; }, 0.1, 100.0);
        // Saturation, alternative: s x (1 + c (|x| / 128)^2) per half.
        const double cPos = 0.0922, cNeg = 0.1038;
        double as = 0.354 / 0.35, ap = cPos, an = cNeg;
        for (int i = 0; i < 20; ++i)
        {
            ap = 141.4 / (as * 128.0) - 1.0;
            an = 142.9 / (as * 128.0) - 1.0;
            as = 0.354 / (0.35 * (1.0 + ap * std::pow (0.35 / 128.0, 2.0)));
        }
        auto alt = [&] (double x) { return as * x * (1.0 + (x >= 0 ? ap : an) * std::pow (x / 128.0, 2.0)); };

        for (int i = 0; i < 31; ++i)
        {
            const double x = breakpoints[i];
            c.pentode[i] = x >= 0 ? soft (x, pos[0], pos[1], pos[2]) : soft (x, pos[0], kn, 2.0);
            c.triode[i] = triode (x);
            c.saturation[i] = x >= 0 ? soft (x, ss, sk, 2.0) : soft (x, ss, skn, 2.0);
            c.alt[i] = alt (x);
        }
        return c;
    }

    //==========================================================================
    Section peaking (double f0, double db, double q, double fs)
    {
        const double w0 = 2 * pi * f0 / fs, A = std::pow (10.0, db / 40.0), alpha = std::sin (w0) / (2 * q);
        const double a0 = 1 + alpha / A;
        return { (1 + alpha * A) / a0, -2 * std::cos (w0) / a0, (1 - alpha * A) / a0, -2 * std::cos (w0) / a0, (1 - alpha / A) / a0 };
    }

    Section shelf (bool high, double f0, double db, double slope, double fs)
    {
        const double A = std::pow (10.0, db / 40.0), w0 = 2 * pi * std::min (f0, 0.45 * fs) / fs;
        const double cw = std::cos (w0), alpha = std::sin (w0) / 2 * std::sqrt ((A + 1 / A) * (1 / slope - 1) + 2);
        const double sq = 2 * std::sqrt (A) * alpha;
        double b0, b1, b2, a0, a1, a2;
        if (high)
        {
            b0 = A * ((A + 1) + (A - 1) * cw + sq);
            b1 = -2 * A * ((A - 1) + (A + 1) * cw);
            b2 = A * ((A + 1) + (A - 1) * cw - sq);
            a0 = (A + 1) - (A - 1) * cw + sq;
            a1 = 2 * ((A - 1) - (A + 1) * cw);
            a2 = (A + 1) - (A - 1) * cw - sq;
        }
        else
        {
            b0 = A * ((A + 1) - (A - 1) * cw + sq);
            b1 = 2 * A * ((A - 1) - (A + 1) * cw);
            b2 = A * ((A + 1) - (A - 1) * cw - sq);
            a0 = (A + 1) + (A - 1) * cw + sq;
            a1 = -2 * ((A - 1) + (A + 1) * cw);
            a2 = (A + 1) + (A - 1) * cw - sq;
        }
        return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }

    /** Second-order Butterworth high- or low-pass (cookbook, Q = 1 / sqrt 2). */
    Section pass (bool high, double f0, double fs)
    {
        const double w0 = 2 * pi * f0 / fs, cw = std::cos (w0), alpha = std::sin (w0) / (2 * M_SQRT1_2);
        const double a0 = 1 + alpha;
        if (high)
            return { (1 + cw) / 2 / a0, -(1 + cw) / a0, (1 + cw) / 2 / a0, -2 * cw / a0, (1 - alpha) / a0 };
        return { (1 - cw) / 2 / a0, (1 - cw) / a0, (1 - cw) / 2 / a0, -2 * cw / a0, (1 - alpha) / a0 };
    }

    double sectionDb (const Section& s, double hz, double fs)
    {
        const std::complex<double> z1 = std::polar (1.0, -2 * pi * hz / fs);
        return 20 * std::log10 (std::abs ((s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 + s.a1 * z1 + s.a2 * z1 * z1)));
    }

    struct ShelfShape
    {
        double db, f0, slope;
    };

    /** A high shelf fitted at 48 kHz to (hz, dB) points. */
    ShelfShape fitShelf (const std::vector<std::pair<double, double>>& points, ShelfShape start)
    {
        fit::Residuals r = [&] (const Eigen::VectorXd& q, Eigen::VectorXd& out) {
            const double slope = 1.0 / (1.0 + std::exp (-q[2]));   // 0..1
            if (slope < 0.05)
                return false;
            const auto s = shelf (true, std::exp (q[1]), q[0], slope, 48000.0);
            for (size_t i = 0; i < points.size(); ++i)
                out[(Eigen::Index) i] = sectionDb (s, points[i].first, 48000.0) - points[i].second;
            return true;
        };
        Eigen::VectorXd q (3);
        q << start.db, std::log (start.f0), std::log (start.slope / (1.0 - start.slope));
        const auto res = fit::levenbergMarquardt (r, q, (int) points.size(), 500);
        return { res.params[0], std::exp (res.params[1]), 1.0 / (1.0 + std::exp (-res.params[2])) };
    }

    //==========================================================================
    std::vector<double> kaiserSinc (int taps, double cutoff, double beta)
    {
        auto i0 = [] (double x) {
            double sum = 1, term = 1;
            for (int k = 1; k < 40; ++k)
            {
                term *= (x / 2) / k;
                sum += term * term;
            }
            return sum;
        };
        const int h = taps / 2;
        std::vector<double> v ((size_t) taps);
        double sum = 0;
        for (int i = 0; i < taps; ++i)
        {
            const double d = i - h, r = d / h;
            const double sinc = d == 0 ? 2 * cutoff : std::sin (2 * pi * cutoff * d) / (pi * d);
            v[(size_t) i] = sinc * i0 (beta * std::sqrt (std::max (0.0, 1 - r * r))) / i0 (beta);
            sum += v[(size_t) i];
        }
        for (auto& t : v)
            t /= sum;
        return v;
    }

    std::vector<double> toneKernel (double fs)
    {
        const fit::MonotoneCubic roll ({ 0.0, 2000.0, 10000.0, 15000.0, 20000.0 }, { 0.0, 0.0, -0.16, -0.68, -1.53 });
        const double lastSlope = (-1.53 + 0.68) / 5000.0;
        auto targetDb = [&] (double f) { return f <= 20000.0 ? roll (f) : std::max (-20.0, -1.53 + lastSlope * (f - 20000.0)); };
        const int n = 33, h = 16, grid = 1200;
        Eigen::MatrixXd A (grid + 1, h + 1);
        Eigen::VectorXd b (grid + 1);
        for (int g = 0; g <= grid; ++g)
        {
            const double f = 0.5 * fs * g / grid;
            const double weight = g == 0 ? 100.0 : (f <= 20000.0 ? 1.0 : 0.1);
            A (g, 0) = weight;
            for (int k = 1; k <= h; ++k)
                A (g, k) = weight * 2.0 * std::cos (2 * pi * f * k / fs);
            b[g] = weight * 1.0003 * std::pow (10.0, targetDb (f) / 20.0);
        }
        const Eigen::VectorXd c = A.colPivHouseholderQr().solve (b);
        std::vector<double> taps ((size_t) n);
        taps[(size_t) h] = c[0];
        for (int k = 1; k <= h; ++k)
            taps[(size_t) (h - k)] = taps[(size_t) (h + k)] = c[k];
        return taps;
    }

    //==========================================================================
    void writeArray (std::FILE* f, const char* decl, const double* v, int n)
    {
        std::fprintf (f, "%s {", decl);
        for (int i = 0; i < n; ++i)
            std::fprintf (f, "%s%.17g,", i % 6 == 0 ? "\n    " : " ", v[i]);
        std::fprintf (f, "\n};\n\n");
    }

    void writeSection (std::FILE* f, const Section& s)
    {
        std::fprintf (f, "{ %.17g, %.17g, %.17g, %.17g, %.17g }", s.b0, s.b1, s.b2, s.a1, s.a2);
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: gen_hg2_tables <output folder>\n");
        return 2;
    }
    const std::string path = std::string (argv[1]) + "/Hg2Tables.cpp";
    std::FILE* f = std::fopen (path.c_str(), "w");
    if (f == nullptr)
        return 1;
    std::fprintf (f, "// Generated by tools/gen_hg2_tables.cpp at build time: do not edit.\n\n#include \"dsp/rack_tone/Hg2Tables.h\"\n\n");

    const Curves c = makeCurves();
    writeArray (f, "const double hg2PentodeCurve[31]", c.pentode, 31);
    writeArray (f, "const double hg2TriodeCurve[31]", c.triode, 31);
    writeArray (f, "const double hg2SaturationCurve[31]", c.saturation, 31);
    writeArray (f, "const double hg2SaturationAltCurve[31]", c.alt, 31);

    double pentode[101], triode[101], output[101], saturation[51], density[41];
    const double gp = std::log2 (6.172025), gt = std::log2 (1.96078);
    const double floorGain = std::pow (10.0, -88.454034 / 20.0);
    const double go = std::log2 ((std::pow (10.0, 5.96864 / 20.0) - floorGain) / (1.0 - floorGain));
    const double gs = std::log (0.507008) / std::log (0.5);
    for (int i = 0; i <= 100; ++i)
    {
        pentode[i] = std::pow (i / 50.0, gp);
        triode[i] = std::pow (i / 50.0, gt);
        output[i] = 20.0 * std::log10 (floorGain + (1.0 - floorGain) * std::pow (i / 50.0, go));
    }
    for (int i = 0; i <= 50; ++i)
        saturation[i] = std::pow (i / 50.0, gs);
    const double lowDb = 20.0 * std::log10 (1.000123);
    for (int i = 0; i <= 40; ++i)
    {
        const double db = i < 20 ? lowDb * (20 - i) / 20.0 : 2.0 * std::pow ((i - 20) / 20.0, 2.0);
        density[i] = std::pow (10.0, db / 20.0);
    }
    writeArray (f, "const double hg2PentodeTaper[101]", pentode, 101);
    writeArray (f, "const double hg2TriodeTaper[101]", triode, 101);
    writeArray (f, "const double hg2OutputTaperDb[101]", output, 101);
    writeArray (f, "const double hg2SaturationTaper[51]", saturation, 51);
    writeArray (f, "const double hg2DensityTaper[41]", density, 41);

    const auto k81 = kaiserSinc (81, 0.125, 6.0), k41 = kaiserSinc (41, 0.25, 6.0);
    writeArray (f, "const double hg2Kernel81[81]", k81.data(), 81);
    writeArray (f, "const double hg2Kernel41[41]", k41.data(), 41);

    std::fprintf (f, "const double hg2ToneKernels[6][33] {\n");
    for (double fs : fittedRates)
    {
        const auto taps = toneKernel (fs);
        std::fprintf (f, "  {");
        for (int i = 0; i < 33; ++i)
            std::fprintf (f, "%s%.17g,", i % 6 == 0 ? "\n    " : " ", taps[(size_t) i]);
        std::fprintf (f, " },\n");
    }
    std::fprintf (f, "};\n\n");

    auto writeSets = [f] (const char* decl, const std::vector<std::vector<Section>>& sets) {
        std::fprintf (f, "%s {\n", decl);
        for (const auto& set : sets)
        {
            std::fprintf (f, "  {\n");
            for (const auto& s : set)
            {
                std::fprintf (f, "    ");
                writeSection (f, s);
                std::fprintf (f, ",\n");
            }
            std::fprintf (f, "  },\n");
        }
        std::fprintf (f, "};\n\n");
    };

    std::vector<std::vector<Section>> outputSets, calibrationSets;
    const ShelfShape dark = fitShelf ({ { 5000, -0.72 }, { 10000, -1.0 }, { 15000, -1.0 }, { 20000, -1.0 } }, { -1.0, 3000.0, 0.7 });
    const ShelfShape bright = fitShelf ({ { 8000, 0.72 }, { 10000, 1.05 }, { 20000, 1.85 } }, { 2.5, 12000.0, 0.6 });
    const ShelfShape air0 = fitShelf ({ { 100, 0.0 }, { 200, 0.0 }, { 5000, 0.68 }, { 8000, 0.68 }, { 10000, 0.68 }, { 15000, 0.68 }, { 20000, 0.68 } }, { 0.7, 2000.0, 0.8 });
    const ShelfShape air10 = fitShelf ({ { 8000, 2.3 }, { 10000, 2.9 }, { 20000, 4.4 } }, { 5.0, 12000.0, 0.6 });
    // Chain i crossfades, in gain, from chain 0's shelf to chain 10's: each shelf's lift
    // grows with its gain at every frequency, so the high end rises with the position.
    auto airChain = [&] (double w, double fs) {
        return std::vector<Section> { shelf (true, air0.f0, (1.0 - w) * air0.db, air0.slope, fs),
                                      shelf (true, air10.f0, w * air10.db, air10.slope, fs), Section {} };
    };
    auto chainDb = [] (const std::vector<Section>& chain, double hz, double fs) {
        double db = 0;
        for (const auto& s : chain)
            db += sectionDb (s, hz, fs);
        return db;
    };
    const double airExponent = bisect ([&] (double g) { return 1.0 - chainDb (airChain (std::pow (0.5, g), 48000.0), 10000.0, 48000.0); }, 0.1, 10.0);

    std::fprintf (f, "// Air shelves: chain 0's %.4f dB at %.1f Hz, slope %.4f; chain 10's %.4f dB at %.1f Hz, slope %.4f; weights (i / 10)^%.4f.\n",
                  air0.db, air0.f0, air0.slope, air10.db, air10.f0, air10.slope, airExponent);
    std::fprintf (f, "// Dark shelf %.4f dB at %.1f Hz, slope %.4f; bright shelf %.4f dB at %.1f Hz, slope %.4f.\n\n",
                  dark.db, dark.f0, dark.slope, bright.db, bright.f0, bright.slope);

    const Section identity;
    std::vector<std::vector<Section>> airSets;
    for (double fs : fittedRates)
    {
        Section gain;
        gain.b0 = std::pow (10.0, -0.17 / 20.0);
        outputSets.push_back ({ pass (true, 5.0, fs), gain, identity });
        calibrationSets.push_back ({ shelf (true, dark.f0, dark.db, dark.slope, fs), identity, identity,
                                     shelf (true, bright.f0, bright.db, bright.slope, fs), identity, identity });
        for (int i = 0; i <= 10; ++i)
            airSets.push_back (airChain (std::pow (i / 10.0, airExponent), fs));
    }
    writeSets ("const BiquadCoeffs hg2OutputSections[6][3]", outputSets);
    writeSets ("const BiquadCoeffs hg2CalibrationSections[6][6]", calibrationSets);

    std::fprintf (f, "const BiquadCoeffs hg2AirSections[6][11][3] {\n");
    for (int r = 0; r < 6; ++r)
    {
        std::fprintf (f, "  {\n");
        for (int i = 0; i <= 10; ++i)
        {
            std::fprintf (f, "    { ");
            for (const auto& s : airSets[(size_t) (r * 11 + i)])
            {
                writeSection (f, s);
                std::fprintf (f, ", ");
            }
            std::fprintf (f, "},\n");
        }
        std::fprintf (f, "  },\n");
    }
    std::fprintf (f, "};\n\n");

    // Saturation voicings by code (frequency x 2 + alt): Low, Low alt, Flat, Flat alt,
    // High, High alt; each band-limits what the saturation adds and tilts it.
    std::fprintf (f, "const BiquadCoeffs hg2SaturationVoicings[2][6][6] {\n");
    for (double fs : { 176400.0, 192000.0 })
    {
        const std::vector<std::vector<Section>> voicings {
            { pass (true, 30.0, fs), pass (false, 1500.0, fs), shelf (false, 200.0, 3.0, 1.0, fs), identity, identity, identity },
            { pass (true, 40.0, fs), pass (false, 1200.0, fs), shelf (false, 150.0, 4.0, 1.0, fs), identity, identity, identity },
            { pass (true, 30.0, fs), identity, identity, identity, identity, identity },
            { pass (true, 40.0, fs), pass (false, 12000.0, fs), identity, identity, identity, identity },
            { pass (true, 1500.0, fs), shelf (true, 6000.0, 3.0, 1.0, fs), identity, identity, identity, identity },
            { pass (true, 2000.0, fs), shelf (true, 8000.0, 4.0, 1.0, fs), identity, identity, identity, identity },
        };
        std::fprintf (f, "  {\n");
        for (const auto& v : voicings)
        {
            std::fprintf (f, "    { ");
            for (const auto& s : v)
            {
                writeSection (f, s);
                std::fprintf (f, ", ");
            }
            std::fprintf (f, "},\n");
        }
        std::fprintf (f, "  },\n");
    }
    std::fprintf (f, "};\n");

    std::fclose (f);
    return 0;
}
