#include "LimiterTestSupport.h"

#include "dsp/rack/Fc670Engine.h"

#include <gtest/gtest.h>

using namespace limitertest;

namespace
{
    enum Model { m660, m670, legacy };

    RackSlotParams fcParams (int model)
    {
        auto p = paramsFor (ModuleKind::fc670);
        p.fc670.k_model = model;
        p.fc670.k_in = 1.0f;
        p.fc670.k_thr = 0.8f;
        return p;
    }

    /** A stereo program whose channels differ, so that linking and sum/difference matter. */
    Stereo program (size_t n = 24000)
    {
        Stereo s (n);
        for (size_t i = 0; i < n; ++i)
        {
            s.left[i] = (float) (0.6 * std::sin (2.0 * M_PI * 150.0 * (double) i / 48000.0));
            s.right[i] = (float) (0.15 * std::sin (2.0 * M_PI * 900.0 * (double) i / 48000.0));
        }
        return s;
    }

    std::vector<float> run (const RackSlotParams& p, Stereo s)
    {
        auto bay = bayAt (48000.0);
        s.run (*bay, p);
        std::vector<float> both = s.left;
        both.insert (both.end(), s.right.begin(), s.right.end());
        return both;
    }
}

TEST (Fc670Engine, KneeWidthShapesTheGainComputer)
{
    struct Case { double over, knee, amount; };
    const Case cases[] {
        { -3.0, 6.0, 0.0 }, { 0.0, 6.0, 0.75 }, { 3.0, 6.0, 3.0 }, { 4.0, 6.0, 4.0 }, { -1.0, 6.0, 4.0 / 12.0 },
        // 1e-6 dB and below: a hard knee.
        { -1e-7, 1e-6, 0.0 }, { 1e-7, 1e-6, 1e-7 }, { 0.5, 1e-6, 0.5 }, { 0.5, 0.0, 0.5 }, { -0.5, 0.0, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (fc670KneeAmount (c.over, c.knee), c.amount, 1e-12) << c.over << " / " << c.knee;
}

TEST (Fc670Engine, ModelsIgnoreTheControlsTheyDoNotHave)
{
    // "670 Legacy" has no side-chain filter.
    {
        auto a = fcParams (legacy), b = fcParams (legacy);
        b.fc670.k_scf = 1.0f;
        EXPECT_EQ (run (a, program()), run (b, program()));
        auto c = fcParams (m670), d = fcParams (m670);
        d.fc670.k_scf = 1.0f;
        EXPECT_NE (run (c, program()), run (d, program()));
    }
    // "660" always links its channels and never runs sum and difference.
    {
        const auto reference = run (fcParams (m660), program());
        for (const auto& [link, ms] : { std::pair { false, false }, { false, true }, { true, true } })
        {
            auto p = fcParams (m660);
            p.fc670.k_link = link;
            p.fc670.k_ms = ms;
            EXPECT_EQ (run (p, program()), reference) << link << ms;
        }
        auto p = fcParams (m670), q = fcParams (m670);
        q.fc670.k_link = false;
        EXPECT_NE (run (p, program()), run (q, program()));
    }
}

TEST (Fc670Engine, SideChainFilterStartsJustAboveTheFirstStep)
{
    for (const auto& [knob, active] : { std::pair { 0.0f, false }, { 0.01f, false }, { 0.012f, true }, { 1.0f, true } })
    {
        auto bay = bayAt (48000.0);
        auto p = fcParams (m670);
        p.fc670.k_scf = knob;
        program (512).run (*bay, p);
        EXPECT_EQ (bay->fc670.sidechainActive, active) << knob;
        if (active)
        {
            EXPECT_GT (bay->fc670.lastSidechainFrequency, 20.0f) << knob;
        }
    }
}

TEST (Fc670Engine, LatVertReadsACentredSignal6dBHotterAndHalvesItBack)
{
    // Sum and difference of a centred signal: the sum carries twice the level and the
    // difference nothing, so the unit behaves as left/right at twice the level, halved.
    auto centred = [] (double amplitude) { return Stereo::sine (24000, 300.0, amplitude, 48000.0); };
    auto lr = fcParams (m670), ms = fcParams (m670);
    ms.fc670.k_ms = true;
    auto bayLr = bayAt (48000.0), bayMs = bayAt (48000.0);
    auto a = centred (0.4).run (*bayLr, lr);
    auto b = centred (0.2).run (*bayMs, ms);
    ASSERT_GT (bayLr->gainReduction.load(), 3.0f);
    EXPECT_NEAR (bayMs->gainReduction.load(), bayLr->gainReduction.load(), 1e-3f);
    for (size_t i = 0; i < a.left.size(); i += 7)
    {
        ASSERT_NEAR (b.left[i], 0.5f * a.left[i], 1e-5f) << i;
        ASSERT_NEAR (b.right[i], 0.5f * a.right[i], 1e-5f) << i;
    }
}

TEST (Fc670Engine, BalanceAtTheCentreRemovesTheThump)
{
    for (const auto& [balance, thumps] : { std::pair { 0.5f, false }, { 0.9f, true } })
    {
        auto bay = bayAt (48000.0);
        auto p = fcParams (m670);
        p.fc670.k_bal = balance;
        double largest = 0.0;
        auto s = program (4800);
        for (size_t start = 0; start < s.left.size(); start += 64)
        {
            float* ch[] { s.left.data() + start, s.right.data() + start };
            runSlotEngine (*bay, ch, 2, 64, p, s.ramp.data());
            largest = std::max (largest, std::abs (bay->fc670.channel[0].feedback));
        }
        if (thumps)
        {
            EXPECT_GT (largest, 1e-6) << balance;
        }
        else
        {
            EXPECT_EQ (largest, 0.0) << balance;
        }
    }
}

TEST (Fc670Engine, ModelChangeStaysBetweenTheTwoModelsLevels)
{
    // Each model's output offset makes up for its own tone sections' loss ("670 Legacy"
    // cuts about 16 dB more than "670"). The old sections fading out after a change play at
    // their own model's level, so the crossfade stays near the louder of the two models
    // (within 4 dB: both paths run on the new model's drive and colour).
    const std::pair<int, int> changes[] { { m670, legacy }, { legacy, m670 }, { m660, legacy },
                                          { legacy, m660 }, { m660, m670 },   { m670, m660 } };
    for (const auto& [from, to] : changes)
    {
        SCOPED_TRACE (testing::Message() << from << " to " << to);
        auto bay = bayAt (48000.0);
        auto before = program (48000).run (*bay, fcParams (from));
        auto after = program (48000).run (*bay, fcParams (to));
        const double steady = std::max (peakOf (before.left, 36000, 48000), peakOf (after.left, 36000, 48000));
        ASSERT_GT (steady, 0.0);
        const double crossfade = peakOf (after.left, 0, 960);
        EXPECT_LE (20.0 * std::log10 (crossfade / steady), 4.0);
    }
}
