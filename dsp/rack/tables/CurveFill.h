#pragma once

// Shape-preserving curve filling for the limiter table generators (tools/gen_*.cpp):
// a monotone piecewise-cubic Hermite curve through a handful of measured nodes. Between
// two nodes it never overshoots them, so a curve that falls through its nodes falls
// everywhere, and a flat pair of nodes stays flat. Used only by the generators; the
// engines read the tables they write.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace curvefill
{
    struct Node
    {
        double x, y;
    };

    /** Monotone cubic through the nodes (x ascending). The slope at an inner node is the
        weighted harmonic mean of its two chords, 0 where the chords differ in sign or one
        is flat; the end slopes come from the three-point end formula, held to the chord's
        sign and at most three chords steep. `startSlope`, when not NaN, fixes the slope at
        the first node instead (a join to a straight part before it). */
    class Monotone
    {
    public:
        explicit Monotone (std::vector<Node> nodes, double startSlope = NAN) : n (std::move (nodes))
        {
            const size_t k = n.size();
            if (k < 2)
            {
                std::fprintf (stderr, "curvefill: fewer than two nodes\n");
                std::exit (1);
            }
            std::vector<double> h (k - 1), d (k - 1);
            for (size_t i = 0; i + 1 < k; ++i)
            {
                h[i] = n[i + 1].x - n[i].x;
                if (! (h[i] > 0.0))
                {
                    std::fprintf (stderr, "curvefill: nodes not ascending at %g\n", n[i].x);
                    std::exit (1);
                }
                d[i] = (n[i + 1].y - n[i].y) / h[i];
            }
            m.assign (k, 0.0);
            for (size_t i = 1; i + 1 < k; ++i)
            {
                if (d[i - 1] * d[i] <= 0.0)
                    continue;
                const double w1 = 2.0 * h[i] + h[i - 1], w2 = h[i] + 2.0 * h[i - 1];
                m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i]);
            }
            m[0] = endSlope (h, d, 0, 1);
            m[k - 1] = endSlope (h, d, k - 2, k - 3);
            if (! std::isnan (startSlope))
                m[0] = startSlope;
        }

        double operator() (double x) const
        {
            if (x <= n.front().x)
                return n.front().y;
            if (x >= n.back().x)
                return n.back().y;
            size_t i = 0;
            while (x > n[i + 1].x)
                ++i;
            const double hh = n[i + 1].x - n[i].x, t = (x - n[i].x) / hh;
            const double t2 = t * t, t3 = t2 * t;
            return (2 * t3 - 3 * t2 + 1) * n[i].y + (t3 - 2 * t2 + t) * hh * m[i]
                 + (-2 * t3 + 3 * t2) * n[i + 1].y + (t3 - t2) * hh * m[i + 1];
        }

    private:
        static double endSlope (const std::vector<double>& h, const std::vector<double>& d, size_t a, size_t b)
        {
            if (h.size() < 2)
                return d[a];
            const double s = ((2.0 * h[a] + h[b]) * d[a] - h[a] * d[b]) / (h[a] + h[b]);
            if (s * d[a] <= 0.0)
                return 0.0;
            if (d[a] * d[b] <= 0.0 && std::abs (s) > 3.0 * std::abs (d[a]))
                return 3.0 * d[a];
            return s;
        }

        std::vector<Node> n;
        std::vector<double> m;
    };

    /** Fails the generator when a gain-reduction row rises or goes above 0 anywhere. */
    inline void requireFalling (const std::vector<double>& row, const char* what)
    {
        for (size_t i = 0; i < row.size(); ++i)
            if (row[i] > 0.0 || (i > 0 && row[i] > row[i - 1]))
            {
                std::fprintf (stderr, "%s: rises or goes above 0 at point %zu\n", what, i);
                std::exit (1);
            }
    }

    /** A float literal with enough digits to survive single precision. */
    inline std::string literal (double v)
    {
        if (v == 0.0)
            return "0";
        char buf[32];
        std::snprintf (buf, sizeof buf, "%.7g", v);
        std::string s (buf);
        if (s.find ('.') == std::string::npos && s.find ('e') == std::string::npos)
            s += ".0";
        return s + "f";
    }

    /** Writes values as a brace list, eight to a line. */
    inline void writeList (std::FILE* f, const std::vector<double>& v, const char* indent)
    {
        std::fprintf (f, "%s{ ", indent);
        for (size_t i = 0; i < v.size(); ++i)
        {
            const bool last = i + 1 == v.size(), lineEnd = i % 8 == 7;
            std::fprintf (f, "%s%s", literal (v[i]).c_str(), last ? "" : (lineEnd ? "," : ", "));
            if (lineEnd && ! last)
                std::fprintf (f, "\n%s  ", indent);
        }
        std::fprintf (f, " }");
    }

    inline std::FILE* openOutput (const std::string& dir, const char* name)
    {
        const std::string path = dir + "/" + name;
        std::FILE* f = std::fopen (path.c_str(), "w");
        if (f == nullptr)
        {
            std::fprintf (stderr, "cannot write %s\n", path.c_str());
            std::exit (1);
        }
        return f;
    }
}
