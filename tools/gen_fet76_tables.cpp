// Writes the FET 76 limiter's measured curves: per model the 81-point input and output
// gain curves (dB over the knob 0..1 in steps of 1/80) and the five 41-point ratio curves
// (gain reduction in dB at curveStart, +2, ..., +80 dB).
//
// Gain curves: a monotone cubic through the measured points at knob 0, 0.125, ..., 1;
// "Rev E" and "Classic" also through their measured input gain at the default knob
// (0.4 -> 17.351 dB), and their output curve through 17.842 dB at 0.5 and 33.591 dB at
// 0.75, the values their small-signal gain is stated with.
//
// Ratio curves: a monotone cubic through the measured points (every fifth point). A ratio
// without measurements is the model's "1st" curve plus the difference that "Rev A"
// shows between that ratio and its "1st" ("LN Legacy" "5th": the difference "SE Legacy"
// shows), made monotone: 0 at the first point, never above 0, never rising.
//
// Re-run:  ninja -C <build> tool_gen_fet76_tables
//          <build>/tools/tool_gen_fet76_tables dsp/rack/tables

#include "dsp/rack/tables/CurveFill.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
    using curvefill::Monotone;
    using curvefill::Node;

    const char* const models[6] { "Rev A", "Rev E", "AE", "Classic", "LN Legacy", "SE Legacy" };

    // Measured gains at knob 0, 0.125, ..., 1.
    const double inputPoints[6][9] {
        { -10.17, 3.62, 12.32, 19.12, 26, 32.54, 38.37, 42.78, 43.83 },
        { -3.81, 0.22, 10.56, 14.93, 24.75, 30.12, 33.59, 38.05, 38.14 },
        { -8.899, -3.1, 1.301, 6.1, 13.9, 19.7, 23.3, 27.1, 27.4 },
        { -3.81, 0.22, 10.56, 14.93, 24.75, 30.12, 33.59, 38.05, 38.14 },
        { -58.29, -13.74, -6.238, 1.26, 8.762, 16.26, 23.76, 31.26, 38.76 },
        { -58.21, -13.64, -6.136, 1.363, 8.864, 16.36, 23.86, 31.36, 38.86 },
    };
    const double outputPoints[6][9] {
        { -56.55, -24.07, -4.766, 12.1, 22.99, 32.37, 38.37, 42.32, 43.44 },
        { -60.34, -26.42, -8.337, 6.48, 17.842, 26.75, 33.591, 38.12, 39.65 },
        { -61.88, -7.7, 2.401, 9.399, 12.1, 17.3, 23.3, 34.7, 38.1 },
        { -60.34, -26.42, -8.337, 6.48, 17.842, 26.75, 33.591, 38.12, 39.65 },
        { -58.37, -13.74, -6.238, 1.26, 8.762, 16.26, 23.76, 31.26, 38.76 },
        { -58.27, -13.64, -6.136, 1.363, 8.864, 16.36, 23.86, 31.36, 38.86 },
    };

    struct RatioSamples
    {
        int model, ratio;
        double at[9];   // points 0, 5, ..., 40
    };
    const RatioSamples ratioSamples[] {
        { 0, 0, { 0, -0.000314, -0.0687, -7.01, -15.2, -23.5, -31.8, -40.2, -43.4 } },
        { 0, 1, { 0, -0.000278, -0.00304, -4.7, -13.6, -22.7, -31.7, -40.8, -45 } },
        { 0, 2, { 0, -0.000242, -0.00267, -4.38, -13.7, -23.1, -32.5, -41.9, -46.3 } },
        { 0, 3, { 0, -0.000237, -0.00258, -2.82, -12.4, -22.1, -31.7, -41.6, -46.5 } },
        { 0, 4, { 0, -0.0000226, -1.02, -9.4, -18.8, -28.3, -37.6, -47.1, -50.5 } },
        { 1, 0, { 0, -0.000154, -0.00174, -2.82, -11, -19.3, -27.6, -35.9, -36.9 } },
        { 1, 4, { 0, -0.000165, -0.00181, -0.856, -10.6, -20.4, -30.1, -40, -40.5 } },
        { 2, 0, { 0, -0.00466, -0.02, -2.09, -9.61, -17.6, -25.7, -33.9, -36.6 } },
        { 2, 4, { 0, 0, 0, -0.0983, -8.27, -17.5, -27.1, -36.8, -38.5 } },
        { 3, 0, { 0, -0.000059, -0.000683, -0.19, -7.59, -16, -24.2, -32.6, -34.1 } },
        { 3, 4, { 0, -0.0000662, -0.000707, -0.00715, -8.44, -18.3, -27.8, -37.2, -40.8 } },
        { 4, 0, { 0, 0, 0, 0, 0, -1, -8.75, -17.1, -25.7 } },
        { 5, 0, { 0, 0, 0, 0, 0, -1.45, -9.05, -17.6, -26 } },
        { 5, 4, { 0, 0, 0, 0, 0, -0.619, -10.2, -19.6, -28.7 } },
    };

    using Row = std::array<double, 41>;

    std::vector<double> gainCurve (const double (&points)[9], bool atDefaultInput)
    {
        std::vector<Node> nodes;
        for (int k = 0; k < 9; ++k)
        {
            nodes.push_back ({ k / 8.0, points[k] });
            if (k == 3 && atDefaultInput)
                nodes.push_back ({ 0.4, 17.351 });
        }
        const Monotone curve (nodes);
        std::vector<double> v;
        for (int i = 0; i <= 80; ++i)
            v.push_back (curve (i / 80.0));
        return v;
    }

    Row sampledRow (const double (&at)[9])
    {
        std::vector<Node> nodes;
        for (int k = 0; k < 9; ++k)
            nodes.push_back ({ 5.0 * k, at[k] });
        const Monotone curve (nodes);
        Row r {};
        for (int i = 0; i <= 40; ++i)
            r[(size_t) i] = std::min (curve (i), 0.0);
        return r;
    }

    /** 0 at the start, never above 0, never rising. */
    Row madeMonotone (Row r)
    {
        r[0] = 0.0;
        for (size_t i = 1; i < r.size(); ++i)
            r[i] = std::min ({ r[i], r[i - 1], 0.0 });
        return r;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <output dir>\n", argv[0]);
        return 1;
    }

    Row rows[6][5] {};
    bool measured[6][5] {};
    for (const auto& s : ratioSamples)
    {
        rows[s.model][s.ratio] = sampledRow (s.at);
        measured[s.model][s.ratio] = true;
    }
    for (int m = 0; m < 6; ++m)
        for (int r = 1; r < 5; ++r)
        {
            if (measured[m][r])
                continue;
            const int shape = (m == 4 && r == 4) ? 5 : 0;   // whose ratio step the row borrows
            Row filled {};
            for (size_t i = 0; i < 41; ++i)
                filled[i] = rows[m][0][i] + (rows[shape][r][i] - rows[shape][0][i]);
            rows[m][r] = madeMonotone (filled);
        }

    std::FILE* f = curvefill::openOutput (argv[1], "Fet76Tables.inc");
    std::fprintf (f, "// Generated by tools/gen_fet76_tables.cpp; do not edit by hand.\n"
                     "// Re-run: ninja -C <build> tool_gen_fet76_tables && <build>/tools/tool_gen_fet76_tables dsp/rack/tables\n"
                     "// FET 76 gain curves (81 points over the knob) and ratio curves (41 points, 2 dB apart).\n\n");
    std::fprintf (f, "const float inputGainCurves[6][81] {\n");
    for (int m = 0; m < 6; ++m)
    {
        std::fprintf (f, "    // %s\n", models[m]);
        curvefill::writeList (f, gainCurve (inputPoints[m], m == 1 || m == 3), "    ");
        std::fprintf (f, ",\n");
    }
    std::fprintf (f, "};\n\nconst float outputGainCurves[6][81] {\n");
    for (int m = 0; m < 6; ++m)
    {
        std::fprintf (f, "    // %s\n", models[m]);
        curvefill::writeList (f, gainCurve (outputPoints[m], false), "    ");
        std::fprintf (f, ",\n");
    }
    std::fprintf (f, "};\n\nconst float ratioCurves[6][5][41] {\n");
    for (int m = 0; m < 6; ++m)
    {
        std::fprintf (f, "    { // %s\n", models[m]);
        for (int r = 0; r < 5; ++r)
        {
            char what[64];
            std::snprintf (what, sizeof what, "%s ratio %d", models[m], r + 1);
            curvefill::requireFalling (std::vector<double> (rows[m][r].begin(), rows[m][r].end()), what);
            std::fprintf (f, "        // ratio %d%s\n", r + 1, measured[m][r] ? "" : " (filled)");
            curvefill::writeList (f, std::vector<double> (rows[m][r].begin(), rows[m][r].end()), "        ");
            std::fprintf (f, ",\n");
        }
        std::fprintf (f, "    },\n");
    }
    std::fprintf (f, "};\n");
    std::fclose (f);
    return 0;
}
