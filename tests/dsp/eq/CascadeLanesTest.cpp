// A band's cascade over one or two lanes: the two channels of a Stereo band must sound
// exactly as each channel would alone, moving or not.

#include "dsp/eq/CascadeLanes.h"
#include "dsp/eq/BasicShapeDesign.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    BiquadCascade bells (double frequency, double gainDb)
    {
        BiquadCascade c;
        c.count = 3;
        for (int s = 0; s < c.count; ++s)
            c.sections[(size_t) s] = designBellSection (48000.0, frequency * (s + 1), gainDb, 0.7 + s);
        return c;
    }
}

TEST (CascadeLanes, TwoLanesMatchEachLaneAloneBitForBit)
{
    const auto from = bells (300.0, -6.0), to = bells (900.0, 9.0);
    for (const BiquadCascade* previous : { (const BiquadCascade*) nullptr, &from })
    {
        SectionState pairStates[2][BiquadCascade::maxSections] {}, aloneStates[2][BiquadCascade::maxSections] {};
        for (int block = 0; block < 4; ++block)
        {
            constexpr int m = 16;
            double left[m], right[m], leftAlone[m], rightAlone[m];
            for (int j = 0; j < m; ++j)
            {
                left[j] = leftAlone[j] = std::sin (0.3 * (block * m + j)) + (j == 0 ? 1.0 : 0.0);
                right[j] = rightAlone[j] = std::cos (0.17 * (block * m + j)) - 0.5;
            }

            SectionState* const pair[2] { pairStates[0], pairStates[1] };
            double* const signals[2] { left, right };
            runCascadeLanes<2> (to, previous, pair, signals, m);

            for (int lane = 0; lane < 2; ++lane)
            {
                SectionState* const one[1] { aloneStates[lane] };
                double* const signal[1] { lane == 0 ? leftAlone : rightAlone };
                runCascadeLanes<1> (to, previous, one, signal, m);
            }

            for (int j = 0; j < m; ++j)
            {
                EXPECT_EQ (left[j], leftAlone[j]) << "block " << block << " sample " << j;
                EXPECT_EQ (right[j], rightAlone[j]) << "block " << block << " sample " << j;
            }
        }
    }
}

TEST (CascadeLanes, AMovingDesignStartsNearTheOldAndEndsOnTheNew)
{
    // A unity section moving to a gain of 2 over four samples: the input 1 comes out as
    // the gain at each sample's fraction, (j + 1) / 4 of the way.
    BiquadCascade unity, doubled;
    doubled.sections[0] = BiquadCoeffs { 2.0, 0.0, 0.0, 0.0, 0.0 };
    SectionState states[1][BiquadCascade::maxSections] {};
    double x[4] { 1.0, 1.0, 1.0, 1.0 };
    SectionState* const lane[1] { states[0] };
    double* const signal[1] { x };
    runCascadeLanes<1> (doubled, &unity, lane, signal, 4);
    EXPECT_EQ (x[0], 1.25);
    EXPECT_EQ (x[1], 1.5);
    EXPECT_EQ (x[2], 1.75);
    EXPECT_EQ (x[3], 2.0);
}
