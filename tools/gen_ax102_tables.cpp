// Writes the AX-102 mastering tape machine's tables as one C++ source:
//  - 193 response rows of analog sections (numerator n0 + n1 s + n2 s^2 over
//    d0 + d1 s + d2 s^2, s in rad/s), one per path (sync, repro) x speed x EQ x tape x
//    head width, and the electronics-only row 192. A tape row is the cascade of
//      a low cut (2nd order high-pass, 7 Hz, Q 0.7);
//      the head bump: a peak at 45 Hz x speed / 15 ips (Q 1.2) of 1.2 + 0.6 x width
//      index dB (x 0.7 on the sync head), a dip of -0.6 times that at 2.1 times the
//      frequency (Q 1.5) and a ripple of +0.25 times it at 3.3 times (Q 2);
//      the EQ: NAB a first-order low shelf of +0.5 dB below 50 Hz, CCIR a first-order
//      high shelf of +0.4 dB above 4.5 kHz;
//      the playback loss: a 2nd order low-pass (Q 0.8) at 20 kHz x (speed / 15 ips)^0.6
//      x 0.9, 1.0, 1.05, 1.1 by tape; on the sync head a further first-order low-pass
//      at that frequency;
//    the row gain sets the 1 kHz gain to 1 (sync: -0.5 dB). Row 192 is a 4 Hz
//    high-pass and a 45 kHz low-pass (both Q 0.707), unit gain at 1 kHz.
//    Head delays: the engine's 33-tap head filter (Kaiser-windowed sinc centred at l,
//    l = rate x delay48 / 48000 + rate x correction + 12) must bring the wet path onto
//    its latency: at 1 kHz it must delay by 12 samples less the transport's mean delay
//    above its minimum (tape rows; the engine reads the line from the minimum up) and less
//    the phase delay of the rows' sections at the model rate. l is solved for that phase
//    delay at 48 kHz (giving delay48), 44.1 kHz (the 44.1 / 88.2 kHz correction) and
//    96 kHz (the 96 kHz correction), the corrections in seconds (the engine multiplies
//    them by the rate);
//  - the transfer curves' abscissa (0, then 0.0001 rising geometrically to 40) and 16
//    curves (speed x tape): linear up to a knee of 0.45, then k + (L - k) tanh ((x - k) /
//    (L - k)) towards a limit L of 1.3, both scaled by -1.5, -0.5, 0, +0.5 dB by speed
//    and 0, +1.5, +2.5, +3.5 dB by tape;
//  - four wow tables (per speed) of 14,750 delays at 250 entries per second (59 s):
//    6e-5 s plus four sines of whole cycles over the loop (so the loop is seamless and
//    starts at the mean), about 0.54, 1.3, 4.7 and 9.8 Hz x sqrt (speed / 15 ips), of
//    7.5e-6, 3e-6, 1e-6 and 4e-7 s times 2, 1.5, 1, 0.7 by speed.
//
// Run by the build:  tool_gen_ax102_tables <output directory>   (writes Ax102Fits.cpp)

#include <cmath>
#include <algorithm>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    using cd = std::complex<double>;
    constexpr double pi = 3.14159265358979323846;
    constexpr double ips[4] { 3.75, 7.5, 15.0, 30.0 };
    constexpr double meanWow = 6.0e-5;

    struct Section { double n0, n1, n2, d0, d1, d2; };

    Section highPass (double f, double q) { const double w = 2 * pi * f; return { 0, 0, 1, w * w, w / q, 1 }; }
    Section lowPass (double f, double q) { const double w = 2 * pi * f; return { w * w, 0, 0, w * w, w / q, 1 }; }
    Section lowPass1 (double f) { const double w = 2 * pi * f; return { w, 0, 0, w, 1, 0 }; }
    Section peak (double f, double db, double q)
    {
        const double w = 2 * pi * f, a = std::pow (10.0, db / 40.0);
        return { w * w, w * a / q, 1, w * w, w / (q * a), 1 };
    }
    Section lowShelf1 (double f, double db) { const double w = 2 * pi * f; return { w * std::pow (10.0, db / 20.0), 1, 0, w, 1, 0 }; }
    Section highShelf1 (double f, double db) { const double w = 2 * pi * f; return { w, std::pow (10.0, db / 20.0), 0, w, 1, 0 }; }

    cd analog (const std::vector<Section>& row, double f)
    {
        const cd s (0.0, 2 * pi * f);
        cd h = 1.0;
        for (const auto& x : row)
            h *= (x.n0 + x.n1 * s + x.n2 * s * s) / (x.d0 + x.d1 * s + x.d2 * s * s);
        return h;
    }

    /** The row as the engine runs it: each section by the bilinear transform at `rate`. */
    cd digital (const std::vector<Section>& row, double f, double rate)
    {
        const double k = 2 * rate, k2 = k * k;
        const cd z1 = std::exp (cd (0.0, -2 * pi * f / rate));
        cd h = 1.0;
        for (const auto& x : row)
        {
            const double o = x.d0 + x.d1 * k + x.d2 * k2;
            const double b0 = (x.n0 + x.n1 * k + x.n2 * k2) / o, b1 = (2 * x.n0 - 2 * x.n2 * k2) / o, b2 = (x.n0 - x.n1 * k + x.n2 * k2) / o;
            const double a1 = (2 * x.d0 - 2 * x.d2 * k2) / o, a2 = (x.d0 - x.d1 * k + x.d2 * k2) / o;
            h *= (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
        }
        return h;
    }

    std::vector<Section> tapeRow (bool repro, int speed, bool ccir, int tape, int width)
    {
        std::vector<Section> row;
        const double v = ips[speed] / 15.0;
        row.push_back (highPass (7.0, 0.7));
        const double bumpHz = 45.0 * v, bumpDb = (1.2 + 0.6 * width) * (repro ? 1.0 : 0.7);
        row.push_back (peak (bumpHz, bumpDb, 1.2));
        row.push_back (peak (2.1 * bumpHz, -0.6 * bumpDb, 1.5));
        row.push_back (peak (3.3 * bumpHz, 0.25 * bumpDb, 2.0));
        row.push_back (ccir ? highShelf1 (4500.0, 0.4) : lowShelf1 (50.0, 0.5));
        static constexpr double tapeFactor[4] { 0.9, 1.0, 1.05, 1.1 };
        const double lossHz = 20000.0 * std::pow (v, 0.6) * tapeFactor[tape];
        row.push_back (lowPass (lossHz, 0.8));
        if (! repro)
            row.push_back (lowPass1 (lossHz));
        return row;
    }

    double phaseDelay (const std::vector<Section>& row, double f, double rate)
    {
        return -std::arg (digital (row, f, rate)) / (2 * pi * f);
    }

    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 30; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    /** The phase delay in samples at 1 kHz of the engine's head filter centred at l. */
    double headDelay (double l, double rate)
    {
        cd h = 0.0;
        double sum = 0.0;
        const double w = 2 * pi * 1000.0 / rate;
        for (int m = 0; m <= 32; ++m)
        {
            const double y = m - l, r = 2.0 * m / 32.0 - 1.0;
            const double sinc = std::abs (y) < 1e-12 ? 1.0 : std::sin (pi * y) / (pi * y);
            const double tap = sinc * besselI0 (8.0 * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (8.0);
            h += tap * std::exp (cd (0.0, -w * m));
            sum += tap;
        }
        return -std::arg (h / sum) / w;
    }

    /** The centre l whose filter delays by `target` samples at 1 kHz (secant steps). */
    double solveCentre (double target, double rate)
    {
        double l0 = target, l1 = target + 0.1;
        double e0 = headDelay (l0, rate) - target, e1 = headDelay (l1, rate) - target;
        for (int i = 0; i < 40 && std::abs (e1) > 1e-12 && e1 != e0; ++i)
        {
            const double l2 = l1 - e1 * (l1 - l0) / (e1 - e0);
            l0 = l1, e0 = e1, l1 = l2, e1 = headDelay (l1, rate) - target;
        }
        return l1;
    }

    /** [speed]: the transport's mean delay above its lowest point, in seconds. */
    double wowExcess[4] {};

    void printRow (FILE* out, const std::vector<Section>& row, double level, int speed)
    {
        const double gain = level / std::abs (analog (row, 1000.0));
        auto centre = [&] (double rate) {
            const double factor = rate < 60000.0 ? 4.0 : 2.0;
            const double transport = speed >= 0 ? wowExcess[speed] : 0.0;
            return solveCentre (12.0 - (transport + phaseDelay (row, 1000.0, factor * rate)) * rate, rate);
        };
        const double delay48 = centre (48000.0) - 12.0;
        const double correction44 = (centre (44100.0) - 12.0 - 44100.0 * delay48 / 48000.0) / 44100.0;
        const double correction96 = (centre (96000.0) - 12.0 - 96000.0 * delay48 / 48000.0) / 96000.0;
        std::fprintf (out, "{ %d, %.17g, {", (int) row.size(), gain);
        for (int i = 0; i < 13; ++i)
        {
            const Section s = i < (int) row.size() ? row[(size_t) i] : Section { 1, 0, 0, 1, 0, 0 };
            std::fprintf (out, "{%.17g,%.17g,%.17g,%.17g,%.17g,%.17g}%s", s.n0, s.n1, s.n2, s.d0, s.d1, s.d2, i < 12 ? "," : "");
        }
        std::fprintf (out, "}, %.17g, %.17g, %.17g },\n", delay48, correction44, correction96);
    }
}

int main (int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    FILE* out = std::fopen ((dir + "/Ax102Fits.cpp").c_str(), "w");
    if (out == nullptr)
        return 1;
    std::fprintf (out, "// Generated at build time by tools/gen_ax102_tables.cpp; do not edit.\n"
                       "#include \"dsp/rack_tone/Ax102Tables.h\"\n\n");

    static constexpr double baseHz[4] { 0.54, 1.3, 4.7, 9.8 }, amplitude[4] { 7.5e-6, 3e-6, 1e-6, 4e-7 };
    static constexpr double speedScale[4] { 2.0, 1.5, 1.0, 0.7 };
    std::vector<std::vector<float>> wow (4, std::vector<float> (14750));
    for (int speed = 0; speed < 4; ++speed)
    {
        double cycles[4];
        for (int k = 0; k < 4; ++k)
            cycles[k] = std::round (baseHz[k] * std::sqrt (ips[speed] / 15.0) * 59.0);   // whole cycles per loop
        double lowest = 1.0, sum = 0.0;
        for (int j = 0; j < 14750; ++j)
        {
            double d = meanWow;
            for (int k = 0; k < 4; ++k)
                d += speedScale[speed] * amplitude[k] * std::sin (2 * pi * cycles[k] * j / 14750.0);
            const float v = (float) d;
            wow[(size_t) speed][(size_t) j] = v;
            lowest = std::min (lowest, (double) v);
            sum += v;
        }
        wowExcess[speed] = sum / 14750.0 - lowest;
    }

    std::fprintf (out, "const Ax102FitRow ax102FitRows[193] {\n");
    for (int repro = 0; repro < 2; ++repro)
        for (int speed = 0; speed < 4; ++speed)
            for (int ccir = 0; ccir < 2; ++ccir)
                for (int tape = 0; tape < 4; ++tape)
                    for (int width = 0; width < 3; ++width)
                        printRow (out, tapeRow (repro == 1, speed, ccir == 1, tape, width), repro ? 1.0 : std::pow (10.0, -0.5 / 20.0), speed);
    printRow (out, { highPass (4.0, 0.707), lowPass (45000.0, 0.707) }, 1.0, -1);
    std::fprintf (out, "};\n\n");

    std::vector<double> x (400);
    x[0] = 0.0;
    const double ratio = std::pow (40.0 / 0.0001, 1.0 / 398.0);
    for (int i = 1; i < 400; ++i)
        x[(size_t) i] = i == 399 ? 40.0 : 0.0001 * std::pow (ratio, i - 1);
    std::fprintf (out, "const double ax102CurveX[400] {");
    for (int i = 0; i < 400; ++i)
        std::fprintf (out, "%.17g%s", x[(size_t) i], i < 399 ? "," : "};\n\n");

    std::fprintf (out, "const double ax102TapeCurves[4][4][400] {\n");
    static constexpr double speedDb[4] { -1.5, -0.5, 0.0, 0.5 }, tapeDb[4] { 0.0, 1.5, 2.5, 3.5 };
    for (int speed = 0; speed < 4; ++speed)
    {
        std::fprintf (out, "{\n");
        for (int tape = 0; tape < 4; ++tape)
        {
            const double scale = std::pow (10.0, (speedDb[speed] + tapeDb[tape]) / 20.0);
            const double knee = 0.45 * scale, limit = 1.3 * scale;
            std::fprintf (out, "{");
            for (int i = 0; i < 400; ++i)
            {
                const double v = x[(size_t) i];
                const double y = v <= knee ? v : knee + (limit - knee) * std::tanh ((v - knee) / (limit - knee));
                std::fprintf (out, "%.17g%s", y, i < 399 ? "," : "},\n");
            }
        }
        std::fprintf (out, "},\n");
    }
    std::fprintf (out, "};\n\n");

    std::fprintf (out, "const float ax102WowTables[4][14750] {\n");
    for (int speed = 0; speed < 4; ++speed)
    {
        std::fprintf (out, "{");
        for (int j = 0; j < 14750; ++j)
            std::fprintf (out, "%.9gf%s", (double) wow[(size_t) speed][(size_t) j], j < 14749 ? (j % 16 == 15 ? ",\n" : ",") : "},\n");
    }
    std::fprintf (out, "};\n");
    std::fclose (out);
    return 0;
}
