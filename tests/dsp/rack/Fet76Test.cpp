#include "LimiterTestSupport.h"

#include "dsp/rack/Fet76Engine.h"

#include <gtest/gtest.h>

#include <random>

using namespace limitertest;

namespace
{
    enum Model { revA, revE, ae, classic, lnLegacy, seLegacy };

    RackSlotParams fetParams (int model)
    {
        auto p = paramsFor (ModuleKind::fet76);
        p.fet76.f_model = model;
        return p;
    }

    const double inputSamples[6][9] {
        { -10.17, 3.62, 12.32, 19.12, 26, 32.54, 38.37, 42.78, 43.83 },
        { -3.81, 0.22, 10.56, 14.93, 24.75, 30.12, 33.59, 38.05, 38.14 },
        { -8.899, -3.1, 1.301, 6.1, 13.9, 19.7, 23.3, 27.1, 27.4 },
        { -3.81, 0.22, 10.56, 14.93, 24.75, 30.12, 33.59, 38.05, 38.14 },
        { -58.29, -13.74, -6.238, 1.26, 8.762, 16.26, 23.76, 31.26, 38.76 },
        { -58.21, -13.64, -6.136, 1.363, 8.864, 16.36, 23.86, 31.36, 38.86 },
    };
    const double outputSamples[6][9] {
        { -56.55, -24.07, -4.766, 12.1, 22.99, 32.37, 38.37, 42.32, 43.44 },
        { -60.34, -26.42, -8.337, 6.48, 17.84, 26.75, 33.59, 38.12, 39.65 },
        { -61.88, -7.7, 2.401, 9.399, 12.1, 17.3, 23.3, 34.7, 38.1 },
        { -60.34, -26.42, -8.337, 6.48, 17.84, 26.75, 33.59, 38.12, 39.65 },
        { -58.37, -13.74, -6.238, 1.26, 8.762, 16.26, 23.76, 31.26, 38.76 },
        { -58.27, -13.64, -6.136, 1.363, 8.864, 16.36, 23.86, 31.36, 38.86 },
    };

    struct RatioSamples { int model, ratio; double at[9]; };
    const RatioSamples ratioSamples[] {
        { revA, 0, { 0, -0.000314, -0.0687, -7.01, -15.2, -23.5, -31.8, -40.2, -43.4 } },
        { revA, 1, { 0, -0.000278, -0.00304, -4.7, -13.6, -22.7, -31.7, -40.8, -45 } },
        { revA, 2, { 0, -0.000242, -0.00267, -4.38, -13.7, -23.1, -32.5, -41.9, -46.3 } },
        { revA, 3, { 0, -0.000237, -0.00258, -2.82, -12.4, -22.1, -31.7, -41.6, -46.5 } },
        { revA, 4, { 0, -0.0000226, -1.02, -9.4, -18.8, -28.3, -37.6, -47.1, -50.5 } },
        { revE, 0, { 0, -0.000154, -0.00174, -2.82, -11, -19.3, -27.6, -35.9, -36.9 } },
        { revE, 4, { 0, -0.000165, -0.00181, -0.856, -10.6, -20.4, -30.1, -40, -40.5 } },
        { ae, 0, { 0, -0.00466, -0.02, -2.09, -9.61, -17.6, -25.7, -33.9, -36.6 } },
        { ae, 4, { 0, 0, 0, -0.0983, -8.27, -17.5, -27.1, -36.8, -38.5 } },
        { classic, 0, { 0, -0.000059, -0.000683, -0.19, -7.59, -16, -24.2, -32.6, -34.1 } },
        { classic, 4, { 0, -0.0000662, -0.000707, -0.00715, -8.44, -18.3, -27.8, -37.2, -40.8 } },
        { lnLegacy, 0, { 0, 0, 0, 0, 0, -1, -8.75, -17.1, -25.7 } },
        { seLegacy, 0, { 0, 0, 0, 0, 0, -1.45, -9.05, -17.6, -26 } },
        { seLegacy, 4, { 0, 0, 0, 0, 0, -0.619, -10.2, -19.6, -28.7 } },
    };

    /** Output over input in dB for a quiet 1 kHz sine, once settled. */
    double smallSignalGainDb (const RackSlotParams& p)
    {
        auto bay = bayAt (48000.0);
        auto s = Stereo::sine (24000, 1000.0, 0.001, 48000.0);
        const double in = rmsDb (s.left, 12000, 24000);
        s.run (*bay, p);
        return rmsDb (s.left, 12000, 24000) - in;
    }
}

TEST (Fet76Tables, GainCurvesPassTheirMeasuredPoints)
{
    for (int m = 0; m < 6; ++m)
        for (int k = 0; k < 9; ++k)
        {
            EXPECT_NEAR (fet76Models[m].inputGain[10 * k], inputSamples[m][k], 0.0051) << m << " point " << 10 * k;
            EXPECT_NEAR (fet76Models[m].outputGain[10 * k], outputSamples[m][k], 0.0051) << m << " point " << 10 * k;
        }
    // "Rev E" at its default Input, and "Classic" with it.
    EXPECT_NEAR (fet76KnobGain (fet76Models[revE].inputGain, 0.4f), 17.351f, 1e-4f);
    for (int i = 0; i <= 80; ++i)
    {
        EXPECT_EQ (fet76Models[classic].inputGain[i], fet76Models[revE].inputGain[i]) << i;
        EXPECT_EQ (fet76Models[classic].outputGain[i], fet76Models[revE].outputGain[i]) << i;
    }
}

TEST (Fet76Tables, RatioCurvesPassTheirSamplesAndNeverRise)
{
    bool measured[6][5] {};
    for (const auto& s : ratioSamples)
    {
        measured[s.model][s.ratio] = true;
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR (fet76Models[s.model].ratioCurves[s.ratio][5 * k], s.at[k], 1e-6 + 1e-6 * std::abs (s.at[k]))
                << s.model << " ratio " << s.ratio << " point " << 5 * k;
    }
    for (int m = 0; m < 6; ++m)
        for (int r = 0; r < 5; ++r)
        {
            const float* row = fet76Models[m].ratioCurves[r];
            EXPECT_EQ (row[0], 0.0f);
            for (int i = 1; i < 41; ++i)
            {
                ASSERT_LE (row[i], 0.0f) << m << " ratio " << r;
                ASSERT_LE (row[i], row[i - 1]) << m << " ratio " << r << " point " << i;
            }
            if (measured[m][r])
                continue;
            // A row without data: the model's first row plus the step "Rev A" takes from its
            // first row to this ratio ("SE Legacy"'s step for the "LN Legacy" fifth), made
            // monotone.
            const int shape = (m == lnLegacy && r == 4) ? seLegacy : revA;
            const float* first = fet76Models[m].ratioCurves[0];
            const float* a = fet76Models[shape].ratioCurves[r];
            const float* a0 = fet76Models[shape].ratioCurves[0];
            double expected = 0.0;
            for (int i = 1; i < 41; ++i)
            {
                expected = std::min ({ (double) first[i] + a[i] - a0[i], expected, 0.0 });
                EXPECT_NEAR (row[i], expected, 1e-4) << m << " ratio " << r << " point " << i;
            }
        }
    // The curve past its top is extended and capped at 0.
    EXPECT_LE (fet76GainReductionCurve (fet76Models[revE], 0, 200.0f), fet76Models[revE].ratioCurves[0][40]);
    EXPECT_EQ (fet76GainReductionCurve (fet76Models[lnLegacy], 0, -200.0f), 0.0f);
}

TEST (Fet76Engine, SmallSignalGainAtRevEDefaultsIgnoresHeadroom)
{
    // inputGain (0.4) + outputGain (0.5) - outputGain[60] = 17.351 + 17.842 - 33.591.
    for (float headroom : { 4.0f, 16.0f, 28.0f })
    {
        auto p = fetParams (revE);
        p.fet76.f_head = headroom;
        EXPECT_NEAR (smallSignalGainDb (p), 1.602, 0.05) << headroom;
    }
}

TEST (Fet76Engine, AttackOffStopsReductionButKeepsTheColour)
{
    for (int m : { revA, revE })
    {
        auto p = fetParams (m);
        p.fet76.f_in = 0.9f;
        p.fet76.f_att = 0.3f;
        auto bay = bayAt (48000.0);
        auto hot = Stereo::sine (24000, 200.0, 0.5, 48000.0).run (*bay, p);
        EXPECT_EQ (bay->gainReduction.load(), 0.0f) << m;
        EXPECT_EQ (bay->fet76.gr.lastGr, 0.0f) << m;

        // The same drive with the unit attacking reduces; switched off it plays louder but
        // still through the saturating stages (not the clean driven sine).
        p.fet76.f_att = 4.0f;
        auto bayOn = bayAt (48000.0);
        auto reduced = Stereo::sine (24000, 200.0, 0.5, 48000.0).run (*bayOn, p);
        EXPECT_GT (bayOn->gainReduction.load(), 3.0f) << m;
        EXPECT_GT (rmsDb (hot.left, 12000, 24000), rmsDb (reduced.left, 12000, 24000) + 1.0) << m;
        const double cleanDb = rmsDb (Stereo::sine (24000, 200.0, 0.5, 48000.0).left, 12000, 24000)
                             + fet76KnobGain (fet76Models[m].inputGain, 0.9f) + fet76KnobGain (fet76Models[m].outputGain, 0.5f)
                             - fet76Models[m].outputGain[60];
        EXPECT_LT (rmsDb (hot.left, 12000, 24000), cleanDb - 3.0) << m;
    }
}

TEST (Fet76Engine, AeAttacksSlowlyBelowTheFirstPosition)
{
    // "AE" never switches off: below 0.5 it attacks in 10^-2.07034 s (8.5 ms) instead of
    // position 1's 1.7 ms.
    auto reductionAfter = [] (float attack, size_t samples)
    {
        auto p = fetParams (ae);
        p.fet76.f_in = 0.9f;
        p.fet76.f_att = attack;
        auto bay = bayAt (48000.0);
        Stereo::sine (samples, 1000.0, 0.5, 48000.0).run (*bay, p);
        return -bay->fet76.gr.fastGr;
    };
    const float slowEarly = reductionAfter (0.3f, 96), fastEarly = reductionAfter (1.0f, 96);
    EXPECT_GT (slowEarly, 0.5f);
    EXPECT_LT (slowEarly, 0.7f * fastEarly);
    EXPECT_NEAR (reductionAfter (0.3f, 9600), reductionAfter (1.0f, 9600), 3.0f);
    EXPECT_NEAR (reductionAfter (0.0f, 96), slowEarly, 1e-6f);
}

TEST (Fet76Engine, HeadroomAndSideChainFilterActOnlyOnTheDrivenModels)
{
    for (int m = 0; m < 6; ++m)
    {
        const bool driven = m == revA || m == revE || m == ae;
        auto base = fetParams (m);
        base.fet76.f_in = 0.8f;
        auto head = base, sc = base;
        head.fet76.f_head = 28.0f;
        sc.fet76.f_sc = true;
        auto bay0 = bayAt (48000.0), bay1 = bayAt (48000.0), bay2 = bayAt (48000.0);
        const auto a = Stereo::sine (9600, 200.0, 0.3, 48000.0).run (*bay0, base).left;
        const auto b = Stereo::sine (9600, 200.0, 0.3, 48000.0).run (*bay1, head).left;
        const auto c = Stereo::sine (9600, 200.0, 0.3, 48000.0).run (*bay2, sc).left;
        EXPECT_EQ (a != b, driven) << m;
        EXPECT_EQ (a != c, driven) << m;
    }
}

TEST (Fet76Engine, JumpsUnderLoudNoiseStayNearTheSettingsEitherSide)
{
    // A setting that wants much more reduction than the states hold (a drive raised by
    // tens of dB, a model started again from no reduction, a steeper ratio) is caught at
    // once: the 50 ms after the jump stay within 6 dB of the louder steady level of the
    // settings on either side. At the attack alone the loud input passed unreduced for a
    // few hundred samples, 10 to 20 dB above both.
    struct Jump
    {
        const char* what;
        void (*from) (Fet76Params&);
        void (*to) (Fet76Params&);
    };
    const Jump jumps[] {
        { "drive raised 50 dB",
          [] (Fet76Params& f)
          {
              f.f_model = revE;
              f.f_in = 0.1f;
              f.f_out = 0.4f;
              f.f_att = 6.0f;
              f.f_ratio = 4;
          },
          [] (Fet76Params& f)
          {
              f.f_model = revE;
              f.f_in = 0.85f;
              f.f_out = 0.4f;
              f.f_att = 6.0f;
              f.f_ratio = 4;
          } },
        { "slow attack, drive raised",
          [] (Fet76Params& f)
          {
              f.f_model = seLegacy;
              f.f_in = 0.2f;
              f.f_att = 1.0f;
          },
          [] (Fet76Params& f)
          {
              f.f_model = seLegacy;
              f.f_in = 1.0f;
              f.f_att = 1.0f;
          } },
        { "model change under reduction",
          [] (Fet76Params& f)
          {
              f.f_model = seLegacy;
              f.f_in = 0.7f;
              f.f_out = 0.3f;
          },
          [] (Fet76Params& f)
          {
              f.f_model = revE;
              f.f_in = 0.7f;
              f.f_out = 0.3f;
              f.f_head = 8.0f;
          } },
    };
    constexpr size_t second = 48000, settle = 12000, early = 2400;
    for (const auto& j : jumps)
    {
        auto a = fetParams (revE), b = fetParams (revE);
        j.from (a.fet76);
        j.to (b.fet76);
        auto bay = bayAt (48000.0);
        std::mt19937 noise (9);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        auto play = [&] (const RackSlotParams& p)
        {
            Stereo s (second);
            for (size_t i = 0; i < second; ++i)
                s.left[i] = s.right[i] = uniform (noise);
            return s.run (*bay, p).left;
        };
        auto peak = [] (const std::vector<float>& v, size_t from, size_t to)
        {
            float m = 0.0f;
            for (size_t i = from; i < to; ++i)
                m = std::max (m, std::abs (v[i]));
            return m;
        };
        const auto before = play (a);
        const auto after = play (b);
        const float steady = std::max (peak (before, second - settle, second), peak (after, second - settle, second));
        EXPECT_LE (peak (after, 0, early), 2.0f * steady) << j.what;
    }
}

TEST (Fet76Engine, ReductionCaughtAfterAModelChangeSettlesWhereTheModelDoes)
{
    // A catch takes deeper reduction at once, but no deeper than where the loop settles
    // for the level: the second after a model change plays as the new model does from
    // rest. Read through the cleared, lighter reduction, the detector of a loop whose
    // curve is steep (LN Legacy's fourth ratio settles at 0.1 dB of detector level per dB
    // of input) asked for some ten times the reduction the loop holds, and the slow
    // release kept the unit 41 dB below its own level for seconds.
    auto setting = [] (int model, float input)
    {
        auto p = fetParams (model);
        p.fet76.f_in = input;
        p.fet76.f_out = 0.6f;
        p.fet76.f_att = 4.75f;
        p.fet76.f_rel = 3.4f;
        p.fet76.f_ratio = 3;
        p.fet76.f_head = 20.0f;
        return p;
    };
    EXPECT_NEAR (levelAfterJumpAgainstHeldDb (setting (revE, 0.479f), setting (lnLegacy, 0.5411f)), 0.0, 1.5);
}
