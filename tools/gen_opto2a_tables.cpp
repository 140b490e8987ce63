// Writes the Opto 2A leveler's measured curves: the twelve gain-reduction curves (cell
// level in dB to gain in dB, a compress and a limit curve per model) and the five output
// shapers on their shared 109-point grid.
//
// Gain-reduction curves: one point 60 dB below the grid with gain 0, then a uniform
// 0.25 dB grid. The curve is flat (0 dB) at the grid start and runs as a monotone cubic
// through the measured gains at -30, -20, -10, 0 and +10 dB and at the top of the grid.
//
// Shapers: the identity for |x| <= 1; each side beyond joins it with slope 1 and runs as
// a monotone cubic through the side's measured points. A side whose far end (|x| = 48)
// was not measured holds its last measured value out to it. The LA-3A shaper is a
// near-identity (2 -> 1.998, the shortfall growing with the square of |x| - 1) up to
// |x| = 10.39 and 0 from the next grid point outward.
//
// Re-run:  ninja -C <build> tool_gen_opto2a_tables
//          <build>/tools/tool_gen_opto2a_tables dsp/rack/tables

#include "dsp/rack/tables/CurveFill.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    using curvefill::Monotone;
    using curvefill::Node;

    struct CurveSpec
    {
        const char* name;
        int points;
        double from, to;
        double at[5];   // gain at -30, -20, -10, 0, +10 dB
        double top;
    };

    // Per model, the compress curve then the limit curve ("MK1" has one curve for both).
    const CurveSpec curves[12] {
        { "MK1 compress", 362, -70, 20, { 0, -2.42, -11.68, -23.56, -38.24 }, -40.82 },
        { "MK1 limit", 362, -70, 20, { 0, -2.42, -11.68, -23.56, -38.24 }, -40.82 },
        { "Gray compress", 402, -77, 23, { -1.36, -8.57, -16.68, -24.31, -31.33 }, -38.38 },
        { "Gray limit", 326, -66, 15, { -6.40, -15.01, -24.04, -33.26, -39.51 }, -40.21 },
        { "Silver compress", 406, -77, 24, { -0.63, -7.35, -15.41, -23.29, -30.55 }, -39.38 },
        { "Silver limit", 342, -70, 15, { -6.25, -15.10, -25.07, -36.19, -42.59 }, -43.25 },
        { "TC compress", 390, -73, 24, { -0.02, -4.67, -12.58, -20.60, -28.10 }, -37.27 },
        { "TC limit", 342, -70, 15, { -3.53, -11.88, -21.47, -32.21, -41.63 }, -42.79 },
        { "Legacy compress", 390, -72, 25, { 0, -4.28, -12.36, -20.11, -27.21 }, -33.37 },
        { "Legacy limit", 330, -67, 15, { -0.75, -8.63, -17.36, -26.30, -32.76 }, -33.69 },
        { "LA-3A compress", 358, -70, 19, { -0.39, -6.33, -14.07, -21.97, -29.65 }, -35.60 },
        { "LA-3A limit", 350, -75, 12, { -3.12, -11.06, -20.47, -32.20, -42.25 }, -42.67 },
    };

    void buildCurve (const CurveSpec& c, std::vector<double>& xs, std::vector<double>& ys)
    {
        const int grid = (int) std::lround ((c.to - c.from) / 0.25) + 1;
        if (grid + 1 != c.points)
        {
            std::fprintf (stderr, "%s: grid of %d points, expected %d\n", c.name, grid + 1, c.points);
            std::exit (1);
        }
        std::vector<Node> nodes { { c.from, 0.0 } };
        const double levels[5] { -30, -20, -10, 0, 10 };
        for (int k = 0; k < 5; ++k)
            nodes.push_back ({ levels[k], c.at[k] });
        nodes.push_back ({ c.to, c.top });
        const Monotone curve (nodes, 0.0);

        xs.assign (1, c.from - 60.0);
        ys.assign (1, 0.0);
        for (int i = 0; i < grid; ++i)
        {
            const double x = c.from + 0.25 * i;
            xs.push_back (x);
            ys.push_back (curve (x));
        }
        curvefill::requireFalling (ys, c.name);
    }

    /** The shared grid: -3..3 in steps of 0.1, and 24 geometric steps from 3.2 to 48 on
        each side. */
    std::vector<double> shaperGrid()
    {
        std::vector<double> g;
        for (int k = 23; k >= 0; --k)
            g.push_back (-3.2 * std::pow (15.0, k / 23.0));
        for (int i = -30; i <= 30; ++i)
            g.push_back (i / 10.0);
        for (int k = 0; k <= 23; ++k)
            g.push_back (3.2 * std::pow (15.0, k / 23.0));
        return g;
    }

    /** One side of a shaper: measured magnitudes at |x| > 1, the last held to |x| = 48
        when that end was not measured. */
    Monotone side (std::vector<Node> measured)
    {
        std::vector<Node> nodes { { 1.0, 1.0 } };
        nodes.insert (nodes.end(), measured.begin(), measured.end());
        if (nodes.back().x < 48.0)
            nodes.push_back ({ 48.0, nodes.back().y });
        return Monotone (nodes, 1.0);
    }

    std::vector<double> shaper (const std::vector<double>& grid, const Monotone& negative, const Monotone& positive)
    {
        std::vector<double> y;
        for (double x : grid)
            y.push_back (std::abs (x) <= 1.0 ? x : (x > 0 ? positive (x) : -negative (-x)));
        return y;
    }

    std::vector<double> la3aShaper (const std::vector<double>& grid)
    {
        const double lastNearIdentity = 3.2 * std::pow (15.0, 10.0 / 23.0);   // 10.39
        std::vector<double> y;
        for (double x : grid)
        {
            const double a = std::abs (x);
            double v = a;
            if (a > lastNearIdentity * (1.0 + 1e-9))
                v = 0.0;
            else if (a > 1.0)
                v = a - 0.002 * (a - 1.0) * (a - 1.0);
            y.push_back (x < 0 ? -v : v);
        }
        return y;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <output dir>\n", argv[0]);
        return 1;
    }
    std::FILE* f = curvefill::openOutput (argv[1], "Opto2aTables.inc");
    std::fprintf (f, "// Generated by tools/gen_opto2a_tables.cpp; do not edit by hand.\n"
                     "// Re-run: ninja -C <build> tool_gen_opto2a_tables && <build>/tools/tool_gen_opto2a_tables dsp/rack/tables\n"
                     "// Opto 2A gain-reduction curves (cell level dB -> gain dB) and output shapers.\n\n");

    for (int c = 0; c < 12; ++c)
    {
        std::vector<double> xs, ys;
        buildCurve (curves[c], xs, ys);
        std::fprintf (f, "// %s: %d points\n", curves[c].name, curves[c].points);
        std::fprintf (f, "const float curve%dXs[%d] =\n", c, curves[c].points);
        curvefill::writeList (f, xs, "    ");
        std::fprintf (f, ";\nconst float curve%dYs[%d] =\n", c, curves[c].points);
        curvefill::writeList (f, ys, "    ");
        std::fprintf (f, ";\n\n");
    }

    const auto grid = shaperGrid();
    if (grid.size() != 109)
    {
        std::fprintf (stderr, "shaper grid has %zu points\n", grid.size());
        return 1;
    }
    std::fprintf (f, "// The shapers' shared grid.\nconst float shaperXs[109] =\n");
    curvefill::writeList (f, grid, "    ");
    std::fprintf (f, ";\n\n");

    const auto mk1 = shaper (grid, side ({ { 1.5, 1.471 }, { 2, 1.866 }, { 3, 2.221 } }),
                             side ({ { 1.5, 1.524 }, { 2, 1.852 }, { 3, 1.849 }, { 48, 3.424 } }));
    const auto gray = shaper (grid, side ({ { 2, 1.715 } }), side ({ { 2, 1.633 } }));
    const auto silver = shaper (grid, side ({ { 2, 1.559 }, { 48, 0 } }), side ({ { 2, 1.458 }, { 48, 0 } }));
    const auto la3a = la3aShaper (grid);

    const std::pair<const char*, const std::vector<double>*> shapers[] {
        { "MK1", &mk1 }, { "Gray", &gray }, { "Silver", &silver }, { "TC", &silver }, { "LA-3A", &la3a }
    };
    int index = 0;
    for (const auto& [name, ys] : shapers)
    {
        std::fprintf (f, "// %s shaper\nconst float shaper%dYs[109] =\n", name, index++);
        curvefill::writeList (f, *ys, "    ");
        std::fprintf (f, ";\n\n");
    }
    std::fclose (f);
    return 0;
}
