#pragma once

// Small helpers shared by the table generators: a damped Gauss-Newton
// (Levenberg-Marquardt) minimiser with a numerical Jacobian, and table writers.

#include <Eigen/Dense>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace fit
{
    using Residuals = std::function<bool (const Eigen::VectorXd& params, Eigen::VectorXd& residuals)>;

    struct Result
    {
        Eigen::VectorXd params;
        double cost = 0.0;
        bool ok = false;
    };

    /** Minimises the sum of squared residuals from a starting point. The residual
        function returns false where the parameters are not admissible (for example an
        unstable section); such steps are refused. */
    inline Result levenbergMarquardt (const Residuals& f, Eigen::VectorXd x, int residualCount,
                                      int maxIterations = 200, double relStep = 1e-7)
    {
        Result res;
        res.params = x;
        Eigen::VectorXd r (residualCount), rTry (residualCount), rp (residualCount), rm (residualCount);
        if (! f (x, r) || ! r.allFinite())
            return res;
        double cost = r.squaredNorm();
        double lambda = 1e-3;
        const int n = (int) x.size();
        Eigen::MatrixXd J (residualCount, n);

        for (int it = 0; it < maxIterations; ++it)
        {
            bool jacobianOk = true;
            for (int j = 0; j < n; ++j)
            {
                const double h = relStep * std::max (1.0, std::abs (x[j]));
                Eigen::VectorXd xp = x, xm = x;
                xp[j] += h;
                xm[j] -= h;
                const bool okp = f (xp, rp), okm = f (xm, rm);
                if (okp && okm)
                    J.col (j) = (rp - rm) / (2 * h);
                else if (okp)
                    J.col (j) = (rp - r) / h;
                else if (okm)
                    J.col (j) = (r - rm) / h;
                else
                    jacobianOk = false;
            }
            if (! jacobianOk)
                break;

            const Eigen::MatrixXd JtJ = J.transpose() * J;
            const Eigen::VectorXd g = J.transpose() * r;
            bool improved = false;
            for (int tries = 0; tries < 30; ++tries)
            {
                Eigen::MatrixXd A = JtJ;
                for (int j = 0; j < n; ++j)
                    A (j, j) += lambda * std::max (JtJ (j, j), 1e-12);
                const Eigen::VectorXd step = A.ldlt().solve (-g);
                const Eigen::VectorXd xTry = x + step;
                if (step.allFinite() && f (xTry, rTry) && rTry.allFinite())
                {
                    const double c = rTry.squaredNorm();
                    if (c < cost)
                    {
                        const double gain = cost - c;
                        x = xTry;
                        r = rTry;
                        cost = c;
                        lambda = std::max (lambda * 0.3, 1e-12);
                        improved = true;
                        if (gain < 1e-15 * (1.0 + cost))
                            it = maxIterations;
                        break;
                    }
                }
                lambda *= 10.0;
            }
            if (! improved)
                break;
        }
        res.params = x;
        res.cost = cost;
        res.ok = true;
        return res;
    }

    /** Writes a float literal with enough digits to survive single precision. */
    inline std::string formatFloat (double v)
    {
        if (v == 0.0)
            return "0";
        char buf[32];
        std::snprintf (buf, sizeof (buf), "%.7g", v);
        std::string s (buf);
        if (s.find ('.') == std::string::npos && s.find ('e') == std::string::npos)
            s += ".0";
        return s + "f";
    }

    /** A compact table value: five significant digits, which is finer than the
        corrections' own accuracy. */
    inline std::string formatCompact (double v)
    {
        if (std::abs (v) < 5e-9)
            return "0";
        char buf[32];
        std::snprintf (buf, sizeof (buf), "%.5g", v);
        return buf;
    }

    /** A brace row of doubles at full precision, then `after`. */
    inline void printRow (std::FILE* out, const std::vector<double>& v, const char* after = ",\n")
    {
        std::fprintf (out, "{");
        for (size_t i = 0; i < v.size(); ++i)
            std::fprintf (out, "%.17g%s", v[i], i + 1 < v.size() ? "," : "");
        std::fprintf (out, "}%s", after);
    }
}
