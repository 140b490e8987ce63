/*
 * Turns a band's settings into biquad sections, correcting each digital design with values
 * interpolated from fitted tables. Bell, shelves and tilt shelf describe an analogue prototype and
 * blend a matched correction over gain, Q and frequency; notch, band pass and all pass use smaller
 * tables over frequency and Q alone. designBasicBandFilter ties these together: it checks the
 * settings, tries the near-Nyquist fit where that applies, otherwise picks a design by shape, and
 * vets the result. The frequency and Q part of a matched lookup is kept apart from the gain part,
 * so a bell whose gain alone moves can reuse it.
 */
#include "dsp/eq/BasicShapeDesign.h"

#include "dsp/eq/DesignConstants.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CutSlopes.h"
#include "dsp/eq/FlatTilt.h"
#include "dsp/eq/NyquistFit.h"
#include "dsp/eq/tables/BandDesignTables.h"

#include <algorithm>
#include <array>
#include <cmath>

using designconst::pi;
using designconst::sqrtHalf;

namespace
{

    // The finite checks on b0, b1 and b2 are needed besides the pole test, which is given a1 and
    // a2 alone and cannot notice a NaN in the numerator.
    bool sectionUsable (const BiquadCoeffs& c) noexcept
    {
        return std::isfinite (c.b0) && std::isfinite (c.b1) && std::isfinite (c.b2)
            && std::isfinite (c.a1) && std::isfinite (c.a2) && polesStable (c.a1, c.a2);
    }

    /** First index i in [0, last] with value <= grid[i + 1] (last when none). */
    template <typename Grid>
    int firstCellAtOrBelow (const Grid& grid, double value, int last) noexcept
    {
        // A value exactly on a node falls in the cell below it, where its share comes to 1. A
        // value below grid[0] still gives cell 0.
        for (int i = 0; i < last; ++i)
            if (value <= grid[(size_t) i + 1])
                return i;
        return last;
    }

    /** Bisection: the cell i (0 .. n - 2) with grid[i] <= v < grid[i + 1]. */
    template <typename Grid>
    int bisectCell (const Grid& grid, int n, double v) noexcept
    {
        // Needs n of at least 2. The two end nodes are never compared, so v below grid[0] gives
        // cell 0 and v past the last node gives cell n - 2, which keeps grid[i + 1] a valid read.
        int lo = 0, hi = n - 1;
        while (hi - lo > 1)
        {
            const int mid = (lo + hi) / 2;
            if (v >= (double) grid[(size_t) mid])
                lo = mid;
            else
                hi = mid;
        }
        return lo;
    }
}

namespace
{
    /** The logarithms of the matched correction's Q grid, taken once when the library
        loads (the lookup interpolates in log Q). */
    struct MatchedLogQGrid
    {
        std::array<double, bandtables::matchedQs> values {};

        MatchedLogQGrid() noexcept
        {
            for (size_t k = 0; k < values.size(); ++k)
                values[k] = std::log ((double) bandtables::matchedQGrid[k]);
        }
    };

    // Filled during static initialisation, so matchedLookupAxes must not be called from another
    // translation unit's static initialiser, which may run earlier.
    const MatchedLogQGrid matchedLogQ;
}

double shelfDamping (double q) noexcept
{
    // Damping falls as Q rises: q = 1 gives 1 / 1.418, about 0.705, and q = 4 gives about 0.368.
    // The floor of 0.025 keeps a zero or negative q from dividing by zero or giving NaN.
    return 1.0 / (2.0 * 0.709 * std::pow (std::max (q, 0.025), 0.469));
}

namespace
{
    constexpr bool nonDecreasing (const std::array<float, bandtables::matchedFreqs>& grid) noexcept
    {
        for (size_t k = 1; k < grid.size(); ++k)
            if (grid[k] < grid[k - 1])
                return false;
        return true;
    }
    // The frequency cell is found once for the whole grid and narrowed to a node's part of it.
    static_assert (nonDecreasing (bandtables::matchedFreqGrid));
}

MatchedLookupAxes matchedLookupAxes (double q, double w0) noexcept
{
    using namespace bandtables;
    MatchedLookupAxes axes;
    axes.wc = std::clamp (w0, 0.0, 3.0);
    // Q must be held above zero before its logarithm is taken. Only the lookup is limited here;
    // the prototype is built from the band's own q.
    const double qc = std::clamp (q, (double) 0.03f, 40.0);
    const double lq = std::log (qc);

    const auto& logQ = matchedLogQ.values;
    // Starting from the last cell covers a Q above all the inner nodes. Cells end at matchedQs - 2
    // because node i + 1 is read as well.
    int i = matchedQs - 2;
    for (int k = 0; k < matchedQs - 2; ++k)
        if (lq <= logQ[(size_t) k + 1])
        {
            i = k;
            break;
        }
    const double lq0 = logQ[(size_t) i], lq1 = logQ[(size_t) i + 1];
    axes.qCell = i;
    axes.tq = (lq - lq0) / (lq1 - lq0);

    // The first cell j whose upper edge is at or above wc (matchedFreqs - 1 when none).
    int j = 0;
    // Unlike the Q cell, this index can reach the last node, which has no upper neighbour.
    // lookupMatchedCorrectionAt brings it down to a real cell before reading the tables.
    while (j < matchedFreqs - 1 && axes.wc > matchedFreqGrid[(size_t) j + 1])
        ++j;
    axes.freqCell = j;
    return axes;
}

MatchCorrection lookupMatchedCorrection (int kind, double gainAbsDb, double q, double w0) noexcept
{
    return lookupMatchedCorrectionAt (kind, gainAbsDb, matchedLookupAxes (q, w0));
}

MatchCorrection lookupMatchedCorrectionAt (int kind, double gainAbsDb, const MatchedLookupAxes& axes) noexcept
{
    using namespace bandtables;
    // The tables are indexed by kind directly, so a code outside them has to leave here with a
    // default correction.
    if (kind < 0 || kind >= matchedKinds)
        return {};

    const double wc = axes.wc;
    // A gain under 1 dB takes the 1 dB correction and one over 30 dB takes the 30 dB correction;
    // the prototype still carries the real gain.
    const double gc = std::clamp (gainAbsDb, 1.0, 30.0);

    const int r = firstCellAtOrBelow (matchedGainGrid, gc, matchedGains - 2);
    const double tg = (gc - matchedGainGrid[(size_t) r]) / (matchedGainGrid[(size_t) r + 1] - matchedGainGrid[(size_t) r]);

    const int i = axes.qCell;
    const double tq = axes.tq;

    // The four corners of the gain and Q cell, with weights that sum to 1. With tg = 0.25 and tq =
    // 0.5 they are 0.375, 0.375, 0.125 and 0.125.
    const int rows[4] { r, r, r + 1, r + 1 };
    const int cols[4] { i, i + 1, i, i + 1 };
    const double nodeWeights[4] { (1 - tg) * (1 - tq), (1 - tg) * tq, tg * (1 - tq), tg * tq };

    // Threshold: weighted mean of the positive node thresholds.
    double thSum = 0.0, thWeight = 0.0;
    for (int n = 0; n < 4; ++n)
    {
        const double t = matchedThreshold[kind][rows[n]][cols[n]];
        // A threshold of zero or less marks a corner that has none, and it must not pull the mean
        // down.
        if (t > 0.0)
        {
            // The small addition lets a corner of zero weight count. If tq is 0 and only the i + 1
            // column has thresholds, thWeight is still above zero and the mean is theirs.
            const double wgt = nodeWeights[n] + 1e-9;
            thSum += t * wgt;
            thWeight += wgt;
        }
    }
    const bool hasThreshold = thWeight > 0.0;
    const double threshold = hasThreshold ? thSum / thWeight : 0.0;
    // The side is decided once from the blended threshold and shared by all corners, so one corner
    // cannot read above its threshold while another reads below.
    const bool above = hasThreshold && wc >= threshold;

    double sums[4] {};
    for (int n = 0; n < 4; ++n)
    {
        int lo = 0, hi = matchedFreqs - 1;
        const double T = matchedThreshold[kind][rows[n]][cols[n]];
        // Close to a corner's own threshold T, the frequency cell is kept wholly on the chosen
        // side, so records from both sides of T are not mixed. With nodes 1.8, 1.9, 2.1, 2.2 and T
        // = 2.0, the upper side starts at 2.1 and the lower side ends at 1.9.
        if (hasThreshold && T > 0.0 && std::abs (wc - T) < 0.15)
        {
            int j = matchedFreqs;
            for (int k = 0; k < matchedFreqs; ++k)
                if (matchedFreqGrid[(size_t) k] >= T) { j = k; break; }
            // Both limits leave at least one whole cell, even when T lies at an end of the grid or
            // past it.
            if (above)
                lo = std::min (j, matchedFreqs - 2);
            else
                hi = std::max (j - 1, 1);
        }

        // The cell of wc within [lo, hi]: from lo up while wc lies above the cell's upper
        // edge, at most to hi - 1. Over the non-decreasing grid that is the whole grid's
        // cell held to [lo, hi - 1].
        const int j0 = lo >= hi - 1 ? lo : std::min (std::max (lo, axes.freqCell), hi - 1);
        const int j1 = std::min (j0 + 1, matchedFreqs - 1);

        // The share can leave 0 to 1 when the cell was narrowed: in the example above, wc = 2.05
        // on the upper side gives -0.5, which extends the line of the cell from 2.1 to 2.2
        // backwards.
        double u = 0.0;
        if (j1 > j0)
            u = (wc - matchedFreqGrid[(size_t) j0]) / (matchedFreqGrid[(size_t) j1] - matchedFreqGrid[(size_t) j0]);
        // The lowest cell is blended by the square of the share, so the correction leaves the
        // first node with zero slope; a share of 0.5 becomes 0.25. Extended shares stay linear, as
        // squaring would turn a negative one positive.
        if (j0 == 0 && u > 0.0 && u < 1.0)
            u = u * u;

        const float* rec0 = matchedCorrection[kind][j0][rows[n]][cols[n]];
        const float* rec1 = matchedCorrection[kind][j1][rows[n]][cols[n]];
        for (int v = 0; v < 4; ++v)
            sums[v] += nodeWeights[n] * (rec0[v] + (rec1[v] - rec0[v]) * u);
    }

    return { sums[0], sums[1], sums[2], sums[3] };
}

// The correction is looked up at the frequency as given, so callers clamp it first. The gain comes
// in as a magnitude, and a cut is expressed by invert alone.
BiquadCoeffs designMatchedSection (const AnalogBiquadProto& proto, double sampleRate, double frequency,
                                   bool invert, bool bellUpperPoint, int correctionKind,
                                   double gainAbsDb, double q) noexcept
{
    const double w0 = 2.0 * pi * frequency / sampleRate;
    const auto corr = lookupMatchedCorrection (correctionKind, gainAbsDb, q, w0);
    return designMatchedSectionWith (proto, sampleRate, frequency, invert, bellUpperPoint, corr);
}

BellPlacement bellPlacement (double sampleRate, double frequency, double q) noexcept
{
    BellPlacement at;
    at.sampleRate = sampleRate;
    at.frequency = frequency;
    at.q = q;
    at.valid = sampleRate > 0.0 && std::isfinite (sampleRate) && std::isfinite (frequency) && std::isfinite (q);
    // Leaves before any clamping or table work on unusable numbers; designBellSectionAt tests
    // valid and answers such a placement with an identity section.
    if (! at.valid)
        return at;
    at.g = std::max (q, 0.025) * sqrtHalf;
    const double f = clampBandFrequency (frequency, sampleRate);
    at.placement = matchedPlacement (sampleRate, f, true);
    // Takes the raw q, since matchedLookupAxes applies its own limits, which differ from the floor
    // used for g.
    at.axes = matchedLookupAxes (q, 2.0 * pi * f / sampleRate);
    return at;
}

BiquadCoeffs designBellSectionAt (const BellPlacement& at, double gainDb) noexcept
{
    if (! at.valid || ! std::isfinite (gainDb))
        return {};

    // A is the square root of the linear gain, and the damping ratio zetaZ / zetaP equals A * A.
    // For 12 dB and q = 1, A is 1.995, zetaZ 1.411 and zetaP 0.354, a ratio of 3.98, which is 12
    // dB.
    const double A = std::pow (10.0, std::abs (gainDb) / 40.0);
    const double g = at.g;
    AnalogBiquadProto proto;
    proto.G = 1.0;
    proto.wZ = proto.wP = 1.0;
    proto.zetaZ = A / (2.0 * g);
    proto.zetaP = 1.0 / (2.0 * A * g);
    const auto corr = lookupMatchedCorrectionAt (0, std::abs (gainDb), at.axes);
    // A cut uses the boost prototype of the same size and passes its sign as the invert flag.
    const auto c = designMatchedSectionAt (proto, at.placement, gainDb < 0.0, corr);
    return sectionUsable (c) ? c : BiquadCoeffs {};
}

BiquadCoeffs designBellSection (double sampleRate, double frequency, double gainDb, double q) noexcept
{
    return designBellSectionAt (bellPlacement (sampleRate, frequency, q), gainDb);
}

BiquadCoeffs designShelfSection (bool highShelf, double sampleRate, double frequency, double gainDb, double q) noexcept
{
    const double A = std::pow (10.0, std::abs (gainDb) / 40.0);
    // Zeros and poles are spread evenly about the band frequency, a factor s each way. For the
    // high shelf G * (wZ / wP)^2 comes to 1, which leaves the low end at unity; for the low shelf
    // the same product is A * A. At 12 dB, s is about 1.41.
    const double s = std::sqrt (A);
    const double m = shelfDamping (q);
    AnalogBiquadProto proto;
    proto.zetaZ = proto.zetaP = m;
    if (highShelf)
    {
        proto.G = A * A;
        proto.wZ = 1.0 / s;
        proto.wP = s;
    }
    else
    {
        proto.G = 1.0;
        proto.wZ = s;
        proto.wP = 1.0 / s;
    }
    const double f = clampBandFrequency (frequency, sampleRate);
    return designMatchedSection (proto, sampleRate, f, gainDb < 0.0, false, highShelf ? 2 : 1, std::abs (gainDb), q);
}

BiquadCoeffs designTiltShelfSection (double sampleRate, double frequency, double gainDb, double q) noexcept
{
    // The exponent is divided by 20 here, not 40 as in the other shelves, so G is twice the gain
    // in decibels. At 6 dB the shelf spans 12 dB, and the levelling below turns that into -6 dB at
    // the low end and +6 dB at the high end.
    const double At = std::pow (10.0, std::abs (gainDb) / 20.0);
    const double s = std::sqrt (At);
    AnalogBiquadProto proto;
    proto.G = At * At;
    proto.wZ = 1.0 / s;
    proto.wP = s;
    proto.zetaZ = proto.zetaP = shelfDamping (q);
    const double f = clampBandFrequency (frequency, sampleRate);
    // Invert stays false even for a negative gain, because the levelling factor belongs to the
    // upright shelf; the finished section is inverted afterwards.
    auto c = designMatchedSection (proto, sampleRate, f, false, false, 3, std::abs (gainDb), q);

    // Level the high shelf of twice the gain so that it passes 0 dB at the band frequency.
    const double k = std::pow (10.0, -std::abs (gainDb) / 20.0);
    c.b0 *= k;
    c.b1 *= k;
    c.b2 *= k;
    return gainDb < 0.0 ? invertSection (c) : c;
}

BiquadCoeffs designNotchSection (double sampleRate, double frequency, double q) noexcept
{
    using namespace bandtables;
    const double f = clampBandFrequency (frequency, sampleRate);
    const double w0 = 2.0 * pi * f / sampleRate;

    // Only the table position is limited to 2.95 and to the Q range; the section itself is
    // designed from the unlimited w0 and q.
    const double wn = std::min (std::max (w0, 0.0), 2.95);
    const double qn = std::clamp (q, 0.025, 40.0);
    const double lqn = std::log (qn);
    int k = 0;
    while (k < fitFreqs - 2 && wn > fitFreqGrid[(size_t) k + 1])
        ++k;
    int j = 0;
    while (j < notchQs - 2 && lqn > std::log ((double) notchQGrid[(size_t) j + 1]))
        ++j;
    const double e = (wn - fitFreqGrid[(size_t) k]) / (fitFreqGrid[(size_t) k + 1] - fitFreqGrid[(size_t) k]);
    const double lj0 = std::log ((double) notchQGrid[(size_t) j]), lj1 = std::log ((double) notchQGrid[(size_t) j + 1]);
    const double s = (lqn - lj0) / (lj1 - lj0);

    double d[2];
    // Bilinear blend over frequency share e and log-Q share s. Unlike lookupFitTable, the lowest
    // frequency cell is not squared.
    for (int v = 0; v < 2; ++v)
        d[v] = (1 - e) * (1 - s) * notchCorrection[k][j][v] + (1 - e) * s * notchCorrection[k][j + 1][v]
             + e * (1 - s) * notchCorrection[k + 1][j][v] + e * s * notchCorrection[k + 1][j + 1][v];
    return designNotchSectionWith (w0, q, d[0], d[1]);
}

std::array<double, 3> lookupFitTable (const float* table, int valueCount, double w, double q) noexcept
{
    using namespace bandtables;
    const double wn = std::min (std::max (w, 0.0), 2.95);
    const double qn = std::clamp (q, 0.025, 40.0);
    const double lqn = std::log (qn);

    const int i = bisectCell (fitFreqGrid, fitFreqs, wn);
    int lo = 0, hi = bandQs - 1;
    // The same search as bisectCell, written out because the grid holds Q while the comparison is
    // between logarithms.
    while (hi - lo > 1)
    {
        const int mid = (lo + hi) / 2;
        if (lqn >= std::log ((double) bandQGrid[(size_t) mid]))
            lo = mid;
        else
            hi = mid;
    }
    const int j = lo;

    double t = (wn - fitFreqGrid[(size_t) i]) / (fitFreqGrid[(size_t) i + 1] - fitFreqGrid[(size_t) i]);
    if (i == 0)
        t *= t;
    const double lj0 = std::log ((double) bandQGrid[(size_t) j]), lj1 = std::log ((double) bandQGrid[(size_t) j + 1]);
    const double s = (lqn - lj0) / (lj1 - lj0);

    auto at = [table, valueCount] (int fi, int qi, int v) {
        // The table is flat, ordered by frequency, then Q, then value, so valueCount must match
        // the table's innermost size or every read after the first node is shifted.
        return (double) table[((size_t) fi * bandQs + (size_t) qi) * (size_t) valueCount + (size_t) v];
    };
    // Entries past valueCount stay 0, as the third does for the all pass.
    std::array<double, 3> out {};
    for (int v = 0; v < valueCount && v < 3; ++v)
        out[(size_t) v] = (1 - t) * (1 - s) * at (i, j, v) + (1 - t) * s * at (i, j + 1, v)
                        + t * (1 - s) * at (i + 1, j, v) + t * s * at (i + 1, j + 1, v);
    return out;
}

BiquadCoeffs designBandPassSection (double sampleRate, double frequency, double q) noexcept
{
    const double f = clampBandFrequency (frequency, sampleRate);
    const double w0 = 2.0 * pi * f / sampleRate;
    const auto fit = lookupFitTable (&bandtables::bandPassFit[0][0][0], 3, w0, q);
    return designBandPassSectionWith (w0, q, fit[0], fit[1], fit[2]);
}

BiquadCoeffs designAllPassSection (double sampleRate, double frequency, double q) noexcept
{
    const double f = clampBandFrequency (frequency, sampleRate);
    const double w0 = 2.0 * pi * f / sampleRate;
    const auto fit = lookupFitTable (&bandtables::allPassCorrection[0][0][0], 2, w0, q);
    return designAllPassSectionWith (w0, q, fit[0], fit[1]);
}

BiquadCascade designBasicBandFilter (int shapeCode, double sampleRate, double frequency, double gainDb,
                                     double q, int slopeIndex) noexcept
{
    BiquadCascade cascade;

    // Settings that are not finite cannot be designed: such a band stays flat.
    if (! std::isfinite (sampleRate) || ! (sampleRate > 0.0) || ! std::isfinite (frequency)
        || ! std::isfinite (gainDb) || ! std::isfinite (q))
        return cascade;

    bool done = false;
    // At 48 kHz this begins just above 22536 Hz. Shapes outside the code range go straight to the
    // usual design.
    if (frequency > nearNyquistRatio * sampleRate && shapeCode >= BandShape::bell && shapeCode <= BandShape::tiltShelf)
    {
        done = designNearNyquist (cascade, shapeCode, sampleRate, frequency, gainDb, q, slopeIndex);
        // What a near-Nyquist try left behind goes before the usual design; a cascade
        // as made is identity already (a dynamic band designs every sub-block).
        if (! done)
            cascade.reset();
    }

    if (! done)
    {
        switch (shapeCode)
        {
            case BandShape::bell:      cascade.sections[0] = designBellSection (sampleRate, frequency, gainDb, q); break;
            case BandShape::lowShelf:  cascade.sections[0] = designShelfSection (false, sampleRate, frequency, gainDb, q); break;
            case BandShape::highShelf: cascade.sections[0] = designShelfSection (true, sampleRate, frequency, gainDb, q); break;
            case BandShape::lowCut:
            case BandShape::highCut:   designCutFilter (cascade, shapeCode == BandShape::lowCut, sampleRate, frequency, q, slopeIndex); break;
            case BandShape::notch:     cascade.sections[0] = designNotchSection (sampleRate, frequency, q); break;
            case BandShape::bandPass:  cascade.sections[0] = designBandPassSection (sampleRate, frequency, q); break;
            case BandShape::tiltShelf: cascade.sections[0] = designTiltShelfSection (sampleRate, frequency, gainDb, q); break;
            case BandShape::flatTilt:  designFlatTilt (cascade, sampleRate, frequency, gainDb); break;
            case BandShape::allPass:   cascade.sections[0] = designAllPassSection (sampleRate, frequency, q); break;
            default: break;
        }
    }

    // Whatever happened above, the audio thread only ever gets finite, stable sections.
    cascade.count = std::clamp (cascade.count, 1, BiquadCascade::maxSections);
    // One unusable section discards the whole cascade, as the remaining sections alone would form
    // a different response.
    for (int i = 0; i < cascade.count; ++i)
        if (! sectionUsable (cascade.sections[(size_t) i]))
        {
            cascade.reset();
            break;
        }
    return cascade;
}
