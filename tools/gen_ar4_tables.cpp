// Writes the AR-4 console equaliser's fitted tables: the band surfaces of its two
// sections and the high- and low-pass switch cascades.
//
//  - Section A (LF with HF, one column per shelf code): N(s; a, b) = L(s; a) R(s; b) with
//    L = l0(a) + l1(a) s (the LF shelf's zero at a = 1, its pole at a = 0) and
//    R = 1 + r1(b) s + r2(b) s^2 (the HF shelf: two real zeros at b = 1, two real poles at
//    b = 0). Each coefficient is a quadratic in its pot through the values at 0, 0.5 and
//    1 (the middle value the geometric mean, raised toward the arithmetic mean until the
//    quadratic stays above a third of its smaller end), so the product of a quadratic in
//    a and one in b is exactly one nine-coefficient surface. Every factor keeps positive
//    coefficients over the whole pot square: N and the mirrored D are Hurwitz everywhere.
//    The LF factor (zero, pole, and the ratio of its s coefficients) is fitted by
//    least squares to the three telling levels of its switch position; the HF factor
//    (p1 < z1 < z2 < p2) to its two telling levels and the -1 dB dip (value and place).
//  - Section B (LMF with HMF, one row per mid code): N = P(s; a) Q(s; b) with
//    P = w^2 + d(a) s + s^2, a bell at w whose damping moves from w / (A Qb) at a = 0 to
//    w A / Qb at a = 1 (A^2 the telling peak gain, Qb = 1): peak at w with exactly that gain.
//  - Switch cascades at 192 kHz and 176.4 kHz (bilinear transform with the corner
//    prewarped): a fixed base (second-order high-pass, and a first-order shelf rising
//    toward 10 kHz) present in every high-pass code; one more second-order high-pass per
//    code fitted (corner, Q) to its telling levels on the whole cascade (codes without
//    telling levels: two levels of the product of their single-switch sections); the
//    low-pass codes are fourth-order Butterworth pairs with an output gain of -0.6 dB,
//    their corner solved for the telling level.
//
// s is the Laplace variable over 2 pi x 1000 (frequencies in kHz).
//
// Re-run:  ninja -C <build> tool_gen_ar4_tables
//          <build>/tools/tool_gen_ar4_tables > dsp/rack_tone/tables/Ar4Fits.inc

#include "tools/FitSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    using cd = std::complex<double>;
    constexpr double pi = 3.14159265358979323846;

    double db (double v) { return 20.0 * std::log10 (v); }

    //==============================================================================
    // Quadratics in a pot position and their products.

    using Quad = std::array<double, 3>;   // q0 + q1 p + q2 p^2

    Quad quadThrough (double v0, double vm, double v1)
    {
        return { v0, -3.0 * v0 + 4.0 * vm - v1, 2.0 * v0 - 4.0 * vm + 2.0 * v1 };
    }

    double evalQuad (const Quad& q, double p) { return q[0] + q[1] * p + q[2] * p * p; }

    /** The pot-position quadratic from v0 (pot 0) to v1 (pot 1): geometric in the middle
        where that stays well positive, else nearer the straight line. */
    Quad potQuad (double v0, double v1)
    {
        const double floorValue = std::min (v0, v1) / 3.0;
        for (double t = 0.0; t <= 1.0 + 1e-12; t += 0.01)
        {
            const double vm = (1.0 - t) * std::sqrt (v0 * v1) + t * 0.5 * (v0 + v1);
            const Quad q = quadThrough (v0, vm, v1);
            bool ok = true;
            for (int i = 0; i <= 1000 && ok; ++i)
                ok = evalQuad (q, i / 1000.0) >= floorValue;
            if (ok)
                return q;
        }
        return quadThrough (v0, 0.5 * (v0 + v1), v1);
    }

    Quad constantQuad (double v) { return { v, 0.0, 0.0 }; }

    using Surface = std::array<double, 9>;   // c[3j + k] a^j b^k

    Surface product (const Quad& inA, const Quad& inB)
    {
        Surface s {};
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                s[(size_t) (3 * j + k)] = inA[(size_t) j] * inB[(size_t) k];
        return s;
    }

    Surface add (Surface x, const Surface& y)
    {
        for (size_t i = 0; i < 9; ++i)
            x[i] += y[i];
        return x;
    }

    //==============================================================================
    // Section A factors.

    struct LfFactor { double zero, pole, tilt; };           // l0(1), l0(0), l1(1) / l1(0)
    struct HfFactor { double p1, z1, z2, p2; };              // kHz

    double lfGainDb (const LfFactor& f, double hz)
    {
        const cd s (0.0, hz / 1000.0);
        return db (std::abs ((f.zero + f.tilt * s) / (f.pole + s)));
    }

    double hfGainDb (const HfFactor& f, double hz)
    {
        const cd s (0.0, hz / 1000.0);
        return db (std::abs ((1.0 + s / f.z1) * (1.0 + s / f.z2) / ((1.0 + s / f.p1) * (1.0 + s / f.p2))));
    }

    struct LfTarget { double f[3]; double level[3]; };
    struct HfTarget { double corner, atCorner, at20k, dipHz; };

    LfFactor fitLf (const LfTarget& t)
    {
        auto unpack = [] (const Eigen::VectorXd& x) { return LfFactor { std::exp (x[0]), std::exp (x[1]), std::exp (x[2]) }; };
        fit::Residuals res = [&] (const Eigen::VectorXd& x, Eigen::VectorXd& r) {
            const auto f = unpack (x);
            for (int i = 0; i < 3; ++i)
                r[i] = lfGainDb (f, t.f[i]) - t.level[i];
            r[3] = 0.3 * x[2];   // keep the shelf's top end close to flat
            return true;
        };
        Eigen::VectorXd x (3);
        x << std::log (t.f[1] / 1000.0 * 6.0), std::log (t.f[1] / 1000.0 * 0.8), 0.0;
        return unpack (fit::levenbergMarquardt (res, x, 4, 500).params);
    }

    HfFactor fitHf (const HfTarget& t)
    {
        auto unpack = [] (const Eigen::VectorXd& x) {
            return HfFactor { std::exp (x[0]), std::exp (x[1]), std::exp (x[2]), std::exp (x[3]) };
        };
        fit::Residuals res = [&] (const Eigen::VectorXd& x, Eigen::VectorXd& r) {
            const auto f = unpack (x);
            if (! (f.p1 < f.z1 && f.z1 < f.z2 && f.z2 < f.p2))
                return false;
            r[0] = hfGainDb (f, t.corner) - t.atCorner;
            r[1] = hfGainDb (f, 20000.0) - t.at20k;
            r[2] = hfGainDb (f, t.dipHz) + 1.0;
            r[3] = 20.0 * (hfGainDb (f, t.dipHz * 1.01) - hfGainDb (f, t.dipHz / 1.01));
            return true;
        };
        Eigen::VectorXd x (4);
        const double d = t.dipHz / 1000.0, c = t.corner / 1000.0;
        x << std::log (d * 0.6), std::log (d * 0.75), std::log (c / 5.0), std::log (c * 1.3);
        return unpack (fit::levenbergMarquardt (res, x, 4, 2000).params);
    }

    /** The four surfaces of section A for one shelf code. */
    std::array<Surface, 4> sectionA (const LfFactor& lf, const HfFactor& hf)
    {
        // L(s; a) = l0(a) + l1(a) s, R(s; b) = 1 + r1(b) s + r2(b) s^2.
        const Quad l0 = potQuad (lf.pole, lf.zero);
        const Quad l1 = potQuad (1.0, lf.tilt);
        const Quad r1 = potQuad (1.0 / hf.p1 + 1.0 / hf.p2, 1.0 / hf.z1 + 1.0 / hf.z2);
        const Quad r2 = potQuad (1.0 / (hf.p1 * hf.p2), 1.0 / (hf.z1 * hf.z2));
        const Quad one = constantQuad (1.0);
        return { product (l0, one),
                 add (product (l0, r1), product (l1, one)),
                 add (product (l0, r2), product (l1, r1)),
                 product (l1, r2) };
    }

    /** The five surfaces of section B for one mid code. */
    std::array<Surface, 5> sectionB (double lmfHz, double lmfPeakDb, double hmfHz, double hmfPeakDb)
    {
        auto bell = [] (double hz, double peakDb) {
            const double w = hz / 1000.0, A = std::pow (10.0, peakDb / 40.0), qb = 1.0;
            return std::make_pair (w * w, potQuad (w / (A * qb), w * A / qb));
        };
        const auto [wp2, dp] = bell (lmfHz, lmfPeakDb);
        const auto [wq2, dq] = bell (hmfHz, hmfPeakDb);
        const Quad one = constantQuad (1.0);
        return { product (constantQuad (wp2 * wq2), one),
                 add (product (constantQuad (wp2), dq), product (dp, constantQuad (wq2))),
                 add (add (product (constantQuad (wp2 + wq2), one), product (dp, dq)), Surface {}),
                 add (product (dp, one), product (one, dq)),
                 product (one, one) };
    }

    //==============================================================================
    // Switch cascades.

    struct Biquad { double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0; };

    cd response (const Biquad& q, double hz, double fs)
    {
        const cd z1 = std::polar (1.0, -2.0 * pi * hz / fs);
        return (q.b0 + q.b1 * z1 + q.b2 * z1 * z1) / (1.0 + q.a1 * z1 + q.a2 * z1 * z1);
    }

    /** Bilinear transform of an analog biquad (n2 s^2 + n1 s + n0) / (s^2 + w/Q s + w^2)
        in normalised s = s / w, with the corner prewarped. */
    Biquad bilinear (double n2, double n1, double n0, double q, double cornerHz, double fs)
    {
        const double k = 1.0 / std::tan (pi * cornerHz / fs);
        const double d = k * k + k / q + 1.0;
        return { (n2 * k * k + n1 * k + n0) / d, 2.0 * (n0 - n2 * k * k) / d, (n2 * k * k - n1 * k + n0) / d,
                 2.0 * (1.0 - k * k) / d, (k * k - k / q + 1.0) / d };
    }

    Biquad highPass (double cornerHz, double q, double fs) { return bilinear (1.0, 0.0, 0.0, q, cornerHz, fs); }
    Biquad lowPass (double cornerHz, double q, double fs) { return bilinear (0.0, 0.0, 1.0, q, cornerHz, fs); }

    /** First-order shelf (s / wz + 1) / (s / wp + 1) as a biquad, the pole prewarped. */
    Biquad firstOrderShelf (double zeroHz, double poleHz, double fs)
    {
        const double k = 1.0 / std::tan (pi * poleHz / fs);   // s / wp -> k (1 - z^-1) / (1 + z^-1)
        const double r = poleHz / zeroHz;                       // s / wz = r s / wp
        const double d = k + 1.0;
        return { (r * k + 1.0) / d, (1.0 - r * k) / d, 0.0, (1.0 - k) / d, 0.0 };
    }

    struct HighPassCode { double gain = 1.0; int count = 2; Biquad s[4]; };
    struct LowPassCode { int count = 0; Biquad s[2]; double gain = 1.0; };

    constexpr double baseCornerHz = 3.18, baseQ = 0.7071067811865476;
    constexpr double shelfTopDb = 0.5;

    /** The base shelf's zero so that the cascade reads +0.24 dB at 10 kHz. */
    double shelfZeroHz (double fs)
    {
        double lo = 1000.0, hi = 200000.0;
        for (int i = 0; i < 200; ++i)
        {
            const double mid = std::sqrt (lo * hi);
            const double pole = mid * std::pow (10.0, shelfTopDb / 20.0);
            const double g = db (std::abs (response (firstOrderShelf (mid, pole, fs), 10000.0, fs)
                                           * response (highPass (baseCornerHz, baseQ, fs), 10000.0, fs)));
            (g > 0.24 ? lo : hi) = mid;
        }
        return std::sqrt (lo * hi);
    }

    double cascadeDb (const HighPassCode& h, const LowPassCode& l, double hz, double fs)
    {
        cd v = h.gain;
        for (int i = 0; i < h.count; ++i)
            v *= response (h.s[i], hz, fs);
        for (int i = 0; i < l.count; ++i)
            v *= response (l.s[i], hz, fs);
        return db (std::abs (v) * l.gain);
    }

    struct Point { double hz, level; };

    /** One second-order high-pass on top of the base, fitted to one or two levels (one
        level: Q fixed at 1 / sqrt 2). */
    Biquad fitHighPass (const HighPassCode& base, std::vector<Point> points, double fs)
    {
        const LowPassCode none;
        const bool fixedQ = points.size() == 1;
        auto unpack = [&] (const Eigen::VectorXd& x, double& corner, double& q) {
            corner = std::exp (x[0]);
            q = fixedQ ? 0.7071067811865476 : std::exp (x[1]);
        };
        fit::Residuals res = [&] (const Eigen::VectorXd& x, Eigen::VectorXd& r) {
            double corner, q;
            unpack (x, corner, q);
            if (q < 0.3 || q > 2.0 || corner > 5000.0)
                return false;
            HighPassCode h = base;
            h.s[h.count++] = highPass (corner, q, fs);
            for (size_t i = 0; i < points.size(); ++i)
                r[(Eigen::Index) i] = cascadeDb (h, none, points[i].hz, fs) - points[i].level;
            return true;
        };
        Eigen::VectorXd x (fixedQ ? 1 : 2);
        x[0] = std::log (points[0].hz);
        if (! fixedQ)
            x[1] = std::log (0.7);
        double corner, q;
        unpack (fit::levenbergMarquardt (res, x, (int) points.size(), 500).params, corner, q);
        return highPass (corner, q, fs);
    }

    struct SwitchSet { HighPassCode hp[8]; LowPassCode lp[8]; };

    SwitchSet switchSet (double fs)
    {
        SwitchSet set;
        HighPassCode base;
        base.s[0] = highPass (baseCornerHz, baseQ, fs);
        const double zero = shelfZeroHz (fs);
        base.s[1] = firstOrderShelf (zero, zero * std::pow (10.0, shelfTopDb / 20.0), fs);
        set.hp[0] = base;

        // Codes: 4 x hp25 + 2 x hp50 + hp100.
        const std::vector<Point> told[8] {
            {}, { { 100.0, -4.0 } }, { { 60.0, -3.2 }, { 50.0, -4.1 } }, {},
            { { 25.0, -4.8 } }, {}, {}, { { 100.0, -6.2 }, { 20.0, -30.0 } } };
        for (int code : { 1, 2, 4, 7 })
        {
            set.hp[code] = base;
            set.hp[code].s[set.hp[code].count++] = fitHighPass (base, told[code], fs);
        }
        for (int code : { 3, 5, 6 })
        {
            // Two levels of the product of the code's single-switch sections: at the
            // higher switch frequency and two octaves below it.
            const int hiCode = (code & 1) ? 1 : 2, loCode = code - hiCode;
            const double hiHz = hiCode == 1 ? 100.0 : 50.0;
            HighPassCode both = set.hp[hiCode];
            both.s[both.count++] = set.hp[loCode].s[2];
            const LowPassCode none;
            const std::vector<Point> points { { hiHz, cascadeDb (both, none, hiHz, fs) },
                                              { hiHz / 4.0, cascadeDb (both, none, hiHz / 4.0, fs) } };
            set.hp[code] = base;
            set.hp[code].s[set.hp[code].count++] = fitHighPass (base, points, fs);
        }
        // The 176.4 kHz table holds four sections for code 4; the fourth passes the
        // signal unchanged.
        if (fs < 184000.0)
            set.hp[4].count = 4;

        // Low-pass codes: 4 x lp15 + 2 x lp12 + lp9.
        const double outGain = std::pow (10.0, -0.6 / 20.0);
        auto butterworth = [&] (double corner) {
            LowPassCode l;
            l.count = 2;
            l.s[0] = lowPass (corner, 0.5411961001461970, fs);
            l.s[1] = lowPass (corner, 1.3065629648763766, fs);
            l.gain = outGain;
            return l;
        };
        auto solveCorner = [&] (double hz, double level) {
            double lo = 1000.0, hi = 60000.0;
            for (int i = 0; i < 200; ++i)
            {
                const double mid = std::sqrt (lo * hi);
                (cascadeDb (base, butterworth (mid), hz, fs) < level ? lo : hi) = mid;
            }
            return std::sqrt (lo * hi);
        };
        set.lp[1] = butterworth (solveCorner (9000.0, -3.0));
        set.lp[2] = butterworth (solveCorner (12000.0, -2.9));
        set.lp[4] = butterworth (solveCorner (15000.0, -3.1));
        set.lp[7] = butterworth (solveCorner (10000.0, -18.8));
        for (int code : { 3, 5, 6 })
        {
            // The level of the product of its single-switch pairs at its lowest frequency.
            const int loBit = code & -code, hiBit = code - loBit;
            const double hz = loBit == 1 ? 9000.0 : 12000.0;
            const HighPassCode flat { 1.0, 0, {} };
            const double level = cascadeDb (base, set.lp[loBit], hz, fs) + cascadeDb (flat, set.lp[hiBit], hz, fs);
            set.lp[code] = butterworth (solveCorner (hz, level));
        }
        return set;
    }

    //==============================================================================

    void printSurfaces (const char* decl, const std::vector<std::vector<Surface>>& codes)
    {
        std::printf ("%s {\n", decl);
        for (const auto& code : codes)
        {
            std::printf ("    {\n");
            for (const auto& s : code)
            {
                std::printf ("        { ");
                for (size_t i = 0; i < 9; ++i)
                    std::printf ("%.17g%s", s[i], i < 8 ? ", " : "");
                std::printf (" },\n");
            }
            std::printf ("    },\n");
        }
        std::printf ("};\n\n");
    }

    void printBiquad (const Biquad& q)
    {
        std::printf ("{ %.17g, %.17g, %.17g, %.17g, %.17g }", q.b0, q.b1, q.b2, q.a1, q.a2);
    }
}

int main()
{
    // Telling levels with the band at +15 dB.
    const LfTarget lfTargets[4] {
        { { 20.0, 150.0, 1000.0 }, { 17.7, 16.6, 11.3 } },
        { { 20.0, 100.0, 1000.0 }, { 18.3, 17.3, 7.5 } },
        { { 20.0, 80.0, 1000.0 }, { 18.3, 16.9, 4.1 } },
        { { 20.0, 50.0, 1000.0 }, { 18.0, 16.6, 1.3 } } };
    const HfTarget hfTargets[4] {
        { 15000.0, 13.3, 14.4, 850.0 }, { 12000.0, 14.7, 15.8, 450.0 },
        { 10000.0, 15.3, 16.2, 300.0 }, { 8000.0, 15.7, 16.3, 200.0 } };
    const double lmf[4][2] { { 1830.0, 13.0 }, { 910.0, 14.4 }, { 475.0, 14.9 }, { 280.0, 15.0 } };
    const double hmf[4][2] { { 8700.0, 15.0 }, { 7300.0, 14.9 }, { 5100.0, 14.7 }, { 3200.0, 14.2 } };

    LfFactor lf[4];
    HfFactor hf[4];
    for (int i = 0; i < 4; ++i)
    {
        lf[i] = fitLf (lfTargets[i]);
        hf[i] = fitHf (hfTargets[i]);
        for (int k = 0; k < 3; ++k)
            std::fprintf (stderr, "LF %d: %.2f Hz %.3f (want %.1f)\n", i, lfTargets[i].f[k], lfGainDb (lf[i], lfTargets[i].f[k]), lfTargets[i].level[k]);
        std::fprintf (stderr, "HF %d: corner %.3f (%.1f) 20k %.3f (%.1f) dip %.3f  [%g %g %g %g]\n", i,
                      hfGainDb (hf[i], hfTargets[i].corner), hfTargets[i].atCorner, hfGainDb (hf[i], 20000.0),
                      hfTargets[i].at20k, hfGainDb (hf[i], hfTargets[i].dipHz), hf[i].p1, hf[i].z1, hf[i].z2, hf[i].p2);
    }

    std::printf ("// Generated by tools/gen_ar4_tables.cpp; do not edit by hand.\n"
                 "// Re-run: <build>/tools/tool_gen_ar4_tables > dsp/rack_tone/tables/Ar4Fits.inc\n\n");

    std::vector<std::vector<Surface>> a, b;
    for (int code = 0; code < 16; ++code)
    {
        const int hfIndex = code % 4, lfIndex = code / 4;
        const auto s = sectionA (lf[lfIndex], hf[hfIndex]);
        a.emplace_back (s.begin(), s.end());
        const int hmfIndex = code % 4, lmfIndex = code / 4;
        const auto t = sectionB (lmf[lmfIndex][0], lmf[lmfIndex][1], hmf[hmfIndex][0], hmf[hmfIndex][1]);
        b.emplace_back (t.begin(), t.end());
    }
    printSurfaces ("const double ar4SectionAFits[16][4][9]", a);
    printSurfaces ("const double ar4SectionBFits[16][5][9]", b);

    const SwitchSet sets[2] { switchSet (192000.0), switchSet (176400.0) };
    std::printf ("const Ar4SwitchTables ar4SwitchTables[2] {\n");
    for (const auto& set : sets)
    {
        std::printf ("    {\n        {\n");
        for (const auto& h : set.hp)
        {
            std::printf ("            { %.17g, %d, { ", h.gain, h.count);
            for (int i = 0; i < 4; ++i)
            {
                printBiquad (h.s[i]);
                std::printf (i < 3 ? ", " : "");
            }
            std::printf (" } },\n");
        }
        std::printf ("        },\n        {\n");
        for (const auto& l : set.lp)
        {
            std::printf ("            { %d, { ", l.count);
            printBiquad (l.s[0]);
            std::printf (", ");
            printBiquad (l.s[1]);
            std::printf (" }, %.17g },\n", l.gain);
        }
        std::printf ("        },\n    },\n");
    }
    std::printf ("};\n");

    for (int si = 0; si < 2; ++si)
    {
        const double fs = si == 0 ? 192000.0 : 176400.0;
        const LowPassCode none;
        const auto& s = sets[si];
        std::fprintf (stderr, "fs %.0f: none 5Hz %.3f 10k %.3f | hp100 %.2f | hp50 %.2f %.2f | hp25 %.2f | all %.2f %.2f\n", fs,
                      cascadeDb (s.hp[0], none, 5, fs), cascadeDb (s.hp[0], none, 10000, fs), cascadeDb (s.hp[1], none, 100, fs),
                      cascadeDb (s.hp[2], none, 60, fs), cascadeDb (s.hp[2], none, 50, fs), cascadeDb (s.hp[4], none, 25, fs),
                      cascadeDb (s.hp[7], none, 100, fs), cascadeDb (s.hp[7], none, 20, fs));
        std::fprintf (stderr, "   lp9 %.2f lp12 %.2f lp15 %.2f all %.2f | 1k %.2f\n", cascadeDb (s.hp[0], s.lp[1], 9000, fs),
                      cascadeDb (s.hp[0], s.lp[2], 12000, fs), cascadeDb (s.hp[0], s.lp[4], 15000, fs), cascadeDb (s.hp[0], s.lp[7], 10000, fs),
                      cascadeDb (s.hp[0], s.lp[1], 1000, fs));
    }
    return 0;
}
