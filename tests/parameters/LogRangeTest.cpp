/*
 * Checks the logarithmic taper on two levels: first the bare functions and the range that
 * makeLogRange returns, then the same behaviour through parameters taken from a LayoutHost. Most
 * mapping results are compared with the closed form position = ln(v / start) / ln(end / start),
 * worked out with the standard library and not with the helpers under test. The logParams table
 * ties parameter IDs to their ranges, so a start, end or step changed in the layout has to change
 * there too.
 */
#include "LayoutHost.h"

#include "parameters/LogRange.h"

#include <gtest/gtest.h>

#include <cmath>

using layoutTest::LayoutHost;
using layoutTest::plainDefault;

TEST (LogRange, MapsEqualStepsToEqualRatios)
{
    const auto r = makeLogRange (10.0f, 30000.0f, 0.1f);
    EXPECT_NEAR (r.convertFrom0to1 (0.5f), std::sqrt (10.0f * 30000.0f), 0.01f);   // 547.7 Hz
    EXPECT_NEAR (r.convertTo0to1 (1000.0f), std::log (100.0f) / std::log (3000.0f), 1.0e-6f);   // 0.5752
    EXPECT_NEAR (r.convertTo0to1 (1000.0f), 0.5752f, 1.0e-4f);
    EXPECT_FLOAT_EQ (r.convertFrom0to1 (0.0f), 10.0f);
    EXPECT_NEAR (r.convertFrom0to1 (1.0f), 30000.0f, 0.01f);
    EXPECT_FLOAT_EQ (r.interval, 0.1f);
    // In a plain JUCE range a skew of 1 means a linear mapping, so the curve seen above has to
    // come from the range's own conversion functions.
    EXPECT_FLOAT_EQ (r.skew, 1.0f);
}

// The logarithm of -5 does not exist and would give NaN, which equals nothing and fails EXPECT_EQ,
// so low input must be caught before it can reach the result.
TEST (LogRange, OutOfRangeValuesClampToTheEnds)
{
    EXPECT_EQ (logRangeTo0To1 (10.0f, 30000.0f, 1.0f), 0.0f);
    EXPECT_EQ (logRangeTo0To1 (10.0f, 30000.0f, -5.0f), 0.0f);
    EXPECT_EQ (logRangeTo0To1 (10.0f, 30000.0f, 1.0e6f), 1.0f);
    EXPECT_NEAR (logRangeFrom0To1 (0.025f, 40.0f, 1.0f), 40.0f, 1.0e-4f);
}

// Positions are i / 64, which a float holds exactly, so a difference at the end comes from the
// conversions and not from the input.
TEST (LogRange, RoundTripsThroughTheNormalisedValue)
{
    struct Case { float start, end, step; };
    const Case cases[] { { 10, 30000, 0.1f }, { 0.025f, 40, 0.001f }, { 0.02f, 20, 0.001f }, { 0.05f, 4, 0.01f } };
    for (const auto& c : cases)
    {
        const auto r = makeLogRange (c.start, c.end, c.step);
        for (int i = 0; i <= 64; ++i)
        {
            const float p = (float) i / 64.0f;
            const float v = r.convertFrom0to1 (p);
            EXPECT_NEAR (r.convertTo0to1 (v), p, 2.0e-6f) << c.start << ".." << c.end << " at " << p;
            // Values on the grid come back unchanged after a trip through the host value.
            const float onGrid = r.snapToLegalValue (v);
            // The tolerance grows with the value because a fixed error in position is a fixed
            // ratio in value: on 10..30000 a slip of 1e-7 moves 10000 by about 0.008 but 10 by
            // only 0.000008.
            EXPECT_NEAR (r.convertFrom0to1 (r.convertTo0to1 (onGrid)), onGrid, onGrid * 2.0e-6f);
        }
    }
}

// The grid is counted from zero, not from the start. -1.25 is -2.5 steps of 0.5, which rounds away
// from zero to -3 and gives -1.5; counted from -10 it would be 17.5 steps, round to 18 and give
// -1.0.
TEST (LogRange, SnapRoundsHalvesAwayFromZeroThenClamps)
{
    // Steps and values exactly representable in binary, so the halves are true halves.
    EXPECT_EQ (snapToStep (-10.0f, 10.0f, 1.25f, 0.5f), 1.5f);
    EXPECT_EQ (snapToStep (-10.0f, 10.0f, -1.25f, 0.5f), -1.5f);
    EXPECT_EQ (snapToStep (-10.0f, 10.0f, 0.125f, 0.25f), 0.25f);
    EXPECT_EQ (snapToStep (-10.0f, 10.0f, -0.125f, 0.25f), -0.25f);
    EXPECT_EQ (snapToStep (-10.0f, 10.0f, 1.2f, 0.5f), 1.0f);

    // Round first, clamp second: a start off the grid still snaps to itself.
    EXPECT_FLOAT_EQ (snapToStep (0.025f, 40.0f, 0.025f, 0.001f), 0.025f);
    // 0.0254 is 25.4 steps and rounds to 25. Two lines down, 0.0001 is 0.1 steps, rounds to 0 and
    // is then lifted to the start.
    EXPECT_FLOAT_EQ (snapToStep (0.025f, 40.0f, 0.0254f, 0.001f), 0.025f);
    EXPECT_FLOAT_EQ (snapToStep (0.025f, 40.0f, 40.0004f, 0.001f), 40.0f);
    EXPECT_FLOAT_EQ (snapToStep (0.025f, 40.0f, 0.0001f, 0.001f), 0.025f);
    EXPECT_FLOAT_EQ (snapToStep (10.0f, 30000.0f, 10.0f, 0.1f), 10.0f);
    EXPECT_FLOAT_EQ (snapToStep (0.3f, 40.0f, 0.2f, 0.5f), 0.3f);   // 0.2 rounds to 0, then clamps up

    // The range object must snap by the same rule, since parameters convert their values through
    // it.
    const auto r = makeLogRange (0.025f, 40.0f, 0.001f);
    EXPECT_FLOAT_EQ (r.snapToLegalValue (0.0254f), 0.025f);
    EXPECT_FLOAT_EQ (r.snapToLegalValue (40.0004f), 40.0f);
}

namespace
{
    // One expected log range. The start must be above zero, because the mapping divides by it and
    // takes a logarithm.
    struct LogParam
    {
        // The whole ID for a global; otherwise the part that bandParamId or bayParamId completes.
        const char* suffix;
        enum Scope { band, global, bay } scope;
        float start, end, step;
    };

    const LogParam logParams[] {
        { "freq", LogParam::band, 10, 30000, 0.1f },
        { "q", LogParam::band, 0.025f, 40, 0.001f },
        { "dyn_att", LogParam::band, 0.5f, 200, 0.1f },
        { "dyn_rel", LogParam::band, 5, 2000, 1 },
        { "sc_lo", LogParam::band, 10, 20000, 0.1f },
        { "sc_hi", LogParam::band, 10, 20000, 0.1f },
        { "lfo_rate", LogParam::band, 0.02f, 20, 0.001f },
        { "adv_slope", LogParam::band, 2, 2000, 0.1f },
        { "adv_space", LogParam::band, 0.05f, 4, 0.01f },
        { "mask_att", LogParam::global, 0.5f, 200, 0.1f },
        { "mask_rel", LogParam::global, 10, 2000, 1 },
        { "res_att", LogParam::global, 0.5f, 200, 0.1f },
        { "res_rel", LogParam::global, 10, 2000, 1 },
        { "res_lo", LogParam::global, 20, 20000, 0.1f },
        { "res_hi", LogParam::global, 20, 20000, 0.1f },
        { "mask_lo", LogParam::global, 20, 20000, 0.1f },
        { "mask_hi", LogParam::global, 20, 20000, 0.1f },
        { "env_lo", LogParam::global, 20, 20000, 0.1f },
        { "env_hi", LogParam::global, 20, 20000, 0.1f },
        { "env_att", LogParam::global, 0.5f, 500, 0.1f },
        { "env_rel", LogParam::global, 5, 3000, 1 },
        { "c_att", LogParam::bay, 0.1f, 300, 0.01f },
        { "c_rel", LogParam::bay, 5, 3000, 0.1f },
        { "m_x1", LogParam::bay, 20, 20000, 0.1f },
        { "m_x2", LogParam::bay, 20, 20000, 0.1f },
        { "m_x3", LogParam::bay, 20, 20000, 0.1f },
        { "m1_att", LogParam::bay, 0.25f, 250, 0.01f },
        { "m2_att", LogParam::bay, 0.25f, 250, 0.01f },
        { "m3_att", LogParam::bay, 0.25f, 250, 0.01f },
        { "m4_att", LogParam::bay, 0.25f, 250, 0.01f },
        { "m1_rel", LogParam::bay, 25, 2500, 0.1f },
        { "m2_rel", LogParam::bay, 25, 2500, 0.1f },
        { "m3_rel", LogParam::bay, 25, 2500, 0.1f },
        { "m4_rel", LogParam::bay, 25, 2500, 0.1f },
    };
}

TEST (LogRange, BuiltParametersUseTheLogTaper)
{
    const auto& host = LayoutHost::forEdition (1);
    for (const auto& lp : logParams)
    {
        juce::StringArray ids;
        switch (lp.scope)
        {
            // Indices are zero-based, so these are bands 1, 38 and 100: both ends and one from
            // between.
            case LogParam::band:   ids = { bandParamId (0, lp.suffix), bandParamId (37, lp.suffix), bandParamId (99, lp.suffix) }; break;
            case LogParam::bay:    ids = { bayParamId (0, lp.suffix), bayParamId (7, lp.suffix) }; break;
            case LogParam::global: ids = { lp.suffix }; break;
        }

        for (const auto& id : ids)
        {
            SCOPED_TRACE (id);
            auto* p = host.byId (id);
            // Ends the whole test at the first missing ID, because p is dereferenced below.
            ASSERT_NE (p, nullptr);
            const auto& r = p->getNormalisableRange();
            EXPECT_FLOAT_EQ (r.start, lp.start);
            EXPECT_FLOAT_EQ (r.end, lp.end);
            EXPECT_FLOAT_EQ (r.interval, lp.step);

            // Through the parameter itself: the middle is the geometric mean (snapped to the
            // step by the host's view of the value) and a quarter is the 4th root of the ratio.
            const float mid = lp.start * std::sqrt (lp.end / lp.start);
            // Half a step covers the snapping and the relative term covers float rounding. For
            // "freq" that allows 0.05 + 0.0055 around 547.7.
            EXPECT_NEAR (p->convertFrom0to1 (0.5f), mid, lp.step * 0.5f + mid * 1.0e-5f);
            const float quarter = lp.start * std::pow (lp.end / lp.start, 0.25f);
            // Half a step turned into an error in position by the slope of the log curve. For
            // "freq" the quarter point is 74.0, so this is 0.05 / (74.0 * 8.006) = 0.000084.
            const float snapError = 0.5f * lp.step / (quarter * std::log (lp.end / lp.start));
            EXPECT_NEAR (p->convertTo0to1 (quarter), 0.25f, snapError + 1.0e-5f);
            EXPECT_EQ (p->convertTo0to1 (lp.start * 0.5f), 0.0f);
            EXPECT_EQ (p->convertTo0to1 (lp.end * 2.0f), 1.0f);
        }
    }
}

// The step is 0.001, so 1.0004 and 1.0006 lie on either side of the halfway point 1.0005 and must
// part.
TEST (LogRange, BandQSnapsToItsGrid)
{
    auto* q = LayoutHost::forEdition (1).byId ("b1_q");
    ASSERT_NE (q, nullptr);
    const auto& r = q->getNormalisableRange();
    EXPECT_FLOAT_EQ (r.snapToLegalValue (0.0254f), 0.025f);
    EXPECT_FLOAT_EQ (r.snapToLegalValue (40.0004f), 40.0f);
    EXPECT_FLOAT_EQ (r.snapToLegalValue (1.0004f), 1.0f);
    EXPECT_FLOAT_EQ (r.snapToLegalValue (1.0006f), 1.001f);
}
