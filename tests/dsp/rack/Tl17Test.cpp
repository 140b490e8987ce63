#include "LimiterTestSupport.h"

#include "dsp/rack/Tl17Engine.h"

#include <gtest/gtest.h>

#include <random>

using namespace limitertest;

namespace
{
    enum Model { b175, m176 };

    RackSlotParams tlParams (int model, int position = 0)
    {
        auto p = paramsFor (ModuleKind::tl17);
        p.tl17.u_model = model;
        p.tl17.u_pos = position;
        return p;
    }

    const double measured[2][4][9] {
        { { 0, 0, -0.000397, -0.0013, -0.00457, -0.0157, -7.6, -16.5, -24.3 },
          { 0, 0, -0.000209, -0.00131, -0.00457, -0.0219, -7.59, -16.7, -24.3 },
          { 0, 0, -0.000209, -0.00131, -0.00457, -0.0219, -7.59, -16.7, -24.3 },
          { 0, 0, -0.000209, -0.00131, -0.00457, -0.0219, -7.59, -16.7, -24.3 } },
        { { 0, 0, 0, 0, -1.13, -5.42, -11.8, -18.5, -23.6 },
          { 0, 0, 0, 0, 0, -3.98, -12.2, -20.2, -26.7 },
          { 0, 0, 0, 0, 0, -2.25, -11.3, -20.1, -27.5 },
          { 0, 0, 0, 0, 0, -1.63, -11, -20.2, -27.9 } },
    };

    double smallSignalGainDb (const RackSlotParams& p)
    {
        auto bay = bayAt (48000.0);
        auto s = Stereo::sine (24000, 1000.0, 0.0003, 48000.0);
        const double in = rmsDb (s.left, 12000, 24000);
        s.run (*bay, p);
        return rmsDb (s.left, 12000, 24000) - in;
    }
}

TEST (Tl17Tables, CurvesPassTheirSamplesStartAtZeroAndNeverRise)
{
    for (int m = 0; m < 2; ++m)
        for (int pos = 0; pos < 4; ++pos)
        {
            const float* row = tl17Models[m].curves[pos];
            for (int k = 0; k < 9; ++k)
                EXPECT_NEAR (row[5 * k], measured[m][pos][k], 1e-6 + 1e-6 * std::abs (measured[m][pos][k])) << m << pos << k;
            EXPECT_EQ (row[0], 0.0f);
            for (int i = 1; i < 41; ++i)
            {
                ASSERT_LE (row[i], 0.0f);
                ASSERT_LE (row[i], row[i - 1]) << m << " position " << pos << " point " << i;
            }
        }
}

TEST (Tl17Engine, KnobsMoveInDetentsUnlessVernier)
{
    const auto& points = tl17Models[b175].inputGain;
    EXPECT_EQ (tl17KnobGain (points, 0.62f, false), points[12]);
    EXPECT_EQ (tl17KnobGain (points, 0.63f, false), points[13]);
    EXPECT_NEAR (tl17KnobGain (points, 0.62f, true), points[12] + 0.4f * (points[13] - points[12]), 1e-4f);
    EXPECT_EQ (tl17KnobGain (points, 1.0f, true), points[20]);

    // The engine reads them the same way: 0.58 and 0.62 share a detent without Vernier.
    auto a = tlParams (b175), b = tlParams (b175);
    a.tl17.u_out = 0.58f;
    b.tl17.u_out = 0.62f;
    EXPECT_NEAR (smallSignalGainDb (a), smallSignalGainDb (b), 1e-6);
    a.tl17.u_vern = b.tl17.u_vern = true;
    EXPECT_GT (std::abs (smallSignalGainDb (a) - smallSignalGainDb (b)), 0.3);
}

TEST (Tl17Engine, HighPositionOf175BAddsItsDriveUncompensated)
{
    const double low = smallSignalGainDb (tlParams (b175, 0));
    EXPECT_NEAR (smallSignalGainDb (tlParams (b175, 1)) - low, 11.93, 0.05);
    // "175-B" has two usable positions: the upper ones act as "HI / 4:1".
    auto bay1 = bayAt (48000.0), bay3 = bayAt (48000.0);
    EXPECT_EQ (Stereo::sine (9600, 300.0, 0.3, 48000.0).run (*bay1, tlParams (b175, 1)).left,
               Stereo::sine (9600, 300.0, 0.3, 48000.0).run (*bay3, tlParams (b175, 3)).left);
}

TEST (Tl17Engine, AttackOffStopsReductionButKeepsTheColour)
{
    for (int m : { b175, m176 })
    {
        auto p = tlParams (m, 1);
        p.tl17.u_in = 1.0f;
        p.tl17.u_att = 0.1f;
        auto bay = bayAt (48000.0);
        auto hot = Stereo::sine (24000, 200.0, 0.5, 48000.0).run (*bay, p);
        EXPECT_EQ (bay->gainReduction.load(), 0.0f) << m;

        p.tl17.u_att = 4.0f;
        auto bayOn = bayAt (48000.0);
        auto reduced = Stereo::sine (24000, 200.0, 0.5, 48000.0).run (*bayOn, p);
        EXPECT_GT (bayOn->gainReduction.load(), 3.0f) << m;
        EXPECT_GT (rmsDb (hot.left, 12000, 24000), rmsDb (reduced.left, 12000, 24000) + 1.0) << m;

        // Off, the path still colours: the output is not a scaled copy of the input.
        const auto dry = Stereo::sine (24000, 200.0, 0.5, 48000.0);
        double ratioLow = 0, ratioHigh = 0;
        for (size_t i = 12000; i < 24000; ++i)
        {
            if (std::abs (dry.left[i]) > 0.45f)
                ratioHigh = hot.left[i] / dry.left[i];
            else if (std::abs (dry.left[i]) > 0.05f && std::abs (dry.left[i]) < 0.1f)
                ratioLow = hot.left[i] / dry.left[i];
        }
        EXPECT_GT (std::abs (ratioLow - ratioHigh), 0.05 * std::abs (ratioLow)) << m;
    }
}

TEST (Tl17Engine, BalanceChangesNothing)
{
    for (int m : { b175, m176 })
    {
        auto a = tlParams (m), b = tlParams (m);
        a.tl17.u_bal = -10.0f;
        b.tl17.u_bal = 10.0f;
        a.tl17.u_in = b.tl17.u_in = 0.9f;
        auto bayA = bayAt (48000.0), bayB = bayAt (48000.0);
        EXPECT_EQ (Stereo::sine (9600, 200.0, 0.5, 48000.0).run (*bayA, a).left,
                   Stereo::sine (9600, 200.0, 0.5, 48000.0).run (*bayB, b).left) << m;
    }
}

TEST (Tl17Engine, UnlinkedChannelsLimitIndependently)
{
    // A transient on the left only; the right carries a quiet tone.
    auto make = []
    {
        Stereo s (19200);
        for (size_t i = 0; i < s.left.size(); ++i)
        {
            const double t = (double) i / 48000.0;
            s.left[i] = (i >= 4800 && i < 9600) ? (float) (0.9 * std::sin (2.0 * M_PI * 400.0 * t)) : 0.0f;
            s.right[i] = (float) (0.003 * std::sin (2.0 * M_PI * 1000.0 * t));
        }
        return s;
    };
    for (bool link : { false, true })
    {
        auto p = tlParams (m176, 1);
        p.tl17.u_in = 0.9f;
        p.tl17.u_link = link;
        auto bay = bayAt (48000.0);
        auto s = make().run (*bay, p);
        EXPECT_LT (bay->tl17.gr[0].fastGr, 0.0f);
        const double rightDuring = rmsDb (s.right, 7200, 9600), rightBefore = rmsDb (s.right, 2400, 4800);
        if (link)
        {
            EXPECT_LT (rightDuring, rightBefore - 3.0);
        }
        else
        {
            EXPECT_NEAR (rightDuring, rightBefore, 0.1);
            EXPECT_EQ (bay->tl17.gr[1].lastGr, 0.0f);
        }
    }
}

TEST (Tl17Engine, AttackCoefficientOfOneStaysFinite)
{
    // "176" "HI / 12:1" scales its attack by 31.3: at the fastest attack the coefficient
    // reaches 1, where a rising curve would divide by zero.
    auto p = tlParams (m176, 3);
    p.tl17.u_att = 7.0f;
    p.tl17.u_in = 1.0f;
    auto bay = bayAt (48000.0);
    Stereo s (48000);
    for (size_t i = 0; i < s.left.size(); ++i)
        s.left[i] = s.right[i] = (float) ((i / 2400) % 2 ? 0.95 : 0.01) * (float) std::sin (0.05 * (double) i);
    s.run (*bay, p);
    EXPECT_TRUE (allFinite (s.left));
    EXPECT_TRUE (bay->tl17.gr[0].finite());
    EXPECT_GT (bay->gainReduction.load(), 0.0f);
}

TEST (Tl17Engine, ANewModelPositionOrRaisedDriveIsReducedFromItsFirstMilliseconds)
{
    // A loud tone held under light limiting, then one jump: another model (whose states
    // start from rest), a harder position, or the input raised far. The reduction must be
    // in place at once: the first 20 ms stay within 6 dB of the level held a second later.
    struct Case
    {
        const char* what;
        int modelBefore, positionBefore, modelAfter, positionAfter;
        float inBefore, inAfter;
    };
    const Case cases[] {
        { "175-B to 176, input raised", b175, 1, m176, 3, 0.45f, 0.95f },
        { "176, LOW to HI / 12:1, input raised", m176, 0, m176, 3, 0.45f, 0.95f },
        { "176, input raised", m176, 3, m176, 3, 0.3f, 0.95f },
    };
    for (const auto& c : cases)
    {
        auto p = tlParams (c.modelBefore, c.positionBefore);
        p.tl17.u_in = c.inBefore;
        p.tl17.u_att = 6.0f;   // a slow attack
        auto bay = bayAt (48000.0);
        auto before = Stereo::sine (48000, 700.0, 0.5, 48000.0);
        before.run (*bay, p);
        p.tl17.u_model = c.modelAfter;
        p.tl17.u_pos = c.positionAfter;
        p.tl17.u_in = c.inAfter;
        auto after = Stereo::sine (96000, 700.0, 0.5, 48000.0);
        after.run (*bay, p);
        float transition = 0.0f, steady = 0.0f;
        for (size_t i = 0; i < after.left.size(); ++i)
        {
            if (i < 960)
                transition = std::max (transition, std::abs (after.left[i]));
            else if (i >= 48000)
                steady = std::max (steady, std::abs (after.left[i]));
        }
        EXPECT_LE (transition, 2.0f * steady) << c.what;
    }
}

TEST (Tl17Engine, ReductionCaughtAtAJumpSettlesWhereTheNewSettingDoes)
{
    // A raised drive, a new position or another model is caught at once, but no deeper
    // than where the loop settles for the level: half a second to a second after the jump
    // the unit plays as the new setting does from rest. Read through the lighter reduction
    // it held before, the detector of a steep loop asked for far more than the loop holds,
    // and the slow release kept the unit 8 to 14 dB below its own level for seconds.
    struct Case
    {
        const char* what;
        int modelBefore, positionBefore;
        float inBefore;
        int modelAfter, positionAfter;
        float inAfter;
    };
    const Case cases[] {
        { "175-B, input raised", b175, 0, 0.3f, b175, 0, 0.9f },
        { "176 to 175-B, input raised", m176, 0, 0.6f, b175, 0, 0.9f },
        { "175-B to 176, HI / 8:1", b175, 0, 0.3f, m176, 2, 0.6f },
        { "176, HI / 12:1 to HI / 8:1, input raised", m176, 3, 0.6f, m176, 2, 1.0f },
    };
    auto setting = [] (int model, int position, float input)
    {
        auto p = tlParams (model, position);
        p.tl17.u_in = input;
        p.tl17.u_rel = 3.0f;   // a slow release, which holds a reduction caught too deep
        return p;
    };
    for (const auto& c : cases)
        EXPECT_NEAR (levelAfterJumpAgainstHeldDb (setting (c.modelBefore, c.positionBefore, c.inBefore),
                                                  setting (c.modelAfter, c.positionAfter, c.inAfter)),
                     0.0, 1.5)
            << c.what;
}

TEST (Tl17Engine, AnAttackMadeFasterIsCaughtUnderARaisedOutput)
{
    // The 175-B limiting noise lightly under its slowest attack, then a jump that leaves
    // the drive within half a dB but makes the attack faster, so that the loop holds a
    // deeper reduction, while the output rises 14 dB and more. At the attack the reduction,
    // some 10 dB lighter than the new setting's, took a millisecond to deepen under the
    // raised output (4 to 6 dB over both settings).
    struct Case
    {
        const char* what;
        float in, out, attack, release, headroom;
        bool link;
        float mix;
    };
    const Case cases[] {
        { "attack made faster, output raised", 0.4257f, 0.941f, 5.9f, 6.09f, 20.0f, false, 0.877f },
        { "attack faster, linked, input, output and headroom moved", 0.7473f, 0.941f, 5.9f, 5.13f, 8.0f, true, 0.949f },
    };
    auto before = tlParams (b175, 1);
    before.tl17.u_in = 0.4257f;
    before.tl17.u_out = 0.5907f;
    before.tl17.u_att = 0.32f;
    before.tl17.u_rel = 6.09f;
    before.tl17.u_head = 20.0f;
    before.tl17.u_bal = 6.5f;
    before.mix = 0.877f;
    for (const auto& c : cases)
    {
        auto after = before;
        after.tl17.u_in = c.in;
        after.tl17.u_out = c.out;
        after.tl17.u_att = c.attack;
        after.tl17.u_rel = c.release;
        after.tl17.u_head = c.headroom;
        after.tl17.u_link = c.link;
        after.mix = c.mix;

        std::mt19937 noise (3);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        Stereo first (48000), second (48000);
        for (auto* s : { &first, &second })
            for (size_t i = 0; i < s->left.size(); ++i)
            {
                s->left[i] = uniform (noise);
                s->right[i] = uniform (noise);
            }
        auto bay = bayAt (48000.0);
        first.run (*bay, before);
        second.run (*bay, after);
        auto peak = [] (const Stereo& s, size_t from, size_t to)
        { return std::max (peakOf (s.left, from, to), peakOf (s.right, from, to)); };
        const double steady = std::max (peak (first, 24000, 48000), peak (second, 24000, 48000));
        EXPECT_LT (20.0 * std::log10 (peak (second, 0, 24000) / steady), 2.0) << c.what;
    }
}
