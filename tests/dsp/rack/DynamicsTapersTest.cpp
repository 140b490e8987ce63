/*
 * Checks the functions and tables that turn a knob position of 0 to 1 into a gain, ratio,
 * threshold or filter frequency for four rack modules. The tests pin table entries, then read the
 * tapers at those points, partway between them and, for several, beyond the knob's ends, where the
 * end value must hold. The RMS 160 and Tube 1B tapers are also swept with one shared helper that
 * looks for a move in the wrong direction, while the GB-4K and FC-670 tables are compared entry by
 * entry.
 */
#include "dsp/rack/Fc670Tapers.h"
#include "dsp/rack/Gb4kTapers.h"
#include "dsp/rack/Rms160Tapers.h"
#include "dsp/rack/Tube1bTapers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    /** Walks a knob from 0 to 1 in fine steps and reports the first place where the
        taper moves against the given direction. */
    template <typename Taper>
    double firstReversal (Taper&& taper, int direction)
    {
        constexpr int steps = 20000;
        double previous = taper (0.0);
        for (int k = 1; k <= steps; ++k)
        {
            const double knob = (double) k / steps;
            const double v = taper (knob);
            // Direction is 1 for a rising taper and -1 for a falling one. Equal neighbours give 0
            // and pass, so flat stretches are allowed.
            if (direction * (v - previous) < 0.0)
                return knob;
            previous = v;
        }
        // No reversal found. A reported knob is at least 1 / 20000, so callers can test for a
        // negative result.
        return -1.0;
    }

    // GB-4K side-chain filter ------------------------------------------------------------

    TEST (Gb4kSideChain, StepTablesHaveTheirShape)
    {
        // Asserted rather than expected, because the fixed indices below run up to 159.
        ASSERT_EQ (gb4kScThresholds.size(), 160u);
        EXPECT_EQ (gb4kScThresholds.front(), 0.0);
        EXPECT_DOUBLE_EQ (gb4kScThresholds[38], 0.395);
        EXPECT_DOUBLE_EQ (gb4kScThresholds[39], 0.4);
        EXPECT_DOUBLE_EQ (gb4kScThresholds.back(), 1.0);
        EXPECT_EQ (gb4kScFrequencies.front(), 0.0);
        EXPECT_EQ (gb4kScFrequencies[1], 20.0);
        EXPECT_EQ (gb4kScFrequencies[39], 58.0);
        EXPECT_EQ (gb4kScFrequencies[40], 60.0);
        EXPECT_EQ (gb4kScFrequencies.back(), 500.0);
        for (size_t k = 1; k < 160; ++k)
        {
            EXPECT_GT (gb4kScThresholds[k], gb4kScThresholds[k - 1]) << k;
            EXPECT_GT (gb4kScFrequencies[k], gb4kScFrequencies[k - 1]) << k;
        }
    }

    TEST (Gb4kSideChain, EachStepStartsAtItsThreshold)
    {
        for (size_t k = 1; k < 160; ++k)
        {
            EXPECT_EQ (gb4kSideChainFilterFreq (gb4kScThresholds[k]), gb4kScFrequencies[k]) << k;
            // The filter moves in steps without blending: 0.4 reads entry 39, 58 Hz, while 0.39999
            // still reads entry 38.
            EXPECT_EQ (gb4kSideChainFilterFreq (gb4kScThresholds[k] - 0.00001), gb4kScFrequencies[k - 1]) << k;
        }
    }

    TEST (Gb4kSideChain, EndsAndOutsideTheKnob)
    {
        EXPECT_EQ (gb4kSideChainFilterFreq (0.0), 0.0);
        EXPECT_EQ (gb4kSideChainFilterFreq (0.0399), 0.0);
        EXPECT_EQ (gb4kSideChainFilterFreq (1.0), 500.0);
        EXPECT_EQ (gb4kSideChainFilterFreq (-1.0), 0.0);
        EXPECT_EQ (gb4kSideChainFilterFreq (2.0), 500.0);
        // A position stored in single precision lands on its step too.
        EXPECT_EQ (gb4kSideChainFilterFreq ((double) 0.405f), 60.0);
    }

    // RMS 160 compression ------------------------------------------------------------------

    TEST (Rms160Compression, AmountHitsEveryTablePoint)
    {
        for (int k = 0; k <= 20; ++k)
            EXPECT_FLOAT_EQ (rms160CompAmount ((float) k * 0.05f), rms160CompTable[k]) << k;
        // Halfway between the first two entries, so the amount is their mean, 0.10057.
        EXPECT_FLOAT_EQ (rms160CompAmount (0.025f), 0.5f * (0.00007f + 0.20107f));
        EXPECT_FLOAT_EQ (rms160CompAmount (-1.0f), 0.00007f);
        EXPECT_FLOAT_EQ (rms160CompAmount (2.0f), 1.0f);
        EXPECT_LT (firstReversal ([] (double k) { return rms160CompAmount ((float) k); }, 1), 0.0);
    }

    TEST (Rms160Compression, RatioFollowsTheAmount)
    {
        // The expected ratios agree with 1 / (1 - amount): 0.74948 gives 1 / 0.25052, about
        // 3.9917. At amount 1 that would divide by zero, hence the fixed 1.0e9 at the top.
        EXPECT_NEAR (rms160RatioFromComp (0.0f), 1.00007f, 1e-5f);
        EXPECT_NEAR (rms160RatioFromComp (0.5f), 3.99170f, 1e-3f);   // amount 0.74948
        EXPECT_EQ (rms160RatioFromComp (1.0f), 1.0e9f);
        EXPECT_EQ (rms160RatioFromComp (0.9999f), 1.0e9f);           // amount past 0.9999
        EXPECT_LT (rms160RatioFromComp (0.99f), 1000.0f);
        EXPECT_LT (firstReversal ([] (double k) { return rms160RatioFromComp ((float) k); }, 1), 0.0);
    }

    // Tube 1B ------------------------------------------------------------------------------------

    TEST (Tube1bGain, OffPositionsAreNeverBlended)
    {
        // Knob times 80 is the position in the table. Point 7 is Off and point 8 the first level,
        // so 7.4 goes to Off and 7.5 to the level; a blend at 7.5 would give about -184 dB.
        EXPECT_EQ (tube1bGainFromKnob (0.0f), -300.0f);
        EXPECT_EQ (tube1bGainFromKnob (7.4f / 80.0f), -300.0f);      // nearer the Off point
        EXPECT_EQ (tube1bGainFromKnob (7.5f / 80.0f), -68.053f);     // nearer the first level
        EXPECT_EQ (tube1bGainFromKnob (7.9f / 80.0f), -68.053f);
    }

    TEST (Tube1bGain, LevelsInterpolateBetweenPoints)
    {
        EXPECT_FLOAT_EQ (tube1bGainFromKnob (8.0f / 80.0f), -68.053f);
        EXPECT_NEAR (tube1bGainFromKnob (8.5f / 80.0f), 0.5f * (-68.053f - 31.418f), 1e-3f);
        EXPECT_NEAR (tube1bGainFromKnob (0.33027f), 0.0f, 0.05f);     // the default reads 0.0 dB
        EXPECT_FLOAT_EQ (tube1bGainFromKnob (1.0f), 27.871f);
        EXPECT_FLOAT_EQ (tube1bGainFromKnob (5.0f), 27.871f);
        EXPECT_LT (firstReversal ([] (double k) { return tube1bGainFromKnob ((float) k); }, 1), 0.0);
    }

    TEST (Tube1bThreshold, FallsFromItsFirstPointToItsLast)
    {
        EXPECT_EQ (tube1bThresholdFromKnob (0.0f), 400.0f);
        EXPECT_EQ (tube1bThresholdFromKnob (0.1249f), 400.0f);
        // Table values are shifted down by 40.97953, so the first point after the flat 400 reads
        // about 4.136.
        EXPECT_NEAR (tube1bThresholdFromKnob (0.125f), 45.116f - 40.97953f, 1e-4f);
        EXPECT_NEAR (tube1bThresholdFromKnob (0.6f), -40.97953f, 1e-4f);   // the table's 0 point
        EXPECT_NEAR (tube1bThresholdFromKnob (0.1375f), 0.5f * (45.116f + 39.107f) - 40.97953f, 1e-3f);
        EXPECT_FLOAT_EQ (tube1bThresholdFromKnob (1.0f), -53.97153f);
        // The constant 45 stands in for 400 below 0.125. It is flat and then drops to about 4.136,
        // which a falling taper may do, so the sweep really tests the range from 0.125 up.
        EXPECT_LT (firstReversal ([] (double k) { return k < 0.125 ? 45.0 : (double) tube1bThresholdFromKnob ((float) k); }, -1), 0.0);
    }

    // FC-670 side-chain filter -----------------------------------------------------------------

    TEST (Fc670SideChain, TableHoldsItsStatedEntries)
    {
        const struct { int index; float hz; } stated[] {
            { 0, 0 }, { 1, 20 }, { 2, 21 }, { 3, 21 }, { 4, 22 }, { 5, 23 }, { 6, 24 }, { 7, 24 }, { 8, 25 },
            { 50, 98 }, { 97, 453 }, { 98, 468 }, { 99, 484 }, { 100, 500 } };
        for (const auto& s : stated)
            EXPECT_EQ (fc670SidechainFrequency[s.index], s.hz) << s.index;
        for (int i = 1; i <= 100; ++i)
        {
            // Equal neighbours are allowed here, unlike in the GB-4K table: entries 2 and 3 are
            // both 21 Hz.
            EXPECT_GE (fc670SidechainFrequency[i], fc670SidechainFrequency[i - 1]) << i;
            EXPECT_EQ (fc670SidechainFrequency[i], std::round (fc670SidechainFrequency[i])) << i;
        }
    }

    TEST (Fc670SideChain, ReadsBetweenEntries)
    {
        // Knob times 100 is the table position, so 0.005 lies halfway between 0 and 20 Hz. This
        // taper blends its entries instead of stepping.
        EXPECT_FLOAT_EQ (fc670SidechainFrequencyAt (0.005f), 10.0f);   // still below the 20 Hz the filter needs
        EXPECT_FLOAT_EQ (fc670SidechainFrequencyAt (0.5f), 98.0f);
        EXPECT_FLOAT_EQ (fc670SidechainFrequencyAt (1.0f), 500.0f);
        EXPECT_FLOAT_EQ (fc670SidechainFrequencyAt (-1.0f), 0.0f);
        EXPECT_FLOAT_EQ (fc670SidechainFrequencyAt (3.0f), 500.0f);
    }
}
