/*
 * Checks the smooth curve drawn through a filter's points, then the fit that turns that curve into
 * a bank of two shelves and a row of bells. Where the fit's quality matters, the finished
 * definition is run through the band designer and its response is compared with the curve, so the
 * tests judge what would be heard and not just the stored numbers. The other tests fix the layout
 * of the bank: how many sections it gets, where they sit, and what happens with no points, too
 * little room or unusable rates. Positions are in octaves from the band's frequency.
 */
#include "presets/CustomFilterFit.h"

#include "dsp/eq/CascadeResponse.h"
#include "dsp/eq/BasicShapeDesign.h"
#include "dsp/eq/CreativeDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double fs = 48000.0, bandHz = 1000.0;

    // Keeps the points in the order given, without sorting or merging, which the test with equal x
    // values depends on.
    CustomFilterDef drawing (std::initializer_list<CustomFilterPoint> points)
    {
        CustomFilterDef d;
        for (const auto& p : points)
            d.points[(size_t) d.pointCount++] = p;
        return d;
    }

    /** What the band plays: the definition through the drawn-filter model of the band
        designer, at band gain 0 (the bank is not scaled without follow band gain). */
    double playedDbAt (const CustomFilterDef& def, double octaves)
    {
        CreativeFilterSpec spec;
        spec.model = 60;
        spec.customFilter = def;
        const auto cascade = designCreativeFilter (spec, fs, bandHz, 0.0, 1.0);
        // Octaves become a frequency by powers of two: 1 is 2000 Hz and -2 is 250 Hz for the 1000
        // Hz band.
        return cascadeMagnitudeDbAt (cascade, bandHz * std::pow (2.0, octaves), fs);
    }

    // The bank as the files and the state write it, section by section.
    juce::StringArray bankFields (const CustomFilterDef& def)
    {
        // Each piece reads type:position:gain:q, so tests can compare the rounded text instead of
        // raw floats.
        juce::StringArray sections;
        sections.addTokens (formatBank (def), " ", {});
        return sections;
    }
}

//==============================================================================
TEST (DrawnCurve, PassesThroughItsPointsAndIsFlatBeyondThem)
{
    // A fall, a rise and a level run from x 1 to 3, so each kind of segment is covered.
    const auto d = drawing ({ { -2.0f, 3.0f }, { 0.0f, -6.0f }, { 1.0f, 4.0f }, { 3.0f, 4.0f } });
    for (int i = 0; i < d.pointCount; ++i)
        EXPECT_NEAR (drawnCurveAt (d, d.points[(size_t) i].x), d.points[(size_t) i].y, 1e-5f) << i;

    // Outside the points the curve holds the level of the nearest end, so a single point gives a
    // constant and no points give 0.
    EXPECT_EQ (drawnCurveAt (d, -9.0f), 3.0f);
    EXPECT_EQ (drawnCurveAt (d, 9.0f), 4.0f);
    EXPECT_EQ (drawnCurveAt (CustomFilterDef {}, 1.0f), 0.0f);
    EXPECT_EQ (drawnCurveAt (drawing ({ { 2.0f, 5.0f } }), -3.0f), 5.0f);

    // Monotone between neighbours: no overshoot past either end of a segment, and flat
    // at the local extreme and along the level run.
    float previous = drawnCurveAt (d, 0.0f);
    // Walks the rise from -6 to 4; the small tolerance only absorbs float rounding.
    for (float x = 0.01f; x <= 1.0f; x += 0.01f)
    {
        const float y = drawnCurveAt (d, x);
        EXPECT_GE (y, previous - 1e-5f) << x;
        EXPECT_LE (y, 4.0f + 1e-5f) << x;
        previous = y;
    }
    for (float x = -2.0f; x <= 0.0f; x += 0.05f)
        EXPECT_GE (drawnCurveAt (d, x), -6.0f - 1e-5f) << x;
    // Point 1 is the lowest one. With any slope there, the curve would dip below -6 on one side of
    // it.
    EXPECT_EQ (drawnCurveTangent (d, 1), 0.0f);
    EXPECT_NEAR (drawnCurveAt (d, 2.0f), 4.0f, 1e-5f);
}

TEST (DrawnCurve, EqualXGivesTheLaterPointInsideAndTheFirstAtTheStart)
{
    // Two pairs share an x, one at the start and one inside, and each makes a segment of zero
    // width.
    const auto d = drawing ({ { -1.0f, 2.0f }, { -1.0f, 7.0f }, { 0.0f, 0.0f }, { 0.0f, 10.0f }, { 1.0f, 1.0f } });
    EXPECT_EQ (drawnCurveAt (d, -1.0f), 2.0f);
    EXPECT_EQ (drawnCurveAt (d, 0.0f), 10.0f);
}

//==============================================================================
TEST (CustomFilterFit, OnePointGivesTwoShelvesAndFourBellsAroundTheBand)
{
    auto d = drawing ({ { 0.0f, 6.0f } });
    const float residual = fitCustomFilter (d, fs, bandHz);

    // A lone point has no width, so the fit spans a quarter octave to each side. Four bells across
    // that half octave stand 0.5 / 3 = 0.16667 apart.
    ASSERT_EQ (d.bankCount, 6);
    const auto f = bankFields (d);
    EXPECT_TRUE (f[0].startsWith ("1:-0.25000:") && f[0].endsWith (":0.70710")) << f[0];
    EXPECT_TRUE (f[1].startsWith ("2:0.25000:") && f[1].endsWith (":0.70710")) << f[1];
    const char* bellPositions[] = { "-0.25000", "-0.08333", "0.08333", "0.25000" };
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_TRUE (f[j + 2].startsWith ("0:" + juce::String (bellPositions[j]) + ":")) << f[j + 2];
        EXPECT_TRUE (f[j + 2].endsWith (":5.40241")) << f[j + 2];
    }

    // The band plays the drawn level at the drawn point, and the residual says how near.
    EXPECT_NEAR (playedDbAt (d, 0.0), drawnCurveAt (d, 0.0f), 0.25);
    // The residual may not be smaller than the error at the drawn point, apart from a little
    // rounding.
    EXPECT_GE (residual, std::abs ((float) playedDbAt (d, 0.0) - 6.0f) - 1e-3f);
    EXPECT_LT (residual, 0.5f);
}

TEST (CustomFilterFit, WideDrawingGetsTwentyBellsAtItsEvenSpacing)
{
    auto d = drawing ({ { -4.0f, 0.0f }, { -3.0f, 4.0f }, { -2.0f, 6.0f }, { -1.0f, 2.0f }, { 0.0f, -5.0f },
                        { 1.0f, -3.0f }, { 2.0f, 1.0f }, { 3.0f, 5.0f }, { 4.0f, 3.0f } });
    const float residual = fitCustomFilter (d, fs, bandHz);

    ASSERT_EQ (d.bankCount, 22);
    EXPECT_EQ (d.bank[0].type, 1);
    EXPECT_EQ (d.bank[1].type, 2);
    EXPECT_FLOAT_EQ (d.bank[0].position, -4.0f);
    EXPECT_FLOAT_EQ (d.bank[1].position, 4.0f);
    for (int j = 0; j < 20; ++j)
    {
        // The shelves take slots 0 and 1, so bell j sits in slot j + 2. Twenty bells over 8
        // octaves leave 19 gaps of 8 / 19 = 0.42105.
        const auto& s = d.bank[(size_t) j + 2];
        EXPECT_EQ (s.type, 0);
        EXPECT_NEAR (s.position, -4.0 + j * 8.0 / 19.0, 1e-5) << j;
        // Wider spacing goes with a lower q: 2.12217 here, against 5.40241 for bells 0.16667
        // apart.
        EXPECT_EQ (juce::String (s.q, 5), "2.12217");
    }
    EXPECT_EQ (juce::String (d.bank[3].position - d.bank[2].position, 5), "0.42105");

    for (int i = 0; i < d.pointCount; ++i)
    {
        const auto x = d.points[(size_t) i].x;
        EXPECT_NEAR (playedDbAt (d, x), drawnCurveAt (d, x), 1.0) << "point at " << x;
    }
    EXPECT_LT (residual, 1.5f);
}

TEST (CustomFilterFit, FlatDrawingFitsZeroGains)
{
    auto d = drawing ({ { -2.0f, 0.0f }, { 1.0f, 0.0f }, { 3.0f, 0.0f } });
    // The only error left is that of the shelf designs themselves, which at 0 dB stay
    // within a hundredth of a dB of unity (their high-frequency correction).
    EXPECT_LT (fitCustomFilter (d, fs, bandHz), 0.01f);
    // More than the two shelves, so the loop below looks at bells too.
    ASSERT_GT (d.bankCount, 2);
    for (const auto& section : bankFields (d))
    {
        juce::StringArray parts;
        parts.addTokens (section, ":", {});
        // Field 2 is the gain. Compared as text, it may be off by less than the fourth decimal
        // shows, but it must not print with a minus sign.
        EXPECT_EQ (parts[2], "0.0000") << section;
    }
}

TEST (CustomFilterFit, PointsAboveTheTopOfTheRangeFitTheQuarterOctaveBelowIt)
{
    auto d = drawing ({ { 5.0f, 3.0f }, { 6.0f, 3.0f } });
    fitCustomFilter (d, fs, bandHz);
    // About 4.43 octaves, as 0.45 * 48000 is 21600 Hz; both points lie above that.
    const double hi = std::log2 (0.45 * fs / bandHz);

    // Two shelves and two bells, fewer than the four bells that the half octave around a single
    // point gets.
    ASSERT_EQ (d.bankCount, 4);
    EXPECT_NEAR (d.bank[0].position, hi - 0.25, 1e-5);
    EXPECT_NEAR (d.bank[1].position, hi, 1e-5);
}

TEST (CustomFilterFit, NoPointsEmptiesTheBankAndLayersWithoutRoomGive99)
{
    auto empty = CustomFilterDef {};
    // A leftover count, to show that the fit clears an old bank instead of leaving it.
    empty.bankCount = 5;
    EXPECT_EQ (fitCustomFilter (empty, fs, bandHz), 0.0f);
    EXPECT_EQ (empty.bankCount, 0);

    // Brickwall cuts take most of the cascade; together they leave fewer than three.
    auto crowded = drawing ({ { 0.0f, 3.0f } });
    crowded.bankCount = 4;
    crowded.layerCount = 6;
    for (auto& layer : crowded.layers)
        layer = { 3, 0.0f, 100.0f, 0.0f, 1.0f, 17 };
    // Guards the premise of the test: with 30 or more of the 32 sections taken, at most two are
    // left.
    ASSERT_GE (6 * designBasicBandFilter (3, fs, bandHz, 0.0, 1.0, 17).count, 30);

    // 99 is returned as a fixed value here, not measured. The bank is emptied, but the layers stay
    // as they were.
    EXPECT_EQ (fitCustomFilter (crowded, fs, bandHz), 99.0f);
    EXPECT_EQ (crowded.bankCount, 0);
    EXPECT_EQ (crowded.layerCount, 6);
}

TEST (CustomFilterFit, LayersShrinkTheBellRow)
{
    auto d = drawing ({ { -4.0f, 2.0f }, { 4.0f, -2.0f } });
    d.layerCount = 1;
    d.layers[0] = { 3, -3.0f, 100.0f, 0.0f, 1.0f, 16 };   // a 96 dB/oct low cut
    // The layer sits 3 octaves below the band, so it is designed at 1000 / 8 = 125 Hz. The table
    // turns the layer's slope number into the one the designer takes.
    const int used = designBasicBandFilter (3, fs, bandHz / 8.0, 0.0, 1.0, layerSlopeIndex[16]).count;

    fitCustomFilter (d, fs, bandHz);
    // Layers and bank share 32 sections. A layer using 12 would leave 20 for the bank; one using
    // 10 or fewer leaves the full 22.
    EXPECT_EQ (d.bankCount, std::min (32 - used, 22));
}

TEST (CustomFilterFit, NonFiniteRateOrFrequencyNeverReachesTheBank)
{
    auto d = drawing ({ { -1.0f, 4.0f }, { 1.0f, -4.0f } });
    // Both inputs are unusable at once, and the residual has to be finite as well as the bank.
    const float r = fitCustomFilter (d, std::nan (""), std::numeric_limits<double>::infinity());
    EXPECT_TRUE (std::isfinite (r));
    for (int k = 0; k < d.bankCount; ++k)
        EXPECT_TRUE (std::isfinite (d.bank[(size_t) k].gain) && std::isfinite (d.bank[(size_t) k].position)) << k;
}
