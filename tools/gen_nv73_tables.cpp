// Writes the NV-73's fitted tables from closed-form prototypes:
//
//   build/tools/tool_gen_nv73_tables dsp/rack_tone/tables           (checked-in .inc files)
//   build/tools/tool_gen_nv73_tables <folder> fitsets                (Nv73FitSets.cpp, at build time)
//
// Every row holds the 13 log-parameters that designFittedBiquads reads: the log of the
// gain, then per section the logs of wz, Qz, wp, Qp. The equaliser rows are shelves and
// peaks whose log-parameters are straight lines in the band gain in dB, so interpolating
// between rows is exact and can never make a section unstable. The static curves are
// identities between two knee clusters that join the stated end lines in value and
// slope. Deterministic: no fitting, no randomness.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    using Row = std::vector<double>;   // 13 values

    constexpr double twoPi = 2.0 * M_PI;

    struct Section
    {
        double wz, qz, wp, qp;
    };

    Section identity() { return { twoPi * 1000.0, 0.7, twoPi * 1000.0, 0.7 }; }

    Row makeRow (double gain, const Section& a, const Section& b, const Section& c)
    {
        Row r { std::log (gain) };
        for (const auto& s : { a, b, c })
            for (double v : { s.wz, s.qz, s.wp, s.qp })
                r.push_back (std::log (v));
        return r;
    }

    // w / sqrt(A) zeros over w sqrt(A) poles, times G: a high shelf of G = A^2 above w.
    Row highShelfRow (double hz, double q, double db)
    {
        const double a = std::pow (10.0, db / 40.0), w = twoPi * hz;
        return makeRow (a * a, { w / std::sqrt (a), q, w * std::sqrt (a), q }, identity(), identity());
    }

    // sqrt(A) zeros over 1 / sqrt(A) poles: a low shelf of A^2 below w, unity above.
    Row lowShelfRow (double hz, double q, double db)
    {
        const double a = std::pow (10.0, db / 40.0), w = twoPi * hz;
        return makeRow (1.0, { w * std::sqrt (a), q, w / std::sqrt (a), q }, identity(), identity());
    }

    Row peakRow (double hz, double q, double db)
    {
        const double a = std::pow (10.0, db / 40.0), w = twoPi * hz;
        return makeRow (1.0, { w, q / a, w, q * a }, identity(), identity());
    }

    std::complex<double> analogSection (const double* p, double hz)
    {
        const std::complex<double> s (0.0, twoPi * hz);
        const double wz = std::exp (p[0]), qz = std::exp (p[1]), wp = std::exp (p[2]), qp = std::exp (p[3]);
        return (s * s + s * wz / qz + wz * wz) / (s * s + s * wp / qp + wp * wp);
    }

    double rowGainAt (const Row& r, double hz)
    {
        std::complex<double> h = std::exp (r[0]);
        for (int s = 0; s < 3; ++s)
            h *= analogSection (&r[(size_t) (1 + 4 * s)], hz);
        return std::abs (h);
    }

    // The engine's fixed transformer row (stated data): the input rows make up its gain at 1 kHz.
    const Row fixedTransformer { -0.6660076101686191, 2.90950334577312, -0.2886053289154251, 3.8187987973386157,
                                 -1.100530568934409, 5.663637431651206, -1.191217061058912, 5.241156806390526,
                                 -1.5628057033036244, 10.333775919830135, -2.805238390849098, 9.987123000041906,
                                 -2.4744515188531127 };

    /** An input transformer: a low-frequency droop below loHz, a gentle bump at bumpHz and
        a resonant roll-off at hiHz, with a gain of db at 1 kHz through the fixed
        transformer. */
    Row inputRow (double db, double loHz, double bumpHz, double bumpDb, double hiHz, double hiQ)
    {
        const double a = std::pow (10.0, bumpDb / 40.0);
        const double wzHigh = twoPi * 400000.0, wpHigh = twoPi * hiHz;
        Row r = makeRow (1.0, { twoPi * 0.5, 0.7071, twoPi * loHz, 0.6 },
                         { twoPi * bumpHz, 0.8 * a, twoPi * bumpHz, 0.8 / a },
                         { wzHigh, 0.7071, wpHigh, hiQ });
        const double through = rowGainAt (r, 1000.0) * rowGainAt (fixedTransformer, 1000.0);
        r[0] = std::log (std::pow (10.0, db / 20.0) / through);
        return r;
    }

    /** A fourth-order Butterworth high-pass at hz; the zeros sit far below the band. */
    Row highPassRow (double hz)
    {
        const double w = twoPi * hz, wz = w * 1e-3;
        return makeRow (1.0, { wz, 0.7071, w, 0.5411961001461970 }, { wz, 0.7071, w, 1.3065629648763766 }, identity());
    }

    // ---- static curves --------------------------------------------------------------

    struct Curve
    {
        std::vector<double> x, v, s;
    };

    struct CurveSpec
    {
        double lo, hi, grid;
        double loValue, loSlope, hiValue, hiSlope;
        double kneeLo, kneeHi;   // centres of the two clusters
        double halfWidth;        // half the width of a cluster
    };

    /** Knots: the grid, two clusters of 40, and one more in the middle of the identity
        span. Slopes: the end slope at each end, 1 inside, a smooth step across each
        cluster; the slope at the cluster's outer edge is solved so that integrating the
        (linearly interpolated) slope lands on the end value exactly. */
    Curve makeCurve (const CurveSpec& c)
    {
        std::vector<double> x;
        const int gridCount = (int) std::lround ((c.hi - c.lo) / c.grid);
        for (int i = 0; i <= gridCount; ++i)
            x.push_back (c.lo + (c.hi - c.lo) * i / gridCount);
        for (double centre : { c.kneeLo, c.kneeHi })
            for (int i = 0; i < 40; ++i)
                x.push_back (centre - c.halfWidth + 2.0 * c.halfWidth * i / 39.0);
        double extra = 0.5 * (c.kneeLo + c.kneeHi);
        while (std::any_of (x.begin(), x.end(), [&] (double k) { return std::abs (k - extra) < 0.25 * c.grid; }))
            extra += 0.5 * c.grid;
        x.push_back (extra);
        std::sort (x.begin(), x.end());

        const double aLo = c.kneeLo - c.halfWidth, bLo = c.kneeLo + c.halfWidth;
        const double aHi = c.kneeHi - c.halfWidth, bHi = c.kneeHi + c.halfWidth;

        auto slopes = [&] (double edgeLo, double edgeHi) {
            std::vector<double> s;
            for (double k : x)
            {
                double v;
                if (k <= aLo)
                    v = c.loSlope + (edgeLo - c.loSlope) * (k - c.lo) / (aLo - c.lo);
                else if (k < bLo)
                {
                    const double t = (k - aLo) / (bLo - aLo), u = t * t * (3 - 2 * t);
                    v = edgeLo + (1.0 - edgeLo) * u;
                }
                else if (k <= aHi)
                    v = 1.0;
                else if (k < bHi)
                {
                    const double t = (k - aHi) / (bHi - aHi), u = t * t * (3 - 2 * t);
                    v = 1.0 + (edgeHi - 1.0) * u;
                }
                else
                    v = edgeHi + (c.hiSlope - edgeHi) * (k - bHi) / (c.hi - bHi);
                s.push_back (v);
            }
            return s;
        };

        // Values from the identity at the middle knot outward, trapezoid by trapezoid.
        auto values = [&] (const std::vector<double>& s) {
            const size_t mid = (size_t) (std::find (x.begin(), x.end(), extra) - x.begin());
            std::vector<double> v (x.size());
            v[mid] = x[mid];
            for (size_t i = mid + 1; i < x.size(); ++i)
                v[i] = v[i - 1] + 0.5 * (s[i - 1] + s[i]) * (x[i] - x[i - 1]);
            for (size_t i = mid; i-- > 0;)
                v[i] = v[i + 1] - 0.5 * (s[i] + s[i + 1]) * (x[i + 1] - x[i]);
            return v;
        };

        // The end values are affine in the edge slopes: two evaluations solve each.
        const auto v0 = values (slopes (0.0, 0.0));
        const auto v1 = values (slopes (1.0, 1.0));
        const double edgeLo = (c.loValue - v0.front()) / (v1.front() - v0.front());
        const double edgeHi = (c.hiValue - v0.back()) / (v1.back() - v0.back());
        if (! (edgeLo > 0.0 && edgeLo < 1.0 && edgeHi > 0.0 && edgeHi < 1.0))
            std::fprintf (stderr, "curve knee edge slopes out of range: %g %g\n", edgeLo, edgeHi);

        Curve out;
        out.x = x;
        out.s = slopes (edgeLo, edgeHi);
        out.v = values (out.s);
        out.v.front() = c.loValue;   // exact in the end values despite rounding
        out.v.back() = c.hiValue;
        return out;
    }

    // ---- writing --------------------------------------------------------------------

    const char* header = "// Generated by tools/gen_nv73_tables.cpp (tool_gen_nv73_tables <tables folder>); do not edit.\n";

    void writeRows (FILE* out, const std::vector<Row>& rows)
    {
        for (const auto& r : rows)
        {
            std::fprintf (out, "{ ");
            for (size_t i = 0; i < r.size(); ++i)
                std::fprintf (out, "%.17g%s", r[i], i + 1 < r.size() ? ", " : "");
            std::fprintf (out, " },\n");
        }
    }

    bool writeRowsFile (const std::string& folder, const char* name, const std::vector<Row>& rows)
    {
        FILE* out = std::fopen ((folder + "/" + name).c_str(), "w");
        if (out == nullptr)
            return false;
        std::fputs (header, out);
        writeRows (out, rows);
        std::fclose (out);
        return true;
    }

    double bandDb (int band, double knob)
    {
        if (band == 0 || band == 11)
            return knob * 41.6 - 22.0;
        if (band <= 6)
            return knob * 38.4 - 19.0;
        return knob * 31.5 - 16.7;
    }

    Row bandRow (int band, double db)
    {
        static constexpr double mfHz[] { 360.0, 700.0, 1600.0, 3200.0, 4800.0, 7200.0 };
        static constexpr double lfHz[] { 35.0, 60.0, 110.0, 220.0 };
        if (band == 0)
            return highShelfRow (12000.0, 0.7, db);
        if (band == 11)
            return highShelfRow (11000.0, 0.6, db);
        if (band <= 6)
            return peakRow (mfHz[band - 1], 1.0, db);
        return lowShelfRow (lfHz[band - 7], 0.7, db);
    }

    bool writeFitSets (const std::string& folder)
    {
        FILE* out = std::fopen ((folder + "/Nv73FitSets.cpp").c_str(), "w");
        if (out == nullptr)
            return false;
        std::fputs ("// Generated at build time by tools/gen_nv73_tables.cpp (tool_gen_nv73_tables <folder> fitsets); do not edit.\n", out);
        std::fputs ("#include \"dsp/rack_tone/Nv73Tables.h\"\n\nconst double nv73FitSets[24][29][13] {\n", out);
        for (int s = 0; s < 24; ++s)
        {
            const int band = s / 2;
            const bool upper = (s & 1) != 0;
            const bool wide = band == 1 || band == 2 || band == 3 || band == 5 || band == 6;
            const double lo = wide ? 0.0 : (upper ? 0.44 : 0.0);
            const double hi = wide ? 1.0 : (upper ? 1.0 : 0.56);
            const int n = wide ? 29 : 17;
            std::vector<Row> rows;
            for (int i = 0; i < 29; ++i)
                rows.push_back (i < n ? bandRow (band, bandDb (band, lo + (hi - lo) * i / (n - 1))) : Row (13, 0.0));
            std::fprintf (out, "{\n");
            writeRows (out, rows);
            std::fprintf (out, "},\n");
        }
        std::fputs ("};\n", out);
        std::fclose (out);
        return true;
    }
}

int main (int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "dsp/rack_tone/tables";
    if (argc > 2 && std::string (argv[2]) == "fitsets")
        return writeFitSets (folder) ? 0 : 1;

    // Microphone rows in engine order (0..6: -20..-50, 7: "Off", 8..13: -55..-80), the gain
    // the setting names above a 40 dB mic-to-line step; Lo Z rows have a lower corner and
    // a darker top.
    static constexpr int micSetting[14] { 20, 25, 30, 35, 40, 45, 50, 0, 55, 60, 65, 70, 75, 80 };
    std::vector<Row> mic;
    for (int loz = 0; loz < 2; ++loz)
        for (int i = 0; i < 14; ++i)
        {
            const double db = i == 7 ? 0.0 : micSetting[i] - 40.0;
            mic.push_back (loz ? inputRow (db, 18.0, 70.0, 0.6, 75000.0, 0.85) : inputRow (db, 10.0, 90.0, 0.4, 90000.0, 0.75));
        }

    static constexpr double lineDb[8] { -20, -15, -10, -5, 0, 5, 10, 0 };
    std::vector<Row> line;
    for (double db : lineDb)
        line.push_back (inputRow (db, 6.0, 120.0, 0.25, 120000.0, 0.7071));

    std::vector<Row> hpf;
    for (double hz : { 50.0, 80.0, 160.0, 300.0 })
        hpf.push_back (highPassRow (hz));

    bool ok = writeRowsFile (folder, "Nv73MicRows.inc", mic) && writeRowsFile (folder, "Nv73LineRows.inc", line)
           && writeRowsFile (folder, "Nv73HpfRows.inc", hpf);

    const CurveSpec specs[3] {
        { -35.00000000000001, 35.00000000000001, 1.75, -4.004752763388381, 0.00012340980408664928,
          12.200880815189846, 0.05000000000000005, -4.0, 11.0, 0.18 },
        { -12.2, 12.2, 0.61, -3.4079694092914283, 0.0009118819655544733, 4.840097659464751, 0.19999999999999998,
          -3.4, 3.0, 0.0627 },
        { -30.500000000000007, 30.500000000000007, 1.525, -6.85889366595966, 0.002478752176666376,
          9.551190837559659, 0.002478752176666376, -6.8, 9.5, 0.157 },
    };
    FILE* out = std::fopen ((folder + "/Nv73Curves.inc").c_str(), "w");
    ok = ok && out != nullptr;
    if (out != nullptr)
    {
        std::fputs (header, out);
        for (const auto& spec : specs)
        {
            const auto c = makeCurve (spec);
            if (c.x.size() != 122)
                std::fprintf (stderr, "curve has %zu knots\n", c.x.size());
            std::fprintf (out, "{\n");
            for (const auto* column : { &c.x, &c.v, &c.s })
            {
                std::fprintf (out, "  {");
                for (size_t i = 0; i < column->size(); ++i)
                    std::fprintf (out, "%s%.17g", i == 0 ? " " : ", ", (*column)[i]);
                std::fprintf (out, " },\n");
            }
            std::fprintf (out, "  %.17g, %.17g, %.17g, %.17g, %.17g, %.17g\n},\n", spec.lo, spec.loValue, spec.loSlope,
                          spec.hi, spec.hiValue, spec.hiSlope);
        }
        std::fclose (out);
    }
    return ok ? 0 : 1;
}
