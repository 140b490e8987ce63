/*
 * Designs a band's low cut or high cut as a cascade of biquads. designCutFilter clamps the slope
 * and frequency, then hands over to one of four designs: an elliptic brickwall, Butterworth pairs
 * for whole orders, staggered pole-zero steps for slopes under 6 dB per octave, or a fractional
 * order. The whole and fractional orders build their full pole pairs through designCutSection,
 * which looks up fitted corrections and applies them to a matched section, with a cookbook section
 * where that does not fit. Throughout, w0 is the corner in radians per sample, and analog
 * prototypes are scaled so that the corner is 1. No state is kept between calls; each design
 * writes sections from index 0 and then sets count, leaving later sections as they were.
 */
#include "dsp/eq/CutSlopes.h"

#include "dsp/eq/DesignConstants.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/MatchedSection.h"
#include "dsp/eq/tables/BandDesignTables.h"

#include <algorithm>
#include <cmath>
#include <complex>

using designconst::pi;
using designconst::sqrtHalf;

namespace
{

    // One analog section (s^2 + n0) / (s^2 + d1 s + d0). It has no s term above, so its zeros sit
    // on the frequency axis at sqrt(n0) times the corner: n0 = 1.3023 gives a notch at about
    // 1.141.
    struct EllipticSection
    {
        double n0, d1, d0;
    };

    // Twelfth-order elliptic prototypes, s normalised to the cut-off.
    constexpr EllipticSection brickwallHighCut[6] {
        { 1.3022910811175001, 0.7724940860334146, 0.19182933842482305 },
        { 1.3928134878256817, 0.5983870435563509, 0.40272754065019684 },
        { 1.6478822354400788, 0.38125595126229667, 0.6634548068236338 },
        { 2.3547481087740874, 0.21217561984267988, 0.8604945204623646 },
        { 5.051268299729284, 0.10226426841224058, 0.9756515837531267 },
        { 39.163600216090494, 0.03001331272190054, 1.0261813967679205 },
    };
    // The high cut table under s -> 1/s, so the two must change together: n0 becomes 1 / n0, d1
    // becomes d1 / d0 and d0 becomes 1 / d0. For the first row, 1 / 1.3023 = 0.7679 and 0.7725 /
    // 0.19183 = 4.027.
    constexpr EllipticSection brickwallLowCut[6] {
        { 0.7678774849182693, 4.026986134533071, 5.212966943489171 },
        { 0.717971220655752, 1.4858359142517668, 2.4830683255123724 },
        { 0.6068394806944094, 0.5746524817381359, 1.5072616698454793 },
        { 0.42467387330044953, 0.24657405108015423, 1.1621224496149916 },
        { 0.19797008209870653, 0.10481638129346484, 1.024956056703367 },
        { 0.025533914003880234, 0.02924757047480203, 0.9744865801988014 },
    };
    // Brings the passband back to unity. At DC the high cut sections multiply to the product of n0
    // / d0, about 31500, and this factor returns that to about 1. The low cut sections tend to 1
    // at high s, so their factor is practically 1.
    constexpr double brickwallHighCutFactor = 3.1713925379897993e-05;
    constexpr double brickwallLowCutFactor = 0.99999999999999989;

    void designBrickwall (BiquadCascade& cascade, bool highPass, double fc, double fs) noexcept
    {
        // Bilinear transform s = K (1 - z^-1) / (1 + z^-1), with K chosen so the prototype's
        // corner lands exactly on fc. It needs fc strictly between 0 and fs / 2, where the tangent
        // is positive and finite.
        const double K = 1.0 / std::tan (pi * fc / fs);
        const double K2 = K * K;
        const auto* table = highPass ? brickwallLowCut : brickwallHighCut;
        for (int i = 0; i < 6; ++i)
        {
            const auto& s = table[i];
            const double den = K2 + s.d1 * K + s.d0;
            BiquadCoeffs c;
            // b0 equals b2 because the numerator has no s term, which keeps the digital zeros on
            // the unit circle.
            c.b0 = c.b2 = (s.n0 + K2) / den;
            c.b1 = 2.0 * (s.n0 - K2) / den;
            c.a1 = 2.0 * (s.d0 - K2) / den;
            c.a2 = (K2 - s.d1 * K + s.d0) / den;
            cascade.sections[(size_t) i] = c;
        }
        // The whole gain goes into one section; spreading it would give the same overall response.
        const double factor = highPass ? brickwallLowCutFactor : brickwallHighCutFactor;
        cascade.sections[0].b0 *= factor;
        cascade.sections[0].b1 *= factor;
        cascade.sections[0].b2 *= factor;
        cascade.count = 6;
    }

    /** Row values of the first-order table at w, linearly interpolated. */
    void firstOrderRow (double w, double out[5]) noexcept
    {
        using namespace bandtables;
        const double wt = std::clamp (w, 0.0004, 3.1);
        // Starts at the last interval, which stays chosen when no later node reaches wt; t then
        // exceeds 1 and that interval is extended in a straight line.
        int r = firstOrderRows - 2;
        for (int k = 0; k < firstOrderRows - 1; ++k)
            if (firstOrderGrid[(size_t) k + 1] >= wt) { r = k; break; }
        const double t = (wt - firstOrderGrid[(size_t) r]) / (firstOrderGrid[(size_t) r + 1] - firstOrderGrid[(size_t) r]);
        for (int v = 0; v < 5; ++v)
            out[v] = firstOrderCutTable[r][v + 1] + (firstOrderCutTable[r + 1][v + 1] - firstOrderCutTable[r][v + 1]) * t;
    }

    // Builds order n from n / 2 Butterworth pairs, plus a first-order section in front when n is
    // odd. With n = 1 there is no pair, so q has no effect.
    void designIntegerOrder (BiquadCascade& cascade, bool highPass, double fs, double frequency,
                             double q, int n, double w0) noexcept
    {
        int written = 0;
        if (n % 2 == 1)
        {
            double row[5];
            firstOrderRow (w0, row);
            cascade.sections[(size_t) written++] = designFirstOrderCutSection (highPass, w0, row);
        }
        for (int k = 0; k < n / 2; ++k)
        {
            double qk = butterworthPairQ (n, k);
            // Only the first pair, the most resonant one, takes the band's Q, so q = 1 leaves a
            // plain Butterworth response. The floor keeps its Q positive and maxCutPairQ bounds
            // the peak.
            if (k == 0)
                qk = std::min (maxCutPairQ, qk * std::max (q, 0.025));
            cascade.sections[(size_t) written++] = designCutSection (highPass, fs, frequency, qk);
        }
        cascade.count = std::max (1, written);
    }

    // Approximates 3 dB per octave by alternating real poles and zeros. Poles are 2.5 octaves
    // apart (r = 2^2.5), and each pole-zero pair steps the level by 1 / v, which is 7.5 dB, so the
    // mean slope is 7.5 / 2.5 = 3 dB per octave. It takes no q.
    void designHalfSlope (BiquadCascade& cascade, bool highPass, double fc, double w0) noexcept
    {
        constexpr double r = 5.656854249492381;
        const double v = std::pow (10.0, -3.0 * 0.125);

        // Adds steps two at a time until the outermost pole passes about 7 Hz (low cut) or 14.1
        // kHz (high cut), or eight are used. A low cut at 2000 Hz has its fourth pole at 2000 /
        // 181 = 11 Hz, so it takes six. L must stay even, since the steps are later joined in
        // twos, and within the eight entries of first.
        int L = 4;
        if (highPass)
            while (L < 8 && fc * std::pow (r, 1 - L) > 7.0710678118654755)
                L += 2;
        else
            while (L < 8 && fc * std::pow (r, L - 1) < 14142.13562373095)
                L += 2;

        const double G = (pi / w0) * (pi / w0);
        BiquadCoeffs first[8];
        for (int k = 0; k < L; ++k)
        {
            double p, z;
            if (highPass)
            {
                p = std::pow (r, -k);
                z = p * v;
            }
            else
            {
                p = std::pow (r, k);
                z = p / v;
            }
            const double e = std::exp (-p * w0);
            // m is b0 + b1 and h is b0 - b1. They fix the gain at DC to z / p and the gain at
            // Nyquist to the analog magnitude of (s + z) / (s + p), where G is the squared Nyquist
            // frequency in units of the corner.
            const double m = (z / p) * (1.0 - e);
            const double h = std::sqrt ((z * z + G) / (p * p + G)) * (1.0 + e);
            BiquadCoeffs c { (m + h) * 0.5, (m - h) * 0.5, 0.0, -e, 0.0 };
            if (! highPass)
            {
                // In a high cut the zero lies above its pole, so the raw step has a DC gain of 1 /
                // v; this makes it unity.
                c.b0 *= v;
                c.b1 *= v;
            }
            first[k] = c;
        }

        for (int k = 0; k < L / 2; ++k)
        {
            const auto& x = first[2 * k];
            const auto& y = first[2 * k + 1];
            // Multiplies two first-order steps into one biquad, so eight steps fit in four
            // sections.
            cascade.sections[(size_t) k] = { x.b0 * y.b0, x.b0 * y.b1 + y.b0 * x.b1, x.b1 * y.b1,
                                             x.a1 + y.a1, x.a1 * y.a1 };
        }
        cascade.count = L / 2;
    }

    // Builds a non-integer order x from N = ceil(x) poles at Butterworth angles computed for x
    // itself, and adds one zero that cancels part of the last order. s holds four pairs, so N must
    // not exceed 9.
    void designFractional (BiquadCascade& cascade, bool highPass, double fs, double frequency,
                           double q, double x, double w0) noexcept
    {
        // The small offset keeps an x that is whole but for rounding from gaining an extra pole.
        const int N = (int) std::ceil (x - 1e-9);
        const int P = N / 2;
        double s[4] {};
        double h = (N % 2 == 1) ? 2.0 : 1.0;
        for (int k = 0; k < P; ++k)
        {
            s[k] = std::sin ((2 * k + 1) * pi / (2.0 * x));
            h *= 4.0 * s[k] * s[k];
        }
        // Places the zero so that the prototype is 3 dB down at the corner before q is applied.
        // For x = 1.5: s[0] = sin(60 degrees) = 0.866, h = 3 and dW = sqrt(0.5), giving a squared
        // level of (0.5 + 1) / 3 = 0.5.
        double dW = std::sqrt (std::max (0.0, h / 2.0 - 1.0));

        double qb = std::max (q, 0.025);
        if (x < 2.0)
        {
            // Below second order the effect of Q grows with x - 1, so it vanishes towards a
            // first-order slope. With q = 2 and x = 1.5, qb becomes 1.5. Pole damping and zero are
            // divided alike.
            qb = std::max (0.05, (qb - 1.0) * (x - 1.0) + 1.0);
            for (int k = 0; k < P; ++k)
                s[k] /= qb;
            dW /= qb;
        }
        else
        {
            // The floor limits this pair's Q to 0.5 / 0.01768, about 28.3.
            s[0] = std::max (0.017677669529663688, s[0] / qb);
        }

        int written = 0;
        for (int k = 0; k < P; ++k)
        {
            // With N odd, each pair is a full section and the zero goes into the first-order
            // section at the end. With N even, the last pair carries the zero instead.
            if (N % 2 == 1 || k < P - 1)
            {
                cascade.sections[(size_t) written++] = designCutSection (highPass, fs, frequency, 0.5 / s[k]);
                continue;
            }

            // The fractional pair: a resonant pole pair over a zero that only partly
            // cancels it, so the slope settles between two integer orders.
            const auto poles = matchedPolePair (s[k], w0);
            BiquadCoeffs c;
            if (highPass)
            {
                const double E = std::exp (-dW * w0);
                // The numerator has one zero at DC and one at E, the matched position of dW. N0 /
                // D0 is the unscaled response at w0, and g scales it to the analog level sqrt(dW^2
                // + 1) / (2 s).
                const std::complex<double> z1 = std::polar (1.0, -w0), z2 = std::polar (1.0, -2.0 * w0);
                const auto N0 = 1.0 - (1.0 + E) * z1 + E * z2;
                const auto D0 = 1.0 + poles.a1 * z1 + poles.a2 * z2;
                const double g = std::sqrt (dW * dW + 1.0) / (2.0 * s[k]) / std::max (std::abs (N0 / D0), 1e-30);
                c = { g, -(1.0 + E) * g, E * g, poles.a1, poles.a2 };
            }
            else
            {
                const double W = pi / w0;
                // Squared analog levels of (dW s + 1) / (s^2 + 2 s[k] s + 1) at the corner and at
                // Nyquist. If no numerator meets both, the fallback keeps the poles and unity gain
                // at DC.
                const double tc = (dW * dW + 1.0) / (4.0 * s[k] * s[k]);
                const double tn = (dW * dW * W * W + 1.0) / (4.0 * s[k] * s[k] * W * W + (1.0 - W * W) * (1.0 - W * W));
                if (auto solved = solveMatchedNumerator (poles.a1, poles.a2, w0, 1.0, tc, tn))
                    c = *solved;
                else
                    c = { 1.0 + poles.a1 + poles.a2, 0.0, 0.0, poles.a1, poles.a2 };
            }
            cascade.sections[(size_t) written++] = c;
        }

        if (N % 2 == 1)
        {
            if (highPass)
            {
                cascade.sections[(size_t) written++] = designFirstOrderMatched (dW, 1.0, w0);
            }
            else
            {
                // Together with the scaling by dW this realises (dW s + 1) / (s + 1), which has
                // unity gain at DC.
                auto c = designFirstOrderMatched (1.0 / std::max (dW, 1e-12), 1.0, w0);
                c.b0 *= dW;
                c.b1 *= dW;
                cascade.sections[(size_t) written++] = c;
            }
        }
        cascade.count = std::max (1, written);
    }

    /** Value of one row of a cut correction table at frequency wq, using only the grid
        nodes inside [lower, upper); false when the segment holds none. */
    bool segmentValue (const float (*table)[bandtables::cutQs][3], int row, double wq,
                       double lower, double upper, double out[3]) noexcept
    {
        using namespace bandtables;
        // The grid is sorted: the nodes inside the segment are one contiguous run.
        const auto begin = cutFreqGrid.begin(), end = cutFreqGrid.end();
        // Finds the first node at or above lower and the last node below upper, so a node lying on
        // a segment edge belongs to the segment above it.
        const int first = (int) (std::lower_bound (begin, end, lower, [] (float g, double v) { return g < v; }) - begin);
        const int last = (int) (std::lower_bound (begin, end, upper, [] (float g, double v) { return g < v; }) - begin) - 1;
        if (first > last)
            return false;
        if (first == last)
        {
            for (int v = 0; v < 3; ++v)
                out[v] = table[first][row][v];
            return true;
        }

        int j = (int) (std::lower_bound (begin + first, begin + last, wq, [] (float g, double v) { return g < v; }) - begin) - 1;
        // Keeps both nodes inside the segment. A wq beyond its outer nodes is extrapolated from
        // the nearest two, so values from across a jump never enter.
        j = std::clamp (j, first, last - 1);
        const double g0 = cutFreqGrid[(size_t) j], g1 = cutFreqGrid[(size_t) j + 1];
        const double t = (wq - g0) / (g1 - g0);
        for (int v = 0; v < 3; ++v)
            out[v] = table[j][row][v] + (table[j + 1][row][v] - table[j][row][v]) * t;
        return true;
    }
}

// Q of pair k of an order n Butterworth filter, for k from 0 to n / 2 - 1, highest first. Order 4
// gives 1.307 for k = 0 and 0.541 for k = 1.
double butterworthPairQ (int n, int k) noexcept
{
    return 1.0 / (2.0 * std::sin ((2 * k + 1) * pi / (2.0 * n)));
}

// Digital form of (s + a) / (s + b), with a and b in units of the corner w. The pole is exp(-b w),
// and the two numerator values match the gain a / b at DC and the analog magnitude at Nyquist. b
// must not be 0; a = 0 puts the zero exactly at DC.
BiquadCoeffs designFirstOrderMatched (double a, double b, double w) noexcept
{
    const double d = std::exp (-b * w);
    const double W = pi / w;
    const double h = std::sqrt ((a * a + W * W) / (b * b + W * W)) * (1.0 + d);
    const double m = (a / b) * (1.0 - d);
    return { (h + m) * 0.5, (m - h) * 0.5, 0.0, -d, 0.0 };
}

// A first-order cut with a second pole and extra zeros taken from the table row, to follow the
// analog curve more closely. row[0] shifts the matched pole exp(-w0). The low cut is scaled to the
// analog first-order level at Nyquist, the high cut to unity at DC.
BiquadCoeffs designFirstOrderCutSection (bool highPass, double w0, const double* row) noexcept
{
    const double dPole = row[0], pole2 = row[1], zeroLp1 = row[2], zeroLp2 = row[3], zeroHp = row[4];
    const double p1 = pole2;
    const double p2 = std::exp (-w0) + dPole;
    const double a1 = -(p1 + p2), a2 = p1 * p2;

    if (highPass)
    {
        const double W = pi / w0;
        const double g = W / std::sqrt (W * W + 1.0) * (1.0 - a1 + a2) / (2.0 * (1.0 + zeroHp));
        return { g, -g * (1.0 + zeroHp), g * zeroHp, a1, a2 };
    }

    const double g = (1.0 + a1 + a2) / (1.0 - (zeroLp1 + zeroLp2) + zeroLp1 * zeroLp2);
    return { g, -g * (zeroLp1 + zeroLp2), g * zeroLp1 * zeroLp2, a1, a2 };
}

// Returns the shifts for a1 and a2 and the level in dB, in that order, interpolated over frequency
// and the logarithm of Q. Zeros come back when no table row has a usable node, which leaves the
// plain matched design.
std::array<double, 3> lookupCutCorrection (bool highPass, double w, double q) noexcept
{
    using namespace bandtables;
    const double wn = std::min (std::max (w, 0.0), 2.95);
    const double qn = std::min (std::max (q, 0.018), 28.0);
    const double lqn = std::log (qn);

    // Bisects for the row pair around q; lo ends at most at cutQs - 2, so row lo + 1 exists.
    int lo = 0, hi = cutQs - 1;
    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;
        if (lqn >= std::log ((double) cutQGrid[(size_t) mid]))
            lo = mid;
        else
            hi = mid;
    }
    const double l0 = std::log ((double) cutQGrid[(size_t) lo]), l1 = std::log ((double) cutQGrid[(size_t) lo + 1]);
    const double m = (lqn - l0) / (l1 - l0);

    const auto* table = highPass ? lowCutCorrection : highCutCorrection;
    double values[2][3] {};
    bool present[2] { false, false };

    if (highPass)
    {
        present[0] = segmentValue (table, lo, wn, 0.0, 1e9, values[0]);
        present[1] = segmentValue (table, lo + 1, wn, 0.0, 1e9, values[1]);
    }
    else
    {
        // The High cut surface jumps at its segment edges: map the frequency into the
        // matching segment of each row so the two rows are never mixed across a jump.
        const int rowsIdx[2] { lo, lo + 1 };
        const int c0 = highCutEdgeCount[lo], c1 = highCutEdgeCount[lo + 1];
        auto mapRow = [&] (int which, const double* E, int c, int segment) {
            const int row = rowsIdx[which];
            const float* e = highCutEdges[row];
            double lower, upper, wq;
            if (c <= 0)
            {
                lower = 0.0; upper = 1e9; wq = wn;
            }
            else if (segment == 0)
            {
                lower = 0.0; upper = e[0];
                // Stretches the frequency so that the blended edge falls on this row's own edge.
                // With a blended edge at 1.2 and a row edge at 1.0, wn = 0.6 reads the row at 0.5.
                wq = E[0] > 0.0 ? wn * e[0] / E[0] : wn;
            }
            else if (segment == c)
            {
                lower = e[c - 1]; upper = 1e9;
                wq = wn + (e[c - 1] - E[c - 1]);
            }
            else
            {
                lower = e[segment - 1]; upper = e[segment];
                wq = e[segment - 1] + (wn - E[segment - 1]) * (e[segment] - e[segment - 1])
                                        / std::max (E[segment] - E[segment - 1], 1e-9);
            }
            present[which] = segmentValue (table, row, wq, lower, upper, values[which]);
        };

        if (c0 == c1)
        {
            double E[3] {};
            int segment = 0;
            for (int k = 0; k < c0; ++k)
            {
                // Blends the edges with the same weight m as the values, so the jump moves
                // smoothly with Q between two rows.
                E[k] = (1.0 - m) * highCutEdges[lo][k] + m * highCutEdges[lo + 1][k];
                if (wn >= E[k])
                    ++segment;
            }
            mapRow (0, E, c0, segment);
            mapRow (1, E, c0, segment);
        }
        else
        {
            // Rows with different numbers of segments cannot be paired, so the row nearer in log Q
            // is used alone. E then holds that row's own edges and the mapping leaves wn
            // unchanged.
            const int which = m < 0.5 ? 0 : 1;
            const int c = which == 0 ? c0 : c1;
            double E[3] {};
            int segment = 0;
            for (int k = 0; k < c; ++k)
            {
                E[k] = highCutEdges[rowsIdx[which]][k];
                if (wn >= E[k])
                    ++segment;
            }
            mapRow (which, E, c, segment);
        }
    }

    std::array<double, 3> out {};
    if (present[0] && present[1])
        for (int v = 0; v < 3; ++v)
            out[(size_t) v] = (1.0 - m) * values[0][v] + m * values[1][v];
    else if (present[0] || present[1])
        for (int v = 0; v < 3; ++v)
            out[(size_t) v] = values[present[0] ? 0 : 1][v];
    return out;
}

std::optional<BiquadCoeffs> designMatchedCutSection (bool highPass, double w0, double qm,
                                                     double dA1, double dA2, double dB) noexcept
{
    auto poles = matchedPolePair (1.0 / (2.0 * qm), w0);
    // The two conditions for both poles to lie inside the unit circle. If the shifted poles would
    // break either, all three corrections are dropped together.
    if (std::abs (poles.a2 + dA2) < 1.0 && 1.0 + poles.a2 + dA2 > std::abs (poles.a1 + dA1))
    {
        poles.a1 += dA1;
        poles.a2 += dA2;
    }
    else
    {
        dB = 0.0;
    }
    const double a1 = poles.a1, a2 = poles.a2;

    if (highPass)
    {
        // A double zero at DC and the analog magnitude q (times the fitted level) at w0.
        const double B = std::pow (10.0, dB / 20.0);
        const double sh = std::sin (w0 * 0.5);
        const double p = sh * sh;
        // Dc is the squared denominator magnitude at w0, written with p = sin^2(w0 / 2). The
        // double zero has magnitude 4p there, so E makes the gain at w0 exactly qm times B.
        const double Dc = (1 + a1 + a2) * (1 + a1 + a2) - 4.0 * (a1 + 4.0 * a2 + a1 * a2) * p + 16.0 * a2 * p * p;
        const double E = std::sqrt (Dc * qm * qm * B * B) / (4.0 * p);
        return BiquadCoeffs { E, -2.0 * E, E, a1, a2 };
    }

    // Unity at DC, q at w0 and the analog level (times the fitted level) at Nyquist.
    const double B = std::pow (10.0, dB / 10.0);
    const double C = (pi / w0) * (pi / w0);
    return solveMatchedNumerator (a1, a2, w0, 1.0, qm * qm, B / (C / (qm * qm) + (1.0 - C) * (1.0 - C)));
}

BiquadCoeffs designCutSectionWith (bool highPass, double fs, double frequency, double q,
                                   double dA1, double dA2, double dB) noexcept
{
    const double fc = clampBandFrequency (frequency, fs);
    const double w0 = 2.0 * pi * fc / fs;
    const double qm = std::max (q, 0.01);

    // Very low corners skip the matched design. At 48 kHz the limits are about 229 Hz for a low
    // cut and 7.6 Hz for a high cut.
    if ((highPass && w0 < 0.03) || (! highPass && w0 < 0.001))
        return designCookbookSection (highPass ? BandShape::lowCut : BandShape::highCut, fs, fc, 0.0, qm);

    // Corrections fade in from half the width upwards so that very low corners keep
    // the plain matched response.
    const double l = highPass ? (qm >= 0.45 ? 0.2 : 0.0) : std::min (1.4 * qm, 0.2);
    if (w0 < l)
    {
        // The weight rises from 0 at l / 2 to 1 at l: with l = 0.2, w0 = 0.15 gives 0.5. When l is
        // 0 this block is not entered, so there is no division by zero.
        const double t = std::max (0.0, (w0 - l * 0.5) / (l * 0.5));
        dA1 *= t;
        dA2 *= t;
        dB *= t;
    }

    if (auto c = designMatchedCutSection (highPass, w0, qm, dA1, dA2, dB))
        return *c;
    // Reached by high cuts alone, since the low cut branch of designMatchedCutSection returns a
    // section in each case.
    return designCookbookSection (BandShape::highCut, fs, fc, 0.0, qm);
}

BiquadCoeffs designCutSection (bool highPass, double fs, double frequency, double q) noexcept
{
    const double fc = clampBandFrequency (frequency, fs);
    const double w0 = 2.0 * pi * fc / fs;
    const double qm = std::max (q, 0.01);
    // Uses the same clamped corner and Q as designCutSectionWith computes again from the raw
    // values, so the correction matches the section it is applied to.
    const auto corr = lookupCutCorrection (highPass, w0, qm);
    return designCutSectionWith (highPass, fs, frequency, q, corr[0], corr[1], corr[2]);
}

// Chooses the design from the slope index. The brickwall and the slope under 6 dB per octave
// ignore q.
void designCutFilter (BiquadCascade& cascade, bool highPass, double fs, double frequency,
                      double q, int slopeIndex) noexcept
{
    const int i = clampSlopeIndex (slopeIndex);
    const double fc = clampBandFrequency (frequency, fs);
    const double w0 = 2.0 * pi * fc / fs;

    if (i == brickwallSlopeIndex)
    {
        designBrickwall (cascade, highPass, fc, fs);
        return;
    }

    // An order of 0 or less marks a slope without a whole order; its order is then dB per octave /
    // 6, so 9 dB per octave becomes 1.5.
    const int n = cutSlopeOrders[(size_t) i];
    if (n > 0)
        designIntegerOrder (cascade, highPass, fs, frequency, q, n, w0);
    else if (cutSlopeDbPerOct[(size_t) i] / 6.0 < 1.0)
        designHalfSlope (cascade, highPass, fc, w0);
    else
        designFractional (cascade, highPass, fs, frequency, q, cutSlopeDbPerOct[(size_t) i] / 6.0, w0);
}
