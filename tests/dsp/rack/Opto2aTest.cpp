#include "FittedBay.h"
#include "LimiterTestSupport.h"

#include "dsp/rack/Opto2aEngine.h"
#include "dsp/rack/Opto2aModels.h"
#include "dsp/rack/RackFilters.h"

#include <gtest/gtest.h>

using namespace limitertest;

namespace
{
    enum Model { mk1, gray, silver, tc, legacy, la3a };

    struct CurveCase
    {
        int model;
        bool limit;
        int points;
        float from, to;
        float at[5];   // -30, -20, -10, 0, +10 dB
        float top;
    };

    const CurveCase curveCases[] {
        { mk1, false, 362, -70, 20, { -0.00f, -2.42f, -11.68f, -23.56f, -38.24f }, -40.82f },
        { mk1, true, 362, -70, 20, { -0.00f, -2.42f, -11.68f, -23.56f, -38.24f }, -40.82f },
        { gray, false, 402, -77, 23, { -1.36f, -8.57f, -16.68f, -24.31f, -31.33f }, -38.38f },
        { gray, true, 326, -66, 15, { -6.40f, -15.01f, -24.04f, -33.26f, -39.51f }, -40.21f },
        { silver, false, 406, -77, 24, { -0.63f, -7.35f, -15.41f, -23.29f, -30.55f }, -39.38f },
        { silver, true, 342, -70, 15, { -6.25f, -15.10f, -25.07f, -36.19f, -42.59f }, -43.25f },
        { tc, false, 390, -73, 24, { -0.02f, -4.67f, -12.58f, -20.60f, -28.10f }, -37.27f },
        { tc, true, 342, -70, 15, { -3.53f, -11.88f, -21.47f, -32.21f, -41.63f }, -42.79f },
        { legacy, false, 390, -72, 25, { -0.00f, -4.28f, -12.36f, -20.11f, -27.21f }, -33.37f },
        { legacy, true, 330, -67, 15, { -0.75f, -8.63f, -17.36f, -26.30f, -32.76f }, -33.69f },
        { la3a, false, 358, -70, 19, { -0.39f, -6.33f, -14.07f, -21.97f, -29.65f }, -35.60f },
        { la3a, true, 350, -75, 12, { -3.12f, -11.06f, -20.47f, -32.20f, -42.25f }, -42.67f },
    };

    RackSlotParams optoParams (int model, float pr, float gain)
    {
        auto p = paramsFor (ModuleKind::opto2a);
        p.opto2a.o_model = model;
        p.opto2a.o_pr = pr;
        p.opto2a.o_gain = gain;
        return p;
    }
}

TEST (Opto2aTables, CurvesKeepTheirGridsAndMeasuredGains)
{
    for (const auto& c : curveCases)
    {
        const auto& curve = c.limit ? opto2aModels[c.model].limitCurve : opto2aModels[c.model].compressCurve;
        SCOPED_TRACE (testing::Message() << "model " << c.model << (c.limit ? " limit" : " compress"));
        ASSERT_EQ (curve.count, c.points);
        EXPECT_FLOAT_EQ (curve.xs[0], c.from - 60.0f);
        EXPECT_FLOAT_EQ (curve.xs[1], c.from);
        EXPECT_FLOAT_EQ (curve.xs[c.points - 1], c.to);
        EXPECT_EQ (curve.ys[0], 0.0f);
        for (int i = 1; i < c.points; ++i)
        {
            ASSERT_LE (curve.ys[i], curve.ys[i - 1]) << i;   // falls with the cell level
            if (i > 1)
            {
                ASSERT_NEAR (curve.xs[i] - curve.xs[i - 1], 0.25f, 1e-4f) << i;
            }
        }
        const float levels[] { -30, -20, -10, 0, 10 };
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR (lookupPiecewiseLinear (levels[k], curve.xs, curve.ys, curve.count), c.at[k], 0.005f) << levels[k];
        EXPECT_NEAR (curve.ys[c.points - 1], c.top, 0.005f);
    }
}

TEST (Opto2aTables, ShapersAreTheIdentityInsideOneAndPassTheirMeasuredPoints)
{
    const auto& grid = opto2aModels[mk1].shaperXs;
    for (const auto& [index, x] : { std::pair { 0, -48.0f }, { 23, -3.2f }, { 24, -3.0f }, { 54, 0.0f }, { 84, 3.0f },
                                    { 85, 3.2f }, { 86, 3.59985f }, { 87, 4.04966f }, { 88, 4.55568f }, { 107, 42.6684f }, { 108, 48.0f } })
        EXPECT_NEAR (grid[index], x, 2e-4f) << index;

    for (int m : { mk1, gray, silver, tc, la3a })
    {
        const auto& model = opto2aModels[m];
        ASSERT_EQ (model.shaperCount, 109);
        ASSERT_EQ (model.shaperXs, grid);   // one shared grid
        for (int i = 0; i < 109; ++i)
            if (std::abs (grid[i]) <= 1.0f)
            {
                EXPECT_EQ (model.shaperYs[i], grid[i]) << m << " at " << grid[i];
            }
    }
    EXPECT_FALSE (opto2aModels[legacy].hasOutputStage);

    struct Point { int model; float x, y; };
    const Point points[] {
        { mk1, -3, -2.221f }, { mk1, -2, -1.866f }, { mk1, -1.5f, -1.471f }, { mk1, 1.5f, 1.524f }, { mk1, 2, 1.852f },
        { mk1, 3, 1.849f }, { mk1, 48, 3.424f }, { gray, -2, -1.715f }, { gray, 2, 1.633f },
        { silver, -2, -1.559f }, { silver, 2, 1.458f }, { silver, -48, 0 }, { silver, 48, 0 },
        { tc, -2, -1.559f }, { tc, 2, 1.458f }, { tc, -48, 0 }, { tc, 48, 0 },
        { la3a, 2, 1.998f }, { la3a, -2, -1.998f }, { la3a, 11.68499f, 0 }, { la3a, -11.68499f, 0 }, { la3a, 48, 0 },
    };
    for (const auto& p : points)
    {
        const auto& m = opto2aModels[p.model];
        EXPECT_NEAR (lookupPiecewiseLinear (p.x, m.shaperXs, m.shaperYs, 109), p.y, 5e-4f) << p.model << " at " << p.x;
    }
    // "LA-3A" stays close to the identity up to 10.39.
    const auto& la = opto2aModels[la3a];
    ASSERT_NEAR (la.shaperXs[95], 10.387f, 1e-3f);
    EXPECT_NEAR (la.shaperYs[95], la.shaperXs[95], 0.02f * la.shaperXs[95]);
}

TEST (Opto2aControls, PeakReductionAtZeroStopsTheDetectorExceptOnLegacy)
{
    for (int m : { mk1, gray, silver, tc, la3a })
    {
        EXPECT_EQ (opto2aDetectorGain (m, false, 0.0f), -200.0f) << m;
        EXPECT_GT (opto2aDetectorGain (m, false, 5.0f), -60.0f) << m;
    }
    EXPECT_NEAR (opto2aDetectorGain (legacy, false, 0.0f), -33.3045f, 1e-3f);
    // The limit offset is added, also to the stopped detector.
    EXPECT_NEAR (opto2aDetectorGain (gray, true, 0.0f), -200.0f - 6.9149f, 1e-3f);
    EXPECT_NEAR (opto2aDetectorGain (legacy, false, 100.0f), 20.446f, 1e-3f);
}

TEST (Opto2aControls, GainAtZeroIsEachModelsLowestReachablePoint)
{
    const std::pair<int, float> lowest[] { { mk1, -60.684f }, { gray, -55.27f }, { silver, -56.669f }, { tc, -56.669f },
                                           { legacy, -50.904f }, { la3a, -53.904f } };
    for (const auto& [m, db] : lowest)
        EXPECT_NEAR (opto2aOutputGainDb (m, 0.0f), db, 1e-3f) << m;
}

TEST (Opto2aEngine, OutputStageHasUnityGainAtOneKilohertz)
{
    // Peak Reduction 0 leaves the cell at rest, so the level change is the Gain knob's alone.
    for (int m : { mk1, gray, silver, tc, legacy, la3a })
    {
        auto bay = bayAt (48000.0);
        auto sig = Stereo::sine (48000, 1000.0, 0.01, 48000.0);
        const double inDb = rmsDb (sig.left, 24000, 48000);
        sig.run (*bay, optoParams (m, 0.0f, 50.0f));
        EXPECT_NEAR (rmsDb (sig.left, 24000, 48000) - inDb, opto2aOutputGainDb (m, 50.0f), 0.05) << m;
        EXPECT_NEAR (bay->gainReduction.load(), 0.0f, 1e-3f) << m;
    }
}

TEST (Opto2aEngine, Mk1IgnoresTheLimitSwitch)
{
    std::vector<float> outputs[2];
    for (bool limit : { false, true })
    {
        auto bay = bayAt (48000.0);
        auto p = optoParams (mk1, 80.0f, 40.0f);
        p.opto2a.o_lim = limit;
        outputs[limit] = Stereo::sine (24000, 300.0, 0.5, 48000.0).run (*bay, p).left;
        EXPECT_GT (bay->gainReduction.load(), 3.0f);
    }
    EXPECT_EQ (outputs[0], outputs[1]);

    // On the other models the switch changes the sound.
    std::vector<float> gray[2];
    for (bool limit : { false, true })
    {
        auto bay = bayAt (48000.0);
        auto p = optoParams (Model::gray, 80.0f, 40.0f);
        p.opto2a.o_lim = limit;
        gray[limit] = Stereo::sine (24000, 300.0, 0.5, 48000.0).run (*bay, p).left;
    }
    EXPECT_NE (gray[0], gray[1]);
}

TEST (Opto2aEngine, ModelChangeRestartsTheCellButLimitAndRateDoNot)
{
    auto bay = bayAt (48000.0);
    auto p = optoParams (silver, 90.0f, 40.0f);
    Stereo::sine (24000, 300.0, 0.5, 48000.0).run (*bay, p);
    const float cell = bay->opto2a.cellLevel;
    ASSERT_GT (cell, -60.0f);
    ASSERT_GT (bay->gainReduction.load(), 3.0f);

    // Limit on, then a new rate: the cell carries on from where it was.
    p.opto2a.o_lim = true;
    Stereo (1).run (*bay, p);
    EXPECT_NEAR (bay->opto2a.cellLevel, cell, 1.0f);
    bay->sampleRate = 96000.0;
    Stereo (1).run (*bay, p);
    EXPECT_NEAR (bay->opto2a.cellLevel, cell, 1.0f);
    EXPECT_EQ (bay->opto2a.preparedRate, 96000.0);

    // Another model: the cell starts from rest, no reduction on the next block.
    p.opto2a.o_model = gray;
    Stereo (64).run (*bay, p);
    EXPECT_EQ (bay->opto2a.cellLevel, -200.0f);
    EXPECT_EQ (bay->gainReduction.load(), 0.0f);
}

TEST (Opto2aEngine, HotSignalAtFullGainNeverFoldsToSilence)
{
    // Up to about +38 dB of gain ahead of the shaper: past its peak it holds the peak
    // rather than falling back toward 0.
    for (int m : { silver, tc, la3a, gray, mk1 })
    {
        auto bay = bayAt (48000.0);
        auto sig = Stereo::sine (24000, 200.0, 0.5, 48000.0).run (*bay, optoParams (m, 0.0f, 100.0f));
        EXPECT_GT (rmsDb (sig.left, 12000, 24000), 0.0) << m;
        EXPECT_TRUE (allFinite (sig.left)) << m;
    }
}

TEST (Opto2aEngine, DeeperReductionCalledForAtOnceIsInPlaceWithinAMillisecond)
{
    // Under a steady tone, a raised Peak Reduction or another model (whose cell starts
    // again from rest) calls for tens of dB more reduction at once. The gain's slew must
    // not spread it over milliseconds of the tone passing nearly unreduced: past the first
    // millisecond the output stays within 4 dB of the new setting's steady peak (the cell's
    // own settling after the catch is under 3 dB).
    struct Case
    {
        const char* what;
        int fromModel;
        float fromPr;
        int toModel;
        float toPr;
    };
    const Case cases[] {
        { "Peak Reduction raised on Gray", gray, 20.0f, gray, 90.0f },
        { "Peak Reduction raised on Legacy", legacy, 15.0f, legacy, 75.0f },
        { "MK1 to Silver", mk1, 70.0f, silver, 90.0f },
        { "LA-3A to Legacy", la3a, 70.0f, legacy, 83.0f },
        { "Legacy to Gray", legacy, 68.0f, gray, 77.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto bay = bayAt (48000.0);
        Stereo::sine (48000, 300.0, 0.5, 48000.0).run (*bay, optoParams (c.fromModel, c.fromPr, 50.0f));
        auto after = Stereo::sine (48000, 300.0, 0.5, 48000.0).run (*bay, optoParams (c.toModel, c.toPr, 50.0f));
        const double steady = peakOf (after.left, 36000, 48000);
        ASSERT_GT (steady, 0.0);
        EXPECT_LE (20.0 * std::log10 (peakOf (after.left, 48, 960) / steady), 4.0);
    }
}

TEST (Opto2aEngine, AGainLoweredUnderARaisedMixLeavesNoHotPastInTheOutputStage)
{
    // MK1 at a high gain under a mix of 2 %, then the gain lowered some 50 dB, Peak
    // Reduction raised and the mix raised to 63 % at once, loud noise throughout: the
    // output stage's filters held their past at the old gain and rang it out under the
    // raised mix (8 dB over both settings). The first tenth of a second stays within 6 dB
    // of the larger steady peak.
    const auto noise = Stereo::mirroredNoise (48000, 9u);
    auto bay = bayAt (48000.0);
    auto from = optoParams (mk1, 44.2f, 71.9f);
    from.opto2a.o_lim = true;
    from.opto2a.o_emph = 54.7f;
    from.mix = 0.023f;
    auto to = optoParams (mk1, 99.5f, 18.0f);
    to.opto2a.o_emph = 18.3f;
    to.mix = 0.627f;
    const auto jump = jumpPeaks (*bay, noise, from, to);
    EXPECT_LE (jump.transition, 2.0 * jump.steady);
}

TEST (Opto2aEngine, AReductionCaughtUnderARaisedMixLeavesNoLightPastInTheOutputStage)
{
    // Silver at a high gain and a light Peak Reduction under a mix of 11 %, then Peak
    // Reduction raised from 13 to 87 (34 dB more reduction, caught at once), the limiter
    // on and the mix raised to 90 % at once, loud noise throughout: the output stage's
    // filters and all-pass held their past at the old, light reduction and rang it for a
    // few samples under the raised mix. The first tenth of a second stays within 6 dB of
    // the larger steady peak.
    const auto noise = Stereo::mirroredNoise (48000, 5u);
    auto bay = bayAt (48000.0);
    auto from = optoParams (silver, 13.1f, 87.0f);
    from.opto2a.o_emph = 15.1f;
    from.mix = 0.108f;
    auto to = optoParams (silver, 86.5f, 56.7f);
    to.opto2a.o_lim = true;
    to.opto2a.o_emph = 40.1f;
    to.mix = 0.902f;
    const auto jump = jumpPeaks (*bay, noise, from, to);
    EXPECT_LE (jump.transition, 2.0 * jump.steady) << "steady " << jump.steady;
}

TEST (Opto2aEngine, ANewModelUnderARaisedGainIsReducedFromItsFirstMilliseconds)
{
    // Loud noise on "Silver" at a low gain, then "Legacy" with the gain raised 25 to 30 dB,
    // Peak Reduction raised and the mix raised at once: the cell starts again from rest and
    // catches the new reduction, but a detector started from rest with it rose at its
    // attack and left little to catch, so the first milliseconds passed nearly unreduced,
    // 5 to 6.5 dB over the larger steady peak. The first tenth of a second stays within
    // 3 dB of it (the catch itself lands within a fraction of a decibel).
    struct Case
    {
        float fromPr, fromGain, fromEmphasis, fromMix;
        bool fromLimit;
        float toPr, toGain, toEmphasis, toMix;
    };
    const Case cases[] {
        { 29.2f, 16.5f, 80.5f, 0.617f, true, 71.0f, 95.3f, 58.4f, 0.983f },
        { 39.9f, 11.0f, 98.2f, 0.771f, false, 53.4f, 73.4f, 4.8f, 0.896f },
        { 29.2f, 0.0f, 80.5f, 1.0f, true, 71.0f, 100.0f, 58.4f, 1.0f },
    };
    const auto noise = Stereo::mirroredNoise (48000, 21u);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.toGain);
        auto bay = bayAt (48000.0);
        auto from = optoParams (silver, c.fromPr, c.fromGain);
        from.opto2a.o_lim = c.fromLimit;
        from.opto2a.o_emph = c.fromEmphasis;
        from.mix = c.fromMix;
        auto to = optoParams (legacy, c.toPr, c.toGain);
        to.opto2a.o_emph = c.toEmphasis;
        to.mix = c.toMix;
        const auto jump = jumpPeaks (*bay, noise, from, to);
        EXPECT_LE (20.0 * std::log10 (jump.transition / jump.steady), 3.0);
    }
}

TEST (Opto2aEngine, TheLimitSwitchedOnUnderARaisedGainIsReducedFromItsFirstMilliseconds)
{
    // Loud noise under a moderate Peak Reduction, then the limiter switched on with Peak
    // Reduction and the gain raised at once: the Limit switch brings the cell its own
    // dynamics, and the deeper reduction they call for came at the cell's attack while
    // the raised gain played at once (TC: 7 dB over the larger steady peak for a
    // millisecond). The first tenth of a second stays within 3 dB of it.
    struct Case
    {
        int model;
        float fromPr, fromGain, fromEmphasis, fromMix;
        float toPr, toGain, toEmphasis, toMix;
    };
    const Case cases[] {
        { tc, 76.1f, 23.2f, 67.6f, 0.90f, 93.0f, 62.0f, 23.0f, 0.959f },
    };
    const auto noise = Stereo::mirroredNoise (48000, 21u);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        auto bay = bayAt (48000.0);
        auto from = optoParams (c.model, c.fromPr, c.fromGain);
        from.opto2a.o_emph = c.fromEmphasis;
        from.mix = c.fromMix;
        auto to = optoParams (c.model, c.toPr, c.toGain);
        to.opto2a.o_lim = true;
        to.opto2a.o_emph = c.toEmphasis;
        to.mix = c.toMix;
        const auto jump = jumpPeaks (*bay, noise, from, to);
        EXPECT_LE (20.0 * std::log10 (jump.transition / jump.steady), 3.0);
    }
}

TEST (Opto2aEngine, AGainOrMixChangedOnASmoothTailGlidesWithoutAClick)
{
    // A smooth low tone (a tail fading out has little but its lowest partials) under
    // Silver with the limiter on, then the Gain knob or the mix moved at once. Stepped,
    // the gain cut the tone's wave at one sample: the output's second difference, on the
    // tone a few hundredths of its peak, jumped to a tenth of it, a click that a hot bay
    // after this one lifted many times over. Glided, the second difference just after the
    // change stays near the tone's own on either side.
    struct Case
    {
        const char* what;
        float fromGain, fromMix, toGain, toMix;
    };
    const Case cases[] {
        { "gain lowered", 93.8f, 0.765f, 64.4f, 0.765f },
        { "gain raised", 64.4f, 0.765f, 93.8f, 0.765f },
        { "mix lowered", 93.8f, 0.765f, 93.8f, 0.05f },
        { "mix raised", 93.8f, 0.05f, 93.8f, 0.765f },
    };
    constexpr size_t length = 24000, steadyFrom = 12000;   // half a second at 48 kHz
    const auto secondDifference = [] (const std::vector<float>& v, size_t from, size_t to)
    {
        double d = 0.0;
        for (size_t i = std::max<size_t> (from, 2); i < to; ++i)
            d = std::max (d, (double) std::abs (v[i] - 2.0f * v[i - 1] + v[i - 2]));
        return d;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto bay = bayAt (48000.0);
        auto from = optoParams (silver, 57.0f, c.fromGain);
        from.opto2a.o_lim = true;
        from.opto2a.o_emph = 14.0f;
        from.mix = c.fromMix;
        auto to = from;
        to.opto2a.o_gain = c.toGain;
        to.mix = c.toMix;
        // The tone runs on across the change: the second block starts where the first ends.
        auto tone = Stereo::sine (2 * length, 100.0, 0.25, 48000.0);
        Stereo before (length), after (length);
        std::copy_n (tone.left.begin(), length, before.left.begin());
        std::copy_n (tone.right.begin(), length, before.right.begin());
        std::copy_n (tone.left.begin() + length, length, after.left.begin());
        std::copy_n (tone.right.begin() + length, length, after.right.begin());
        before.run (*bay, from);
        after.run (*bay, to);
        std::vector<float> joined (before.left);
        joined.insert (joined.end(), after.left.begin(), after.left.end());
        const double steady
            = std::max (secondDifference (before.left, steadyFrom, length), secondDifference (after.left, steadyFrom, length));
        ASSERT_GT (steady, 0.0);
        const double change = secondDifference (joined, length - 2, length + 960);
        EXPECT_LE (change, 2.0 * steady) << "steady " << steady << ", at the change " << change;
    }
}

// An Opto 2A that a kind change starts inside playing program catches the program's
// reduction at once, as the rack's other compressors do: started with its cell at rest
// (and no catch, since nothing had played), it passed loud noise at its makeup while the
// cell charged, up to 23 dB over the level it settles at for some 80 ms (the bay's 20 ms IN
// fade took the first part). Brought in by a kind change in a phase-mode switch's silence,
// it catches the program as the switch's fade-in brings it back.
TEST (Opto2aEngine, AKindChangeInsidePlayingProgramCatchesItsReduction)
{
    struct Case
    {
        int model;
        float pr, gain, emphasis, mix;
        bool limit;
    };
    const Case cases[] {
        { mk1, 89.6f, 30.9f, 79.1f, 0.884f, false },
        { silver, 80.0f, 70.0f, 0.0f, 1.0f, true },
        { la3a, 100.0f, 50.0f, 40.0f, 1.0f, false },
    };
    const auto noise = fittedtest::jumpNoise (41);
    for (const auto& c : cases)
    {
        const auto peaks = fittedtest::kindStartPeaks (
            ModuleKind::opto2a,
            [&c] (RackSlotParams& params)
            {
                params.opto2a.o_model = c.model;
                params.opto2a.o_pr = c.pr;
                params.opto2a.o_gain = c.gain;
                params.opto2a.o_emph = c.emphasis;
                params.opto2a.o_lim = c.limit;
                params.mix = c.mix;
            },
            noise);
        EXPECT_LE (peaks.inProgram, 2.0 * peaks.steady) << "model " << c.model << " in playing program, steady " << peaks.steady;
        EXPECT_LE (peaks.afterSilence, 2.0 * peaks.steady)
            << "model " << c.model << " after a switch's silence, steady " << peaks.steady;
    }
}
