#include "LimiterTestSupport.h"

#include "dsp/rack/Fc670Engine.h"

#include <gtest/gtest.h>

#include <limits>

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

    /** Two seconds of independent noise on each channel at half scale. */
    Stereo jumpNoise (unsigned seed)
    {
        Stereo noise (96000);
        for (size_t i = 0; i < noise.left.size(); ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            noise.left[i] = 0.5f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
            seed = seed * 1664525u + 1013904223u;
            noise.right[i] = 0.5f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
        }
        return noise;
    }

    /** One bay plays the noise's first second at one setting and its second at another: how
        far the first tenth of a second after the jump peaks over the larger steady peak (the
        last half second of either setting), in decibels; not a number where both are silent. */
    double jumpOvershootDb (const Stereo& noise, const RackSlotParams& from, const RackSlotParams& to)
    {
        auto bay = bayAt (48000.0);
        Stereo first (48000), second (48000);
        std::copy (noise.left.begin(), noise.left.begin() + 48000, first.left.begin());
        std::copy (noise.right.begin(), noise.right.begin() + 48000, first.right.begin());
        std::copy (noise.left.begin() + 48000, noise.left.end(), second.left.begin());
        std::copy (noise.right.begin() + 48000, noise.right.end(), second.right.begin());
        first.run (*bay, from);
        second.run (*bay, to);
        const double steady = std::max ({ peakOf (first.left, 24000, 48000), peakOf (first.right, 24000, 48000),
                                          peakOf (second.left, 24000, 48000), peakOf (second.right, 24000, 48000) });
        const double transition = std::max (peakOf (second.left, 0, 4800), peakOf (second.right, 0, 4800));
        if (! (steady > 0.0))
            return std::numeric_limits<double>::quiet_NaN();   // silent at both: no comparison passes
        return 20.0 * std::log10 (std::max (transition, 1.0e-30) / steady);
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

TEST (Fc670Engine, ModelChangeWithTheOutputMovedStaysNearTheTwoSettings)
{
    // A model change with the Output knob and the Input moved at once: the old sections
    // fading out play at the lower of the two Output gains (under their own offset), so the
    // first 100 ms stay within 2 dB of the louder setting. At the new, raised one, "670
    // Legacy" to "670" with the Output raised from 1.0 to 9.5 played the old sections,
    // which give noise more than the new ones, 3 dB over both settings here (7 dB in a
    // bay); at the old one, an Output lowered under a raised Input would play the new
    // drive at the old, high gain.
    struct Setting
    {
        int model;
        float input, output, threshold, dc, balance;
        int timeConstant;
        bool latVert;
        float mix;
    };
    const struct
    {
        const char* what;
        Setting from, to;
    } jumps[] {
        { "output raised",
          { legacy, 0.90f, 0.10f, 0.44f, 0.20f, 0.47f, 5, false, 0.752f },
          { m670, 0.79f, 0.95f, 0.05f, 0.62f, 0.37f, 4, true, 0.77f } },
        { "output lowered under a raised input",
          { m660, 0.13f, 0.99f, 0.99f, 0.95f, 0.51f, 0, true, 0.919f },
          { m670, 0.96f, 0.36f, 0.97f, 0.51f, 0.92f, 0, false, 0.582f } },
    };
    const auto noise = jumpNoise (7u);
    for (const auto& j : jumps)
    {
        SCOPED_TRACE (j.what);
        auto paramsOf = [] (const Setting& s)
        {
            auto p = fcParams (s.model);
            p.fc670.k_in = s.input;
            p.fc670.k_out = s.output;
            p.fc670.k_thr = s.threshold;
            p.fc670.k_dc = s.dc;
            p.fc670.k_bal = s.balance;
            p.fc670.k_tc = s.timeConstant;
            p.fc670.k_ms = s.latVert;
            p.fc670.k_link = true;
            p.mix = s.mix;
            return p;
        };
        EXPECT_LE (jumpOvershootDb (noise, paramsOf (j.from), paramsOf (j.to)), 2.0);
    }
}

TEST (Fc670Engine, AnInputLoweredUnderARaisedOutputLeavesNoHotPastInTheToneSections)
{
    // The "660" with its Input lowered from 10.0 to 0.8 (64 dB) while the Output rises from
    // 0.3 to 9.4 (37 dB) and the mix from 2 % to 75 %, all at once. The tone sections after
    // the curve held the hot past and rang it out under the raised Output, 14 dB over both
    // settings here (19.5 dB in a bay); rescaled with the Input they stay within 2 dB of
    // the louder one.
    auto hot = fcParams (m660);
    hot.fc670.k_in = 0.9976f;
    hot.fc670.k_out = 0.0314f;
    hot.fc670.k_thr = 0.2071f;
    hot.fc670.k_dc = 0.7411f;
    hot.fc670.k_bal = 0.6736f;
    hot.fc670.k_tc = 4;
    hot.fc670.k_scf = 0.3807f;
    hot.fc670.k_ms = true;
    hot.fc670.k_link = false;
    hot.mix = 0.015f;
    auto quiet = hot;
    quiet.fc670.k_in = 0.0818f;
    quiet.fc670.k_out = 0.9449f;
    quiet.fc670.k_thr = 0.4094f;
    quiet.fc670.k_dc = 0.6002f;
    quiet.fc670.k_bal = 0.7148f;
    quiet.fc670.k_scf = 0.6968f;
    quiet.fc670.k_ms = false;
    quiet.mix = 0.754f;

    EXPECT_LE (jumpOvershootDb (jumpNoise (11u), hot, quiet), 2.0);
}

//==============================================================================
// The colour's cubic term, fitted at program levels, grows as the cube of the level it is
// fed: a decade more signal into it gave a thousand times more out (and under the "670"'s
// negative term a polarity turned over), and a loud step in the program that the slow
// envelope had not yet caught played some 35 dB over the steady level of the same loud
// program. Beyond full scale the colour now keeps the gain it has at full scale.
namespace
{
    /** The two seconds of noise of `jumpNoise`, at `amplitude` instead of half scale. */
    Stereo noiseAt (unsigned seed, float amplitude)
    {
        auto s = jumpNoise (seed);
        for (auto* ch : { &s.left, &s.right })
            for (auto& v : *ch)
                v *= 2.0f * amplitude;
        return s;
    }

    /** The peak of the last half second of what a bay played (two seconds). */
    double lastHalfSecondPeak (const Stereo& s)
    {
        return std::max (peakOf (s.left, 72000, 96000), peakOf (s.right, 72000, 96000));
    }

    /** Noise at `amplitude`, held: the peak of its last half second. */
    double steadyPeak (const RackSlotParams& p, float amplitude)
    {
        auto bay = bayAt (48000.0);
        auto s = noiseAt (3u, amplitude);
        s.run (*bay, p);
        return lastHalfSecondPeak (s);
    }
}

TEST (Fc670Engine, ADecadeMoreInputGivesAtMostADecadeMoreOutputBeyondFullScale)
{
    for (int model : { m660, m670, legacy })
        for (float threshold : { 0.0f, 0.8f })   // next to no reduction, and a deep one
        {
            SCOPED_TRACE (testing::Message() << "model " << model << ", threshold knob " << threshold);
            auto p = fcParams (model);
            p.fc670.k_in = 0.5f;
            p.fc670.k_thr = threshold;
            double below = steadyPeak (p, 1.0f);
            for (float level : { 10.0f, 100.0f, 1000.0f })
            {
                const double peak = steadyPeak (p, level);
                EXPECT_TRUE (std::isfinite (peak));
                EXPECT_LE (peak, 10.0 * 1.12 * below) << "at " << level;
                EXPECT_GT (peak, 0.0);
                below = peak;
            }
        }
}

TEST (Fc670Engine, ALoudStepInTheProgramStaysNearTheLoudProgramsLevel)
{
    // The settings of a bay that a run of random automation found: the "660" at its last
    // time constant, its input stepping up by 76 dB when the bay before it rose.
    auto p = fcParams (m660);
    p.fc670.k_in = 0.7667f;
    p.fc670.k_thr = 0.1425f;
    p.fc670.k_tc = 5;
    p.fc670.k_dc = 0.5882f;
    p.fc670.k_bal = 0.3454f;
    p.fc670.k_out = 0.6066f;
    p.fc670.k_scf = 0.538f;
    p.mix = 0.923f;
    auto bay = bayAt (48000.0);
    auto before = noiseAt (5u, 0.05f), after = noiseAt (6u, 300.0f);
    before.run (*bay, p);
    after.run (*bay, p);
    const double steady = lastHalfSecondPeak (after);
    const double step = std::max (peakOf (after.left, 0, 4800), peakOf (after.right, 0, 4800));
    ASSERT_GT (steady, 0.0);
    // What stays over it is the slow envelope's attack: it carries a quarter of the
    // reduction and takes some 50 ms to reach it (8 dB here; 20 dB with the cube).
    EXPECT_LE (20.0 * std::log10 (step / steady), 10.0);
}
