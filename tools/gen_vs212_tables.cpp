// Writes the VS-212 mic / line preamp's fitted tables as one C++ source:
//  - knob tapers: 400 mic knots (0 .. 1 by 0.0025, with the one wider step 0.68 .. 0.685)
//    and 21 line knots (0 .. 1 by 0.05). Each knot's gain follows the front panel's dial
//    (Vs212MicDial.inc / Vs212LineDial.inc, smoothed by a least-squares quintic so the
//    0.1 dB rounding of the dial leaves no flat steps), scaled so that the ends are
//    exactly 26.0642204285 / 61.2043037415 dB (mic) and 0.0513310730457 / 12.0340862274 dB
//    (line);
//  - weight rows: 49 weights of the 24-section resonator bank (2 Hz .. 60 kHz, Q 0.7),
//    least-squares fitted (complex, 0.5 Hz .. 100 kHz on a log grid, lightly regularised)
//    in the analog domain, so one row serves every processing rate the bank is designed
//    at. Targets, unity at 1 kHz:
//      mic knot:  a second-order coupling high-pass (Q 0.707) at 10 Hz times a Butterworth
//                 low-pass whose corner falls with the gain (gain-bandwidth) from 100 kHz
//                 at the lowest to 40 kHz at the highest gain;
//      line knot: the coupling high-pass at 6 Hz and a low-pass from 120 kHz to 80 kHz;
//  - colour rows, with the direct weight fixed and the rest fitted:
//      Legacy (direct 0.968276386449): a first-order shelf from 1 to the direct weight
//      with its corner at 18 kHz, times a +1.2 dB bump at 100 Hz (Q 0.8);
//      Vision, line input, pad (direct 1.59519526875): the pad network's capacitive
//      bypass, a first-order shelf from 1 to the direct weight at 60 kHz;
//  - the two clipping curves (122 knots: value and slope per knot, 0 a knot with value 0
//    and slope 1): per side the slope s + (1 - s) phi (x), phi a knee 1 / (1 + (x / c)^n)
//    shifted and scaled to run from 1 at 0 to 0 at the end knot, so the end slope s is met
//    exactly; values integrate the piecewise-linear slope knot to knot (the rule the engine
//    evaluates) and c is chosen by bisection so the end value is met; knots are dense
//    around the knee (n 40 for Vision, 16 for Legacy);
//  - correction kernels per fitted rate 44.1 / 48 / 88.2 / 96 kHz, lengths 128 / 96 /
//    192 / 192, symmetric about their main tap 48 / 32 / 96 / 96 with zeros beyond (and
//    before: a 192-tap kernel about tap 96 has 95 taps either side): the
//    zero-phase response 1 / sqrt (1 + (f / fc)^4), fc 40 kHz (kernel A) or 30 kHz
//    (kernel B, the padded line input's load), Blackman-windowed, DC gain exactly 1.
//
// Run by the build:  tool_gen_vs212_tables <output directory>   (writes Vs212Fits.cpp)

#include "tools/FitSupport.h"
#include "tools/LowPassKernel.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    using cd = std::complex<double>;
    constexpr double pi = 3.14159265358979323846;

    const double micDial[201] {
#include "dsp/rack_tone/tables/Vs212MicDial.inc"
    };
    const double lineDial[201] {
#include "dsp/rack_tone/tables/Vs212LineDial.inc"
    };

    /** The dial smoothed by a least-squares quintic in the knob, then mapped affinely onto
        the stated end gains. */
    struct GainTaper
    {
        Eigen::VectorXd c;
        double low, high, p0, p1;

        GainTaper (const double* dial, double lowDb, double highDb) : low (lowDb), high (highDb)
        {
            Eigen::MatrixXd a (201, 6);
            Eigen::VectorXd b (201);
            for (int i = 0; i <= 200; ++i)
            {
                const double x = i / 200.0;
                for (int k = 0; k < 6; ++k)
                    a (i, k) = std::pow (x, k);
                b (i) = dial[i];
            }
            c = a.colPivHouseholderQr().solve (b);
            p0 = poly (0.0);
            p1 = poly (1.0);
        }
        double poly (double x) const
        {
            double v = 0.0;
            for (int k = 5; k >= 0; --k)
                v = v * x + c (k);
            return v;
        }
        double operator() (double x) const
        {
            if (x <= 0.0)
                return low;
            if (x >= 1.0)
                return high;
            return low + (high - low) * (poly (x) - p0) / (p1 - p0);
        }
    };

    cd highPass2 (double f0, double q, cd s)
    {
        const double w = 2.0 * pi * f0;
        return s * s / (s * s + w / q * s + w * w);
    }
    cd lowPass2 (double f0, double q, cd s)
    {
        const double w = 2.0 * pi * f0;
        return w * w / (s * s + w / q * s + w * w);
    }
    cd shelf1 (double f0, double top, cd s)
    {
        const double w = 2.0 * pi * f0;
        return (w + top * s) / (s + w);
    }
    cd peak (double f0, double gainDb, double q, cd s)
    {
        const double a = std::pow (10.0, gainDb / 40.0), w = 2.0 * pi * f0;
        return (s * s + s * w * a / q + w * w) / (s * s + s * w / (q * a) + w * w);
    }

    /** The bank's analog prototypes: weights 1, then per section w^2 / D and w s / D. */
    struct Fitter
    {
        std::vector<double> freqs;
        Eigen::MatrixXd design;
        Eigen::LDLT<Eigen::MatrixXd> full, tail;
        mutable double worstDb = 0.0;

        Fitter()
        {
            for (int i = 0; i < 400; ++i)
                freqs.push_back (0.5 * std::pow (200000.0, i / 399.0));   // 0.5 Hz .. 100 kHz
            const int m = (int) freqs.size();
            design.resize (2 * m, 49);
            for (int r = 0; r < m; ++r)
            {
                const cd s (0.0, 2.0 * pi * freqs[(size_t) r]);
                design (2 * r, 0) = 1.0;
                design (2 * r + 1, 0) = 0.0;
                for (int i = 0; i < 24; ++i)
                {
                    const double w = 2.0 * pi * 2.0 * std::pow (30000.0, i / 23.0);
                    const cd den = s * s + s * w / 0.7 + w * w;
                    const cd lp = w * w / den, bp = w * s / den;
                    design (2 * r, 2 * i + 1) = lp.real();
                    design (2 * r + 1, 2 * i + 1) = lp.imag();
                    design (2 * r, 2 * i + 2) = bp.real();
                    design (2 * r + 1, 2 * i + 2) = bp.imag();
                }
            }
            Eigen::MatrixXd n = design.transpose() * design;
            n += 1e-10 * n.trace() / 49.0 * Eigen::MatrixXd::Identity (49, 49);
            full.compute (n);
            tail.compute (n.bottomRightCorner (48, 48));
        }

        template <typename Target>
        std::vector<double> fit (Target&& target, double direct = std::nan ("")) const
        {
            const int m = (int) freqs.size();
            Eigen::VectorXd t (2 * m);
            for (int r = 0; r < m; ++r)
            {
                const cd h = target (cd (0.0, 2.0 * pi * freqs[(size_t) r]));
                t (2 * r) = h.real();
                t (2 * r + 1) = h.imag();
            }
            Eigen::VectorXd w (49);
            if (std::isnan (direct))
                w = full.solve (design.transpose() * t);
            else
            {
                w (0) = direct;
                const Eigen::VectorXd rest = t - direct * design.col (0);
                w.tail (48) = tail.solve (design.rightCols (48).transpose() * rest);
            }
            const Eigen::VectorXd got = design * w;
            for (int r = 0; r < m; ++r)
                if (freqs[(size_t) r] >= 20.0 && freqs[(size_t) r] <= 20000.0)
                {
                    const double want = std::abs (cd (t (2 * r), t (2 * r + 1)));
                    const double have = std::abs (cd (got (2 * r), got (2 * r + 1)));
                    worstDb = std::max (worstDb, std::abs (20.0 * std::log10 (have / want)));
                }
            return std::vector<double> (w.data(), w.data() + 49);
        }
    };

    using fit::printRow;

    //==========================================================================
    struct Side
    {
        std::vector<double> x, s, v;   // from the first knot after 0 out to the end
    };

    /** One side of a curve for a knee at c: |end|, end slope, knee sharpness, knot count. */
    Side side (double end, double endSlope, double n, int count, double c)
    {
        auto sigma = [&] (double x) { return 1.0 / (1.0 + std::pow (x / c, n)); };
        const double sEnd = sigma (end);
        auto slope = [&] (double x) { return endSlope + (1.0 - endSlope) * (sigma (x) - sEnd) / (1.0 - sEnd); };

        // Knots: a few below the knee, most across it, the rest spread geometrically to the end.
        std::vector<double> xs;
        const int below = 12, across = 34, beyond = count - below - across;
        const double k0 = 0.9 * c, k1 = std::min (1.12 * c, 0.5 * (c + end));
        for (int i = 1; i <= below; ++i)
            xs.push_back (k0 * i / below);
        for (int i = 1; i <= across; ++i)
            xs.push_back (k0 + (k1 - k0) * i / across);
        for (int i = 1; i <= beyond; ++i)
            xs.push_back (k1 * std::pow (end / k1, (double) i / beyond));
        xs.back() = end;

        Side out;
        double x = 0.0, s = 1.0, v = 0.0;
        for (double nx : xs)
        {
            const double ns = nx == end ? endSlope : slope (nx);
            v += (nx - x) * 0.5 * (s + ns);
            x = nx;
            s = ns;
            out.x.push_back (x);
            out.s.push_back (s);
            out.v.push_back (v);
        }
        return out;
    }

    Side fittedSide (double end, double endValue, double endSlope, double n, int count)
    {
        double lo = 1e-3 * end, hi = end;
        for (int i = 0; i < 200; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (side (end, endSlope, n, count, mid).v.back() < endValue ? lo : hi) = mid;
        }
        auto out = side (end, endSlope, n, count, 0.5 * (lo + hi));
        out.v.back() = endValue;   // the bisection leaves a rounding of the end value
        return out;
    }

    struct CurveEnds { double end, lowValue, lowSlope, highValue, highSlope, sharpness; };

    void curve (FILE* out, const CurveEnds& c, const char* name)
    {
        const Side low = fittedSide (c.end, -c.lowValue, c.lowSlope, c.sharpness, 60);
        const Side high = fittedSide (c.end, c.highValue, c.highSlope, c.sharpness, 61);
        std::vector<double> x, v, s;
        for (int i = (int) low.x.size() - 1; i >= 0; --i)
        {
            x.push_back (-low.x[(size_t) i]);
            v.push_back (-low.v[(size_t) i]);
            s.push_back (low.s[(size_t) i]);
        }
        x.push_back (0.0);
        v.push_back (0.0);
        s.push_back (1.0);
        for (size_t i = 0; i < high.x.size(); ++i)
        {
            x.push_back (high.x[i]);
            v.push_back (high.v[i]);
            s.push_back (high.s[i]);
        }
        std::fprintf (out, "// %s: %zu knots\n{\n", name, x.size());
        for (const auto* row : { &x, &v, &s })
            printRow (out, *row);
        std::fprintf (out, "}");
    }
}

int main (int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    FILE* out = std::fopen ((dir + "/Vs212Fits.cpp").c_str(), "w");
    if (out == nullptr)
        return 1;
    std::fprintf (out, "// Generated at build time by tools/gen_vs212_tables.cpp; do not edit.\n"
                       "#include \"dsp/rack_tone/Vs212Tables.h\"\n\n");

    std::vector<double> micKnots;
    for (int i = 0; i <= 272; ++i)
        micKnots.push_back (i * 0.0025);              // 0 .. 0.68
    for (int i = 0; i <= 126; ++i)
        micKnots.push_back (0.685 + i * 0.0025);      // 0.685 .. 1
    micKnots.back() = 1.0;
    std::vector<double> lineKnots;
    for (int i = 0; i <= 20; ++i)
        lineKnots.push_back (i * 0.05);

    const GainTaper micGain (micDial, 26.0642204285, 61.2043037415);
    const GainTaper lineGain (lineDial, 0.0513310730457, 12.0340862274);
    std::vector<double> micDb, lineDb;
    for (double k : micKnots)
        micDb.push_back (micGain (k));
    for (double k : lineKnots)
        lineDb.push_back (lineGain (k));
    for (size_t i = 1; i < micDb.size(); ++i)
        if (! (micDb[i] > micDb[i - 1]))
            return 2;   // the taper must rise
    for (size_t i = 1; i < lineDb.size(); ++i)
        if (! (lineDb[i] > lineDb[i - 1]))
            return 2;

    std::fprintf (out, "const double vs212MicKnots[400] ");
    printRow (out, micKnots, ";\n");
    std::fprintf (out, "const double vs212MicGainsDb[400] ");
    printRow (out, micDb, ";\n");
    std::fprintf (out, "const double vs212LineKnots[21] ");
    printRow (out, lineKnots, ";\n");
    std::fprintf (out, "const double vs212LineGainsDb[21] ");
    printRow (out, lineDb, ";\n");

    const Fitter fitter;
    auto normalised = [] (auto target) {
        const cd at1k = target (cd (0.0, 2.0 * pi * 1000.0));
        return [=] (cd s) { return target (s) / std::abs (at1k); };
    };
    std::fprintf (out, "\nconst double vs212MicRows[400][49] {\n");
    for (size_t i = 0; i < micKnots.size(); ++i)
    {
        const double g = (micDb[i] - micDb.front()) / (micDb.back() - micDb.front());
        const double corner = 100000.0 * std::pow (0.4, g);
        printRow (out, fitter.fit (normalised ([=] (cd s) { return highPass2 (10.0, 0.7071067811865476, s) * lowPass2 (corner, 0.7071067811865476, s); })));
    }
    std::fprintf (out, "};\n\nconst double vs212LineRows[21][49] {\n");
    for (size_t i = 0; i < lineKnots.size(); ++i)
    {
        const double g = (lineDb[i] - lineDb.front()) / (lineDb.back() - lineDb.front());
        const double corner = 120000.0 * std::pow (80.0 / 120.0, g);
        printRow (out, fitter.fit (normalised ([=] (cd s) { return highPass2 (6.0, 0.7071067811865476, s) * lowPass2 (corner, 0.7071067811865476, s); })));
    }
    const double legacyDirect = 0.968276386449, padDirect = 1.59519526875;
    std::fprintf (out, "};\n\nconst double vs212ColourLegacy[49] \n");
    printRow (out, fitter.fit ([=] (cd s) { return shelf1 (18000.0, legacyDirect, s) * peak (100.0, 1.2, 0.8, s); }, legacyDirect), "");
    std::fprintf (out, ";\nconst double vs212ColourVisionPad[49] \n");
    printRow (out, fitter.fit ([=] (cd s) { return shelf1 (60000.0, padDirect, s); }, padDirect), "");

    std::fprintf (out, ";\n\nconst double vs212CurveVision[3][122] \n");
    curve (out, { 5.00733676008, -1.00246305535, 4.9151366468e-06, 0.992912412098, 0.00016911047349, 40.0 }, "Vision");
    std::fprintf (out, ";\nconst double vs212CurveLegacy[3][122] \n");
    curve (out, { 10.3723932625, -2.79120113588, 9.97115818716e-05, 2.70035041255, 4.30734664358e-06, 16.0 }, "Legacy");

    std::fprintf (out, ";\n\nconst double vs212Kernels[4][2][192] {\n");
    const double rates[4] { 44100.0, 48000.0, 88200.0, 96000.0 };
    const int lengths[4] { 128, 96, 192, 192 }, centres[4] { 48, 32, 96, 96 };
    for (int r = 0; r < 4; ++r)
    {
        std::fprintf (out, "{\n");
        printRow (out, kernels::butterworthLowPass (lengths[r], centres[r], rates[r], 40000.0));
        printRow (out, kernels::butterworthLowPass (lengths[r], centres[r], rates[r], 30000.0));
        std::fprintf (out, "},\n");
    }
    std::fprintf (out, "};\n");
    std::fprintf (stderr, "largest fit error 20 Hz .. 20 kHz: %g dB\n", fitter.worstDb);
    return std::fclose (out) == 0 ? 0 : 1;
}
