#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/BasicShapeDesign.h"
#include "dsp/eq/tables/BandDesignTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// A band whose gain alone moves designs from the parts of its design that the gain does
// not change, worked out once for its frequency and Q. These pin that it gets the very
// coefficients the whole design gives.

namespace
{
    using namespace bandtables;

    /** The matched correction as a walk across the tables: each node's frequency cell
        searched from the lower edge of its part of the grid. */
    MatchCorrection walkedCorrection (int kind, double gainAbsDb, double q, double w0)
    {
        const double wc = std::clamp (w0, 0.0, 3.0);
        const double gc = std::clamp (gainAbsDb, 1.0, 30.0);
        const double lq = std::log (std::clamp (q, (double) 0.03f, 40.0));

        int r = matchedGains - 2;
        for (int k = 0; k < matchedGains - 2; ++k)
            if (gc <= matchedGainGrid[(size_t) k + 1])
            {
                r = k;
                break;
            }
        const double tg = (gc - matchedGainGrid[(size_t) r]) / (matchedGainGrid[(size_t) r + 1] - matchedGainGrid[(size_t) r]);
        int i = matchedQs - 2;
        for (int k = 0; k < matchedQs - 2; ++k)
            if (lq <= std::log ((double) matchedQGrid[(size_t) k + 1]))
            {
                i = k;
                break;
            }
        const double lq0 = std::log ((double) matchedQGrid[(size_t) i]), lq1 = std::log ((double) matchedQGrid[(size_t) i + 1]);
        const double tq = (lq - lq0) / (lq1 - lq0);

        const int rows[4] { r, r, r + 1, r + 1 };
        const int cols[4] { i, i + 1, i, i + 1 };
        const double weights[4] { (1 - tg) * (1 - tq), (1 - tg) * tq, tg * (1 - tq), tg * tq };
        double thSum = 0.0, thWeight = 0.0;
        for (int n = 0; n < 4; ++n)
        {
            const double t = matchedThreshold[kind][rows[n]][cols[n]];
            if (t > 0.0)
            {
                thSum += t * (weights[n] + 1e-9);
                thWeight += weights[n] + 1e-9;
            }
        }
        const bool hasThreshold = thWeight > 0.0;
        const bool above = hasThreshold && wc >= thSum / thWeight;

        double sums[4] {};
        for (int n = 0; n < 4; ++n)
        {
            int lo = 0, hi = matchedFreqs - 1;
            const double T = matchedThreshold[kind][rows[n]][cols[n]];
            if (hasThreshold && T > 0.0 && std::abs (wc - T) < 0.15)
            {
                int j = matchedFreqs;
                for (int k = 0; k < matchedFreqs; ++k)
                    if (matchedFreqGrid[(size_t) k] >= T)
                    {
                        j = k;
                        break;
                    }
                if (above)
                    lo = std::min (j, matchedFreqs - 2);
                else
                    hi = std::max (j - 1, 1);
            }
            int j0 = lo;
            while (j0 < hi - 1 && wc > matchedFreqGrid[(size_t) j0 + 1])
                ++j0;
            const int j1 = std::min (j0 + 1, matchedFreqs - 1);
            double u = 0.0;
            if (j1 > j0)
                u = (wc - matchedFreqGrid[(size_t) j0]) / (matchedFreqGrid[(size_t) j1] - matchedFreqGrid[(size_t) j0]);
            if (j0 == 0 && u > 0.0 && u < 1.0)
                u = u * u;
            const float* rec0 = matchedCorrection[kind][j0][rows[n]][cols[n]];
            const float* rec1 = matchedCorrection[kind][j1][rows[n]][cols[n]];
            for (int v = 0; v < 4; ++v)
                sums[v] += weights[n] * (rec0[v] + (rec1[v] - rec0[v]) * u);
        }
        return { sums[0], sums[1], sums[2], sums[3] };
    }

    void expectSameCascade (const BiquadCascade& expected, const BiquadCascade& got, const char* what)
    {
        ASSERT_EQ (expected.count, got.count) << what;
        for (int s = 0; s < BiquadCascade::maxSections; ++s)
            ASSERT_TRUE (expected.sections[(size_t) s] == got.sections[(size_t) s]) << what << ", section " << s;
    }
}

TEST (BellGainDesign, HeldAxesGiveTheCorrectionOfTheWalkAcrossTheTables)
{
    // Everywhere on the frequency axis, and close either side of every node's branch
    // threshold, where a node's part of the grid is narrowed (should the tables have any).
    std::vector<double> frequencies;
    for (double w = -0.01; w < 3.1; w += 0.0137)
        frequencies.push_back (w);
    for (float edge : matchedFreqGrid)   // on the cells' edges and just either side
        for (double w : { (double) edge, std::nextafter ((double) edge, -1.0), std::nextafter ((double) edge, 4.0) })
            frequencies.push_back (w);
    std::vector<double> thresholds;
    for (int kind = 0; kind < matchedKinds; ++kind)
        for (int r = 0; r < matchedGains; ++r)
            for (int c = 0; c < matchedQs; ++c)
                if (const double t = matchedThreshold[kind][r][c]; t > 0.0)
                    thresholds.push_back (t);
    for (double t : thresholds)
        for (double d : { -0.151, -0.149, -0.05, -1.0e-4, 0.0, 1.0e-4, 0.05, 0.149, 0.151 })
            frequencies.push_back (t + d);

    const double gains[] { 0.0, 1.0, 2.5, 4.5, 7.3, 12.0, 19.99, 30.0, 45.0 };
    const double qs[] { 0.01, 0.03, 0.11, 0.7, 1.0, 2.2, 9.0, 40.0, 80.0 };
    for (int kind = 0; kind < matchedKinds; ++kind)
        for (double q : qs)
            for (double w0 : frequencies)
            {
                const auto axes = matchedLookupAxes (q, w0);
                for (double g : gains)
                {
                    const auto want = walkedCorrection (kind, g, q, w0);
                    const auto got = lookupMatchedCorrectionAt (kind, g, axes);
                    ASSERT_TRUE (want.dA1 == got.dA1 && want.dA2 == got.dA2 && want.centreDb == got.centreDb
                                 && want.upperDb == got.upperDb)
                        << "kind " << kind << " gain " << g << " q " << q << " w0 " << w0;
                }
            }
}

TEST (BellGainDesign, DesignIntoGivesTheDesignThroughEveryChangeOfSettings)
{
    struct Step
    {
        int shape;
        double rate, frequency, gain, q;
        int slope;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Step> steps;
    // A dynamic Bell's gain moving by hundredths of a dB through zero, and back.
    for (int k = -40; k <= 40; ++k)
        steps.push_back ({ BandShape::bell, 48000.0, 1000.0, 3.0 - 0.07 * k, 1.0, 0 });
    // Its frequency, Q and rate moving under it, low enough for the matched-Z form and
    // high enough for the fits near Nyquist; gains beyond the tables.
    for (const Step s :
         { Step { BandShape::bell, 48000.0, 1001.0, 2.0, 1.0, 0 }, Step { BandShape::bell, 48000.0, 1001.0, 2.0, 4.0, 0 },
           Step { BandShape::bell, 44100.0, 1001.0, 2.0, 4.0, 0 }, Step { BandShape::bell, 44100.0, 90.0, -9.0, 0.5, 0 },
           Step { BandShape::bell, 44100.0, 90.0, -9.01, 0.5, 0 }, Step { BandShape::bell, 96000.0, 30000.0, 12.0, 2.0, 0 },
           Step { BandShape::bell, 48000.0, 22000.0, 6.0, 1.0, 0 }, Step { BandShape::bell, 48000.0, 22000.0, 6.5, 1.0, 0 },
           Step { BandShape::bell, 48000.0, 8000.0, 38.0, 0.02, 0 }, Step { BandShape::bell, 48000.0, 8000.0, -38.0, 60.0, 0 },
           Step { BandShape::bell, 48000.0, 5.0, 6.0, 1.0, 0 } })
        steps.push_back (s);
    // Shapes of several sections, and settings that are not numbers, between Bells.
    for (const Step s :
         { Step { BandShape::lowCut, 48000.0, 80.0, 0.0, 1.0, 3 }, Step { BandShape::bell, 48000.0, 80.0, 4.0, 1.0, 0 },
           Step { BandShape::highCut, 48000.0, 9000.0, 0.0, 0.7, 7 }, Step { BandShape::bell, 48000.0, 9000.0, -4.0, 0.7, 0 },
           Step { BandShape::bell, 48000.0, 9000.0, nan, 0.7, 0 }, Step { BandShape::bell, 48000.0, nan, 3.0, 0.7, 0 },
           Step { BandShape::bell, nan, 9000.0, 3.0, 0.7, 0 }, Step { BandShape::bell, 48000.0, 9000.0, 3.0, nan, 0 },
           Step { BandShape::bell, 0.0, 9000.0, 3.0, 0.7, 0 }, Step { BandShape::bell, 48000.0, 9000.0, 3.0, 0.7, 0 },
           Step { BandShape::flatTilt, 48000.0, 1000.0, 9.0, 1.0, 0 }, Step { BandShape::lowShelf, 48000.0, 200.0, -4.0, 0.7, 0 },
           Step { BandShape::bell, 48000.0, 200.0, -4.0, 0.7, 0 } })
        steps.push_back (s);

    BiquadCascade out;
    BellPlacement held;
    for (size_t k = 0; k < steps.size(); ++k)
    {
        const auto& s = steps[k];
        designBandFilterInto (out, held, s.shape, s.rate, s.frequency, s.gain, s.q, s.slope, nullptr);
        const auto want = designBandFilter (s.shape, s.rate, s.frequency, s.gain, s.q, s.slope, nullptr);
        expectSameCascade (want, out, ("step " + std::to_string (k)).c_str());
    }
}

TEST (BellGainDesign, MemoGivesTheDesignThroughRepeatsNeighboursAndNewPlacements)
{
    struct Step
    {
        int shape;
        double rate, frequency, gain, q;
    };
    std::vector<Step> steps;
    // A dynamic band's walk: down and back up by hundredths, so most gains come again.
    for (int pass = 0; pass < 3; ++pass)
        for (int k = 0; k < 90; ++k)
            steps.push_back ({ BandShape::bell, 48000.0, 980.0, -4.0 - 0.01 * (pass % 2 == 0 ? k : 89 - k), 1.5 });
    const double near3 = std::nextafter (3.0, 4.0);
    for (const Step s :
         { // Gains that share a slot, or differ in the last bit only.
           Step { BandShape::bell, 48000.0, 980.0, 3.0, 1.5 }, Step { BandShape::bell, 48000.0, 980.0, 3.64, 1.5 },
           Step { BandShape::bell, 48000.0, 980.0, 3.0, 1.5 }, Step { BandShape::bell, 48000.0, 980.0, near3, 1.5 },
           Step { BandShape::bell, 48000.0, 980.0, -3.0, 1.5 }, Step { BandShape::bell, 48000.0, 980.0, 0.0, 1.5 },
           Step { BandShape::bell, 48000.0, 980.0, -0.0, 1.5 }, Step { BandShape::bell, 48000.0, 980.0, 1.0e12, 1.5 },
           Step { BandShape::bell, 48000.0, 980.0, -1.0e12, 1.5 }, Step { BandShape::bell, 48000.0, 980.0, 3.0, 1.5 },
           // The same gains at a new frequency, Q and rate: none of the kept sections holds.
           Step { BandShape::bell, 48000.0, 981.0, 3.0, 1.5 }, Step { BandShape::bell, 48000.0, 981.0, -4.5, 1.5 },
           Step { BandShape::bell, 48000.0, 981.0, 3.0, 1.6 }, Step { BandShape::bell, 44100.0, 981.0, 3.0, 1.6 },
           Step { BandShape::bell, 44100.0, 981.0, -4.5, 1.6 }, Step { BandShape::bell, 48000.0, 980.0, -4.5, 1.5 },
           // Other shapes and settings that are not numbers between Bells at kept gains.
           Step { BandShape::lowShelf, 48000.0, 980.0, -4.5, 1.5 }, Step { BandShape::bell, 48000.0, 980.0, -4.5, 1.5 },
           Step { BandShape::bell, 48000.0, 980.0, std::nan (""), 1.5 }, Step { BandShape::bell, 48000.0, 980.0, -4.5, 1.5 },
           Step { BandShape::bell, 48000.0, 23900.0, -4.5, 1.5 }, Step { BandShape::bell, 48000.0, 980.0, -4.5, 1.5 } })
        steps.push_back (s);

    BiquadCascade out;
    BellGainMemo memo;
    for (size_t k = 0; k < steps.size(); ++k)
    {
        const auto& s = steps[k];
        designBandFilterInto (out, memo, s.shape, s.rate, s.frequency, s.gain, s.q, 0, nullptr);
        const auto want = designBandFilter (s.shape, s.rate, s.frequency, s.gain, s.q, 0, nullptr);
        expectSameCascade (want, out, ("step " + std::to_string (k) + ", gain " + std::to_string (s.gain)).c_str());
    }
}

TEST (BellGainDesign, MemoSlotsSpreadNeighbouringHundredthsAndTakeEveryFiniteGain)
{
    // A window of 0.64 dB (a dynamic band's usual swing) meets no slot twice.
    std::vector<int> seen;
    for (int k = 0; k < BellGainMemo::slotCount; ++k)
        seen.push_back (BellGainMemo::slotOf (-4.9 + 0.01 * k));
    std::sort (seen.begin(), seen.end());
    EXPECT_TRUE (std::adjacent_find (seen.begin(), seen.end()) == seen.end());
    for (double g : { 0.0, -0.0, 25.0, -25.0, 1.0e300, -1.0e300, std::numeric_limits<double>::denorm_min() })
    {
        const int slot = BellGainMemo::slotOf (g);
        EXPECT_TRUE (slot >= 0 && slot < BellGainMemo::slotCount) << g;
    }
}
