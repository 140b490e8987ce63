/*
 * Pins the precomputed design tables: their grid nodes, selected stored entries, and the lookups
 * and section designers that consume them. Entries are found by node value through indexOf and
 * compared exactly with the stored number, then the matching lookup is asked for the same node, so
 * a changed table and a changed lookup fail separately. The later tests judge table data by its
 * effect, designing cut sections from it and measuring them against the analog curve. Frequencies
 * here are in radians per sample, with Nyquist at pi, except for the sample rates of the flat tilt
 * table.
 */
#include "dsp/eq/BandFilterDesign.h"
#include "dsp/eq/CutSlopes.h"
#include "dsp/eq/FlatTilt.h"
#include "dsp/eq/tables/BandDesignTables.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bandtables;

namespace
{
    // Returns the first node within 1e-6 of v, or -1 if there is none. The tolerance is needed
    // because the grids hold floats: 0.1f is not equal to the double 0.1. Check the result before
    // using it as an index.
    int indexOf (const float* grid, int n, double v)
    {
        for (int i = 0; i < n; ++i)
            if (std::abs (grid[i] - v) < 1e-6)
                return i;
        return -1;
    }
}

TEST (BandDesignTables, GridsHaveTheirFixedShape)
{
    EXPECT_EQ (matchedFreqGrid[0], 0.0f);
    EXPECT_EQ (matchedFreqGrid[3], 0.1f);
    EXPECT_EQ (matchedFreqGrid[47], 2.3f);
    EXPECT_EQ (matchedFreqGrid[50], 2.356194f);
    EXPECT_EQ (matchedFreqGrid[76], 3.0f);
    EXPECT_EQ (fitFreqGrid[3], 0.25f);
    EXPECT_EQ (fitFreqGrid[111], 2.95f);
    EXPECT_EQ (cutFreqGrid[25], 0.25f);
    // Pinning an index together with its value also fixes the spacing: from 0.275 at node 26 to
    // 2.95 at node 133 is 107 steps averaging 0.025.
    EXPECT_EQ (cutFreqGrid[26], 0.275f);
    EXPECT_EQ (cutFreqGrid[133], 2.95f);
    EXPECT_EQ (cutQGrid[23], 0.45f);
    EXPECT_EQ (cutQGrid[40], 0.62f);
    EXPECT_EQ (cutQGrid[69], 28.0f);
    EXPECT_EQ (firstOrderGrid[37], 0.1);
    EXPECT_NEAR (firstOrderGrid[97], 3.1, 1e-12);
    // The comparisons are strict, so a repeated node fails as well as a pair out of order.
    for (int i = 1; i < matchedFreqs; ++i) EXPECT_GT (matchedFreqGrid[(size_t) i], matchedFreqGrid[(size_t) i - 1]);
    for (int i = 1; i < cutFreqs; ++i) EXPECT_GT (cutFreqGrid[(size_t) i], cutFreqGrid[(size_t) i - 1]);
    for (int i = 1; i < cutQs; ++i) EXPECT_GT (cutQGrid[(size_t) i], cutQGrid[(size_t) i - 1]);
}

TEST (BandDesignTables, MatchedCorrectionRecordsAtTwelveDbAndUnityQ)
{
    // The kind is the table's first index, and v holds the four stored numbers in the order dA1,
    // dA2, centreDb, upperDb. Kinds 1 and 2 have opposite level corrections: at w = 0.95 the
    // centre is -0.01123 for one and 0.01123 for the other.
    struct Record { int kind; double w, v[4]; };
    const Record records[] {
        { 0, 0.95, { 0.00225, 0.00381, 0, 0 } }, { 0, 2.0, { 0.03754, 0.02272, 0, 0 } },
        { 0, 2.6, { 0.26587, 0.09367, 0, 0 } }, { 0, 3.0, { 0.51393, 0.18137, 0, 0 } },
        { 1, 0.95, { 0.0011, -0.0013, -0.01123, 0.00607 } }, { 1, 2.0, { 0.00714, -0.00663, -0.22871, 0.01366 } },
        { 1, 2.6, { 0.01429, -0.01629, -0.53996, 0.00788 } }, { 1, 3.0, { 0.01833, -0.02757, -0.35868, 0.00205 } },
        { 2, 0.95, { 0.0076, -0.00349, 0.01123, -0.00607 } }, { 2, 2.0, { 0.09848, -0.01984, 0.22871, -0.01366 } },
        { 2, 2.6, { 0.1824, -0.03549, 0.53996, -0.00788 } }, { 2, 3.0, { 0.23116, -0.04981, 0.35868, -0.00205 } },
        { 3, 0.95, { 0.02794, -0.00876, 0, -0.01385 } }, { 3, 2.0, { 0.21123, -0.04963, 0.07351, -0.01612 } },
        { 3, 2.6, { 0.31953, -0.05367, 0.68661, -0.00725 } }, { 3, 3.0, { 0.36053, -0.055, 0.52311, -0.00178 } } };
    const int r = indexOf (matchedGainGrid.data(), matchedGains, 12.0), q = indexOf (matchedQGrid.data(), matchedQs, 1.0);
    for (const auto& rec : records)
    {
        const int j = indexOf (matchedFreqGrid.data(), matchedFreqs, rec.w);
        ASSERT_GE (j, 0);
        // The table stores floats, so the expected double is narrowed first; without the cast most
        // of these decimals would never compare equal.
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ (matchedCorrection[rec.kind][j][r][q][v], (float) rec.v[v]) << rec.kind << " " << rec.w << " " << v;
        // The lookup at the node returns the record.
        const auto c = lookupMatchedCorrection (rec.kind, 12.0, 1.0, matchedFreqGrid[(size_t) j]);
        // Matching each named field to its slot ties the lookup's result to the table's storage
        // order, so swapping two columns on one side alone fails here.
        EXPECT_NEAR (c.dA1, rec.v[0], 1e-6);
        EXPECT_NEAR (c.dA2, rec.v[1], 1e-6);
        EXPECT_NEAR (c.centreDb, rec.v[2], 1e-6);
        EXPECT_NEAR (c.upperDb, rec.v[3], 1e-6);
    }
    // The Bell keeps its level targets everywhere; the shelves' level corrections mirror.
    for (int j = 0; j < matchedFreqs; ++j)
        for (int g = 0; g < matchedGains; ++g)
            for (int i = 0; i < matchedQs; ++i)
            {
                // Slots 2 and 3 are the level corrections. ASSERT ends the test at the first bad
                // entry instead of reporting one failure for each node.
                ASSERT_EQ (matchedCorrection[0][j][g][i][2], 0.0f);
                ASSERT_EQ (matchedCorrection[0][j][g][i][3], 0.0f);
            }
    EXPECT_EQ (matchedCorrection[0][0][5][5][0], 0.0f);   // nothing to correct at DC
}

TEST (BandDesignTables, FlatTiltSectionEntries)
{
    struct Entry { double rate, tilt, v[4]; };
    const Entry entries[] {
        { 44100, 0.25, { 0.0417298, -0.0994348, 0.0485311, -0.0980355 } },
        { 44100, 6, { -0.0351641, -0.115002, 0.127765, -0.0813442 } },
        { 44100, 30, { -0.197938, -0.239707, 0.581925, 0.035203 } },
        { 48000, 0.25, { -0.0191736, -0.100062, -0.012174, -0.0989027 } },
        { 48000, 6, { -0.0983424, -0.112503, 0.0693864, -0.0846478 } },
        { 48000, 30, { -0.237353, -0.240906, 0.567437, 0.0324179 } },
        { 192000, 0.25, { -0.919764, 0.123854, -0.911101, 0.119137 } },
        { 192000, 6, { -1.01813, 0.180827, -0.810728, 0.0683027 } },
        { 192000, 30, { -1.04966, 0.143547, -0.0692185, -0.0321086 } } };
    for (const auto& e : entries)
    {
        const int r = indexOf (tiltRateGrid.data(), tiltRates, e.rate), t = indexOf (tiltAmountGrid.data(), tiltAmounts, e.tilt);
        ASSERT_GE (r, 0);
        ASSERT_GE (t, 0);
        double looked[4];
        lookupFlatTiltSection (e.rate, e.tilt, looked);
        for (int v = 0; v < 4; ++v)
        {
            // The stored entry and the lookup are checked side by side: if only the second fails,
            // the table is intact and the lookup has changed.
            EXPECT_EQ (flatTiltSections[r][t][v], (float) e.v[v]);
            EXPECT_NEAR (looked[v], e.v[v], 1e-6);
        }
    }
    // Below 0.25 dB the section fades towards the identity.
    double tiny[4], quarter[4];
    // The fade is linear in the tilt: 0.125 dB is half of 0.25 dB, so the first number goes from
    // -0.0191736 to about -0.0095868. All four reach zero together at no tilt.
    lookupFlatTiltSection (48000, 0.125, tiny);
    lookupFlatTiltSection (48000, 0.25, quarter);
    for (int v = 0; v < 4; ++v)
        EXPECT_NEAR (tiny[v], 0.5 * quarter[v], 1e-9);
}

TEST (BandDesignTables, FirstOrderSectionRows)
{
    const double rows[][6] {
        { 0.0004, -1.78823e-09, -0.960834, -1, -0.179844, -0.960834 },
        { 0.25, -2.57776e-06, -0.586373, -0.667164, -0.091036, -0.585711 },
        { 1.25, -0.00140731, -0.599643, -0.667164, -0.091036, -0.585711 },
        { 2.25, -0.0096323, -0.618487, -0.667164, -0.091036, -0.585711 },
        { 3.1, -0.0214164, -0.631495, -0.667164, -0.091036, -0.585711 } };
    for (const auto& row : rows)
    {
        int r = -1;
        // The scan reads the w column of the table itself, whose entries are doubles, so indexOf
        // with its float grid does not fit. The 1e-9 tolerance stays far below the smallest w,
        // 0.0004.
        for (int k = 0; k < firstOrderRows; ++k)
            if (std::abs (firstOrderCutTable[k][0] - row[0]) < 1e-9)
                r = k;
        ASSERT_GE (r, 0) << row[0];
        for (int v = 0; v < 6; ++v)
            EXPECT_EQ (firstOrderCutTable[r][v], row[v]) << row[0] << " " << v;
    }
    // Every row's w column is the fixed grid.
    for (int k = 0; k < firstOrderRows; ++k)
        EXPECT_NEAR (firstOrderCutTable[k][0], firstOrderGrid[(size_t) k], 1e-12);
}

TEST (BandDesignTables, FirstOrderRowsKeepTheHighCutOnTheAnalogCurveAtTheTop)
{
    // Above the deep-bass row the High cut's first-order section meets the analog
    // first-order low-pass exactly at 0.9 pi and at Nyquist.
    const double pi = 3.14159265358979323846;
    // Row 0 is the deep-bass row and is left out, because the match at the top is only required
    // above it.
    for (int k = 1; k < firstOrderRows; ++k)
    {
        const double w0 = firstOrderGrid[(size_t) k];
        // Column 0 is w, so the section's five numbers start at column 1; false selects the High
        // cut.
        const auto c = designFirstOrderCutSection (false, w0, &firstOrderCutTable[k][1]);
        for (double w : { 0.9 * pi, pi })
        {
            // A first-order low-pass has squared magnitude 1 / (1 + (w/w0)^2). With w0 = 3.1 and w
            // = pi that is 1 / 2.027, about -3.07 dB.
            const double analog = -10 * std::log10 (1 + (w / w0) * (w / w0));
            EXPECT_NEAR (10 * std::log10 (sectionMagnitudeSquared (c, w)), analog, 2e-4) << w0;
        }
    }
}

TEST (BandDesignTables, HighCutSegmentEdges)
{
    struct Row { double q, e0, e1; };
    const Row rows[] { { 0.018, 0.0519134, 0.0708585 }, { 0.45, 1.4213040, 1.9728080 }, { 28.0, 13.2060099, 20.5364399 } };
    for (const auto& row : rows)
    {
        const int j = indexOf (cutQGrid.data(), cutQs, row.q);
        ASSERT_GE (j, 0);
        EXPECT_EQ (highCutEdgeCount[j], 2);
        EXPECT_EQ (highCutEdges[j][0], (float) row.e0);
        EXPECT_EQ (highCutEdges[j][1], (float) row.e1);
    }
    for (int j = 0; j < cutQs; ++j)
    {
        // Both edges have to be in use at each Q before their order means anything.
        EXPECT_EQ (highCutEdgeCount[j], 2);
        EXPECT_LT (highCutEdges[j][0], highCutEdges[j][1]);
    }
}

TEST (BandDesignTables, FittedCorrectionsBringTheSectionsCloserToTheirPrototypes)
{
    // A High cut pair at Q 3 near the top: the fitted nudges against the plain matched
    // section, error in dB against the analog pair from a tenth of the corner to Nyquist.
    const double pi = 3.14159265358979323846;
    for (double w0 : { 1.5, 2.2, 2.7 })
    {
        const double q = 3.0;
        const auto corr = lookupCutCorrection (false, w0, q);
        const auto fitted = designMatchedCutSection (false, w0, q, corr[0], corr[1], corr[2]);
        // Zero nudges give the plain matched section, the baseline the fitted one has to beat.
        const auto plain = designMatchedCutSection (false, w0, q, 0, 0, 0);
        // Both designs can come back empty, so they are tested before the loop dereferences them.
        ASSERT_TRUE (fitted && plain);
        double errFitted = 0, errPlain = 0;
        for (double w = 0.1 * w0; w < pi; w *= 1.02)
        {
            const double x = w / w0, u = 1 - x * x;
            // This is the second-order low-pass in dB. At the corner x = 1 and u = 0, which leaves
            // 1/q^2 = 1/9, a peak of about +9.5 dB.
            const double analog = -10 * std::log10 (u * u + x * x / (q * q));
            errFitted = std::max (errFitted, std::abs (10 * std::log10 (sectionMagnitudeSquared (*fitted, w)) - analog));
            errPlain = std::max (errPlain, std::abs (10 * std::log10 (sectionMagnitudeSquared (*plain, w)) - analog));
        }
        // The two worst errors are compared, so a fit that improves the average but has a larger
        // peak error fails.
        EXPECT_LT (errFitted, errPlain) << w0;
    }
}
