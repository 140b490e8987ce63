// Writes the BT-2 tube saturator's fitted data as Bt2Tables.cpp into the folder given:
//   - the transfer-curve grid, 2 types x 7 beauty x 7 beast points x 1281 samples of
//     y (x) for x = -3.2 .. 3.2 in steps of 0.005;
//   - the bass relief prototypes, four tables of 21 rows of s^0..s^4 coefficients
//     (s in units of 2 pi x 1000 rad/s) for relief 0, 0.05, .. 1.
//
// The curves: every grid curve is a soft clipper, y = g c+ tanh (x / c+) for x >= 0 and
// g c- tanh (x / c-) below, so y (0) = 0 and the curve is smooth through 0 with slope g.
// g, c+ and c- move log-bilinearly over the two knob axes (beauty axis 0..6.9, beast
// axis 0..13) between four corners per type. Type A's corners at both knobs 0 meet the
// clean curve's points y (0.1) = 0.1003, y (3.2) = 1.416 and y (-3.2) = -1.418, and at
// both knobs 1 the flattened curve's y (3.2) = 0.24 and y (-3.2) = -0.085. Beauty alone
// compresses both halves alike; Beast alone clips one half harder - the negative half
// for type A, the positive half for type B, which mirrors A along the beast axis.
//
// The relief: row k is a fourth-order Butterworth low shelf of -0.7 k dB (pre-emphasis)
// and +0.4975 k dB (de-emphasis), its half-gain point at 500 Hz, so the pair leaves
// -0.2025 k dB of bass. Row 0 is flat, 1 0 0 0 0. The engine blends neighbouring rows
// coefficient by coefficient; rows 1..20 are scaled by 1000 (numerator and denominator
// alike, which leaves their response unchanged) so that the blend of the flat row with
// row 1 keeps its poles in the left half-plane down to the smallest relief that is on.
//
//   usage: gen_bt2_tables <output folder>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace
{
    constexpr int points = 1281, beautyPoints = 7, beastPoints = 7;
    constexpr double beautyGrid[beautyPoints] { 0.0, 1.02, 2.04, 2.552, 3.496, 5.21, 6.9 };
    constexpr double beastGrid[beastPoints] { 0.0, 1.8, 3.6, 4.5, 6.2, 9.6, 13.0 };

    struct Clipper
    {
        double g, cp, cn;
        double at (double x) const { return x >= 0.0 ? g * cp * std::tanh (x / cp) : g * cn * std::tanh (x / cn); }
    };

    /** The root of an increasing function between lo and hi. */
    double bisect (const std::function<double (double)>& f, double lo, double hi)
    {
        for (int i = 0; i < 200; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (f (mid) < 0.0 ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }

    /** c with g c tanh (3.2 / c) = target (g c tanh (3.2 / c) rises with c towards 3.2 g). */
    double limitFor (double g, double target)
    {
        return bisect ([&] (double c) { return g * c * std::tanh (3.2 / c) - target; }, 1e-3, 100.0);
    }

    Clipper cleanCorner()
    {
        // y (0.1) = 0.1003 fixes g for a c+; y (3.2) = 1.416 then fixes c+.
        auto gainFor = [] (double cp) { return 0.1003 / (cp * std::tanh (0.1 / cp)); };
        const double cp = bisect ([&] (double c) { return gainFor (c) * c * std::tanh (3.2 / c) - 1.416; }, 0.3, 50.0);
        const double g = gainFor (cp);
        return { g, cp, limitFor (g, 1.418) };
    }

    struct Corners
    {
        Clipper c00, c10, c01, c11;   // [beauty][beast]
    };

    Corners corners (int type)
    {
        const Clipper clean = cleanCorner();
        const double flatGain = 0.3;
        const Clipper flat { flatGain, limitFor (flatGain, 0.24), limitFor (flatGain, 0.085) };
        const Clipper compressed { 0.6, 0.9, 0.9 };
        const Clipper lopsided { 0.6, 1.2, 0.45 };
        if (type == 0)
            return { clean, compressed, lopsided, flat };
        return { clean, compressed, { lopsided.g, lopsided.cn, lopsided.cp }, { flat.g, flat.cn, flat.cp } };
    }

    Clipper blend (const Corners& k, double a, double b)
    {
        auto mix = [a, b] (double v00, double v10, double v01, double v11) {
            return std::exp ((1 - a) * (1 - b) * std::log (v00) + a * (1 - b) * std::log (v10)
                             + (1 - a) * b * std::log (v01) + a * b * std::log (v11));
        };
        return { mix (k.c00.g, k.c10.g, k.c01.g, k.c11.g), mix (k.c00.cp, k.c10.cp, k.c01.cp, k.c11.cp),
                 mix (k.c00.cn, k.c10.cn, k.c01.cn, k.c11.cn) };
    }

    /** Fourth-order Butterworth polynomial coefficients s^0..s^4 at corner w. */
    void butterworth (double w, double* out)
    {
        const double b[5] { 1.0, 2.6131259297527530, 3.4142135623730950, 2.6131259297527530, 1.0 };
        for (int i = 0; i < 5; ++i)
            out[i] = b[i] / std::pow (w, i);
    }

    /** A low shelf of `db` below its half-gain point `mid` (normalised frequency), unity above. */
    void lowShelf (double db, double mid, double* num, double* den)
    {
        const double g = std::pow (10.0, db / 20.0);
        const double wp = mid * std::pow (g, -0.125), wz = mid * std::pow (g, 0.125);
        butterworth (wz, num);
        butterworth (wp, den);
        for (int i = 0; i < 5; ++i)
            num[i] *= g;
    }

    void writeTable (std::FILE* f, const char* name, const std::function<void (int, double*)>& row)
    {
        std::fprintf (f, "const double %s[21][5] {\n", name);
        for (int k = 0; k <= 20; ++k)
        {
            double c[5];
            row (k, c);
            std::fprintf (f, "    { %.17g, %.17g, %.17g, %.17g, %.17g },\n", c[0], c[1], c[2], c[3], c[4]);
        }
        std::fprintf (f, "};\n\n");
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: gen_bt2_tables <output folder>\n");
        return 2;
    }
    const std::string path = std::string (argv[1]) + "/Bt2Tables.cpp";
    std::FILE* f = std::fopen (path.c_str(), "w");
    if (f == nullptr)
        return 1;

    std::fprintf (f, "// Generated by tools/gen_bt2_tables.cpp at build time: do not edit.\n\n");
    std::fprintf (f, "#include \"dsp/rack_tone/Bt2Tables.h\"\n\n");
    std::fprintf (f, "const float bt2CurveGrid[2][7][7][1281] {\n");
    for (int type = 0; type < 2; ++type)
    {
        const Corners k = corners (type);
        std::fprintf (f, "  {\n");
        for (int r = 0; r < beautyPoints; ++r)
        {
            std::fprintf (f, "    {\n");
            for (int c = 0; c < beastPoints; ++c)
            {
                const Clipper clip = blend (k, beautyGrid[r] / 6.9, beastGrid[c] / 13.0);
                std::fprintf (f, "      {");
                for (int i = 0; i < points; ++i)
                    std::fprintf (f, "%s%#.9gf,", i % 8 == 0 ? "\n        " : " ", i == 640 ? 0.0 : clip.at (-3.2 + 0.005 * i));
                std::fprintf (f, " },\n");
            }
            std::fprintf (f, "    },\n");
        }
        std::fprintf (f, "  },\n");
    }
    std::fprintf (f, "};\n\n");

    constexpr double mid = 0.5;          // 500 Hz in units of 1 kHz
    constexpr double rowScale = 1000.0;  // see the header comment
    auto flat = [] (double* c) { c[0] = 1.0; c[1] = c[2] = c[3] = c[4] = 0.0; };
    auto shelfRow = [&] (int k, double dbPerRow, bool numerator, double* c) {
        if (k == 0)
            return flat (c);
        double num[5], den[5];
        lowShelf (dbPerRow * k, mid, num, den);
        for (int i = 0; i < 5; ++i)
            c[i] = rowScale * (numerator ? num[i] : den[i]);
    };
    writeTable (f, "bt2ReliefPreNumerator", [&] (int k, double* c) { shelfRow (k, -0.7, true, c); });
    writeTable (f, "bt2ReliefPreDenominator", [&] (int k, double* c) { shelfRow (k, -0.7, false, c); });
    writeTable (f, "bt2ReliefDeNumerator", [&] (int k, double* c) { shelfRow (k, 0.4975, true, c); });
    writeTable (f, "bt2ReliefDeDenominator", [&] (int k, double* c) { shelfRow (k, 0.4975, false, c); });

    std::fclose (f);
    return 0;
}
