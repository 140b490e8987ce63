// Writes the FR-4 four-band equaliser's band table as one C++ source: 4 fitted rates
// (44.1, 48, 88.2, 96 kHz) x 4 bands x 50 folded knob positions (0.51 .. 1.00) x 2
// sections of b0, b1, b2, a0, a1, a2.
//
// A band's boost at folded position x is B (x) = maxDb x u^2, u = (x - 0.5) / 0.5; maxDb
// 15, 15, 12, 15. The square keeps the steps near the centre tiny: there the engine
// blends the first step's coefficients with the identity's, which moves the sections'
// poles, and a band that crosses the centre restarts from cleared states; both are
// inaudible only while the band is all but flat. It is split over two sections, 65 % and 35 % of
// the dB:
//   40 Hz:   a first-order low shelf at 40 Hz, then a bell at 40 Hz, Q 0.9;
//   150 Hz:  bells at 150 Hz, Q 0.8, then Q 0.35;
//   1.8 kHz: bells at 1.8 kHz, Q 0.9, then Q 0.4;
//   16 kHz:  a first-order high shelf at 16 kHz, then a bell at 16 kHz, Q 0.8.
// Every section is 1 + k f with k = its linear lift - 1 and f a unit response of the
// form 1 / (1 + jX) (band-pass, first-order low- or high-pass), all taken through the
// bilinear transform (prewarped at the section's frequency, at most 0.4 of the rate).
// Re f = |f|^2, so Re (H - 1) >= |D1| |D2| (2 / sqrt (k1 k2) - 1) >= 0 for the band
// H = (1 + D1)(1 + D2) as long as k1 k2 <= 4: the band minus one is positive real. A sum
// 1 + sum (H_k - 1) over any set of cutting bands then has a real part of at least 1 on
// the unit circle, so it has no zeros outside it (the engine's implicit cut is stable)
// and its value at z^-1 = 0, the engine's denominator 1 + sum (c_k - 1), is at least 1.
//
// The program checks this numerically as the engine builds its sections (interpolated
// between steps, blended with the identity below 0.51): the smallest real part of
// H - 1 over a dense frequency grid for every band and position, which must stay above
// -0.02 (four bands together then leave the denominator above 0.9).
//
// Run by the build:  tool_gen_fr4_tables <output directory>   (writes Fr4Tables.cpp)

#include "tools/AnalogSections.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
    using namespace sections;
    using cd = std::complex<double>;

    constexpr double fittedRates[4] { 44100.0, 48000.0, 88200.0, 96000.0 };
    constexpr double maxDb[4] { 15.0, 15.0, 12.0, 15.0 };
    constexpr double firstShare = 0.65;

    double boostDb (int band, double x) { return maxDb[band] * std::pow ((x - 0.5) / 0.5, 2.0); }
    double lift (double db) { return std::pow (10.0, db / 20.0) - 1.0; }

    struct Pair
    {
        Digital s[2];
        double k[2];
    };

    Pair design (int band, double x, double fs)
    {
        const double db = boostDb (band, x), d1 = firstShare * db, d2 = db - d1;
        Pair p;
        p.k[0] = lift (d1);
        p.k[1] = lift (d2);
        switch (band)
        {
            case 0:
                p.s[0] = bilinear (lowShelf1 (40.0, p.k[0]), 40.0, fs);
                p.s[1] = bilinear (peak (40.0, 0.9, d2), 40.0, fs);
                break;
            case 1:
                p.s[0] = bilinear (peak (150.0, 0.8, d1), 150.0, fs);
                p.s[1] = bilinear (peak (150.0, 0.35, d2), 150.0, fs);
                break;
            case 2:
                p.s[0] = bilinear (peak (1800.0, 0.9, d1), 1800.0, fs);
                p.s[1] = bilinear (peak (1800.0, 0.4, d2), 1800.0, fs);
                break;
            default:
                p.s[0] = bilinear (highShelf1 (16000.0, p.k[0]), 16000.0, fs);
                p.s[1] = bilinear (peak (16000.0, 0.8, d2), 16000.0, fs);
                break;
        }
        return p;
    }

    /** The engine's sections at a folded position, from the table rows. */
    void engineSections (const std::vector<Pair>& rows, double x, Digital (&out)[2])
    {
        const Digital identity { { 1.0, 0.0, 0.0, 1.0, 0.0, 0.0 } };
        int o;
        double f;
        const Digital* lo;
        const Digital* hi;
        if (x < 0.51)
        {
            f = std::clamp ((x - 0.5) / 0.01, 0.0, 1.0);
            for (int s = 0; s < 2; ++s)
                for (int i = 0; i < 6; ++i)
                    out[s].c[i] = f * rows[0].s[s].c[i] + (1.0 - f) * identity.c[i];
        }
        else
        {
            const double b = (x - 0.51) / 0.01;
            o = std::min ((int) std::floor (b), 48);
            f = std::min (b - o, 1.0);
            lo = rows[(size_t) o].s;
            hi = rows[(size_t) o + 1].s;
            for (int s = 0; s < 2; ++s)
                for (int i = 0; i < 6; ++i)
                    out[s].c[i] = (1.0 - f) * lo[s].c[i] + f * hi[s].c[i];
        }
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: tool_gen_fr4_tables <output directory>\n");
        return 2;
    }
    const std::string path = std::string (argv[1]) + "/Fr4Tables.cpp";
    std::FILE* out = std::fopen (path.c_str(), "w");
    if (out == nullptr)
        return 1;

    bool ok = true;
    double worstRe = 1.0, worstProduct = 0.0;
    std::fprintf (out, "// Generated by tools/gen_fr4_tables.cpp at build time; do not edit.\n\n"
                       "#include \"dsp/rack_tone/Fr4Tables.h\"\n\n"
                       "const double fr4BandTable[4][4][50][2][6] {\n");
    for (double fs : fittedRates)
    {
        std::fprintf (out, "  {\n");
        for (int band = 0; band < 4; ++band)
        {
            std::vector<Pair> rows;
            for (int k = 0; k < 50; ++k)
            {
                rows.push_back (design (band, 0.51 + 0.01 * k, fs));
                worstProduct = std::max (worstProduct, rows.back().k[0] * rows.back().k[1]);
                ok = ok && rows.back().k[0] * rows.back().k[1] <= 4.0;
            }

            // The check, on the sections as the engine interpolates them.
            std::vector<double> freqs;
            for (int i = 0; i <= 600; ++i)
                freqs.push_back (2.0 * std::pow (0.4999 * fs / 2.0, i / 600.0));
            for (int i = 0; i <= 1000; ++i)
            {
                const double x = 0.5 + 0.0005 * i;
                Digital s[2];
                engineSections (rows, x, s);
                for (double hz : freqs)
                {
                    const cd h = s[0].at (hz, fs) * s[1].at (hz, fs);
                    worstRe = std::min (worstRe, (h - 1.0).real());
                }
                if (! (poleRadius (s[0]) < 1.0 && poleRadius (s[1]) < 1.0)) { std::fprintf (stderr, "unstable band %d at %g: %g %g\n", band, x, poleRadius (s[0]), poleRadius (s[1])); ok = false; }
            }

            std::fprintf (out, "    {\n");
            for (const auto& r : rows)
            {
                std::fprintf (out, "      { ");
                printRow (out, r.s[0]);
                std::fprintf (out, ", ");
                printRow (out, r.s[1]);
                std::fprintf (out, " },\n");
            }
            std::fprintf (out, "    },\n");
        }
        std::fprintf (out, "  },\n");
    }
    std::fprintf (out, "};\n");

    ok = ok && worstRe > -0.02;
    std::fprintf (stderr, "gen_fr4_tables: smallest Re (H - 1) %.3g, largest k1 k2 %.3g%s\n", worstRe, worstProduct,
                  ok ? "" : ": the cut would not be safe");
    return std::fclose (out) == 0 && ok ? 0 : 1;
}
