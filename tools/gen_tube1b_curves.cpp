// Writes the Tube 1B's measured curves: for each of the Man and Fix elements nine
// gain-reduction curves (one per ratio position) of 701 points over the level from 10 dB
// below to 60 dB above the threshold, and twelve release-speed curves of 321 points over
// the reduction 0..32 dB (eleven for the Man element's release knob, one for Fix).
//
// Each curve is a shape-preserving cubic through the rows measured for it; curves between
// measured ones are blends of their measured neighbours (the gain reduction in dB, the
// release speed on a log scale, as the engine blends them). Gain reduction is 0 up to
// 3.3 dB below the threshold and leaves it with zero slope. The Man element's middle
// curve settles a few thousandths of a dB below its peak, within its rounded rows.
//
// Re-run:  ninja -C <build> tool_gen_tube1b_curves
//          <build>/tools/tool_gen_tube1b_curves > dsp/rack/tables/Tube1bCurves.inc

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// Shape-preserving piecewise cubic through given points (Fritsch and Carlson): the curve
// passes through every point, never overshoots between two of them, and is monotone
// wherever the points are.
namespace fit
{
    class MonotoneCubic
    {
    public:
        /** xs rising. startSlope, when given (not NaN), fixes the slope at the first point. */
        MonotoneCubic (std::vector<double> xs, std::vector<double> ys, double startSlope = std::nan (""))
            : x (std::move (xs)), y (std::move (ys)), m (x.size())
        {
            const size_t n = x.size();
            std::vector<double> d (n - 1);
            for (size_t i = 0; i + 1 < n; ++i)
                d[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
            m[0] = d[0];
            m[n - 1] = d[n - 2];
            for (size_t i = 1; i + 1 < n; ++i)
            {
                // Weighted harmonic mean of the two secants; zero at a local extremum.
                if (d[i - 1] * d[i] <= 0.0)
                    m[i] = 0.0;
                else
                {
                    const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
                    const double w1 = 2.0 * h1 + h0, w2 = h1 + 2.0 * h0;
                    m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i]);
                }
            }
            if (! std::isnan (startSlope))
                m[0] = startSlope;
            // End slopes kept inside the monotone region.
            for (size_t e : { size_t (0), n - 1 })
            {
                const double s = d[e == 0 ? 0 : n - 2];
                if (s == 0.0 || m[e] * s < 0.0)
                    m[e] = 0.0;
                else if (std::abs (m[e]) > 3.0 * std::abs (s))
                    m[e] = 3.0 * s;
            }
        }

        double operator() (double t) const
        {
            if (t <= x.front())
                return y.front();
            if (t >= x.back())
                return y.back();
            const size_t i = (size_t) (std::upper_bound (x.begin(), x.end(), t) - x.begin()) - 1;
            const double h = x[i + 1] - x[i], s = (t - x[i]) / h;
            const double h00 = (1 + 2 * s) * (1 - s) * (1 - s), h10 = s * (1 - s) * (1 - s);
            const double h01 = s * s * (3 - 2 * s), h11 = s * s * (s - 1);
            return h00 * y[i] + h10 * h * m[i] + h01 * y[i + 1] + h11 * h * m[i + 1];
        }

    private:
        std::vector<double> x, y, m;
    };
}

namespace
{
    using Curve = std::vector<double>;

    constexpr int levelPoints = 701, releasePoints = 321;
    constexpr double kneeStartDb = -3.3;   // last point with no reduction, relative to the threshold

    const std::vector<double> levelRows { 0, 5, 10, 15, 20, 30, 60 };

    Curve reductionCurve (const std::vector<double>& rows)
    {
        std::vector<double> xs { kneeStartDb }, ys { 0.0 };
        xs.insert (xs.end(), levelRows.begin(), levelRows.end());
        ys.insert (ys.end(), rows.begin(), rows.end());
        const fit::MonotoneCubic f (xs, ys, 0.0);
        Curve c (levelPoints);
        for (int j = 0; j < levelPoints; ++j)
        {
            const double rel = -10.0 + 0.1 * j;
            c[(size_t) j] = j <= 67 ? 0.0 : f (rel);
        }
        return c;
    }

    Curve releaseCurve (const std::vector<double>& dbRows, const std::vector<double>& speeds)
    {
        std::vector<double> logs;
        for (double s : speeds)
            logs.push_back (std::log (s));
        const fit::MonotoneCubic f (dbRows, logs);
        Curve c (releasePoints);
        for (int j = 0; j < releasePoints; ++j)
            c[(size_t) j] = std::exp (f (0.1 * j));
        return c;
    }

    Curve blend (const Curve& a, const Curve& b, double t, bool logScale)
    {
        Curve c (a.size());
        for (size_t i = 0; i < a.size(); ++i)
            c[i] = logScale ? std::exp ((1 - t) * std::log (a[i]) + t * std::log (b[i])) : (1 - t) * a[i] + t * b[i];
        return c;
    }

    /** Nine curves from the measured first, middle and last. */
    std::vector<Curve> nine (const Curve& first, const Curve& middle, const Curve& last)
    {
        std::vector<Curve> out;
        for (int n = 0; n < 9; ++n)
            out.push_back (n <= 4 ? blend (first, middle, n / 4.0, false) : blend (middle, last, (n - 4) / 4.0, false));
        return out;
    }

    void write (const char* declaration, const std::vector<Curve>& curves)
    {
        std::printf ("%s {\n", declaration);
        for (const auto& c : curves)
        {
            std::printf ("  {");
            for (size_t i = 0; i < c.size(); ++i)
                std::printf ("%s%.6g%s", i % 12 == 0 ? "\n    " : " ", c[i], i + 1 < c.size() ? "," : "");
            std::printf ("\n  },\n");
        }
        std::printf ("};\n\n");
    }
}

int main()
{
    // The Man element's middle curve: its rows 31.1, 31, 31.1, 31.1 from +15 dB on are one
    // ceiling just above 31.05 with a dip of under a thousandth of a dB at +20.
    const auto man = nine (reductionCurve ({ 0.0952, 8.38, 15.9, 21.6, 26.3, 29.6, 29.6 }),
                           reductionCurve ({ 0.736, 17.1, 30.4, 31.0504, 31.0497, 31.0503, 31.0503 }),
                           reductionCurve ({ 2.18, 31, 31.4, 31.4, 31.4, 31.4, 31.4 }));
    const auto fix = nine (reductionCurve ({ 0.0118, 5.57, 13, 19.1, 24.2, 28.7, 28.7 }),
                           reductionCurve ({ 0.111, 9.93, 24.8, 29.7, 30, 30.2, 30.2 }),
                           reductionCurve ({ 0.748, 21.8, 30.3, 30.4, 30.7, 30.8, 30.8 }));

    const std::vector<double> releaseRows { 0, 2, 4, 8, 16, 32 };
    const auto fast = releaseCurve (releaseRows, { 3.178, 16.3, 33.33, 190.2, 307.8, 172.7 });
    const auto middle = releaseCurve (releaseRows, { 2.399, 6.166, 7.798, 9.186, 9.876, 10.07 });
    const auto slow = releaseCurve (releaseRows, { 0.1388, 0.3838, 0.5346, 0.8141, 1.463, 5.035 });
    std::vector<Curve> manRelease;
    for (int m = 0; m <= 10; ++m)
        manRelease.push_back (m <= 5 ? blend (fast, middle, m / 5.0, true) : blend (middle, slow, (m - 5) / 5.0, true));
    const auto fixRelease = releaseCurve ({ 0, 2, 4, 8, 16, 28, 32 }, { 3.1782, 16.32, 34.52, 170.7, 284.3, 808.6, 1281.5 });

    std::printf ("// Generated by tools/gen_tube1b_curves.cpp; do not edit by hand.\n");
    std::printf ("// Re-run: ninja -C <build> tool_gen_tube1b_curves && <build>/tools/tool_gen_tube1b_curves > dsp/rack/tables/Tube1bCurves.inc\n");
    std::printf ("// Gain reduction in dB at threshold -10 .. +60 dB (0.1 dB steps), nine curves per element by ratio;\n");
    std::printf ("// release speed in linear reduction units per second at 0 .. 32 dB of reduction (0.1 dB steps).\n\n");
    write ("const float tube1bManCurves[9][701]", man);
    write ("const float tube1bFixCurves[9][701]", fix);
    write ("const float tube1bManReleaseCurves[11][321]", manRelease);
    write ("const float tube1bFixReleaseCurve[1][321]", { fixRelease });
    return 0;
}
