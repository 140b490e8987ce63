// Fits the correction tables of the single-section band designs and of the resonant
// cut sections, so that each digital section follows its analog prototype's magnitude
// (the All pass: its phase) from 1/50 of the band frequency up to Nyquist:
//   - matched sections of Bell, Low shelf, High shelf and Tilt shelf: pole nudges
//     (dA1, dA2) and, for the shelves, level corrections of the centre and upper targets;
//   - Notch and All pass: pole nudges; Band pass: pole nudges and the upper zero;
//   - Low cut and High cut resonant sections: pole nudges, and for the High cut a level
//     correction of its Nyquist target (the Low cut keeps its corner level exact).
// Every node is a least-squares fit in dB (phase in radians for the All pass), started
// from its lower-frequency neighbour so each row follows one continuous family. The
// sixteen matched-section records at 12 dB and Q 1 that the table is known by are
// written as given, and the fitted surface around each of them is bent smoothly onto
// it. The High cut segment edges are the three known rows' edges, interpolated on
// logarithms of Q in between.
//
// Re-run:  ninja -C <build> tool_gen_band_section_tables
//          <build>/tools/tool_gen_band_section_tables dsp/eq/tables

#include "tools/FitSupport.h"

#include "dsp/eq/tables/BandDesignTables.h"
#include "dsp/eq/CutSlopes.cpp"
#include "dsp/eq/MatchedSection.cpp"

#include <array>
#include <atomic>
#include <cstring>
#include <complex>
#include <mutex>
#include <thread>

namespace bandtables
{
    const float lowCutCorrection[cutFreqs][cutQs][3] {};
    const float highCutCorrection[cutFreqs][cutQs][3] {};
    const int highCutEdgeCount[cutQs] {};
    const float highCutEdges[cutQs][3] {};
    const double firstOrderCutTable[firstOrderRows][6] {};
}

namespace
{
    using namespace bandtables;
    using C = std::complex<double>;

    constexpr int fitPoints = 110;
    constexpr double lowestRatio = 0.02;

    std::vector<double> fitGrid (double w0)
    {
        std::vector<double> w (fitPoints);
        const double lo = lowestRatio * w0, hi = pi * 0.999;
        for (int i = 0; i < fitPoints; ++i)
            w[(size_t) i] = lo * std::pow (hi / lo, i / (fitPoints - 1.0));
        return w;
    }

    double dbFloored (double magSquared, double floorDb)
    {
        return std::max (10.0 * std::log10 (std::max (magSquared, 1e-300)), floorDb);
    }

    // ---- matched sections ---------------------------------------------------------------

    AnalogBiquadProto matchedProto (int kind, double g, double q)
    {
        AnalogBiquadProto p;
        if (kind == 0)
        {
            const double A = std::pow (10.0, g / 40.0), gq = std::max (q, 0.025) * sqrtHalf;
            p.G = 1.0;
            p.wZ = p.wP = 1.0;
            p.zetaZ = A / (2.0 * gq);
            p.zetaP = 1.0 / (2.0 * A * gq);
            return p;
        }
        const double m = 1.0 / (2.0 * 0.709 * std::pow (std::max (q, 0.025), 0.469));
        const double A = kind == 3 ? std::pow (10.0, g / 20.0) : std::pow (10.0, g / 40.0);
        const double s = std::sqrt (A);
        p.zetaZ = p.zetaP = m;
        if (kind == 1)
        {
            p.G = 1.0;
            p.wZ = s;
            p.wP = 1.0 / s;
        }
        else
        {
            p.G = A * A;
            p.wZ = 1.0 / s;
            p.wP = s;
        }
        return p;
    }

    /** Fits one matched node from the given seeds (keeping the best feasible result);
        returns false when no corrected design exists near any of them. */
    bool fitMatched (int kind, double w0, double g, double q, const std::vector<std::array<double, 4>>& seeds, double out[4])
    {
        const auto proto = matchedProto (kind, g, q);
        const double f = w0 / (2.0 * pi);
        const double fm = kind == 0 ? std::min (0.5, std::max (0.45, 1.2 * f)) : 0.5;
        const double upperRatio = fm / f;
        const auto plain = matchedPolePair (proto.zetaP, w0 * proto.wP);
        const auto w = fitGrid (w0);
        const int n = kind == 0 ? 2 : 4;

        auto residuals = [&] (const Eigen::VectorXd& x, Eigen::VectorXd& r) {
            MatchCorrection c { x[0], x[1], n > 2 ? x[2] : 0.0, n > 2 ? x[3] : 0.0 };
            const auto s = proto.tryMatchedDesign (w0, upperRatio, c);
            if (! s || (std::abs (s->a1 - (plain.a1 + c.dA1)) > 1e-12 && (c.dA1 != 0.0 || c.dA2 != 0.0)))
                return false;
            for (int i = 0; i < fitPoints; ++i)
                r[i] = dbFloored (sectionMagnitudeSquared (*s, w[(size_t) i]), -200.0)
                     - dbFloored (proto.magnitudeSquared (w[(size_t) i] / w0), -200.0);
            return true;
        };

        std::vector<std::array<double, 4>> starts = seeds;
        starts.push_back ({ 0, 0, 0, 0 });
        Eigen::VectorXd r (fitPoints);
        bool anyFeasible = false;
        for (const auto& s : starts)
        {
            Eigen::VectorXd x (n);
            for (int v = 0; v < n; ++v)
                x[v] = s[(size_t) v];
            anyFeasible = anyFeasible || residuals (x, r);
        }
        if (! anyFeasible && n > 2)
        {
            // Resonant shelves whose plain targets have no numerator: lowering the upper
            // target (and nudging the centre) brings them back to a solvable design.
            for (double up : { -0.25, -0.5, -1.0, -2.0, -4.0, 0.25, 0.5, 1.0 })
                for (double ce : { 0.0, -0.25, 0.25, -1.0, 1.0 })
                    starts.push_back ({ 0, 0, ce, up });
        }

        double bestCost = 1e300;
        Eigen::VectorXd best;
        for (const auto& s : starts)
        {
            Eigen::VectorXd x (n);
            for (int v = 0; v < n; ++v)
                x[v] = s[(size_t) v];
            if (! residuals (x, r))
                continue;
            const auto res = fit::levenbergMarquardt (residuals, x, fitPoints, 150);
            if (residuals (res.params, r) && r.squaredNorm() < bestCost)
            {
                bestCost = r.squaredNorm();
                best = res.params;
            }
        }
        if (bestCost == 1e300)
            return false;
        for (int v = 0; v < 4; ++v)
            out[v] = v < n ? best[v] : 0.0;
        return true;
    }

    // ---- Notch, Band pass, All pass ------------------------------------------------------

    void fitNotch (double w0, double q, double io[2])
    {
        const double qp = std::max (q, 0.025) * sqrtHalf;
        const auto w = fitGrid (w0);
        auto residuals = [&] (const Eigen::VectorXd& x, Eigen::VectorXd& r) {
            const auto plain = matchedPolePair (1.0 / (2.0 * qp), w0);
            if (! polesStable (plain.a1 + x[0], plain.a2 + x[1]))
                return false;
            const auto s = designNotchSectionWith (w0, q, x[0], x[1]);
            for (int i = 0; i < fitPoints; ++i)
            {
                const double xx = w[(size_t) i] / w0, u = 1.0 - xx * xx;
                const double t = u * u / ((xx / qp) * (xx / qp) + u * u);
                r[i] = dbFloored (sectionMagnitudeSquared (s, w[(size_t) i]), -60.0) - dbFloored (t, -60.0);
            }
            return true;
        };
        Eigen::VectorXd seed (2);
        seed << io[0], io[1];
        const auto res = fit::levenbergMarquardt (residuals, seed, fitPoints, 150);
        io[0] = res.params[0];
        io[1] = res.params[1];
    }

    void fitBandPass (double w0, double q, double io[3])
    {
        const double qp = std::max (q, 0.025) * sqrtHalf;
        const auto w = fitGrid (w0);
        auto residuals = [&] (const Eigen::VectorXd& x, Eigen::VectorXd& r) {
            const auto plain = matchedPolePair (1.0 / (2.0 * qp), w0);
            if (! polesStable (plain.a1 + x[0], plain.a2 + x[1]) || std::abs (x[2]) > 1.0)
                return false;
            const auto s = designBandPassSectionWith (w0, q, x[0], x[1], x[2]);
            for (int i = 0; i < fitPoints; ++i)
            {
                const double xx = w[(size_t) i] / w0, u = 1.0 - xx * xx;
                const double t = (xx / qp) * (xx / qp) / (u * u + (xx / qp) * (xx / qp));
                r[i] = dbFloored (sectionMagnitudeSquared (s, w[(size_t) i]), -100.0) - dbFloored (t, -100.0);
            }
            return true;
        };
        Eigen::VectorXd seed (3);
        seed << io[0], io[1], io[2];
        const auto res = fit::levenbergMarquardt (residuals, seed, fitPoints, 150);
        for (int v = 0; v < 3; ++v)
            io[v] = res.params[v];
    }

    void fitAllPass (double w0, double q, double io[2])
    {
        const double c = 1.0 / (std::max (q, 0.025) * sqrtHalf);
        const auto w = fitGrid (w0);
        auto residuals = [&] (const Eigen::VectorXd& x, Eigen::VectorXd& r) {
            const auto plain = matchedPolePair (c / 2.0, w0);
            if (! polesStable (plain.a1 + x[0], plain.a2 + x[1]))
                return false;
            const auto s = designAllPassSectionWith (w0, q, x[0], x[1]);
            for (int i = 0; i < fitPoints; ++i)
            {
                const C sa (0.0, w[(size_t) i] / w0);
                const C ha = (sa * sa - c * sa + 1.0) / (sa * sa + c * sa + 1.0);
                const C z1 = std::polar (1.0, -w[(size_t) i]), z2 = z1 * z1;
                const C hd = (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
                r[i] = std::arg (hd / ha);
            }
            return true;
        };
        Eigen::VectorXd seed (2);
        seed << io[0], io[1];
        const auto res = fit::levenbergMarquardt (residuals, seed, fitPoints, 150);
        io[0] = res.params[0];
        io[1] = res.params[1];
    }

    // ---- cut sections --------------------------------------------------------------------

    void fitCut (bool highPass, double w0, double q, double io[3])
    {
        const double qm = std::max (q, 0.01);
        const auto w = fitGrid (w0);
        auto residuals = [&] (const Eigen::VectorXd& x, Eigen::VectorXd& r) {
            const auto plain = matchedPolePair (1.0 / (2.0 * qm), w0);
            if (! polesStable (plain.a1 + x[0], plain.a2 + x[1]))
                return false;
            // The Low cut keeps its level at the corner (the Butterworth -3 dB at q = 1):
            // only its poles move.
            const auto s = designMatchedCutSection (highPass, w0, qm, x[0], x[1], highPass ? 0.0 : x[2]);
            if (! s)
                return false;
            for (int i = 0; i < fitPoints; ++i)
            {
                const double xx = w[(size_t) i] / w0, u = 1.0 - xx * xx;
                const double den = u * u + xx * xx / (qm * qm);
                const double t = highPass ? xx * xx * xx * xx / den : 1.0 / den;
                r[i] = dbFloored (sectionMagnitudeSquared (*s, w[(size_t) i]), -120.0) - dbFloored (t, -120.0);
            }
            return true;
        };
        Eigen::VectorXd seed (3), rest = Eigen::VectorXd::Zero (3);
        seed << io[0], io[1], io[2];
        auto a = fit::levenbergMarquardt (residuals, seed, fitPoints, 150);
        auto b = fit::levenbergMarquardt (residuals, rest, fitPoints, 150);
        Eigen::VectorXd r (fitPoints);
        const bool aok = residuals (a.params, r), bok = residuals (b.params, r);
        const auto& best = (aok && (! bok || a.cost <= b.cost * 1.0000001)) ? a : b;
        if (aok || bok)
            for (int v = 0; v < 3; ++v)
                io[v] = best.params[v];
        else
            io[0] = io[1] = io[2] = 0.0;
        if (highPass)
            io[2] = 0.0;
    }

    // ---- work sharing --------------------------------------------------------------------

    template <typename Job>
    void runParallel (int count, Job&& job)
    {
        std::atomic<int> next { 0 };
        const int threads = std::max (1, std::min (14, (int) std::thread::hardware_concurrency()));
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back ([&] {
                for (int i = next++; i < count; i = next++)
                    job (i);
            });
        for (auto& th : pool)
            th.join();
    }

    // ---- output --------------------------------------------------------------------------

    FILE* openTable (const std::string& dir, const char* name)
    {
        const std::string path = dir + "/" + name;
        FILE* f = std::fopen (path.c_str(), "w");
        if (! f)
        {
            std::fprintf (stderr, "cannot write %s\n", path.c_str());
            std::exit (1);
        }
        std::fprintf (f, "// Generated by tools/gen_band_section_tables.cpp; do not edit.\n"
                         "// Re-run: ninja -C <build> tool_gen_band_section_tables && <build>/tools/tool_gen_band_section_tables dsp/eq/tables\n"
                         "#include \"dsp/eq/tables/BandDesignTables.h\"\n\nnamespace bandtables\n{\n");
        return f;
    }

    void writeRecord (FILE* f, const double* v, int n)
    {
        std::fprintf (f, "{");
        for (int i = 0; i < n; ++i)
            std::fprintf (f, "%s%s", i ? "," : "", fit::formatCompact ((float) v[i]).c_str());
        std::fprintf (f, "}");
    }

    struct KnownRecord
    {
        int kind;
        double w, v[4];
    };

    const KnownRecord knownRecords[] {
        { 0, 0.95, { 0.00225, 0.00381, 0, 0 } }, { 0, 2.0, { 0.03754, 0.02272, 0, 0 } },
        { 0, 2.6, { 0.26587, 0.09367, 0, 0 } }, { 0, 3.0, { 0.51393, 0.18137, 0, 0 } },
        { 1, 0.95, { 0.0011, -0.0013, -0.01123, 0.00607 } }, { 1, 2.0, { 0.00714, -0.00663, -0.22871, 0.01366 } },
        { 1, 2.6, { 0.01429, -0.01629, -0.53996, 0.00788 } }, { 1, 3.0, { 0.01833, -0.02757, -0.35868, 0.00205 } },
        { 2, 0.95, { 0.0076, -0.00349, 0.01123, -0.00607 } }, { 2, 2.0, { 0.09848, -0.01984, 0.22871, -0.01366 } },
        { 2, 2.6, { 0.1824, -0.03549, 0.53996, -0.00788 } }, { 2, 3.0, { 0.23116, -0.04981, 0.35868, -0.00205 } },
        { 3, 0.95, { 0.02794, -0.00876, 0, -0.01385 } }, { 3, 2.0, { 0.21123, -0.04963, 0.07351, -0.01612 } },
        { 3, 2.6, { 0.31953, -0.05367, 0.68661, -0.00725 } }, { 3, 3.0, { 0.36053, -0.055, 0.52311, -0.00178 } },
    };
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s output-directory\n", argv[0]);
        return 1;
    }
    const std::string dir = argv[1];
    const bool only = argc > 2;
    auto wanted = [&] (const char* name) {
        if (! only)
            return true;
        for (int i = 2; i < argc; ++i)
            if (std::string (argv[i]) == name)
                return true;
        return false;
    };

    // ---- matched sections
    if (wanted ("matched"))
    {
        static double table[matchedKinds][matchedFreqs][matchedGains][matchedQs][4];
        std::memset (table, 0, sizeof (table));
        runParallel (matchedKinds * matchedGains, [&] (int job) {
            const int kind = job / matchedGains;
            const int r = job % matchedGains;
            for (int i = 0; i < matchedQs; ++i)
            {
                std::array<double, 4> carry {};
                for (int j = 1; j < matchedFreqs; ++j)
                {
                    const double w0 = matchedFreqGrid[(size_t) j];
                    std::vector<std::array<double, 4>> seeds { carry };
                    if (i > 0)
                        seeds.push_back ({ table[kind][j][r][i - 1][0], table[kind][j][r][i - 1][1],
                                           table[kind][j][r][i - 1][2], table[kind][j][r][i - 1][3] });
                    double out[4] {};
                    if (fitMatched (kind, w0, matchedGainGrid[(size_t) r], matchedQGrid[(size_t) i], seeds, out))
                    {
                        for (int v = 0; v < 4; ++v)
                        {
                            table[kind][j][r][i][v] = out[v];
                            carry[(size_t) v] = out[v];
                        }
                    }
                }
            }
        });

        // Bend the surface onto the records the table is known by.
        const int r12 = 7, q1 = 8;
        for (const auto& t : knownRecords)
        {
            int j = 0;
            while (std::abs (matchedFreqGrid[(size_t) j] - t.w) > 1e-6)
                ++j;
            double delta[4];
            for (int v = 0; v < 4; ++v)
                delta[v] = t.v[v] - table[t.kind][j][r12][q1][v];
            std::fprintf (stderr, "kind %d w %.2f: fitted %.5f %.5f %.5f %.5f, given %.5f %.5f %.5f %.5f\n", t.kind, t.w,
                          table[t.kind][j][r12][q1][0], table[t.kind][j][r12][q1][1], table[t.kind][j][r12][q1][2],
                          table[t.kind][j][r12][q1][3], t.v[0], t.v[1], t.v[2], t.v[3]);
            for (int dj = -6; dj <= 6; ++dj)
                for (int dr = -1; dr <= 1; ++dr)
                    for (int di = -1; di <= 1; ++di)
                    {
                        const int jj = j + dj, rr = r12 + dr, ii = q1 + di;
                        if (jj < 1 || jj >= matchedFreqs)
                            continue;
                        const double wgt = (dj == 0 && dr == 0 && di == 0) ? 1.0
                                         : std::exp (-(dj / 3.0) * (dj / 3.0) - dr * dr - di * di);
                        for (int v = 0; v < 4; ++v)
                            table[t.kind][jj][rr][ii][v] += wgt * delta[v];
                    }
            for (int v = 0; v < 4; ++v)
                table[t.kind][j][r12][q1][v] = t.v[v];
        }

        FILE* f = openTable (dir, "MatchedCorrectionTable.cpp");
        std::fprintf (f, "// The fitted surfaces are continuous along frequency: no node needs a threshold.\n"
                         "const float matchedThreshold[matchedKinds][matchedGains][matchedQs] {};\n\n"
                         "// [kind][frequency][gain][Q] (dA1, dA2, centreDb, upperDb)\n"
                         "const float matchedCorrection[matchedKinds][matchedFreqs][matchedGains][matchedQs][4] {\n");
        for (int k = 0; k < matchedKinds; ++k)
        {
            std::fprintf (f, "{ // kind %d\n", k);
            for (int j = 0; j < matchedFreqs; ++j)
            {
                std::fprintf (f, "{ // w %.6g\n", (double) matchedFreqGrid[(size_t) j]);
                for (int r = 0; r < matchedGains; ++r)
                {
                    std::fprintf (f, "{");
                    for (int i = 0; i < matchedQs; ++i)
                    {
                        writeRecord (f, table[k][j][r][i], 4);
                        std::fprintf (f, ",");
                    }
                    std::fprintf (f, "},\n");
                }
                std::fprintf (f, "},\n");
            }
            std::fprintf (f, "},\n");
        }
        std::fprintf (f, "};\n}\n");
        std::fclose (f);
    }

    // ---- Notch, Band pass, All pass
    if (wanted ("notch") || wanted ("bandpass") || wanted ("allpass"))
    {
        static double notch[fitFreqs][notchQs][2], bp[fitFreqs][bandQs][3], ap[fitFreqs][bandQs][2];
        std::memset (notch, 0, sizeof (notch));
        std::memset (bp, 0, sizeof (bp));
        std::memset (ap, 0, sizeof (ap));
        for (int j = 0; j < bandQs; ++j)
            bp[0][j][2] = 1.0;
        runParallel (notchQs + 2 * bandQs, [&] (int job) {
            if (job < notchQs)
            {
                double carry[2] {};
                for (int k = 1; k < fitFreqs; ++k)
                {
                    fitNotch (fitFreqGrid[(size_t) k], notchQGrid[(size_t) job], carry);
                    notch[k][job][0] = carry[0];
                    notch[k][job][1] = carry[1];
                }
            }
            else if (job < notchQs + bandQs)
            {
                const int j = job - notchQs;
                double carry[3] { 0.0, 0.0, 1.0 };
                for (int k = 1; k < fitFreqs; ++k)
                {
                    fitBandPass (fitFreqGrid[(size_t) k], bandQGrid[(size_t) j], carry);
                    for (int v = 0; v < 3; ++v)
                        bp[k][j][v] = carry[v];
                }
            }
            else
            {
                const int j = job - notchQs - bandQs;
                double carry[2] {};
                for (int k = 1; k < fitFreqs; ++k)
                {
                    fitAllPass (fitFreqGrid[(size_t) k], bandQGrid[(size_t) j], carry);
                    ap[k][j][0] = carry[0];
                    ap[k][j][1] = carry[1];
                }
            }
        });

        // At w = 0 no pole needs moving; the zero keeps its low-frequency limit.
        for (int j = 0; j < bandQs; ++j)
            bp[0][j][2] = bp[1][j][2];

        FILE* f = openTable (dir, "NotchCorrectionTable.cpp");
        std::fprintf (f, "// [frequency][Q] (dA1, dA2)\nconst float notchCorrection[fitFreqs][notchQs][2] {\n");
        for (int k = 0; k < fitFreqs; ++k)
        {
            std::fprintf (f, "{");
            for (int j = 0; j < notchQs; ++j) { writeRecord (f, notch[k][j], 2); std::fprintf (f, ","); }
            std::fprintf (f, "},\n");
        }
        std::fprintf (f, "};\n}\n");
        std::fclose (f);

        f = openTable (dir, "BandPassFitTable.cpp");
        std::fprintf (f, "// [frequency][Q] (dA1, dA2, zero position)\nconst float bandPassFit[fitFreqs][bandQs][3] {\n");
        for (int k = 0; k < fitFreqs; ++k)
        {
            std::fprintf (f, "{");
            for (int j = 0; j < bandQs; ++j) { writeRecord (f, bp[k][j], 3); std::fprintf (f, ","); }
            std::fprintf (f, "},\n");
        }
        std::fprintf (f, "};\n}\n");
        std::fclose (f);

        f = openTable (dir, "AllPassCorrectionTable.cpp");
        std::fprintf (f, "// [frequency][Q] (dA1, dA2)\nconst float allPassCorrection[fitFreqs][bandQs][2] {\n");
        for (int k = 0; k < fitFreqs; ++k)
        {
            std::fprintf (f, "{");
            for (int j = 0; j < bandQs; ++j) { writeRecord (f, ap[k][j], 2); std::fprintf (f, ","); }
            std::fprintf (f, "},\n");
        }
        std::fprintf (f, "};\n}\n");
        std::fclose (f);
    }

    // ---- cut sections
    if (wanted ("cut"))
    {
        static double low[cutFreqs][cutQs][3], high[cutFreqs][cutQs][3];
        std::memset (low, 0, sizeof (low));
        std::memset (high, 0, sizeof (high));
        runParallel (2 * cutQs, [&] (int job) {
            const bool highPass = job < cutQs;
            const int j = job % cutQs;
            double carry[3] {};
            for (int k = 1; k < cutFreqs; ++k)
            {
                fitCut (highPass, cutFreqGrid[(size_t) k], cutQGrid[(size_t) j], carry);
                for (int v = 0; v < 3; ++v)
                    (highPass ? low : high)[k][j][v] = carry[v];
            }
        });

        // Segment edges of the High cut rows: the known rows' edges, log-interpolated in Q.
        const double knownQ[3] { 0.018, 0.45, 28.0 };
        const double knownEdges[3][2] { { 0.0519134, 0.0708585 }, { 1.4213040, 1.9728080 }, { 13.2060099, 20.5364399 } };
        double edges[cutQs][2];
        for (int j = 0; j < cutQs; ++j)
        {
            const double lq = std::log ((double) cutQGrid[(size_t) j]);
            const int seg = lq <= std::log (0.45) ? 0 : 1;
            const double l0 = std::log (knownQ[seg]), l1 = std::log (knownQ[seg + 1]);
            const double t = (lq - l0) / (l1 - l0);
            for (int e = 0; e < 2; ++e)
                edges[j][e] = std::exp (std::log (knownEdges[seg][e]) + t * (std::log (knownEdges[seg + 1][e]) - std::log (knownEdges[seg][e])));
            for (int s = 0; s < 3; ++s)
                if (std::abs (cutQGrid[(size_t) j] - knownQ[s]) < 1e-6)
                    for (int e = 0; e < 2; ++e)
                        edges[j][e] = knownEdges[s][e];
        }

        FILE* f = openTable (dir, "CutCorrectionTables.cpp");
        for (int side = 0; side < 2; ++side)
        {
            std::fprintf (f, "// [frequency][Q] (dA1, dA2, dB)\nconst float %s[cutFreqs][cutQs][3] {\n",
                          side == 0 ? "lowCutCorrection" : "highCutCorrection");
            for (int k = 0; k < cutFreqs; ++k)
            {
                std::fprintf (f, "{");
                for (int j = 0; j < cutQs; ++j) { writeRecord (f, (side == 0 ? low : high)[k][j], 3); std::fprintf (f, ","); }
                std::fprintf (f, "},\n");
            }
            std::fprintf (f, "};\n\n");
        }
        std::fprintf (f, "const int highCutEdgeCount[cutQs] {");
        for (int j = 0; j < cutQs; ++j)
            std::fprintf (f, "%s2", j ? "," : "");
        std::fprintf (f, "};\n\nconst float highCutEdges[cutQs][3] {\n");
        for (int j = 0; j < cutQs; ++j)
            std::fprintf (f, "    { %.9gf, %.9gf, 0 },\n", edges[j][0], edges[j][1]);
        std::fprintf (f, "};\n}\n");
        std::fclose (f);
    }
    return 0;
}
