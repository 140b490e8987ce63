// Writes the RM-1 tube mic preamp's tables: the two transformer-core curves, the tube
// curve, the input taper, the response sections and the output correction kernels.
//
//  - Core curves: phi (a) = end x (a / 0.5)^5 at the 15 knots, so the core stays almost
//    linear up to a = 0.1 and bends hard towards its end value at 0.5 (flat start).
//  - Tube curve: x / (1 + |x / L|^4)^(1/4) with L = 4.6 below zero and 2.75 above: slope
//    1 through 0, clipping softly to about -4.6 and +2.75.
//  - Input taper: silent up to 1.53, a straight rise in gain to 0.98 at 3, then straight
//    in dB through 3.4756 at 5 to 33.92046342 at 9 and level from there.
//  - Response sections: a second-order high-pass between 3.2 and 3.5 Hz and a shelf
//    (s + t0) / (s + t1) below 5 Hz, stepping with the gain.
//  - Correction kernels: linear-phase, symmetric about tap 24, 48 or 96 (the engine's
//    latency at the rate) with zeros beyond; the zero-phase response 1 / sqrt (1 + (f / fc)^4) of the output
//    stage's top end, Blackman-windowed, DC gain exactly 1.
//
// Re-run:  ninja -C <build> tool_gen_rm1_tables
//          <build>/tools/tool_gen_rm1_tables curves  > dsp/rack_tone/tables/Rm1Curves.inc
//          <build>/tools/tool_gen_rm1_tables kernels > dsp/rack_tone/tables/Rm1Kernels.inc

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    void printArray (const char* decl, const std::vector<double>& v)
    {
        std::printf ("%s {\n", decl);
        for (size_t i = 0; i < v.size(); ++i)
            std::printf ("%s%.17g,%s", i % 6 == 0 ? "    " : "", v[i], (i % 6 == 5 || i + 1 == v.size()) ? "\n" : " ");
        std::printf ("};\n\n");
    }

    void curves()
    {
        const double knots[15] { 0, 0.002, 0.004, 0.007, 0.01, 0.015, 0.02, 0.03, 0.045, 0.065, 0.09, 0.13, 0.2, 0.3, 0.5 };
        const double ends[2] { 389.93439, 45.85963 };
        const char* names[2] { "rm1CoreCurveLine", "rm1CoreCurveMic" };
        printArray ("const double rm1CoreKnots[15]", std::vector<double> (knots, knots + 15));
        for (int s = 0; s < 2; ++s)
        {
            std::vector<double> v (15);
            for (int i = 0; i < 15; ++i)
                v[(size_t) i] = i == 14 ? ends[s] : ends[s] * std::pow (knots[i] / 0.5, 5.0);
            char decl[64];
            std::snprintf (decl, sizeof decl, "const double %s[15]", names[s]);
            printArray (decl, v);
        }

        std::vector<double> tubeKnots { -40, -30, -22, -16, -12, -10, -8, -7, -6, -5 };
        for (int i = -9; i <= 10; ++i)
            tubeKnots.push_back (0.5 * i);
        for (double x : { 6.0, 7.0, 8.0, 10.0, 12.0, 16.0, 22.0, 30.0, 40.0 })
            tubeKnots.push_back (x);
        std::vector<double> tube;
        for (double x : tubeKnots)
        {
            const double l = x < 0.0 ? 4.6 : 2.75;
            tube.push_back (x == 0.0 ? 0.0 : x / std::pow (1.0 + std::pow (std::abs (x / l), 4.0), 0.25));
        }
        printArray ("const double rm1TubeKnots[39]", tubeKnots);
        printArray ("const double rm1TubeValues[39]", tube);

        std::vector<double> taper (1001);
        const double d3 = 20.0 * std::log10 (0.98), d5 = 20.0 * std::log10 (3.4756), d9 = 20.0 * std::log10 (33.92046342);
        for (int i = 0; i <= 1000; ++i)
        {
            const double k = i / 100.0;
            double g;
            if (i <= 153)
                g = 0.0;
            else if (i < 300)
                g = 0.98 * (k - 1.53) / (3.0 - 1.53);
            else if (i == 300)
                g = 0.98;
            else if (i < 500)
                g = std::pow (10.0, (d3 + (d5 - d3) * (k - 3.0) / 2.0) / 20.0);
            else if (i == 500)
                g = 3.4756;
            else if (i < 900)
                g = std::pow (10.0, (d5 + (d9 - d5) * (k - 5.0) / 4.0) / 20.0);
            else
                g = 33.92046342;
            taper[(size_t) i] = g;
        }
        printArray ("const double rm1InputTaper[1001]", taper);

        // {w (rad/s), Q, t0, t1}: per source five entries with the transformer, five without.
        std::vector<double> sections;
        for (int s = 0; s < 2; ++s)
            for (int off = 0; off < 2; ++off)
                for (int i = 0; i < 5; ++i)
                {
                    const double f = 3.2 + 0.05 * i + 0.02 * s + 0.04 * off;
                    const double q = 1.1 + 0.06 * i + 0.02 * s + 0.03 * off;
                    const double z = 1.0 + 0.15 * i + 0.3 * s - 0.2 * off;
                    const double p = 2.0 + 0.4 * i + 0.5 * s - 0.3 * off;
                    for (double v : { 2.0 * pi * f, q, 2.0 * pi * z, 2.0 * pi * p })
                        sections.push_back (v);
                }
        printArray ("const double rm1ResponseSections[80]", sections);
    }

    std::vector<double> correctionKernel (int length, int centre, double fs, double fc)
    {
        std::vector<double> h ((size_t) length, 0.0);
        const int points = 8192;
        for (int m = 0; m <= centre; ++m)
        {
            // (1 / pi) integral over 0..pi of H cos (w m), trapezoidal.
            double sum = 0.0;
            for (int k = 0; k <= points; ++k)
            {
                const double w = pi * k / points;
                const double f = w * fs / (2.0 * pi);
                const double hMag = 1.0 / std::sqrt (1.0 + std::pow (f / fc, 4.0));
                sum += (k == 0 || k == points ? 0.5 : 1.0) * hMag * std::cos (w * m);
            }
            const double ideal = sum / points;
            const double window = 0.42 + 0.5 * std::cos (pi * m / (centre + 1)) + 0.08 * std::cos (2.0 * pi * m / (centre + 1));
            h[(size_t) (centre + m)] = h[(size_t) (centre - m)] = ideal * window;
        }
        double dc = 0.0;
        for (double v : h)
            dc += v;
        for (double& v : h)
            v /= dc;
        return h;
    }

    void kernels()
    {
        const double rates[6] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
        const int lengths[6] { 64, 64, 160, 160, 288, 288 };
        const int centres[6] { 24, 24, 48, 48, 96, 96 };
        // Line with / without the transformer, Mic with / without.
        const double corners[4] { 40000.0, 60000.0, 30000.0, 50000.0 };
        for (int r = 0; r < 6; ++r)
            for (int k = 0; k < 4; ++k)
            {
                char decl[64];
                std::snprintf (decl, sizeof decl, "const double rm1Kernel%d_%d[%d]", r, k, lengths[r]);
                printArray (decl, correctionKernel (lengths[r], centres[r], rates[r], corners[k]));
            }
    }
}

int main (int argc, char** argv)
{
    const bool wantKernels = argc > 1 && std::strcmp (argv[1], "kernels") == 0;
    std::printf ("// Generated by tools/gen_rm1_tables.cpp; do not edit by hand.\n"
                 "// Re-run: <build>/tools/tool_gen_rm1_tables %s > dsp/rack_tone/tables/Rm1%s.inc\n\n",
                 wantKernels ? "kernels" : "curves", wantKernels ? "Kernels" : "Curves");
    if (wantKernels)
        kernels();
    else
        curves();
    return 0;
}
