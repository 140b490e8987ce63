#include "dsp/rack/Mm1Engine.h"

#include <algorithm>
#include <cmath>

// The MM-1's look-ahead limiter. Every hop of H samples the gains of the hop that is W
// samples old are fixed from a window that sees W samples ahead of it and up to W behind,
// so each sample's gain is known before it leaves the ring D = H + W samples after it came
// in.

namespace
{
    /** Recovery after a segment that needed the power-law correction: the share of the
        remaining reduction kept over the next three segments. */
    constexpr double recovery[3] { 0.1642, 0.0495, 0.0 };
    constexpr double overshootPower = 1.4721;
    constexpr int maxPasses = 4;
}

void mm1LimiterGains (const double* e, double* g, int length, double* a, int* p) noexcept
{
    if (length <= 0)
        return;
    std::fill (g, g + length, 1.0);
    if (length < 2)
        return;

    // Anchors: both ends and every local peak between them.
    int last = 0;
    p[0] = 0;
    for (int j = 1; j < length - 1; ++j)
        if (e[j] > e[j - 1] && e[j] >= e[j + 1])
            p[++last] = j;
    p[++last] = length - 1;
    const int segments = last;

    for (int pass = 0; pass < maxPasses; ++pass)
    {
        bool changed = false;

        bool anchorsChanged = false;
        for (int i = 0; i <= segments; ++i)
        {
            a[i] = 1.0;
            if (i > 0 && i < segments)
                if (const double v = e[p[i]] * g[p[i]]; v > mm1Ceiling)
                {
                    a[i] = mm1Ceiling / v;
                    anchorsChanged = true;
                }
        }
        if (anchorsChanged)
        {
            changed = true;
            for (int i = 0; i < segments; ++i)
            {
                if (! (a[i] < 1.0 || a[i + 1] < 1.0))
                    continue;
                const double span = p[i + 1] - p[i];
                for (int j = p[i] + 1; j <= p[i + 1]; ++j)
                    g[j] *= a[i] + (a[i + 1] - a[i]) * (j - p[i]) / span;
            }
        }

        int r = 3;
        double b = 1.0, c = 1.0;
        for (int i = 0; i < segments; ++i)
        {
            double v = 0.0;
            for (int j = p[i] + 1; j <= p[i + 1]; ++j)
                v = std::max (v, e[j] * g[j]);
            const double span = p[i + 1] - p[i];
            if (v > mm1Ceiling)
            {
                b = std::pow (mm1Ceiling / v, overshootPower);
                for (int j = p[i] + 1; j <= p[i + 1]; ++j)
                    g[j] *= b;
                r = 0;
                c = b;
                changed = true;
            }
            else if (r < 3)
            {
                const double t = 1.0 - (1.0 - c) * recovery[r];
                for (int j = p[i] + 1; j <= p[i + 1]; ++j)
                    g[j] *= b + (t - b) * (j - p[i]) / span;
                ++r;
                b = t;
            }
        }

        if (! changed)
            break;
    }
}

void mm1LimiterPush (Mm1Engine& e, double left, double right, double ceiling, double& outLeft, double& outRight) noexcept
{
    const std::int64_t k = e.sampleCounter++;
    const int H = e.hop, W = e.window;
    const auto slot = [&] (std::int64_t j) { return (size_t) (j & (std::int64_t) e.ringMask); };

    e.ringLeft[slot (k)] = left;
    e.ringRight[slot (k)] = right;
    e.ringMagnitude[slot (k)] = std::max (std::abs (left), std::abs (right));

    if ((k + 1) % H == 0 && k >= W)
    {
        const std::int64_t s0 = k - W - H + 1, s1 = k - W;
        const std::int64_t w0 = std::max<std::int64_t> (0, s0 - W);
        const int length = (int) (k - w0 + 1);
        for (int i = 0; i < length; ++i)
            e.windowMagnitude[(size_t) i] = e.ringMagnitude[slot (w0 + i)];
        mm1LimiterGains (e.windowMagnitude.data(), e.windowGain.data(), length, e.anchorGain.data(), e.anchorPosition.data());
        for (std::int64_t j = std::max<std::int64_t> (0, s0); j <= s1; ++j)
            e.ringGain[slot (j)] = e.windowGain[(size_t) (j - w0)];
    }

    const int D = H + W;
    if (k < D)
    {
        outLeft = outRight = 0.0;
        return;
    }
    const auto j = slot (k - D);
    const double g = e.ringGain[j];
    e.blockMinimumGain = std::min (e.blockMinimumGain, g);
    outLeft = std::clamp (g * e.ringLeft[j], -ceiling, ceiling);
    outRight = std::clamp (g * e.ringRight[j], -ceiling, ceiling);
}
