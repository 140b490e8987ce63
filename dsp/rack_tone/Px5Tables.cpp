/*
 * Turns knob positions into filter design values by reading fitted tables. A grid lookup first
 * gives each knob a segment and a fraction; the low fit and the bell damping then blend four
 * neighbouring cells, first along the second knob and then along the boost. Nothing here changes
 * after start-up, so lookups share no mutable state.
 */
#include "dsp/rack_tone/Px5Tables.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double g22[22] { 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6, 0.61, 0.63, 0.65, 0.67, 0.7,
                               0.75, 0.8, 0.85, 0.9, 0.95, 1.0 };
    // Ends just short of 0.1, where g22 takes over, so the two low tables never overlap in boost.
    constexpr double g8[8] { 0.0, 0.01, 0.02, 0.03, 0.05, 0.07, 0.09, 0.0999 };
    constexpr double g30[30] { 0.0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.075, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45,
                               0.5, 0.55, 0.6, 0.61, 0.62, 0.63, 0.65, 0.67, 0.7, 0.75, 0.8, 0.85, 0.9, 0.95, 1.0 };
    constexpr double g11[11] { 0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0 };

    struct Grid91
    {
        double p[91];
        Grid91() noexcept
        {
            for (int i = 0; i < 91; ++i)
                p[i] = 0.1 + 0.01 * i;
        }
    };
    // px5Grid91 keeps a pointer into this object, so it has to live as long as the grid.
    const Grid91 g91;

    template <int N>
    void blendRow (const float* lo, const float* hi, double f, double* out) noexcept
    {
        for (int k = 0; k < N; ++k)
            out[k] = (double) lo[k] + ((double) hi[k] - (double) lo[k]) * f;
    }
}

// Each count must equal the matching table dimension, since the lookup's segments index the tables
// directly.
const Px5Grid px5Grid22 { g22, 22 }, px5Grid8 { g8, 8 }, px5Grid91 { g91.p, 91 }, px5Grid30 { g30, 30 }, px5Grid11 { g11, 11 };

const double px5LowGains[8] { 1.0, 1.02844, 1.05669, 1.08474, 1.14025, 1.195, 1.249, 1.27546 };
const double px5CorrectionCornerHz[3] { 228.54755, 349.39603, 698.18451 };
const double px5HighFreqHz[7] { 3000.0, 4000.0, 5000.0, 6000.0, 8000.0, 10000.0, 16000.0 };
const double px5AttenFreqHz[3] { 10000.0, 15000.0, 20000.0 };
const double px5AttenDepth[3] { 0.17782797, 0.25118861, 0.56234139 };   // -15, -12, -5 dB

void px5GridLookup (const Px5Grid& grid, double x, int& segment, double& fraction) noexcept
{
    const double* p = grid.points;
    const int n = grid.count;
    // Written as a negation so that NaN also lands on the first point.
    if (! (x > p[0]))
    {
        segment = 0;
        fraction = 0.0;
        return;
    }
    if (x >= p[n - 1])
    {
        // The last segment at fraction 1 keeps segment + 1 a valid row: on grid22, 20 and 21.
        segment = n - 2;
        fraction = 1.0;
        return;
    }
    int lo = 0, hi = n - 1;   // p[lo] < x < p[hi]
    while (hi - lo > 1)
    {
        // For 0.35 on grid11, (0, 10) narrows to (0, 5), (2, 5), (3, 5), then (3, 4): segment 3,
        // fraction 0.5.
        const int mid = (lo + hi) / 2;
        (p[mid] <= x ? lo : hi) = mid;
    }
    segment = lo;
    fraction = (x - p[lo]) / (p[lo + 1] - p[lo]);
}

void px5LowFit (int lowIndex, double boost, double atten, double* out7) noexcept
{
    const int f = std::clamp (lowIndex, 0, 2);
    int ia, ib;
    double fa, fb;
    px5GridLookup (px5Grid22, atten, ia, fa);
    // Boosts between 0.0999 and 0.1 hold table B's last row; no blend crosses the tables.
    const bool tableA = boost >= 0.1;
    if (tableA)
        px5GridLookup (px5Grid22, boost, ib, fb);
    else
        px5GridLookup (px5Grid8, std::min (boost, 0.0999), ib, fb);
    auto cell = [&] (int b, int a) -> const float* { return tableA ? px5LowFitA[f][b][a] : px5LowFitB[f][b][a]; };
    double lo[7], hi[7];
    blendRow<7> (cell (ib, ia), cell (ib, ia + 1), fa, lo);
    blendRow<7> (cell (ib + 1, ia), cell (ib + 1, ia + 1), fa, hi);
    for (int k = 0; k < 7; ++k)
        out7[k] = lo[k] + (hi[k] - lo[k]) * fb;
}

void px5HighBoostDamping (int highIndex, double boost, double bandwidth, double& r, double& d) noexcept
{
    const int f = std::clamp (highIndex, 0, 6);
    int ib, iq;
    double fb, fq;
    px5GridLookup (px5Grid30, boost, ib, fb);
    px5GridLookup (px5Grid11, bandwidth, iq, fq);
    double lo[2], hi[2];
    blendRow<2> (px5HighBoost[f][ib][iq], px5HighBoost[f][ib][iq + 1], fq, lo);
    blendRow<2> (px5HighBoost[f][ib + 1][iq], px5HighBoost[f][ib + 1][iq + 1], fq, hi);
    r = lo[0] + (hi[0] - lo[0]) * fb;
    d = lo[1] + (hi[1] - lo[1]) * fb;
}
