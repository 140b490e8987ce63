// Stereo widener: the image controls, the three effects, the bass bypass, the on/off fade,
// and the per-band split.

#include "StereoBlockTestUtils.h"

#include "dsp/eq/Widener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace stereotest;

namespace
{
struct Stereo
{
    std::vector<float> l, r;
};

Stereo impulses (int n, int at = 0)
{
    Stereo s { std::vector<float> ((size_t) n, 0.0f), std::vector<float> ((size_t) n, 0.0f) };
    s.l[(size_t) at] = s.r[(size_t) at] = 1.0f;
    return s;
}

/** Skips the 20 ms fade-in, so an impulse shows the wet path alone. */
void fadedIn (Widener& w) { w.fade = 1.0; }

void run (Widener& w, Stereo& s, const WidenerParams& p, float target = 1.0f, int start = 0, int end = -1)
{
    if (end < 0)
        end = (int) s.l.size();
    for (int i = start; i < end; i += 512)
        w.process (s.l.data() + i, s.r.data() + i, std::min (512, end - i), p, target);
}

WidenerParams effect (int type)
{
    WidenerParams p;
    p.fxOn = true;
    p.fxType = type;
    p.fxMix = 1.0f;
    return p;
}

int firstAbove (const std::vector<float>& x, float threshold, int from = 0)
{
    for (int i = from; i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > threshold)
            return i;
    return -1;
}
} // namespace

TEST (Widener, NeutralSettingsGiveTheInputOnceFadedIn)
{
    for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        Widener w;
        w.prepare (fs);
        const int n = (int) (0.1 * fs);
        Stereo s { noise (n, 0.5, 1), noise (n, 0.5, 2) };
        const auto in = s;
        run (w, s, WidenerParams {});
        EXPECT_EQ (w.fadeLevel(), 1.0);
        const int from = (int) (0.02 * fs) + 1;
        EXPECT_LT (maxDifference (s.l.data(), in.l.data(), from, n), 1e-6) << fs;
        EXPECT_LT (maxDifference (s.r.data(), in.r.data(), from, n), 1e-6) << fs;
    }
}

TEST (Widener, WidthZeroIsMonoAndThreeHasNoMid)
{
    const int n = 9600;
    for (float width : { 0.0f, 3.0f })
    {
        Widener w;
        w.prepare (48000);
        Stereo s { noise (n, 0.5, 3), noise (n, 0.5, 4) };
        const auto in = s;
        WidenerParams p;
        p.width = width;
        run (w, s, p);
        for (int i = 2000; i < n; i += 37)
        {
            const double mid = (in.l[(size_t) i] + in.r[(size_t) i]) * 0.5, side = (in.l[(size_t) i] - in.r[(size_t) i]) * 0.5;
            if (width == 0.0f)
            {
                EXPECT_NEAR (s.l[(size_t) i], mid, 1e-6);
                EXPECT_NEAR (s.r[(size_t) i], mid, 1e-6);
            }
            else
            {
                EXPECT_NEAR (s.l[(size_t) i], 3.0 * side, 1e-5);
                EXPECT_NEAR (s.r[(size_t) i], -3.0 * side, 1e-5);
            }
        }
    }
}

TEST (Widener, DelayMovesOneChannelOnly)
{
    const double fs = 48000;
    struct Case { float delayMs; bool rightDelayed; };
    for (auto c : { Case { 25.95f, true }, Case { -25.95f, false } })
    {
        Widener w;
        w.prepare (fs);
        fadedIn (w);
        auto s = impulses (4800, 100);
        auto p = effect (1);
        p.delayMs = c.delayMs;
        run (w, s, p);
        const auto& delayed = c.rightDelayed ? s.r : s.l;
        const auto& straight = c.rightDelayed ? s.l : s.r;
        EXPECT_NEAR (straight[100], 1.0f, 1e-6f);
        EXPECT_EQ (firstAbove (straight, 1e-6f, 101), -1);
        // 25.95 ms is 1245.6 samples: linear interpolation between 1245 and 1246.
        EXPECT_EQ (firstAbove (delayed, 1e-6f), 100 + 1245);
        EXPECT_NEAR (delayed[100 + 1245] + delayed[100 + 1246], 1.0f, 1e-5f);
    }
}

TEST (Widener, ExpanderTapsAndNegatedLeft)
{
    const double fs = 48000;
    Widener w;
    w.prepare (fs);
    fadedIn (w);
    auto s = impulses (1200);
    auto p = effect (2);
    p.sizeMs = 10.0f;
    p.warm = false;
    run (w, s, p);

    const double expectMs[5] { 10.0, 11.8, 13.9, 16.4, 18.7 };
    int searchFrom = 0;
    for (int t = 0; t < 5; ++t)
    {
        const int first = firstAbove (s.r, 0.05f, searchFrom);
        ASSERT_GE (first, 0);
        EXPECT_NEAR (first * 1000.0 / fs, expectMs[t], 0.05) << "tap " << t;
        EXPECT_GT (s.r[(size_t) first] * (t % 2 == 0 ? 1.0f : -1.0f), 0.0f) << "alternating signs";
        searchFrom = first + 20;
    }
    for (int i = 0; i < 1200; ++i)
        ASSERT_EQ (s.l[(size_t) i], -s.r[(size_t) i]) << i;
}

TEST (Widener, ExpanderTapsStayInsideTheLine)
{
    // A size far beyond the line reads its oldest sample, never a wrapped-around recent one.
    const double fs = 48000;
    Widener w;
    w.prepare (fs);
    fadedIn (w);
    auto s = impulses (w.size + 200);
    auto p = effect (2);
    p.sizeMs = 5000.0f;
    p.warm = false;
    run (w, s, p);
    const int first = firstAbove (s.r, 1e-4f);
    EXPECT_GE (first, w.size - 4);
    EXPECT_LE (first, w.size - 2);
}

TEST (Widener, ShiftAtZeroCentsReadsAFixedDelay)
{
    for (double fs : { 48000.0, 44100.0 })
    {
        Widener w;
        w.prepare (fs);
        const int n = (int) (2.5 * fs);
        fadedIn (w);
        auto s = impulses (n, 10);
        auto p = effect (0);
        p.shiftCents = 0.0f;
        p.tightMs = 100.0f;
        run (w, s, p);
        const double d = fs / 32.0;
        for (auto* line : { &s.l, &s.r })
        {
            const int first = firstAbove (*line, 1e-6f);
            EXPECT_EQ (first, 10 + (int) d) << fs;
            EXPECT_NEAR ((*line)[(size_t) first] + (*line)[(size_t) first + 1], 1.0f, 1e-5f);
        }
        for (const auto& sh : w.shifter)
        {
            EXPECT_EQ (sh.readDelay, d);
            EXPECT_EQ (sh.fadeLeft, 0);
        }
    }

    // With a shift, the read positions drift apart and realign once per window.
    Widener w;
    w.prepare (48000);
    Stereo s { noise (48000), noise (48000, 0.5, 9) };
    auto p = effect (0);
    p.tightMs = 200.0f;
    run (w, s, p);
    EXPECT_LT (w.shifter[0].readDelay, 48000.0 / 32.0);
    EXPECT_NE (w.shifter[0].readDelay, w.shifter[1].readDelay);
}

TEST (Widener, OffFadesToDryIn20Ms)
{
    const double fs = 48000;
    Widener w;
    w.prepare (fs);
    Stereo s { noise (9600, 0.5, 5), noise (9600, 0.5, 6) };
    const auto in = s;
    WidenerParams p;
    p.width = 2.0f;
    EXPECT_EQ (w.tailLength(), 0);
    run (w, s, p, 1.0f, 0, 4800);
    EXPECT_GT (w.tailLength(), 0);

    // Switched off: the tail counts down with the fade and reaches 0 exactly with it.
    w.process (s.l.data() + 4800, s.r.data() + 4800, 480, p, 0.0f);
    EXPECT_NEAR (w.fadeLevel(), 0.5, 1e-9);
    EXPECT_NEAR (w.tailLength(), 480, 1);
    w.process (s.l.data() + 5280, s.r.data() + 5280, 500, p, 0.0f);
    EXPECT_EQ (w.fadeLevel(), 0.0);
    EXPECT_EQ (w.tailLength(), 0);
    EXPECT_GT (maxDifference (s.l.data(), in.l.data(), 4800, 5700), 0.01);
    run (w, s, p, 0.0f, 5780, 9600);
    EXPECT_EQ (maxDifference (s.l.data(), in.l.data(), 5770, 9600), 0.0);
    EXPECT_EQ (maxDifference (s.r.data(), in.r.data(), 5770, 9600), 0.0);
}

TEST (Widener, BassBypassGainRemovesTheLows)
{
    const double fs = 48000;
    struct Case { double hz; float bassGain; double expect, tol; };
    for (auto c : { Case { 40, 0.0f, 0.0, 0.01 }, Case { 4000, 0.0f, 1.0, 0.01 }, Case { 40, 1.0f, 1.0, 0.01 },
                    Case { 150, 1.0f, 1.0, 0.01 }, Case { 40, 2.0f, 2.0, 0.02 } })
    {
        Widener w;
        w.prepare (fs);
        Stereo s { sine (c.hz, fs, 48000), sine (c.hz, fs, 48000) };
        WidenerParams p;
        p.bassBypass = true;
        p.bassHz = 150.0f;
        p.bassGain = c.bassGain;
        run (w, s, p);
        EXPECT_NEAR (measureTone (s.l.data(), 24000, 48000, c.hz, fs).amplitude / 0.5, c.expect, c.tol)
            << c.hz << " Hz, gain " << c.bassGain;
    }
}

TEST (Widener, BassSplitJumpsStayNearTheLevelsAroundThem)
{
    // Loud noise through the bass bypass while its frequency jumps across the range, and
    // while the bypass is switched off, moved and switched on again: the half second after
    // each change peaks within 6 dB of the larger steady level of the settings on either
    // side. A split that took new coefficients on memories made by far-off ones (or on
    // memories left from before it was last switched off) rang above both.
    const double fs = 48000;
    struct Step
    {
        bool on;
        float hz;
    };
    const Step steps[] { { true, 8000.0f },  { true, 50.0f },   { true, 8000.0f }, { true, 60.0f },   { false, 60.0f },
                         { false, 7000.0f }, { true, 7000.0f }, { true, 300.0f },  { false, 300.0f }, { true, 55.0f } };
    const int hold = 24000, measured = 12000;
    Widener w;
    w.prepare (fs);
    Stereo s { noise (hold * (int) std::size (steps), 0.5, 21), noise (hold * (int) std::size (steps), 0.5, 22) };
    std::vector<double> transition, steady;
    for (int k = 0; k < (int) std::size (steps); ++k)
    {
        WidenerParams p;
        p.bassBypass = steps[k].on;
        p.bassHz = steps[k].hz;
        p.bassGain = 4.0f;   // +12 dB on the lows
        run (w, s, p, 1.0f, k * hold, (k + 1) * hold);
        const int from = k * hold;
        transition.push_back (std::max (peak (s.l.data(), from, from + measured), peak (s.r.data(), from, from + measured)));
        steady.push_back (std::max (peak (s.l.data(), from + hold - measured, from + hold),
                                    peak (s.r.data(), from + hold - measured, from + hold)));
    }
    for (int k = 1; k < (int) std::size (steps); ++k)
        EXPECT_LE (transition[(size_t) k], 2.0 * std::max (steady[(size_t) k - 1], steady[(size_t) k]))
            << "step " << k << ": " << steps[k].hz << " Hz, bypass " << steps[k].on;
}

TEST (Widener, NonFiniteSettingsCountAsNeutral)
{
    Widener w;
    w.prepare (48000);
    Stereo s { noise (4800, 0.5, 7), noise (4800, 0.5, 8) };
    const auto in = s;
    WidenerParams p;
    p.width = p.rotation = p.pan = p.level = std::nanf ("");
    p.fxOn = true;
    p.fxMix = INFINITY;
    run (w, s, p);
    EXPECT_LT (maxDifference (s.l.data(), in.l.data(), 1000, 4800), 1e-6);
}

TEST (WidenerBand, RegionDecidesWhatWidens)
{
    // Pure side content at a low and a high frequency, width 2 (side three times): region 2
    // at 500 Hz widens only the low tone, region 3 only the high one, region 0 both.
    const double fs = 48000;
    struct Case { int region; double lowRatio, highRatio; };
    for (auto c : { Case { 2, 3.0, 1.0 }, Case { 3, 1.0, 3.0 }, Case { 0, 3.0, 3.0 } })
    {
        for (double hz : { 40.0, 8000.0 })
        {
            WidenerBand band;
            band.prepare (fs);
            band.reset();
            band.setFilter (c.region, 500.0, 0.7);
            const int n = 24000;
            Stereo s { sine (hz, fs, n), sine (hz, fs, n, -0.5) };
            WidenerParams p;
            p.width = 2.0f;
            std::vector<float> scratch (4 * 512);
            for (int i = 0; i < n; i += 512)
                band.process (s.l.data() + i, s.r.data() + i, std::min (512, n - i), p, 1.0f, scratch.data());
            const double ratio = measureTone (s.l.data(), 12000, n, hz, fs).amplitude / 0.5;
            EXPECT_NEAR (ratio, hz < 100 ? c.lowRatio : c.highRatio, 0.1) << "region " << c.region << " at " << hz;
        }
    }
}

TEST (WidenerBand, SmallMovesKeepTheSplit)
{
    WidenerBand band;
    band.prepare (48000);
    band.setFilter (1, 1000, 1);
    const auto c = band.splitLeft.c;
    band.setFilter (1, 1000.9, 1.0009);
    EXPECT_EQ (band.frequency, 1000.0);
    band.setFilter (1, 1002, 1);
    EXPECT_NE (band.splitLeft.c, c);
    EXPECT_EQ (band.splitLeft.c, band.splitRight.c);
    const auto kept = band.splitLeft.c;
    band.setFilter (1, std::nan (""), 1);
    band.setFilter (2, 1000, INFINITY);
    EXPECT_EQ (band.splitLeft.c, kept);
}

// Wideners run in series (the bands' own ones): levels moving opposite ways glide so that
// the chain's gain moves straight from one end to the other, never above both. A glide
// in linear gain reached +36 dB midway for each pair swapping +24 and -24 dB.
TEST (Widener, LevelsSwappedInSeriesStayBetweenTheEnds)
{
    struct Case
    {
        float fromDb, toDb;
    };
    for (const Case c : { Case { 24.0f, -24.0f }, Case { 12.0f, -18.0f }, Case { -23.0f, 6.0f } })
    {
        Widener a, b;
        a.prepare (48000.0);
        b.prepare (48000.0);
        fadedIn (a);
        fadedIn (b);
        WidenerParams pa, pb;
        pa.level = std::pow (10.0f, c.fromDb / 20.0f);
        pb.level = std::pow (10.0f, c.toDb / 20.0f);
        const int n = 48000;
        Stereo s { std::vector<float> ((size_t) n, 0.1f), std::vector<float> ((size_t) n, 0.1f) };
        for (int i = 0; i < n; i += 512)
        {
            const int len = std::min (512, n - i);
            const bool swapped = i >= n / 2;
            a.process (s.l.data() + i, s.r.data() + i, len, swapped ? pb : pa, 1.0f);
            b.process (s.l.data() + i, s.r.data() + i, len, swapped ? pa : pb, 1.0f);
        }
        // Both ends give the chain the same gain: the output holds it throughout.
        const float held = 0.1f * std::pow (10.0f, (c.fromDb + c.toDb) / 20.0f);
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
            peak = std::max ({ peak, std::abs (s.l[(size_t) i]), std::abs (s.r[(size_t) i]) });
        EXPECT_LE (peak, held * 1.001f) << c.fromDb << " to " << c.toDb << " dB";
        EXPECT_NEAR (s.l.back(), held, 1.0e-3f * held);
    }
}

// The same for the width's mid and side weights and the pan's two gains: each glides in
// decibels, so that two wideners in series moving them opposite ways keep the chain's
// gain between its ends. Glided linearly, a width swapped between 0 and 3 passed side
// weights of 2 x 2 through a chain that is silent at both ends, and a pan swapped between
// hard left and hard right passed unity through one that is silent too.
TEST (Widener, WidthsAndPansSwappedInSeriesStayBetweenTheEnds)
{
    struct Case
    {
        const char* name;
        float WidenerParams::*field;
        float from, to;
    };
    for (const Case c :
         { Case { "width", &WidenerParams::width, 0.0f, 3.0f }, Case { "width", &WidenerParams::width, 0.5f, 2.5f },
           Case { "width", &WidenerParams::width, 1.0f, 2.0f }, Case { "pan", &WidenerParams::pan, -1.0f, 1.0f },
           Case { "pan", &WidenerParams::pan, -0.8f, 0.6f } })
    {
        Widener a, b;
        a.prepare (48000.0);
        b.prepare (48000.0);
        fadedIn (a);
        fadedIn (b);
        WidenerParams pa, pb;
        pa.*c.field = c.from;
        pb.*c.field = c.to;
        const int n = 48000;
        // Both mid and side in: left and right differ.
        Stereo s { std::vector<float> ((size_t) n, 0.1f), std::vector<float> ((size_t) n, 0.03f) };
        for (int i = 0; i < n; i += 512)
        {
            const int len = std::min (512, n - i);
            const bool swapped = i >= n / 2;
            a.process (s.l.data() + i, s.r.data() + i, len, swapped ? pb : pa, 1.0f);
            b.process (s.l.data() + i, s.r.data() + i, len, swapped ? pa : pb, 1.0f);
        }
        auto level = [&s] (int i) { return std::max (std::abs (s.l[(size_t) i]), std::abs (s.r[(size_t) i])); };
        const float ends = std::max (level (n / 2 - 1), level (n - 1));
        float peak = 0.0f;
        for (int i = n / 2; i < n; ++i)
            peak = std::max (peak, level (i));
        EXPECT_LE (peak, ends * 1.001f + 1.0e-5f) << c.name << " " << c.from << " and " << c.to;
    }
}

// A band's widener switched on or off moves its level with the same glide as a change of
// the level does: in series, bands switched off with cuts while another band's boost
// falls in the same block (or switched on with cuts while a boost rises) keep the chain
// between the gains held before and after. With the level part of the on/off fade a
// straight line over 20 ms, the cuts were gone while the boost was still there: the
// chain passed some 8 dB over both ends.
TEST (WidenerBand, SwitchesAndLevelChangesInSeriesStayBetweenTheEnds)
{
    struct Case
    {
        float boostFromDb, boostToDb, cutDb;
        bool cutsSwitchOn;
    };
    auto gain = [] (double db) { return std::pow (10.0, db / 20.0); };
    for (const Case c : { Case { 14.0f, -1.2f, -21.0f, false }, Case { 24.0f, -6.0f, -24.0f, false },
                          Case { -6.0f, 24.0f, -24.0f, true }, Case { 0.0f, 13.9f, -21.0f, true } })
    {
        const double fs = 48000.0;
        const int block = 512, n = 94 * block, switchAt = 24 * block;
        WidenerBand boost, cuts[2];
        for (auto* w : { &boost, &cuts[0], &cuts[1] })
        {
            w->prepare (fs);
            w->setFilter (0, 1000.0, 0.7);
            w->start (true);
        }
        WidenerParams from, to, cut;
        from.level = (float) gain (c.boostFromDb);
        to.level = (float) gain (c.boostToDb);
        cut.level = (float) gain (c.cutDb);
        const double cutsBefore = c.cutsSwitchOn ? 1.0 : gain (2.0 * c.cutDb);
        const double cutsAfter = c.cutsSwitchOn ? gain (2.0 * c.cutDb) : 1.0;
        const double heldBefore = from.level * cutsBefore, heldAfter = to.level * cutsAfter;

        Stereo s { noise (n, 0.1, 11), noise (n, 0.1, 12) };
        const auto in = s;
        std::vector<float> scratch ((size_t) (4 * block));
        double worst = 0.0;
        int worstBlock = -1;
        for (int i = 0; i < n; i += block)
        {
            const bool after = i >= switchAt;
            float* l = s.l.data() + i;
            float* r = s.r.data() + i;
            boost.process (l, r, block, after ? to : from, 1.0f, scratch.data());
            const bool cutsOn = after == c.cutsSwitchOn;
            for (auto& w : cuts)
            {
                if (c.cutsSwitchOn && i == switchAt)
                    w.start (false);
                if (cutsOn || ! c.cutsSwitchOn)
                    w.process (l, r, block, cut, cutsOn ? 1.0f : 0.0f, scratch.data());
            }
            // The chain is a gain here: its peak over the input's, against the larger end.
            double peakIn = 0.0, peakOut = 0.0;
            for (int k = i; k < i + block; ++k)
            {
                peakIn = std::max ({ peakIn, (double) std::abs (in.l[(size_t) k]), (double) std::abs (in.r[(size_t) k]) });
                peakOut = std::max ({ peakOut, (double) std::abs (s.l[(size_t) k]), (double) std::abs (s.r[(size_t) k]) });
            }
            const double overEnds = peakOut / peakIn / std::max (heldBefore, heldAfter);
            if (overEnds > worst)
            {
                worst = overEnds;
                worstBlock = i / block;
            }
        }
        EXPECT_LE (worst, 1.01) << c.boostFromDb << " to " << c.boostToDb << " dB with cuts of " << c.cutDb
                                << (c.cutsSwitchOn ? " switched on" : " switched off") << ", block " << worstBlock;
        EXPECT_NEAR (s.l.back() / in.l.back(), heldAfter, 1.0e-3 * heldAfter);
    }
}

// Switched off with a level away from unity, a widener whose level glides with its fade
// runs on while that level still glides home: its tail ends only once its output is its
// input exactly, so that a caller stopping it then makes no step.
TEST (Widener, OffWithAGlidingLevelEndsItsTailAtTheInputExactly)
{
    for (float levelDb : { 13.9f, -24.0f, -120.0f })
    {
        const double fs = 48000.0;
        Widener w;
        w.levelGlidesWithFade = true;
        w.prepare (fs);
        fadedIn (w);
        WidenerParams p;
        p.width = 1.6f;
        p.level = levelDb <= -120.0f ? 0.0f : std::pow (10.0f, levelDb / 20.0f);
        const int n = (int) fs;
        Stereo s { noise (n, 0.5, 13), noise (n, 0.5, 14) };
        const auto in = s;
        run (w, s, p, 1.0f, 0, 4800);
        int ended = -1;
        for (int i = 4800; i < n && ended < 0; i += 480)
        {
            const int before = w.tailLength();
            w.process (s.l.data() + i, s.r.data() + i, 480, p, 0.0f);
            // The tail counts down as it runs.
            EXPECT_LE (w.tailLength(), std::max (before - 479, 1)) << levelDb << " dB at " << i;
            if (w.tailLength() == 0)
                ended = i + 480;
        }
        ASSERT_GT (ended, 0) << levelDb << " dB";
        run (w, s, p, 0.0f, ended, n);
        EXPECT_EQ (maxDifference (s.l.data(), in.l.data(), ended, n), 0.0) << levelDb << " dB";
        EXPECT_EQ (maxDifference (s.r.data(), in.r.data(), ended, n), 0.0) << levelDb << " dB";
    }
}

// Band wideners with their effects on, in series, their levels changed together: an
// earlier band's boost released while a later band's cut is (or the reverse), or a cut
// set upstream of boosts. The effects' lines hold what came in before the change; played
// back at the level now, a cut released lifted the boost an earlier band had put into
// them, some 9 to 15 dB over the gains the chain holds before and after. The worst block
// stays within 6 dB of the larger of the two, in both orders of change.
TEST (WidenerBand, EffectsInSeriesReplayNoLouderThanTheLevelsAroundAChange)
{
    struct Case
    {
        std::vector<float> fromDb, toDb;
        int type;
    };
    const std::vector<Case> cases {
        { { 13.9f, -24.0f }, { -24.0f, 13.9f }, WidenerFx::shift },
        { { -24.0f, 13.9f }, { 13.9f, -24.0f }, WidenerFx::shift },
        { { 13.9f, -24.0f }, { -24.0f, 13.9f }, WidenerFx::delay },
        { { 13.9f, -24.0f }, { -24.0f, 13.9f }, WidenerFx::expander },
        { { 0.0f, 0.0f, 0.0f }, { -24.0f, 13.9f, 13.9f }, WidenerFx::shift },
        { { -24.0f, 13.9f, 13.9f }, { 0.0f, 0.0f, 0.0f }, WidenerFx::shift },
        { { 13.9f, 13.9f, -24.0f }, { 0.0f, 0.0f, 0.0f }, WidenerFx::delay },
        { { 0.0f, 0.0f, 0.0f }, { 13.9f, 13.9f, -24.0f }, WidenerFx::delay },
    };
    const int block = 512, blocks = 200, changeAt = 100, settled = 40;
    for (const auto& c : cases)
    {
        const size_t bands = c.fromDb.size();
        std::vector<WidenerBand> chain (bands);
        for (auto& w : chain)
        {
            w.prepare (48000.0);
            w.setFilter (0, 1000.0, 0.7);
            w.start (true);
        }
        const int n = blocks * block;
        Stereo s { noise (n, 0.1, 21), noise (n, 0.1, 22) };
        const auto in = s;
        std::vector<float> scratch ((size_t) (4 * block));
        std::vector<double> gain ((size_t) blocks);
        for (int k = 0; k < blocks; ++k)
        {
            float* l = s.l.data() + k * block;
            float* r = s.r.data() + k * block;
            for (size_t b = 0; b < bands; ++b)
            {
                WidenerParams p;
                p.fxOn = true;
                p.fxType = c.type;
                p.fxMix = 0.7f;
                p.level = std::pow (10.0f, (k >= changeAt ? c.toDb[b] : c.fromDb[b]) / 20.0f);
                chain[b].process (l, r, block, p, 1.0f, scratch.data());
            }
            double peakIn = 0.0, peakOut = 0.0;
            for (int i = k * block; i < (k + 1) * block; ++i)
            {
                peakIn = std::max ({ peakIn, (double) std::abs (in.l[(size_t) i]), (double) std::abs (in.r[(size_t) i]) });
                peakOut = std::max ({ peakOut, (double) std::abs (s.l[(size_t) i]), (double) std::abs (s.r[(size_t) i]) });
            }
            gain[(size_t) k] = peakOut / peakIn;
        }
        // What each setting holds: its last blocks, long after its lines have filled.
        const double before = *std::max_element (gain.begin() + changeAt - settled, gain.begin() + changeAt);
        const double after = *std::max_element (gain.end() - settled, gain.end());
        const auto worst = std::max_element (gain.begin() + changeAt, gain.end());
        std::string name;
        for (size_t b = 0; b < bands; ++b)
            name += std::to_string ((int) c.fromDb[b]) + ">" + std::to_string ((int) c.toDb[b]) + " ";
        EXPECT_LE (20.0 * std::log10 (*worst / std::max (before, after)), 6.0)
            << name << "type " << c.type << ", block " << (worst - gain.begin());
    }
}

// The same for the global widener alone: its program falls by as much as its level rises,
// in one block. The effect then reads back the louder program; at the raised level it
// played that some 6 to 15 dB over what the widener puts out before and after.
TEST (Widener, EffectReplaysTheProgramBeforeARaiseAtTheLevelItCameUnder)
{
    for (const int type : { (int) WidenerFx::shift, (int) WidenerFx::delay, (int) WidenerFx::expander })
    {
        Widener w;
        w.prepare (48000.0);
        fadedIn (w);
        const int block = 512, blocks = 200, changeAt = 100, settled = 40;
        const int n = blocks * block;
        const float drop = std::pow (10.0f, -23.9f / 20.0f);
        Stereo s { noise (n, 0.1, 23), noise (n, 0.1, 24) };
        for (int i = changeAt * block; i < n; ++i)
        {
            s.l[(size_t) i] *= drop;
            s.r[(size_t) i] *= drop;
        }
        WidenerParams quiet = effect (type), loud = effect (type);
        quiet.fxMix = loud.fxMix = 0.7f;
        quiet.level = std::pow (10.0f, -10.0f / 20.0f);
        loud.level = std::pow (10.0f, 13.9f / 20.0f);
        std::vector<double> peaks ((size_t) blocks);
        for (int k = 0; k < blocks; ++k)
        {
            float* l = s.l.data() + k * block;
            float* r = s.r.data() + k * block;
            w.process (l, r, block, k >= changeAt ? loud : quiet, 1.0f);
            double peak = 0.0;
            for (int i = 0; i < block; ++i)
                peak = std::max ({ peak, (double) std::abs (l[i]), (double) std::abs (r[i]) });
            peaks[(size_t) k] = peak;
        }
        const double before = *std::max_element (peaks.begin() + changeAt - settled, peaks.begin() + changeAt);
        const double after = *std::max_element (peaks.end() - settled, peaks.end());
        const auto worst = std::max_element (peaks.begin() + changeAt, peaks.end());
        EXPECT_LE (20.0 * std::log10 (*worst / std::max (before, after)), 6.0)
            << "type " << type << ", block " << (worst - peaks.begin());
    }
}
