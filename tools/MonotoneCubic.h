#pragma once

// Fitting helper shared by the table generators.

#include <algorithm>
#include <cmath>
#include <vector>

// Shape-preserving piecewise cubic through given points (Fritsch and Carlson): the curve
// passes through every point, never overshoots between two of them, and is monotone
// wherever the points are.
namespace fit
{
    class MonotoneCubic
    {
    public:
        /** xs rising. startSlope and endSlope, when given (not NaN), fix the slope at the
            first and the last point (still kept inside the monotone region). */
        MonotoneCubic (std::vector<double> xs, std::vector<double> ys, double startSlope = std::nan (""),
                       double endSlope = std::nan (""))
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
            if (! std::isnan (endSlope))
                m[n - 1] = endSlope;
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
