/*
 * Pins the lookup tables and small rules that describe the creative models: which controls they
 * use, whether they take the band gain, whether they keep state, and which slopes they allow. It
 * then checks how a spec turns a requested slope into a permitted one and into a ladder mode, and
 * ends with the ladder weights and clip curves. The expected values are written out by hand, so an
 * edit to a table has to be repeated here.
 */
#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeModelGain.h"
#include "dsp/eq/CreativeModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // The mode matters only to the model 34 cases; the other models tested here derive theirs from
    // the slope.
    CreativeFilterSpec specWith (int model, double slope, int mode = 0)
    {
        CreativeFilterSpec s;
        s.model = model;
        s.slope = slope;
        s.mode = mode;
        return s;
    }
}

TEST (CreativeModelTable, ControlSetsOfTellingModels)
{
    // The set is a bit mask. q is 1, gain 2 and slope 4, so 5 is q and slope; drive is 512 and
    // clip shape 1024, which makes 1541 = 1 + 4 + 512 + 1024.
    EXPECT_EQ (creativeModelControls (1), 5);        // q and slope
    EXPECT_EQ (creativeModelControls (3), 1541);     // q, slope, drive, clip shape
    EXPECT_EQ (creativeModelControls (4), 6657);     // q, drive, asymmetry, output
    EXPECT_EQ (creativeModelControls (24), 448);     // repeats, feedback, mix
    EXPECT_EQ (creativeModelControls (34), 26113);   // q, drive, clip, mode, thickness
    EXPECT_EQ (creativeModelControls (35), 2);
    EXPECT_EQ (creativeModelControls (60), 3);
    for (int model : { -1, 0, 36, 59, 61, 1000 })
        EXPECT_EQ (creativeModelControls (model), 0) << model;
}

TEST (CreativeModelTable, GainBitDecidesWhetherTheBandGainIsUsed)
{
    // The models that take gain: shelves, peaks, phaser and comb tilts, Tilt, Gain and
    // the drawn filter.
    const int withGain[] { 12, 13, 14, 15, 16, 17, 22, 23, 31, 32, 33, 35, 60 };
    // Starts below zero and runs past 60 so that unknown numbers are shown to take no gain.
    for (int model = -2; model <= 62; ++model)
    {
        const bool expected = std::find (std::begin (withGain), std::end (withGain), model) != std::end (withGain);
        EXPECT_EQ (creativeModelTakesGain (model), expected) << model;
        // A negative model would give a band type below 100, outside the creative numbering.
        if (model >= 0)
        {
            EXPECT_EQ (bandTypeIgnoresGain (100 + model), ! expected) << model;
        }
    }
}

TEST (CreativeModelTable, StatefulModels)
{
    // Being stateful does not rule out a linear cascade: 3, 4, 7 and 34 appear here and also have
    // one in the design tests.
    const int stateful[] { 3, 4, 7, 20, 21, 26, 27, 28, 29, 30, 31, 32, 34 };
    for (int model = -3; model <= 61; ++model)
    {
        const bool expected = std::find (std::begin (stateful), std::end (stateful), model) != std::end (stateful);
        EXPECT_EQ (isStatefulCreativeModel (model), expected) << model;
    }
}

TEST (CreativeModelTable, SlopeRanges)
{
    struct Row { int model; double lo, hi, step; };
    // A step of 0 means no grid: either any value in the range, as for 13, or a single value where
    // both ends are 12. Unknown models get that fixed 12.
    const Row rows[] {
        { 1, 6, 2000, 6 }, { 2, 12, 96, 12 }, { 3, 12, 24, 6 }, { 4, 12, 12, 0 }, { 7, 6, 24, 6 },
        { 13, 2, 2000, 0 }, { 16, 6, 96, 6 }, { 32, 2, 2000, 0 }, { 33, 2, 2000, 0 },
        { 34, 12, 12, 0 }, { 35, 12, 12, 0 }, { 60, 12, 12, 0 }, { 0, 12, 12, 0 }, { -4, 12, 12, 0 },
    };
    for (const auto& r : rows)
    {
        const auto range = creativeSlopeRange (r.model);
        EXPECT_EQ (range.minimum, r.lo) << r.model;
        EXPECT_EQ (range.maximum, r.hi) << r.model;
        EXPECT_EQ (range.step, r.step) << r.model;
    }
}

TEST (CreativeSpec, SnappedSlope)
{
    struct Row { int model; double slope, expected; };
    // The slope is first held to the range, then rounded to a multiple of the step, with halves
    // going up. For model 1, 9 / 6 = 1.5 gives 12, and 5000 becomes 2000, then 333 * 6 = 1998. NaN
    // reads as the default 24.
    const Row rows[] {
        { 3, 20, 18 }, { 3, 100, 24 }, { 3, 3, 12 },
        { 1, 10, 12 }, { 1, 9, 12 }, { 1, 8.9, 6 }, { 1, 5000, 1998 },   // 2000 is no multiple of 6
        { 33, 50.5, 50.5 }, { 13, 1, 2 }, { 2, 30, 36 }, { 2, 17.9, 12 },
        { 34, 48, 12 }, { 60, 3, 12 },
        { 1, std::numeric_limits<double>::quiet_NaN(), 24 },
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ (specWith (r.model, r.slope).snappedSlope(), r.expected) << r.model << " " << r.slope;
}

TEST (CreativeSpec, XpanderModeFollowsTheSlopeForTheFixedXpanders)
{
    // The slope is snapped before the mode is chosen, so 20 becomes 18 and selects the 3-pole
    // mode.
    EXPECT_EQ (specWith (3, 20).xpanderMode(), 1);    // LP 3-pole
    EXPECT_EQ (specWith (3, 100).xpanderMode(), 0);   // LP 4-pole
    EXPECT_EQ (specWith (3, 3).xpanderMode(), 2);     // LP 2-pole
    EXPECT_EQ (specWith (7, 24).xpanderMode(), 15);   // the four-pole high pass
    EXPECT_EQ (specWith (7, 18).xpanderMode(), 4);
    EXPECT_EQ (specWith (7, 12).xpanderMode(), 5);
    EXPECT_EQ (specWith (7, 6).xpanderMode(), 6);     // HP 1-pole
    // Model 34 ignores the slope and takes the mode from the spec, held to 0 through 14.
    EXPECT_EQ (specWith (34, 12, 20).xpanderMode(), 14);
    EXPECT_EQ (specWith (34, 12, -3).xpanderMode(), 0);
    EXPECT_EQ (specWith (34, 12, 9).xpanderMode(), 9);
}

TEST (CreativeSpec, DefaultsMatchTheParameterDefaults)
{
    const CreativeFilterSpec s;
    EXPECT_EQ (s.model, 0);
    EXPECT_EQ (s.slope, 24.0);
    EXPECT_EQ (s.width, 50.0);
    EXPECT_EQ (s.space, 1.0);
    EXPECT_EQ (s.repeats, 4);
    EXPECT_EQ (s.mix, 100.0);
    EXPECT_EQ (s.customFilter.layerCount, 0);
    EXPECT_EQ (s.customFilter.bankCount, 0);
    EXPECT_FALSE (s.customFilter.followBandGain);
}

TEST (CreativeModelTable, LadderModeWeights)
{
    // The four-pole high pass is the binomial expansion of (1 - L)^4.
    const auto& hp4 = xpanderModeWeights (15);
    // Weight k belongs to the signal after k low pass stages, with weight 0 on the input itself.
    EXPECT_EQ (hp4[0], 1.0f);
    EXPECT_EQ (hp4[1], -4.0f);
    EXPECT_EQ (hp4[2], 6.0f);
    EXPECT_EQ (hp4[3], -4.0f);
    EXPECT_EQ (hp4[4], 1.0f);
    // A low pass mode weighs only its own stage; out-of-range modes clamp.
    EXPECT_EQ (xpanderModeWeights (0)[4], 1.0f);
    EXPECT_EQ (xpanderModeWeights (3)[1], 1.0f);
    EXPECT_EQ (xpanderModeWeights (-1)[4], 1.0f);
    EXPECT_EQ (xpanderModeWeights (99)[0], 1.0f);
    // The low passes and the notch pass DC at unity.
    for (int mode : { 0, 1, 2, 3, 9 })
    {
        // Each stage passes DC at unity, so the level at DC is simply the sum of the weights.
        const auto& w = xpanderModeWeights (mode);
        EXPECT_FLOAT_EQ (w[0] + w[1] + w[2] + w[3] + w[4], 1.0f) << mode;
    }
}

TEST (CreativeModelTable, ClipShapesPassZeroWithUnitySlope)
{
    for (int shape = 0; shape < 4; ++shape)
    {
        EXPECT_NEAR (creativeClipShape (shape, 0.0f), 0.0f, 1e-6f) << shape;
        // A slope measured across zero averages both sides, which gives the diode (1 + 0.6) / 2 =
        // 0.8.
        const float slope = (creativeClipShape (shape, 1e-3f) - creativeClipShape (shape, -1e-3f)) / 2e-3f;
        EXPECT_NEAR (slope, shape == 3 ? 0.8f : 1.0f, 0.02f) << shape;   // the diode's sides meet at slopes 1 and 0.6
    }
    EXPECT_FLOAT_EQ (creativeClipShape (1, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ (creativeClipShape (1, -3.0f), -1.0f);
    EXPECT_NEAR (creativeClipShape (0, 20.0f), 1.0f, 1e-6f);
    // The diode saturates at +1 and, more gently, at -1.
    EXPECT_NEAR (creativeClipShape (3, 30.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (creativeClipShape (3, -30.0f), -1.0f, 1e-6f);
    // At -2 the curve must still lie above -1 + exp(-2) = -0.865, so its negative side saturates
    // more slowly than a plain unit-rate exponential.
    EXPECT_GT (creativeClipShape (3, -2.0f), -1.0f + std::exp (-2.0f));
}
