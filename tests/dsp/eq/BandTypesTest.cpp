#include "BandDesignTestUtils.h"

#include "dsp/eq/BandTypes.h"

#include <gtest/gtest.h>

#include <limits>

TEST (BiquadRecords, ResetCascadeIsUnityEverywhereWithOneSection)
{
    BiquadCascade c;
    c.sections[3] = { 2.0, 1.0, 0.5, 0.1, 0.2 };
    c.count = 7;
    c.reset();
    EXPECT_EQ (c.count, 1);
    EXPECT_TRUE (bandtest::isReset (c));
    for (double f : { 0.0, 10.0, 1000.0, 12000.0, 24000.0 })
    {
        const auto h = cascadeResponseAt (c, f, 48000.0);
        EXPECT_EQ (h.real(), 1.0);
        EXPECT_EQ (h.imag(), 0.0);
    }
}

TEST (BiquadRecords, IdentitySectionAndStateClearing)
{
    const BiquadCoeffs c;
    EXPECT_EQ (c.b0, 1.0);
    EXPECT_EQ (c.b1 + c.b2 + c.a1 + c.a2, 0.0);

    SectionState s { 0.5, -0.25 };
    clearSectionState (s);
    EXPECT_EQ (s.s1, 0.0);
    EXPECT_EQ (s.s2, 0.0);

    const BandFilterSlot slot;
    EXPECT_EQ (slot.designIndex, -1);
    EXPECT_EQ (slot.frequency, 1000.0);
    EXPECT_EQ (slot.gain, 1.0);
    EXPECT_TRUE (bandtest::isReset (slot.cascades[0]));
    EXPECT_TRUE (bandtest::isReset (slot.cascades[1]));
}

TEST (BandTypes, WhichShapesTakeGain)
{
    struct Case { int code; bool ignores; };
    const Case cases[] {
        { 0, false }, { 1, false }, { 2, false }, { 3, true }, { 4, true }, { 5, true }, { 6, true },
        { 7, false }, { 8, false }, { 9, true }, { 10, false }, { 42, false }, { 99, false }, { -1, false },
        // creative models: gainless resonant filters, gain-taking shelves, peaks, tilts and "Gain"
        { 101, true }, { 105, true }, { 108, true }, { 112, false }, { 113, false }, { 116, false },
        { 118, true }, { 122, false }, { 124, true }, { 133, false }, { 134, true }, { 135, false },
        { 136, true }, { 160, false } };
    for (const auto& c : cases)
        EXPECT_EQ (bandTypeIgnoresGain (c.code), c.ignores) << "shape " << c.code;
}

TEST (BandTypes, OnlyTheTwoCutsAreCuts)
{
    for (int code = -2; code < 170; ++code)
        EXPECT_EQ (isCutBandType (code), code == 3 || code == 4) << code;
}

TEST (BandTypes, RegionOfEachShape)
{
    // Written as numbers on purpose: the band saturation and the band widener take the
    // region as these numbers.
    struct Case { int code; int region; };
    const Case cases[] {
        { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 2 }, { 4, 3 }, { 5, 1 }, { 6, 1 }, { 7, 0 }, { 8, 0 }, { 9, 1 },
        { 10, 1 }, { 99, 1 }, { -1, 1 }, { 100, 0 }, { 101, 0 }, { 135, 0 }, { 160, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (bandRegion (c.code), c.region) << "shape " << c.code;
}

TEST (BandTypes, SlopeTablesAndClamping)
{
    const int orders[] { 1, 2, 3, 4, 6, 8, 12, 16, 5, 7, 10, 14, 0, 0, 0, 0, 0, 0 };
    const double db[] { 6, 12, 18, 24, 36, 48, 72, 96, 30, 42, 60, 84, 3, 9, 15, 21, 27, 0 };
    for (int i = 0; i < cutSlopeCount; ++i)
    {
        EXPECT_EQ (cutSlopeOrders[(size_t) i], orders[i]);
        EXPECT_EQ (cutSlopeDbPerOct[(size_t) i], db[i]);
        if (orders[i] > 0)   // integer orders are 6 dB/oct per order
        {
            EXPECT_EQ (orders[i] * 6.0, db[i]);
        }
    }
    EXPECT_EQ (clampSlopeIndex (18), 17);
    EXPECT_EQ (clampSlopeIndex (1000), 17);
    EXPECT_EQ (clampSlopeIndex (-1), 0);
    EXPECT_EQ (clampSlopeIndex (9), 9);
}

TEST (BandTypes, DbToGainAboveFloor)
{
    EXPECT_EQ (dbToGainAbove (-100.0f, -100.0f), 0.0f);
    EXPECT_EQ (dbToGainAbove (-120.0f, -100.0f), 0.0f);
    EXPECT_EQ (dbToGainAbove (0.0f, -100.0f), 1.0f);
    EXPECT_EQ (dbToGainAbove (std::numeric_limits<float>::quiet_NaN(), -100.0f), 0.0f);
    EXPECT_NEAR (dbToGainAbove (-6.0f, -100.0f), 0.501187f, 1e-6f);
    EXPECT_NEAR (dbToGainAbove (-23.9f, -24.0f), 0.0638263f, 1e-6f);
    EXPECT_NEAR (dbToGainAbove (20.0f, -24.0f), 10.0f, 1e-5f);
}

// A band's shape code from its raw "cust", "adv" and "type" values: the drawn filter wins,
// then a creative model (truncated, clamped to 1..35), then the basic type.
TEST (BandShapeCode, CustomThenCreativeModelThenBasicType)
{
    struct Case { float cust, adv, type; int code; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] {
        // every basic type with no model and no drawn filter
        { 0, 0, 0, BandShape::bell }, { 0, 0, 1, BandShape::lowShelf }, { 0, 0, 2, BandShape::highShelf },
        { 0, 0, 3, BandShape::lowCut }, { 0, 0, 4, BandShape::highCut }, { 0, 0, 5, BandShape::notch },
        { 0, 0, 6, BandShape::bandPass }, { 0, 0, 7, BandShape::tiltShelf }, { 0, 0, 8, BandShape::flatTilt },
        { 0, 0, 9, BandShape::allPass },
        { 0, 0, 7.9f, 7 },                 // the type is truncated, not rounded
        // creative model edges: 0 is none, 1 and 35 the ends, 36 clamps to 35
        { 0, 1, 4, 101 }, { 0, 1.9f, 4, 101 }, { 0, 35, 4, 135 }, { 0, 36, 4, 135 }, { 0, 1.0e9f, 4, 135 },
        { 0, 0.9f, 4, 4 },                 // truncated to 0: the basic type
        { 0, -3, 2, 2 },                   // negative clamps to 0
        { 0, nan, 5, 5 },                  // a NaN model reads as none
        // the drawn filter wins whatever the model and type
        { 1, 0, 0, 160 }, { 1, 36, 7, 160 }, { 0.51f, 12, 3, 160 },
        { 0.5f, 12, 3, 112 },              // exactly 0.5 is off
    };
    for (const auto& c : cases)
        EXPECT_EQ (bandShapeCode (c.cust, c.adv, c.type), c.code) << c.cust << " " << c.adv << " " << c.type;
}
