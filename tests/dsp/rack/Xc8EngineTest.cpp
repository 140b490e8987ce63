#include "FittedBay.h"

#include "dsp/rack/Xc8Engine.h"

#include <gtest/gtest.h>

using namespace fittedtest;

namespace
{
    Bay xc8Bay() { return Bay (ModuleKind::xc8); }
}

TEST (Xc8Tables, PinnedValues)
{
    EXPECT_EQ (xc8::inputTaper[0], -13.68218f);
    EXPECT_EQ (xc8::inputTaper[20], 18.60058f);
    EXPECT_EQ (xc8::detectorTaper[0], 2.871548f);
    EXPECT_EQ (xc8::detectorTaper[20], -1.458938f);
    EXPECT_EQ (xc8::outputTaper[0], -31.96816f);
    EXPECT_EQ (xc8::outputTaper[20], 16.03236f);
    EXPECT_EQ (xc8::attackTimes[1], 0.02587274f);
    EXPECT_EQ (xc8::releaseTimes[10], 1161.018f);
    EXPECT_EQ (xc8TypeFits[2].cubic, -0.3519163f);
    EXPECT_EQ (xc8TypeFits[1].softClipLevelDb, 28.08136f);
    EXPECT_EQ (xc8BritFits[7].releaseMultiplier, 0.05168232f);
    EXPECT_EQ (xc8BritFits[0].threshold, -23.45649f);
    EXPECT_EQ (xc8RatioFits[0].kneeFactor, 0.0f);
    EXPECT_EQ (xc8RatioFits[0].algoFactorMultiplier, 1.333182f);
    EXPECT_EQ (xc8RatioFits[5].envelope1Release, 35.44697f);
    EXPECT_EQ (xc8RatioFits[7].algoOutputOffset, 2.433651f);
    EXPECT_EQ (xc8RatioFits[6].knee[0][1], 1.668126e-12f);
    EXPECT_EQ (xc8RatioFits[7].knee[2][8], 7.668489f);
    EXPECT_EQ (xc8RatioFits[1].knee[1][8], 10.3027f);
    // Every knee starts at 0 dB.
    for (const auto& r : xc8RatioFits)
        for (const auto& k : r.knee)
            EXPECT_EQ (k[0], 0.0f);
    // The mid/side scale and its restoring divisor are one pair.
    EXPECT_EQ (0.5052828192710876 * 2.0, 1.0105656385421753);
}

TEST (Xc8Curves, KneeAndGainLink)
{
    const auto& knee = xc8RatioFits[4].knee[1];
    EXPECT_EQ (xc8KneeCurve (knee, -12.0), 0.0);
    EXPECT_EQ (xc8KneeCurve (knee, -40.0), 0.0);
    EXPECT_NEAR (xc8KneeCurve (knee, 0.0), knee[4], 1e-7);
    EXPECT_NEAR (xc8KneeCurve (knee, 1.5), 0.5 * (knee[4] + knee[5]), 1e-6);
    EXPECT_NEAR (xc8KneeCurve (knee, 20.0), knee[8] + 8.0, 1e-6);

    struct Case { float in, out; bool link; double expected; };
    for (const auto& c : { Case { 0.8f, 0.5f, true, 0.2 }, Case { 0.8f, 0.5f, false, 0.5 },
                           Case { 0.1f, 0.9f, true, 1.0 }, Case { 1.0f, 0.2f, true, 0.0 }, Case { 0.5f, 0.37f, true, 0.37 } })
        EXPECT_NEAR (xc8OffsetClamp (c.in, c.out, c.link), c.expected, 1e-6) << c.in << " " << c.out;
}

TEST (Xc8Engine, OneToOneReducesNothingUnlessBrit)
{
    struct Case { bool brit, algo; bool reduces; };
    for (const auto& c : { Case { false, false, false }, Case { false, true, false }, Case { true, false, true }, Case { true, true, true } })
    {
        auto bay = xc8Bay();
        bay.params.xc8.x_ratio = 0;
        bay.params.xc8.x_brit = c.brit;
        bay.params.xc8.x_algo = c.algo;
        auto left = sine (1000.0, 0.9, 9600), right = left;
        bay.run (left, right);
        if (c.reduces)
            EXPECT_GT (bay.state->gainReduction.load(), 3.0f) << c.brit << c.algo;
        else
            EXPECT_EQ (bay.state->gainReduction.load(), 0.0f) << c.brit << c.algo;
    }
}

TEST (Xc8Engine, ScLinkOnlyRaisesTheDetectorAndStereoJoinsTheChannels)
{
    // Loud left, silent right. "Dual Mono" with "SC Link" keeps the right channel free.
    auto run = [] (int mode, bool scLink)
    {
        auto bay = xc8Bay();
        bay.params.xc8.x_mode = mode;
        bay.params.xc8.x_sclink = scLink;
        auto left = sine (1000.0, 0.5, 4800);
        std::vector<float> right (left.size(), 0.0f);
        bay.run (left, right);
        return std::pair { bay.state->xc8.channel[0], bay.state->xc8.channel[1] };
    };

    const auto [plainLeft, plainRight] = run (0, false);
    const auto [linkedLeft, linkedRight] = run (0, true);
    EXPECT_EQ (linkedRight.envelope1, 0.0);
    EXPECT_EQ (plainRight.envelope1, 0.0);
    EXPECT_NEAR (linkedLeft.level / plainLeft.level, std::pow (10.0, 2.911785 / 20.0), 1e-9);

    const auto [stereoLeft, stereoRight] = run (1, false);
    EXPECT_GT (stereoRight.envelope1, 1.0);
    EXPECT_EQ (stereoLeft.level, stereoRight.level);
}

TEST (Xc8Engine, CompMixZeroPassesTheUnscaledInput)
{
    // With "Comp Mix" at 0 neither the input, output and type settings nor the
    // compressor reach the output; the later stages still run.
    std::vector<float> reference;
    for (const auto& [in, out, type] : { std::tuple { 0.5f, 0.5f, 0 }, std::tuple { 0.9f, 0.1f, 2 }, std::tuple { 0.1f, 1.0f, 1 } })
    {
        auto bay = xc8Bay();
        bay.params.xc8.x_cmix = 0.0f;
        bay.params.xc8.x_in = in;
        bay.params.xc8.x_out = out;
        bay.params.xc8.x_type = type;
        auto left = sine (1000.0, 0.7, 2048), right = sine (300.0, 0.4, 2048);
        const auto dry = left;
        bay.run (left, right);
        if (reference.empty())
        {
            reference = left;
            EXPECT_NE (left, dry);   // the output clip and tone still act
        }
        else
        {
            EXPECT_EQ (left, reference) << in << " " << out << " " << type;
        }
    }
}

TEST (Xc8Engine, WarmthZeroSkipsItsStageAndActsOnQuietMaterial)
{
    auto run = [] (float warmth, double amplitude)
    {
        auto bay = xc8Bay();
        bay.params.xc8.x_warm = warmth;
        bay.params.xc8.x_ratio = 0;
        auto left = sine (8000.0, amplitude, 9600), right = left;
        bay.run (left, right);
        return std::pair { left, bay.state->xc8.channel[0] };
    };
    auto largestDifference = [] (const std::vector<float>& a, const std::vector<float>& b)
    {
        double d = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            d = std::max (d, (double) std::abs (a[i] - b[i]));
        return d;
    };

    // Off, the stage keeps no state at all.
    const auto [off, offChannel] = run (0.0f, 0.001);
    EXPECT_EQ (offChannel.warmthLow, 0.0);
    EXPECT_EQ (offChannel.warmthLevel, 0.0);

    // A high tone near -55 dB after the stages is above the warmth threshold (about
    // -68.7 dB) and is changed; one near -95 dB is below it and passes as it was.
    const auto [on, onChannel] = run (0.05f, 0.001);
    EXPECT_GT (onChannel.warmthLevel, 0.0);
    EXPECT_GT (largestDifference (on, off), 2e-6);

    const auto [quietOff, quietOffChannel] = run (0.0f, 0.00001);
    const auto [quietOn, quietOnChannel] = run (0.05f, 0.00001);
    EXPECT_GT (quietOnChannel.warmthLevel, 0.0);
    EXPECT_LT (largestDifference (quietOn, quietOff), 1e-11);
}

TEST (Xc8Engine, WidthOneSkipsAndWidensUpToOneAndAHalf)
{
    auto run = [] (float width)
    {
        auto bay = xc8Bay();
        bay.params.xc8.x_mode = 0;
        bay.params.xc8.x_width = width;
        auto left = sine (1000.0, 0.3, 2048), right = sine (450.0, 0.2, 2048);
        bay.run (left, right);
        return std::pair { left, right };
    };
    const auto [l1, r1] = run (1.0f);
    for (float width : { 0.0f, 0.5f, 1.2f, 1.5f, 2.0f })
    {
        const double factor = std::min (width, 1.5f);
        const auto [l, r] = run (width);
        for (size_t i = 0; i < l.size(); i += 97)
        {
            const double m = ((double) l1[i] + r1[i]) * 0.5, s = ((double) l1[i] - r1[i]) * 0.5 * factor;
            ASSERT_NEAR (l[i], m + s, 1e-6) << width;
            ASSERT_NEAR (r[i], m - s, 1e-6) << width;
        }
    }

    // At width 1 a silent right input gives an exactly silent right output.
    auto bay = xc8Bay();
    bay.params.xc8.x_mode = 0;
    auto left = sine (1000.0, 0.3, 1024);
    std::vector<float> right (left.size(), 0.0f);
    bay.run (left, right);
    EXPECT_EQ (peakOf (right), 0.0);
}

TEST (Xc8Engine, MidSideKeepsTheLevelOfAPassingSignal)
{
    auto run = [] (int mode)
    {
        auto bay = xc8Bay();
        bay.params.xc8.x_mode = mode;
        bay.params.xc8.x_cmix = 0.0f;   // only the output clip and tone stages
        auto left = sine (1000.0, 0.01, 4800), right = sine (1000.0, 0.004, 4800);
        bay.run (left, right);
        return std::pair { left, right };
    };
    const auto [l0, r0] = run (0);
    const auto [l2, r2] = run (2);
    EXPECT_NEAR (rmsDb (l2, 1000), rmsDb (l0, 1000), 0.01);
    EXPECT_NEAR (rmsDb (r2, 1000), rmsDb (r0, 1000), 0.01);
}

TEST (Xc8Engine, EveryStageOnStaysFiniteAndCompresses)
{
    auto bay = xc8Bay();
    auto& p = bay.params.xc8;
    p.x_ratio = 7;
    p.x_knee = 2;
    p.x_type = 2;
    p.x_sat = 0.8f;
    p.x_warm = 0.6f;
    p.x_smix = 0.5f;
    p.x_width = 1.4f;
    p.x_schp = p.x_scbell = p.x_sclink = p.x_thp = p.x_brit = p.x_algo = true;
    auto left = sine (200.0, 0.9, 9600), right = sine (3000.0, 0.6, 9600);
    bay.run (left, right);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i]));
    EXPECT_GT (bay.state->gainReduction.load(), 6.0f);
    EXPECT_EQ (bay.state->xc8.switchKey, 7);
}

TEST (Xc8Engine, ASettingThatAsksForMoreReductionIsReducedFromItsFirstMilliseconds)
{
    // Loud noise at one setting, then a jump to another whose input (which the detector
    // reads) is raised with its output, "Algo" on; the first tenth of a second
    // after it peaks within 6 dB of the larger steady peak of the two. Taken at the
    // detector's attack and the envelopes' rise, the hotter setting passed its first
    // milliseconds nearly unreduced (10 to 17 dB over). With the type high-pass on, the
    // reduction caught at once still left the high-pass's past, at the old, lighter
    // reduction, ringing out under the raised output.
    struct Setting
    {
        float input, output;
        int ratio;
        float attack, compMix;
        bool typeHighPass = false, brit = true, scLink = false;
        int type = 0;
    };
    struct Case
    {
        const char* what;
        Setting from, to;
    };
    const Case cases[] {
        { "input and output raised", { 0.21f, 0.15f, 3, 0.92f, 0.71f }, { 0.945f, 0.71f, 1, 0.71f, 0.99f } },
        { "input and output raised, 4:1", { 0.21f, 0.15f, 3, 0.92f, 1.0f }, { 0.945f, 0.71f, 3, 0.92f, 1.0f } },
        { "1:1 to 6:1 with the output raised, type high-pass on",
          { 0.87f, 0.1f, 0, 0.32f, 0.81f, true, false, false, 1 },
          { 0.71f, 0.79f, 4, 0.2f, 0.89f, true, true, true, 1 } },
    };
    const auto noise = jumpNoise (3);
    for (const auto& c : cases)
    {
        auto bay = xc8Bay();
        auto apply = [&bay] (const Setting& s)
        {
            auto& x = bay.params.xc8;
            x.x_in = s.input;
            x.x_out = s.output;
            x.x_ratio = s.ratio;
            x.x_att = s.attack;
            x.x_cmix = s.compMix;
            x.x_thp = s.typeHighPass;
            x.x_glink = false;
            x.x_type = s.type;
            x.x_brit = s.brit;
            x.x_sclink = s.scLink;
            x.x_algo = true;
        };
        const auto jump = jumpPeaks (bay, noise, c.from, c.to, apply);
        EXPECT_LE (jump.transition, 2.0 * std::max (jump.before, jump.after))
            << c.what << ": before " << jump.before << ", after " << jump.after;
    }
}
