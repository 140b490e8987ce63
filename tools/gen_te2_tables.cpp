// Writes the TE-2 program / mid equaliser's fitted tables as one C++ source:
//  - pot tapers: per program knob (LF Boost, LF Atten, HF Boost, HF Bandwidth, HF Atten)
//    22 natural-log pot fractions at 0.01, 0.02, 0.03, 0.05, 0.10 .. 0.95: a monotone cubic
//    (tools/MonotoneCubic.h) in the log domain through the stated end values at 0.01 and
//    0.95 and the stated fraction at 0.5 (LF Boost 4.380e-6, LF Atten 0.07878, HF Boost
//    0.4932, HF Bandwidth 0.3994, HF Atten 0.4922);
//  - mid damping rows: per section and switched frequency, the numerator and denominator
//    damping of (s^2 + dn s + 1) / (s^2 + dd s + 1) at knob 0.00 .. 1.00 by 0.01. Each runs
//    geometrically between its ends, so the section's gain at its centre (dn / dd) is
//    linear in dB over the knob and flat (dn = dd) at 0. The ends, shared by all of a
//    section's frequencies: Low Peak 0.13885 / 0.13885 to 3.493 / 1.006, Mid Dip 40 / 40
//    to 0.957 / 3.276, High Peak 0.0246 / 0.0246 to 2.040 / 0.704;
//  - the fixed colouration banks P (program half), M (mid half) and O (output stage): four
//    second-order sections per fitted rate (44.1, 48, 88.2, 96, 176.4, 192 kHz), each the
//    bilinear image (prewarped at the section's frequency) at the engine's internal rate
//    for that rate (176.4 or 192 kHz) of a fixed analog target, with the rate's stated
//    gain gP / gM / gO divided out of the first section, so that gain x bank is the same
//    target at every rate:
//      P: a flat gain, a second-order low shelf at 10 Hz and a dip at 50 Hz (Q 1.4), the
//         three solved (tools/FitSupport.h), with a Butterworth high-pass at 2 Hz, to
//         -0.33 dB at 1 kHz, -0.38 dB at 50 Hz and -0.11 dB at 10 Hz;
//      M: a flat gain and a low shelf at 10 Hz solved, with the 2 Hz high-pass, to +0.18 dB
//         at 1 kHz and +0.41 dB at 10 Hz; a plain unity section;
//      O: the 2 Hz high-pass and unity sections.
//    None of them shifts the top of the band in time: the wet impulse peaks exactly at
//    the resampling chain's delay.
//
// Run by the build:  tool_gen_te2_tables <output directory>   (writes Te2Fits.cpp)

#include "tools/FitSupport.h"
#include "tools/MonotoneCubic.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    using cd = std::complex<double>;
    constexpr double pi = 3.14159265358979323846;

    using fit::printRow;

    /** An analog second-order section (n2 s^2 + n1 s + n0) / (s^2 + d1 s + d0), s in rad/s,
        with the frequency it is prewarped at. */
    struct Analog
    {
        double n2, n1, n0, d1, d0, warpHz;

        cd at (double hz) const
        {
            if (warpHz == 0.0)
                return n0;   // a plain gain
            const cd s (0.0, 2.0 * pi * hz);
            return (n2 * s * s + n1 * s + n0) / (s * s + d1 * s + d0);
        }
    };

    /** A plain gain, stored as a section with b0 alone. */
    Analog flat (double g) { return { 0.0, 0.0, g, 0.0, 1.0, 0.0 }; }

    Analog lowShelf (double hz, double db)
    {
        const double a = std::pow (10.0, db / 40.0), w = 2.0 * pi * hz, q = 0.7071067811865476;
        // a (s^2 + sqrt(a) w / q s + a w^2) / (a s^2 + sqrt(a) w / q s + w^2): 2 x 20 log10 a at DC, 0 dB on top
        return { 1.0, std::sqrt (a) * w / q, a * w * w, std::sqrt (a) * w / (q * a), w * w / a, hz };
    }

    Analog peak (double hz, double db, double q)
    {
        const double a = std::pow (10.0, db / 40.0), w = 2.0 * pi * hz;
        return { 1.0, w * a / q, w * w, w / (q * a), w * w, hz };
    }

    Analog lowPass (double hz, double q) { const double w = 2.0 * pi * hz; return { 0.0, 0.0, w * w, w / q, w * w, hz }; }
    Analog highPass (double hz, double q) { const double w = 2.0 * pi * hz; return { 1.0, 0.0, 0.0, w / q, w * w, hz }; }

    /** b0, b1, b2, a1, a2 of the bilinear image at rate fs, prewarped at the section's frequency. */
    std::vector<double> bilinear (const Analog& a, double fs)
    {
        if (a.warpHz == 0.0)
            return { a.n0, 0.0, 0.0, 0.0, 0.0 };
        const double w = 2.0 * pi * a.warpHz, k = w / std::tan (w / (2.0 * fs)), k2 = k * k;
        const double d = k2 + a.d1 * k + a.d0;
        return { (a.n2 * k2 + a.n1 * k + a.n0) / d, 2.0 * (a.n0 - a.n2 * k2) / d, (a.n2 * k2 - a.n1 * k + a.n0) / d,
                 2.0 * (a.d0 - k2) / d, (k2 - a.d1 * k + a.d0) / d };
    }

    double db (const std::vector<Analog>& bank, double hz)
    {
        cd h = 1.0;
        for (const auto& s : bank)
            h *= s.at (hz);
        return 20.0 * std::log10 (std::abs (h));
    }
}

int main (int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    FILE* out = std::fopen ((dir + "/Te2Fits.cpp").c_str(), "w");
    if (out == nullptr)
        return 1;
    std::fprintf (out, "// Generated at build time by tools/gen_te2_tables.cpp; do not edit.\n"
                       "#include \"dsp/rack_tone/Te2Tables.h\"\n\n");

    // Pot tapers ---------------------------------------------------------------------------
    const double grid[22] { 0.01, 0.02, 0.03, 0.05, 0.10, 0.15, 0.20, 0.25, 0.30, 0.35, 0.40,
                            0.45, 0.50, 0.55, 0.60, 0.65, 0.70, 0.75, 0.80, 0.85, 0.90, 0.95 };
    struct Pot { double first, middleFraction, last; };
    const Pot pots[5] {
        { -18.37232818495306, 4.380e-6, -8.433975023653554 },     // LF Boost
        { -9.674269526598968, 0.07878, -0.1216244554403454 },     // LF Atten
        { -3.1206828009835172, 0.4932, -0.022336103342688055 },   // HF Boost
        { -29.999999999, 0.3994, -0.03485839247602861 },          // HF Bandwidth
        { -3.9149024550921974, 0.4922, -0.023093353954474816 } }; // HF Atten
    std::fprintf (out, "const double te2PotLog[5][22] {\n");
    for (const auto& p : pots)
    {
        const fit::MonotoneCubic taper ({ 0.01, 0.5, 0.95 }, { p.first, std::log (p.middleFraction), p.last });
        std::vector<double> row;
        for (double x : grid)
            row.push_back (taper (x));
        row[0] = p.first;
        row[12] = std::log (p.middleFraction);
        row[21] = p.last;
        for (size_t i = 1; i < row.size(); ++i)
            if (! (row[i] > row[i - 1]))
                return 2;
        printRow (out, row);
    }

    // Damping rows -------------------------------------------------------------------------
    struct Ends { double zero, numOne, denOne; int rows; const char* name; };
    const Ends sections[3] { { 0.13885, 3.493, 1.006, 5, "te2DampLowPeak" }, { 40.0, 0.957, 3.276, 11, "te2DampMidDip" },
                             { 0.0246, 2.040, 0.704, 5, "te2DampHighPeak" } };
    for (const auto& s : sections)
    {
        std::fprintf (out, "};\n\nconst double %s[%d][2][101] {\n", s.name, s.rows);
        for (int r = 0; r < s.rows; ++r)
        {
            std::fprintf (out, "{\n");
            for (double one : { s.numOne, s.denOne })
            {
                std::vector<double> row;
                for (int i = 0; i <= 100; ++i)
                    row.push_back (s.zero * std::pow (one / s.zero, i / 100.0));
                row[0] = s.zero;
                row[100] = one;
                printRow (out, row);
            }
            std::fprintf (out, "},\n");
        }
    }

    // Colouration banks ----------------------------------------------------------------------
    // P: flat gain, low shelf at 10 Hz and a 50 Hz dip solved to the three stated points.
    auto bankP = [] (const Eigen::VectorXd& v) {
        return std::vector<Analog> { flat (std::pow (10.0, v[0] / 20.0)), lowShelf (10.0, v[1]), peak (50.0, v[2], 1.4), highPass (2.0, 0.7071067811865476) };
    };
    Eigen::VectorXd p0 (3);
    p0 << -0.33, 0.4, -0.05;
    const auto pFit = fit::levenbergMarquardt ([&] (const Eigen::VectorXd& v, Eigen::VectorXd& r) {
        const auto b = bankP (v);
        r << db (b, 1000.0) + 0.33, db (b, 50.0) + 0.38, db (b, 10.0) + 0.11;
        return true; }, p0, 3);
    auto bankM = [] (const Eigen::VectorXd& v) {
        return std::vector<Analog> { flat (std::pow (10.0, v[0] / 20.0)), lowShelf (10.0, v[1]), highPass (2.0, 0.7071067811865476), flat (1.0) };
    };
    Eigen::VectorXd m0 (2);
    m0 << 0.18, 0.4;
    const auto mFit = fit::levenbergMarquardt ([&] (const Eigen::VectorXd& v, Eigen::VectorXd& r) {
        const auto b = bankM (v);
        r << db (b, 1000.0) - 0.18, db (b, 10.0) - 0.41;
        return true; }, m0, 2);
    std::fprintf (stderr, "costs %g %g\n", pFit.cost, mFit.cost);
    if (! pFit.ok || ! mFit.ok || pFit.cost > 1e-12 || mFit.cost > 1e-12)
        return 3;
    const std::vector<Analog> banks[3] {
        bankP (pFit.params), bankM (mFit.params),
        { flat (1.0), highPass (2.0, 0.7071067811865476), flat (1.0), flat (1.0) } };
    const double gains[3][6] { { 0.9636036, 0.8770884, 0.9464017, 0.9082917, 0.9597714, 0.9595989 },
                               { 1.0109944, 1.0111664, 1.0196067, 1.0196247, 1.0211533, 1.0211265 },
                               { 1.0085927, 1.0045794, 0.9897432, 0.9864020, 0.9810934, 0.9808968 } };
    const double internalRates[6] { 176400.0, 192000.0, 176400.0, 192000.0, 176400.0, 192000.0 };
    const char* names[3] { "te2BankP", "te2BankM", "te2BankO" };
    for (int b = 0; b < 3; ++b)
    {
        std::fprintf (out, "};\n\nconst double %s[6][4][5] {\n", names[b]);
        for (int r = 0; r < 6; ++r)
        {
            std::fprintf (out, "{\n");
            for (size_t s = 0; s < 4; ++s)
            {
                auto c = bilinear (banks[b][s], internalRates[r]);
                if (s == 0)
                    for (int k = 0; k < 3; ++k)
                        c[(size_t) k] /= gains[b][r];
                printRow (out, c);
            }
            std::fprintf (out, "},\n");
        }
    }
    std::fprintf (out, "};\n");
    std::fprintf (stderr, "bank P: %g dB, shelf %g dB, dip %g dB; bank M: %g dB, shelf %g dB\n",
                  pFit.params[0], pFit.params[1], pFit.params[2], mFit.params[0], mFit.params[1]);
    return std::fclose (out) == 0 ? 0 : 1;
}
