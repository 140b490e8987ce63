#include "FittedBay.h"

#include "dsp/rack/DualCompEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace fittedtest;

namespace
{
    Bay dualBay (int mode)
    {
        Bay bay (ModuleKind::dualComp);
        bay.params.dualComp.d_mode1 = bay.params.dualComp.d_mode2 = mode;
        return bay;
    }
}

TEST (DualCompTables, PinnedValues)
{
    EXPECT_EQ (dualcomp::inputTaper[0], -12.41464f);
    EXPECT_EQ (dualcomp::inputTaper[20], 12.21765f);
    EXPECT_EQ (dualcomp::outModeInputTaper[20], 6.843374f);
    EXPECT_EQ (dualcomp::outputTaper[0], -23.60413f);
    EXPECT_EQ (dualcomp::releaseOffset[5], 1.65532f);
    EXPECT_EQ (dualcomp::attackOffset[0][10], -7.966f);
    EXPECT_EQ (dualcomp::attackOffset[2][5], -2.471f);
    EXPECT_EQ (dualcomp::modeTrim[0], -2.707552f);
    EXPECT_EQ (dualcomp::modeTrim[1], -0.03805408f);
    EXPECT_EQ (dualcomp::widthFactor[4], 1.49f);
    EXPECT_EQ (dualcomp::sidechainCorner[0], 35.84934956187216);
    EXPECT_EQ (dualcomp::sidechainCorner[4], 240.67884071138684);
    EXPECT_EQ (dualCompModeFits[0].threshold, -16.80167f);
    EXPECT_EQ (dualCompModeFits[2].ratio, 10.54256f);
    EXPECT_EQ (dualCompModeFits[1].smoothingTime, 0.2318534f);
    EXPECT_EQ (dualCompModeFits[1].attack[10], 40.02765f);
    EXPECT_EQ (dualCompModeFits[2].release[0], 95.18613f);
    EXPECT_EQ (dualCompModeFits[1].knee[0], 0.000009850274f);
    EXPECT_EQ (dualCompModeFits[0].knee[8], 11.72952f);
}

TEST (DualCompCurves, KneeIsZeroBelowAndSlopeOneAbove)
{
    for (const auto& fit : dualCompModeFits)
    {
        EXPECT_EQ (dualCompKneeCurve (fit, -12.0), 0.0);
        EXPECT_EQ (dualCompKneeCurve (fit, -30.0), 0.0);
        EXPECT_NEAR (dualCompKneeCurve (fit, -11.999), fit.knee[0], 1e-3);   // the first point is not 0
        EXPECT_NEAR (dualCompKneeCurve (fit, 0.0), fit.knee[4], 1e-7);
        EXPECT_NEAR (dualCompKneeCurve (fit, 12.0), fit.knee[8], 1e-7);
        for (double over : { 12.5, 15.0, 30.0 })
            EXPECT_NEAR (dualCompKneeCurve (fit, over) - dualCompKneeCurve (fit, 12.0), over - 12.0, 1e-9);
    }
}

TEST (DualCompCurves, TimeOffsets)
{
    struct Case { int mode; float attack, release; double expected; };
    for (const auto& c : { Case { 0, 4.0f, 5.08f, 0.0 }, Case { 2, 4.0f, 5.08f, 0.0 }, Case { 0, 9.0f, 1.0f, -1.20568 },
                           Case { 0, 1.0f, 11.0f, 1.65532 }, Case { 1, 11.0f, 5.08f, -7.966 }, Case { 3, 1.0f, 1.0f, -1.20568 + 0.595 },
                           Case { 2, 4.5f, 3.0f, -0.61468 - 0.297 }, Case { 3, 30.0f, 0.0f, -1.20568 - 7.969 },
                           Case { 0, 1.0f, 4.0f, -0.61468 + 0.5 * (-0.02368 + 0.61468) } })
        EXPECT_NEAR (dualCompCurveOffset (c.mode, c.attack, c.release), c.expected, 1e-5) << c.mode << " " << c.attack << " " << c.release;
}

TEST (DualCompEngine, OutModePassesWithTheTrimAndNoReduction)
{
    auto bay = dualBay (0);
    bay.params.dualComp.d_analog = false;
    const double amplitude = std::pow (10.0, -40.0 / 20.0);
    auto left = sine (1000.0, amplitude, 9600), right = left;
    bay.run (left, right);
    EXPECT_NEAR (rmsDb (left, 4800) - dbOf (amplitude / std::sqrt (2.0)), -2.71, 0.05);
    EXPECT_NEAR (rmsDb (right, 4800) - dbOf (amplitude / std::sqrt (2.0)), -2.71, 0.05);
    EXPECT_EQ (bay.state->gainReduction.load(), 0.0f);
    EXPECT_EQ (bay.state->dualReduction[0].load(), 0.0f);
    EXPECT_EQ (bay.state->dualReduction[1].load(), 0.0f);
}

TEST (DualCompEngine, DeemphasisExactlyInvertsTheEmphasis)
{
    auto bay = dualBay (2);
    auto left = sine (1000.0, 0.1, 64), right = left;
    bay.run (left, right);
    const auto& e = bay.state->dualComp;
    for (int i = 0; i < 3; ++i)
        for (double hz : { 20.0, 121.0, 604.0, 4766.0, 20000.0 })
            EXPECT_NEAR (magnitude (e.emphasis[i], hz, 48000.0) * magnitude (e.deemphasis[i], hz, 48000.0), 1.0, 1e-12);
}

TEST (DualCompEngine, LinkSharesTheControlsButNotTheGains)
{
    auto run = [] (bool link)
    {
        auto bay = dualBay (2);
        auto& p = bay.params.dualComp;
        p.d_link = link;
        if (link)
        {
            // Channel 2's own controls are ignored while linked.
            p.d_mode2 = 0;
            p.d_in2 = 1.0f;
            p.d_att2 = 11.0f;
            p.d_sc2 = 5;
        }
        auto left = sine (1000.0, 0.8, 9600), right = sine (1000.0, 0.02, 9600);
        bay.run (left, right);
        return std::tuple { left, right, bay.state->dualReduction[0].load(), bay.state->dualReduction[1].load() };
    };
    const auto [ll, lr, l0, l1] = run (true);
    const auto [ul, ur, u0, u1] = run (false);
    EXPECT_EQ (ll, ul);
    EXPECT_EQ (lr, ur);
    EXPECT_GT (l0, 3.0f);
    EXPECT_LT (l1, 0.5f);   // the quiet channel keeps its own gain
}

TEST (DualCompEngine, MonoMakesMidSideAndWidthInert)
{
    auto run = [] (bool midSide, float width)
    {
        auto bay = dualBay (2);
        bay.params.dualComp.d_ms = midSide;
        bay.params.dualComp.d_width = width;
        auto signal = sine (1000.0, 0.7, 4800);
        bay.runMono (signal);
        EXPECT_EQ (bay.state->dualReduction[1].load(), bay.state->dualReduction[0].load());
        EXPECT_GT (bay.state->dualReduction[0].load(), 1.0f);
        return signal;
    };
    const auto reference = run (false, 1.0f);
    EXPECT_EQ (run (true, 1.0f), reference);
    EXPECT_EQ (run (false, 0.0f), reference);
    EXPECT_EQ (run (true, 2.0f), reference);
}

TEST (DualCompEngine, WidthScalesTheSideOfWetAndDry)
{
    // Mix 0 leaves the dry signal, which the width step still reaches: a left-only input
    // shows the side factor directly.
    struct Case { float width; double left, right; };
    for (const auto& c : { Case { 0.0f, 0.5, 0.5 }, Case { 0.5f, 0.837, 0.163 }, Case { 1.0f, 1.0, 0.0 }, Case { 2.0f, 1.245, -0.245 } })
    {
        auto bay = dualBay (2);
        bay.params.dualComp.d_width = c.width;
        bay.params.mix = 0.0f;
        auto left = sine (1000.0, 0.5, 1024);
        const auto dry = left;
        std::vector<float> right (left.size(), 0.0f);
        bay.run (left, right);
        for (size_t i = 0; i < left.size(); i += 31)
        {
            ASSERT_NEAR (left[i], c.left * dry[i], 1e-6) << c.width;
            ASSERT_NEAR (right[i], c.right * dry[i], 1e-6) << c.width;
        }
    }

    // Width 0 makes the processed output mono.
    auto bay = dualBay (2);
    bay.params.dualComp.d_width = 0.0f;
    auto left = sine (1000.0, 0.5, 2048), right = sine (230.0, 0.3, 2048);
    bay.run (left, right);
    EXPECT_EQ (left, right);
}

TEST (DualCompEngine, AutoGainLeavesTheTrimAsTheNetChange)
{
    for (int mode : { 1, 2, 3 })
        for (float input : { 0.2f, 0.5f, 0.9f })
        {
            auto bay = dualBay (mode);
            auto& p = bay.params.dualComp;
            p.d_auto = true;
            p.d_analog = false;
            p.d_in1 = p.d_in2 = input;
            p.d_out1 = p.d_out2 = 0.1f;   // ignored with auto gain
            const double amplitude = std::pow (10.0, -52.0 / 20.0);   // below every threshold at any drive
            auto left = sine (1000.0, amplitude, 9600), right = left;
            bay.run (left, right);
            EXPECT_EQ (bay.state->gainReduction.load(), 0.0f);
            EXPECT_NEAR (rmsDb (left, 4800) - dbOf (amplitude / std::sqrt (2.0)), dualcomp::modeTrim[mode], 0.02) << mode << " " << input;
        }
}

TEST (DualCompEngine, ANonFiniteEnvelopeClearsThatChannelOnly)
{
    auto bay = dualBay (2);
    auto left = sine (1000.0, 0.8, 4800), right = left;
    bay.run (left, right);
    auto& e = bay.state->dualComp;
    ASSERT_GT (e.channel[1].envelope, 1.0);
    e.channel[0].envelope = std::numeric_limits<double>::quiet_NaN();

    auto l = sine (1000.0, 0.8, 512), r = l;
    bay.run (l, r);
    EXPECT_EQ (e.channel[0].envelope, 0.0);
    EXPECT_EQ (e.channel[0].gainDb, 0.0);
    EXPECT_EQ (e.channel[0].emphasis[0].y1, 0.0);
    EXPECT_GT (e.channel[1].envelope, 1.0);
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i]));
    EXPECT_GT (peakOf (r), 0.1);
}

TEST (DualCompEngine, ReadoutsAreReadWhileTheEngineRuns)
{
    // The editor polls the two per-unit readouts while the audio thread writes them; the
    // audio side plays until the editor has seen a reduction.
    auto bay = dualBay (3);
    std::atomic<bool> done { false };
    std::atomic<float> seen { 0.0f };
    std::thread editor ([&] {
        while (! done.load())
            seen = std::max ({ seen.load(), bay.state->dualReduction[0].load (std::memory_order_relaxed),
                               bay.state->dualReduction[1].load (std::memory_order_relaxed) });
    });
    for (int block = 0; block < 100000 && seen.load() <= 1.0f; ++block)
    {
        auto left = sine (1000.0, 0.9, 512), right = left;
        bay.run (left, right);
    }
    done = true;
    editor.join();
    EXPECT_GT (seen.load(), 1.0f);
}

TEST (DualCompEngine, ExtremeSettingsUnderLoudNoiseStayBoundedAndFallSilent)
{
    // Noise at 15 (+24 dB full scale) through every mode with both channels' input and
    // output at their tops, the fastest and the slowest times, either stereo mode, the
    // widest image, the analog tone on and off. The colour saturator's cubic turns back
    // past its peak and then grew as the cube of the drive: 1e5 out in the Out mode, 4e4
    // compressing. Held at its peak it stays under +40 dB full scale.
    std::vector<float> loud (48000);
    unsigned state = 5;
    for (auto& v : loud)
    {
        state = state * 1664525u + 1013904223u;
        v = 15.0f * ((float) (state >> 8) / 8388608.0f - 1.0f);
    }
    for (int mode = 0; mode < 4; ++mode)
        for (float times : { 1.0f, 11.0f })
            for (bool ms : { false, true })
                for (bool analog : { false, true })
                    for (bool autoGain : { false, true })
                    {
                        auto bay = dualBay (mode);
                        auto& d = bay.params.dualComp;
                        d.d_in1 = d.d_in2 = 1.0f;
                        d.d_out1 = d.d_out2 = 1.0f;
                        d.d_att1 = d.d_att2 = times;
                        d.d_rel1 = d.d_rel2 = 12.0f - times;
                        d.d_sc1 = d.d_sc2 = 5;
                        d.d_ms = ms;
                        d.d_width = 2.0f;
                        d.d_analog = analog;
                        d.d_auto = autoGain;
                        auto left = loud, right = loud;
                        for (size_t i = 0; i < right.size(); i += 2)
                            right[i] = -right[i];
                        bay.run (left, right);
                        float peak = 0.0f;
                        for (size_t i = 0; i < left.size(); ++i)
                        {
                            ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i]));
                            peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
                        }
                        EXPECT_LT (peak, 100.0f) << "mode " << mode << " times " << times << " ms " << ms << " analog " << analog
                                                 << " auto " << autoGain;
                        std::vector<float> quietL (48000 * 3, 0.0f), quietR = quietL;
                        bay.run (quietL, quietR);
                        float tail = 0.0f;
                        for (size_t i = 48000 * 2; i < quietL.size(); ++i)
                            tail = std::max ({ tail, std::abs (quietL[i]), std::abs (quietR[i]) });
                        EXPECT_LT (tail, 1.0e-4f) << "mode " << mode << " times " << times;
                    }
}

TEST (DualCompEngine, ADriveChangedUnderLoudNoiseStaysNearBothSettings)
{
    // Loud noise at one setting, then a jump to another; the first tenth of a second after
    // the jump peaks within 6 dB of the larger steady peak of the two. A drive raised tens
    // of dB at once met the reduction at the path's own attack (tens of ms, hundreds in
    // "Limit") while an output raised with it was taken at once: 12 dB over. A drive
    // lowered as far, under the trim and automatic gain that answer it, ran its first
    // milliseconds through the colour stage's filters still holding the hot past: 9 dB.
    struct Setting
    {
        int mode;
        float input, output, attack, release;
        bool autoGain;
    };
    struct Case
    {
        const char* what;
        Setting from, to;
    };
    const Case cases[] {
        { "drive and output raised, Comp 2", { 2, 0.33f, 0.26f, 10.0f, 2.3f, false }, { 2, 0.97f, 0.72f, 8.0f, 2.5f, false } },
        { "drive raised, Limit at a slow attack",
          { 3, 0.37f, 0.9f, 10.0f, 9.9f, false },
          { 3, 0.88f, 0.9f, 10.0f, 9.9f, false } },
        { "drive lowered under automatic gain", { 0, 1.0f, 0.5f, 9.0f, 7.3f, true }, { 1, 0.45f, 0.5f, 6.0f, 6.0f, true } },
        // The raised drive's ramp walked the limiter through the drives between, below
        // its threshold and so unreduced, at trims still near the old, low drive's.
        { "Out at a low drive to Limit at a high one",
          { 0, 0.17f, 0.99f, 6.0f, 5.6f, false },
          { 3, 0.75f, 1.0f, 2.0f, 5.8f, false } },
        // At the full drive "Out" saturates, while a compressing mode's trim leaves its
        // loop some 8 dB hotter until the reduction has caught up: entered from "Out" the
        // loop started from none and played its first samples 7 dB above both settings.
        { "Out to Comp 2 at the full drive", { 0, 1.0f, 0.5f, 4.0f, 9.25f, false }, { 2, 1.0f, 0.5f, 2.0f, 5.96f, false } },
        { "Out to Limit at the full drive", { 0, 1.0f, 0.5f, 4.0f, 9.25f, false }, { 3, 1.0f, 0.5f, 1.0f, 5.96f, false } },
    };
    const auto noise = jumpNoise (11);
    for (const auto& c : cases)
    {
        auto bay = dualBay (c.from.mode);
        auto apply = [&bay] (const Setting& s)
        {
            auto& d = bay.params.dualComp;
            d.d_mode1 = d.d_mode2 = s.mode;
            d.d_in1 = d.d_in2 = s.input;
            d.d_out1 = d.d_out2 = s.output;
            d.d_att1 = d.d_att2 = s.attack;
            d.d_rel1 = d.d_rel2 = s.release;
            d.d_auto = s.autoGain;
        };
        const auto jump = jumpPeaks (bay, noise, c.from, c.to, apply);
        EXPECT_LE (jump.transition, 2.0 * std::max (jump.before, jump.after))
            << c.what << ": before " << jump.before << ", after " << jump.after;
    }
}

TEST (DualCompEngine, AutomaticGainSwitchedOnUnderALowInputGlidesItsRaiseUp)
{
    // Colour mode (no loop): the automatic gain switched on with the input knob at its
    // lowest raises the path by the input's net loss (and the output knob's, now out of
    // play). That raise rises on the output's 15 ms glide in dB: taken at once it met a
    // compressing loop before its reduction had caught up.
    auto bay = dualBay (0);
    auto& p = bay.params.dualComp;
    p.d_link = true;
    p.d_in1 = 0.0f;
    p.d_out1 = 0.3f;
    p.d_auto = false;
    p.d_analog = false;
    const int ms = 48;
    auto peakOver = [] (const std::vector<float>& v, int from, int to)
    {
        float m = 0.0f;
        for (int i = from; i < to; ++i)
            m = std::max (m, std::abs (v[(size_t) i]));
        return (double) m;
    };
    auto a = sine (4000.0, 0.01, 4800), b = a;
    bay.run (a, b, 480);
    const double before = peakOver (a, 4800 - 5 * ms, 4800);
    p.d_auto = true;
    auto c = sine (4000.0, 0.01, 9600), d = c;
    bay.run (c, d, 480);
    const double after = peakOver (c, 9600 - 5 * ms, 9600);
    const double stepDb = 20.0 * std::log10 (after / before);
    ASSERT_GT (stepDb, 6.0);
    const double firstDb = 20.0 * std::log10 (peakOver (c, 0, ms / 2) / before);
    EXPECT_LT (firstDb, 0.1 * stepDb) << "step " << stepDb;
    // After one time constant about 63 % of the step in dB is made up.
    const double at15Db = 20.0 * std::log10 (peakOver (c, 15 * ms - ms / 2, 15 * ms + ms / 2) / before);
    EXPECT_NEAR (at15Db / stepDb, 1.0 - std::exp (-1.0), 0.08) << "step " << stepDb;
}

// A Dual Comp that a kind change starts inside playing program catches the program's
// reduction at once, as the rack's other compressors do: started at rest it passed loud
// noise at its full output gain while its attack caught up (hundreds of ms at the slowest,
// 12 to 18 dB over the level it settles at). Brought in by a kind change in a phase-mode
// switch's silence, it waits through the silence (held) and catches the program as the
// switch's fade-in brings it back (rising), instead of spending its catch on the silence.
TEST (DualCompEngine, AKindChangeInsidePlayingProgramCatchesItsReduction)
{
    const auto noise = jumpNoise (23);
    for (int mode : { 1, 2, 3 })
    {
        const auto peaks = kindStartPeaks (
            ModuleKind::dualComp,
            [mode] (RackSlotParams& params)
            {
                auto& d = params.dualComp;
                d.d_mode1 = d.d_mode2 = mode;
                d.d_in1 = d.d_in2 = 0.88f;
                d.d_out1 = d.d_out2 = 0.9f;
                d.d_att1 = d.d_att2 = 10.0f;   // the slowest attack
                d.d_rel1 = d.d_rel2 = 9.9f;
            },
            noise);
        EXPECT_LE (peaks.inProgram, 2.0 * peaks.steady) << "mode " << mode << " in playing program, steady " << peaks.steady;
        EXPECT_LE (peaks.afterSilence, 2.0 * peaks.steady)
            << "mode " << mode << " after a switch's silence, steady " << peaks.steady;
    }
}
