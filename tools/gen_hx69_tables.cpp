// Writes the HX-69 preamp's tables as one C++ source. All from analog prototypes:
//  - 18 settings (gain step 0..5 + 6 x configuration: line, mic, mic with pad) of 13
//    natural-log parameters: the stage gain, two high-passes (ln w, ln Q), section A and
//    section B (ln wz, ln Qz, ln wp, ln Qp). The stage's gain at 1 kHz is 10 x step dB
//    plus 0 (line), +4 (mic) or -16 dB (pad). Section A is the output transformer's
//    two-pole roll-off, poles at 120 kHz (line), 100 kHz (mic) or 110 kHz (pad) less
//    5 kHz per step, Q 0.75, with zeros far above the audio band (Q 1) whose gain the
//    stage gain takes back: the zero frequency is solved so that setting 0's stage gain
//    term is -24.508488657417594, and shared by every setting. Section B is a small low
//    bump: zeros 40 Hz (mic 30 Hz), poles 45 Hz (mic 36 Hz), Q 0.6. High-passes: 18 Hz
//    x (1 + 0.05 step), Q 0.7, and 6 Hz (mic 9 Hz), Q 0.55.
//  - Sag per setting: thresholds (1.5, 1.3) - 0.04 step, x 0.9 on the mic input; the sag
//    curve is the knot curve whose slope is 0.04 + 0.96 sech^2 (x / c), c = 2.4 - 0.05 step
//    above 0 and 2.0 - 0.05 step below (161 knots, -8 .. 8).
//  - Input curves per configuration: slope 0.02 + 0.98 sech^2 (x / c), c = 4 (line),
//    2.5 (mic), 6 (pad); 161 knots, -8 .. 8.
//  - The output clipper: 161 knots -8.4 .. 8.4, slope sech^2 (x / c) with the end slopes
//    1.0000000000000005e-09 and c solved so that the ends are +-1.8000180188754544.
//    Every curve's values are the exact integral of its (piecewise linear) slope from 0.
//  - The equaliser's rows, in the network's terms (a tag-0 section H gives
//    (1 + F H) / (1 + H) with F the feedback section, a tag-1 section G gives
//    1 / (1 + G)); every section is positive real so the network stays stable:
//      mid peak (29 knots): H = h s' / ((1 + 0.01 s') (1 + s' / 0.7 + s'^2)) x (1 + 0.01
//      s'), h set for a peak of 15.3 x amount dB;
//      mid trough (17 breakpoints): G = g (s' / (1 + s' / 1.2 + s'^2 / 0.72) + s' / (1 +
//      s' / 1.2 + s'^2 / 1.39)) (the two halves 0.85 and 1.18 times the frequency),
//      g set for a dip of 15.3 x amount dB; the tag-0 numerator is 0.02 g times the upper
//      half, the tag-2 numerator 0.5 g times the lower half;
//      bass boost (30 knots): as the peak with Q 0.5 for 15 x amount dB.
//  - The correction kernels per rate class (44.1, 48, 88.2, 96 kHz): linear phase, 65
//    taps centred on 32 in 96 (classes 0, 1), 191 centred on 96 in 192 (classes 2, 3),
//    Blackman-windowed, DC gain 1, the zero-phase response 1 / |A (f) / A (1 kHz)| of
//    setting 0's section A (kernel A) and setting 6's (kernel B) at the model rate.
//
// Run by the build:  tool_gen_hx69_tables <output directory>   (writes Hx69Fits.cpp)

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
    using cd = std::complex<double>;
    constexpr double pi = 3.14159265358979323846;
    constexpr double feedbackDc = 6.839817589285905;

    cd section (double wz, double qz, double wp, double qp, cd s)
    {
        return (wz * wz + wz / qz * s + s * s) / (wp * wp + wp / qp * s + s * s);
    }
    cd highPass (double w, double q, cd s) { return s * s / (w * w + w / q * s + s * s); }

    struct Curve
    {
        double x0, step;
        double value[161], slope[161];
    };

    /** The curve with the given slope at the knots, its values the integral from 0 (knot 80
        is 0 whenever the grid is symmetric). */
    Curve integrate (double x0, double x1, const std::function<double (double)>& slope)
    {
        Curve c;
        c.x0 = x0;
        c.step = (x1 - x0) / 160.0;
        for (int i = 0; i < 161; ++i)
            c.slope[i] = slope (x0 + c.step * i);
        c.value[80] = 0.0;
        for (int i = 81; i < 161; ++i)
            c.value[i] = c.value[i - 1] + 0.5 * c.step * (c.slope[i - 1] + c.slope[i]);
        for (int i = 79; i >= 0; --i)
            c.value[i] = c.value[i + 1] - 0.5 * c.step * (c.slope[i + 1] + c.slope[i]);
        return c;
    }

    double sech2 (double x) { const double c = std::cosh (x); return 1.0 / (c * c); }

    void printCurve (FILE* out, const Curve& c)
    {
        std::fprintf (out, "{ %.17g, %.17g, {", c.x0, c.step);
        for (int i = 0; i < 161; ++i)
            std::fprintf (out, "%.17g%s", c.value[i], i < 160 ? "," : "}, {");
        for (int i = 0; i < 161; ++i)
            std::fprintf (out, "%.17g%s", c.slope[i], i < 160 ? "," : "} }");
    }

    /** The response of (1 + F H) / (1 + H) with F the feedback section. */
    double boostDb (cd h, cd s)
    {
        const cd f = (feedbackDc + 3.6487736218376584e-05 * s) / (1.0 + 1.3262911924324626e-07 * s);
        return 20.0 * std::log10 (std::abs ((1.0 + f * h) / (1.0 + h)));
    }

    /** The value of x in [lo, hi] where f (x) = target, f increasing. */
    double bisect (const std::function<double (double)>& f, double target, double lo, double hi)
    {
        for (int i = 0; i < 200; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (f (mid) < target ? lo : hi) = mid;
        }
        return 0.5 * (lo + hi);
    }

    /** Seven values of a peak row: numerator h s' (1 + tau s') over (1 + tau s')(1 + s'/q + s'^2). */
    void peakRow (FILE* out, double db, double q, double refHz)
    {
        constexpr double tau = 0.01;
        const cd s (0.0, 1.0);   // the reference frequency, s' = j
        (void) refHz;
        const double h = db <= 0.0 ? 0.0 : bisect ([&] (double x) { return boostDb (x * s / (1.0 + s / q + s * s), s * 2.0 * pi * refHz); }, db, 0.0, 1e4);
        std::fprintf (out, "{0,%.17g,%.17g,0,%.17g,%.17g,0},", h, h * tau, std::log (tau), std::log (1.0 / q));
    }
}

int main (int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    FILE* out = std::fopen ((dir + "/Hx69Fits.cpp").c_str(), "w");
    if (out == nullptr)
        return 1;
    std::fprintf (out, "// Generated at build time by tools/gen_hx69_tables.cpp; do not edit.\n"
                       "#include \"dsp/rack_tone/Hx69Tables.h\"\n\n");

    // Settings.
    const cd s1k (0.0, 2.0 * pi * 1000.0);
    struct Setting { double hp1w, hp1q, hp2w, hp2q, aWp, bWz, bWp, netDb; };
    auto settingOf = [] (int index) {
        const int step = index % 6, cfg = index / 6;
        Setting st;
        st.hp1w = 2 * pi * 18.0 * (1.0 + 0.05 * step);
        st.hp1q = 0.7;
        st.hp2w = 2 * pi * (cfg == 1 ? 9.0 : 6.0);
        st.hp2q = 0.55;
        static constexpr double aPole[3] { 120000.0, 100000.0, 110000.0 };
        st.aWp = 2 * pi * (aPole[cfg] - 5000.0 * step);
        st.bWz = 2 * pi * (cfg == 1 ? 30.0 : 40.0);
        st.bWp = 2 * pi * (cfg == 1 ? 36.0 : 45.0);
        static constexpr double cfgDb[3] { 0.0, 4.0, -16.0 };
        st.netDb = 10.0 * step + cfgDb[cfg];
        return st;
    };
    auto stageTerm = [&] (const Setting& st, double lnWz) {
        const double wz = std::exp (lnWz);
        const cd a = section (wz, 1.0, st.aWp, 0.75, s1k), b = section (st.bWz, 0.6, st.bWp, 0.6, s1k);
        const cd hp = highPass (st.hp1w, st.hp1q, s1k) * highPass (st.hp2w, st.hp2q, s1k);
        return st.netDb / 20.0 * std::log (10.0) - std::log (std::abs (a * b * hp));
    };
    constexpr double settingZeroTerm = -24.508488657417594;
    const double lnWz = bisect ([&] (double x) { return -stageTerm (settingOf (0), x); }, -settingZeroTerm, 10.0, 40.0);

    std::fprintf (out, "const double hx69Settings[18][13] {\n");
    for (int i = 0; i < 18; ++i)
    {
        const Setting st = settingOf (i);
        const double p0 = i == 0 ? settingZeroTerm : stageTerm (st, lnWz);
        const double p[13] { p0, std::log (st.hp1w), std::log (st.hp1q), std::log (st.hp2w), std::log (st.hp2q),
                             lnWz, 0.0, std::log (st.aWp), std::log (0.75),
                             std::log (st.bWz), std::log (0.6), std::log (st.bWp), std::log (0.6) };
        std::fprintf (out, "{");
        for (int k = 0; k < 13; ++k)
            std::fprintf (out, "%.17g%s", p[k], k < 12 ? "," : "},\n");
    }
    std::fprintf (out, "};\n\n");

    // Sag.
    std::fprintf (out, "const double hx69SagThresholds[18][2] {\n");
    for (int i = 0; i < 18; ++i)
    {
        const int step = i % 6, cfg = i / 6;
        const double scale = cfg == 1 ? 0.9 : 1.0;
        std::fprintf (out, "{%.17g,%.17g},\n", (1.5 - 0.04 * step) * scale, (1.3 - 0.04 * step) * scale);
    }
    std::fprintf (out, "};\n\nconst Hx69Curve hx69SagCurves[18] {\n");
    for (int i = 0; i < 18; ++i)
    {
        const int step = i % 6;
        const double up = 2.4 - 0.05 * step, down = 2.0 - 0.05 * step;
        printCurve (out, integrate (-8.0, 8.0, [&] (double x) { return 0.04 + 0.96 * sech2 (x / (x >= 0.0 ? up : down)); }));
        std::fprintf (out, ",\n");
    }
    std::fprintf (out, "};\n\nconst Hx69Curve hx69InputCurves[3] {\n");
    for (double c : { 4.0, 2.5, 6.0 })
    {
        printCurve (out, integrate (-8.0, 8.0, [&] (double x) { return 0.02 + 0.98 * sech2 (x / c); }));
        std::fprintf (out, ",\n");
    }
    std::fprintf (out, "};\n\n");

    // The clipper.
    constexpr double limit = 1.8000180188754544, outer = 1.0000000000000005e-09;
    auto clipper = [&] (double c) {
        return integrate (-8.4, 8.4, [&] (double x) { return std::abs (x) >= 8.4 - 1e-9 ? outer : sech2 (x / c); });
    };
    const double c = bisect ([&] (double x) { return clipper (x).value[160]; }, limit, 0.5, 4.0);
    Curve clip = clipper (c);
    clip.value[160] = limit;
    clip.value[0] = -limit;
    std::fprintf (out, "const Hx69Curve hx69Clipper ");
    printCurve (out, clip);
    std::fprintf (out, ";\n\n");

    // Mid peak rows.
    const double midHz[8] { 700, 1000, 1400, 2000, 2800, 3500, 4500, 6000 };
    std::vector<double> peakKnots { 0, 0.01, 0.02, 0.035, 0.05 };
    for (int i = 0; i < 24; ++i) peakKnots.push_back (0.08 + 0.04 * i);
    std::fprintf (out, "const double hx69PeakRows[8][29][7] {\n");
    for (double f : midHz)
    {
        std::fprintf (out, "{");
        for (double g : peakKnots)
            peakRow (out, 15.3 * g, 0.7, f);
        std::fprintf (out, "},\n");
    }
    std::fprintf (out, "};\n\n");

    // Bass boost rows.
    std::vector<double> bassKnots { 0.002, 0.005, 0.01, 0.02, 0.035, 0.05 };
    for (int i = 0; i < 24; ++i) bassKnots.push_back (0.08 + 0.04 * i);
    std::fprintf (out, "const double hx69BassRows[4][30][7] {\n");
    for (double f : { 400.0, 250.0, 120.0, 60.0 })
    {
        std::fprintf (out, "{");
        for (double g : bassKnots)
            peakRow (out, 15.0 * g, 0.5, f);
        std::fprintf (out, "},\n");
    }
    std::fprintf (out, "};\n\n");

    // Mid trough rows at the 17 breakpoints.
    std::vector<double> troughAt { 0, 0.02, 0.05, 0.1 };
    for (int i = 1; i <= 13; ++i) troughAt.push_back (i == 13 ? 1.0 : std::round ((0.1 + 0.9 * i / 13.0) * 1e4) / 1e4);
    const double lowB = 1.0 / 0.72, highB = 1.0 / 1.39, a = 1.0 / 1.2;   // s'^2 and s' terms of the two halves
    std::fprintf (out, "const double hx69TroughRows[8][17][19] {\n");
    for (double f : midHz)
    {
        std::fprintf (out, "{");
        for (double amount : troughAt)
        {
            const cd s (0.0, 1.0);
            auto dip = [&] (double g) {
                const cd lower = s / (1.0 + a * s + lowB * s * s), upper = s / (1.0 + a * s + highB * s * s);
                const cd g1 = g * (lower + upper), h0 = 0.02 * g * upper;
                const cd sf = s * 2.0 * pi * f;
                const cd fb = (feedbackDc + 3.6487736218376584e-05 * sf) / (1.0 + 1.3262911924324626e-07 * sf);
                return -20.0 * std::log10 (std::abs ((1.0 + fb * h0) / (1.0 + h0 + g1)));
            };
            const double g = amount <= 0.0 ? 0.0 : bisect (dip, 15.3 * amount, 0.0, 1e3);
            // Numerators over the shared denominator (1 + a s' + lowB s'^2)(1 + a s' + highB s'^2):
            // lower = s' (1 + a s' + highB s'^2), upper = s' (1 + a s' + lowB s'^2).
            const double lower[5] { 0, 1, a, highB, 0 }, upper[5] { 0, 1, a, lowB, 0 };
            double row[19] { std::log (a), std::log (lowB), std::log (a), std::log (highB) };
            for (int k = 0; k < 5; ++k)
            {
                row[4 + k] = 0.02 * g * upper[k];
                row[9 + k] = g * (lower[k] + upper[k]);
                row[14 + k] = 0.5 * g * lower[k];
            }
            std::fprintf (out, "{");
            for (int k = 0; k < 19; ++k)
                std::fprintf (out, "%.17g%s", row[k], k < 18 ? "," : "},");
        }
        std::fprintf (out, "},\n");
    }
    std::fprintf (out, "};\n\n");

    // Correction kernels.
    const double classRate[4] { 44100, 48000, 88200, 96000 };
    for (int kind = 0; kind < 2; ++kind)
        for (int cls = 0; cls < 4; ++cls)
        {
            const Setting st = settingOf (kind == 0 ? 0 : 6);
            const double fs = classRate[cls], os = fs * (fs < 60000.0 ? 4.0 : 2.0);
            const int length = cls < 2 ? 96 : 192, centre = cls < 2 ? 32 : 96, half = centre;
            const double wz = std::exp (lnWz), wp = st.aWp;
            auto digitalA = [&] (double f) {   // the section at the model rate, by the bilinear transform
                const double k = 2.0 * os;
                const cd z1 = std::exp (cd (0.0, -2.0 * pi * f / os));
                const cd sb = k * (1.0 - z1) / (1.0 + z1);
                return std::abs (section (wz, 1.0, wp, 0.75, sb));
            };
            const double ref = digitalA (1000.0);
            std::vector<double> h ((size_t) length, 0.0);
            constexpr int grid = 8192;
            double sum = 0.0;
            for (int m = -half; m <= half; ++m)
            {
                double v = 0.0;
                for (int g = 0; g <= grid; ++g)
                {
                    const double nu = 0.5 * g / grid, w = (g == 0 || g == grid) ? 0.5 : 1.0;
                    v += w * (ref / digitalA (std::max (nu * fs, 1.0))) * std::cos (2.0 * pi * nu * m);
                }
                v *= 2.0 * 0.5 / grid;
                const double win = 0.42 + 0.5 * std::cos (pi * m / (half + 1)) + 0.08 * std::cos (2.0 * pi * m / (half + 1));
                h[(size_t) (centre + m)] = v * win;
                sum += v * win;
            }
            std::fprintf (out, "const double hx69CorrectionKernel%c%d[%d] {", kind == 0 ? 'A' : 'B', cls, length);
            for (int i = 0; i < length; ++i)
                std::fprintf (out, "%.17g%s", h[(size_t) i] / sum, i + 1 < length ? "," : "};\n");
        }
    std::fclose (out);
    return 0;
}
