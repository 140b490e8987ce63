// Fits the Flat tilt band's upper stand-in section: for every sample rate and tilt
// amount of the table grid, the (b1, b2, a1, a2) of one section (b0 = 1) that, after
// the two matched-Z sections of the four lowest shelves, makes the digital cascade
// follow the twelve-shelf analog network in dB from 20 Hz to 0.45 fs,
// up to a constant level (the design levels the cascade at 100 Hz itself). Nine nodes
// are fixed to the values that define the table's character and are written as given.
//
// Re-run:  ninja -C <build> tool_gen_flat_tilt_table
//          <build>/tools/tool_gen_flat_tilt_table dsp/eq/tables/FlatTiltTable.cpp

#include "tools/FitSupport.h"

#include "dsp/eq/tables/BandDesignTables.h"
#include "dsp/eq/CascadeResponse.cpp"
#include "dsp/eq/FlatTilt.cpp"
#include "dsp/eq/MatchedSection.cpp"

namespace bandtables
{
    const float flatTiltSections[tiltRates][tiltAmounts][4] {};
}

namespace
{
    struct Fixed
    {
        double rate, tilt, v[4];
    };

    const Fixed fixedNodes[] {
        { 44100, 0.25, { 0.0417298, -0.0994348, 0.0485311, -0.0980355 } },
        { 44100, 6, { -0.0351641, -0.115002, 0.127765, -0.0813442 } },
        { 44100, 30, { -0.197938, -0.239707, 0.581925, 0.035203 } },
        { 48000, 0.25, { -0.0191736, -0.100062, -0.012174, -0.0989027 } },
        { 48000, 6, { -0.0983424, -0.112503, 0.0693864, -0.0846478 } },
        { 48000, 30, { -0.237353, -0.240906, 0.567437, 0.0324179 } },
        { 192000, 0.25, { -0.919764, 0.123854, -0.911101, 0.119137 } },
        { 192000, 6, { -1.01813, 0.180827, -0.810728, 0.0683027 } },
        { 192000, 30, { -1.04966, 0.143547, -0.0692185, -0.0321086 } },
    };

    const Fixed* fixedAt (double rate, double tilt)
    {
        for (const auto& f : fixedNodes)
            if (f.rate == rate && f.tilt == tilt)
                return &f;
        return nullptr;
    }

    constexpr int gridPoints = 240;

    /** rms dB error of one section against the network, with the best constant level. */
    double fitSection (double fs, double d, Eigen::VectorXd& p, bool solve)
    {
        const double k = std::pow (10.0, d / 80.0);
        BiquadCoeffs low[2];
        designFlatTiltLowSections (fs, k, low);
        const double fmax = 0.45 * fs, fmin = 20.0;
        std::vector<double> freqs (gridPoints), target (gridPoints);
        for (int i = 0; i < gridPoints; ++i)
        {
            freqs[(size_t) i] = fmin * std::pow (fmax / fmin, i / (gridPoints - 1.0));
            target[(size_t) i] = flatTiltNetworkDb (k, freqs[(size_t) i]);
        }

        auto residuals = [&] (const Eigen::VectorXd& x, Eigen::VectorXd& r) {
            if (! polesStable (x[2], x[3]))
                return false;
            BiquadCascade c;
            c.sections[0] = low[0];
            c.sections[1] = low[1];
            c.sections[2] = { 1.0, x[0], x[1], x[2], x[3] };
            c.count = 3;
            double mean = 0.0;
            for (int i = 0; i < gridPoints; ++i)
            {
                r[i] = cascadeMagnitudeDbAt (c, freqs[(size_t) i], fs) - target[(size_t) i];
                mean += r[i];
            }
            r.array() -= mean / gridPoints;
            return true;
        };

        if (solve)
        {
            auto res = fit::levenbergMarquardt (residuals, p, gridPoints, 400);
            if (res.ok)
                p = res.params;
        }
        Eigen::VectorXd r (gridPoints);
        if (! residuals (p, r))
            return 1e9;
        return std::sqrt (r.squaredNorm() / gridPoints);
    }
}

int main (int argc, char** argv)
{
    using namespace bandtables;
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s output.cpp\n", argv[0]);
        return 1;
    }

    double table[tiltRates][tiltAmounts][4] {};
    double worst = 0.0;
    for (int r = 0; r < tiltRates; ++r)
    {
        const double fs = tiltRateGrid[(size_t) r];
        Eigen::VectorXd p = Eigen::VectorXd::Zero (4);
        for (int t = 0; t < tiltAmounts; ++t)
        {
            const double d = tiltAmountGrid[(size_t) t];
            double rms;
            if (const auto* f = fixedAt (fs, d))
            {
                Eigen::VectorXd fp (4);
                fp << f->v[0], f->v[1], f->v[2], f->v[3];
                rms = fitSection (fs, d, fp, false);
                for (int v = 0; v < 4; ++v)
                    table[r][t][v] = f->v[v];
                // The next node continues from the fitted family, not from the fixed node.
                Eigen::VectorXd next = p;
                fitSection (fs, d, next, true);
                p = next;
            }
            else
            {
                // Continue from the neighbouring amount, and from rest, and keep the better.
                Eigen::VectorXd a = p, b = Eigen::VectorXd::Zero (4);
                const double ra = fitSection (fs, d, a, true);
                const double rb = fitSection (fs, d, b, true);
                p = ra <= rb ? a : b;
                rms = std::min (ra, rb);
                for (int v = 0; v < 4; ++v)
                    table[r][t][v] = p[v];
            }
            worst = std::max (worst, rms);
            std::fprintf (stderr, "rate %6.0f tilt %5.2f rms %.5f dB%s\n", fs, d, rms, fixedAt (fs, d) ? " (fixed)" : "");
        }
    }
    std::fprintf (stderr, "worst node rms %.5f dB\n", worst);

    FILE* out = std::fopen (argv[1], "w");
    if (! out)
        return 1;
    std::fprintf (out, "// Generated by tools/gen_flat_tilt_table.cpp; do not edit.\n"
                       "// Re-run: ninja -C <build> tool_gen_flat_tilt_table && <build>/tools/tool_gen_flat_tilt_table dsp/eq/tables/FlatTiltTable.cpp\n"
                       "#include \"dsp/eq/tables/BandDesignTables.h\"\n\nnamespace bandtables\n{\n"
                       "const float flatTiltSections[tiltRates][tiltAmounts][4] {\n");
    for (int r = 0; r < tiltRates; ++r)
    {
        std::fprintf (out, "    { // %.0f Hz\n", (double) tiltRateGrid[(size_t) r]);
        for (int t = 0; t < tiltAmounts; ++t)
            std::fprintf (out, "        { %s, %s, %s, %s },\n", fit::formatFloat (table[r][t][0]).c_str(),
                          fit::formatFloat (table[r][t][1]).c_str(), fit::formatFloat (table[r][t][2]).c_str(),
                          fit::formatFloat (table[r][t][3]).c_str());
        std::fprintf (out, "    },\n");
    }
    std::fprintf (out, "};\n}\n");
    std::fclose (out);
    return 0;
}
