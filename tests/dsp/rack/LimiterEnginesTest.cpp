// Behaviour the four feedback limiters share: rates, extreme input, state kept or cleared
// across control changes, silence, and the start of a freshly switched-in module.

#include "LimiterTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace limitertest;

namespace
{
    /** Each kind set to compress a loud program. */
    RackSlotParams compressing (int kind)
    {
        // Starts from the defaults that paramsFor sets and moves only the controls of the kind's
        // own parameter block, so the other blocks stay at their defaults.
        auto p = paramsFor (kind);
        switch (kind)
        {
            case ModuleKind::opto2a: p.opto2a.o_pr = 80.0f; break;
            case ModuleKind::fet76: p.fet76.f_in = 0.8f; break;
            case ModuleKind::tl17: p.tl17.u_in = 0.9f; p.tl17.u_pos = 1; break;
            case ModuleKind::fc670: p.fc670.k_in = 1.0f; p.fc670.k_thr = 0.8f; break;
            default: break;
        }
        return p;
    }

    // Drives the loops below. gainState and the two switches over kinds name the same four values,
    // so a kind added here needs a case in each, or it falls into their default branches.
    const int limiterKinds[] { ModuleKind::opto2a, ModuleKind::fet76, ModuleKind::tl17, ModuleKind::fc670 };

    // The right channel peaks at 0.35 against the left's 0.5, so the two sides carry different
    // levels.
    Stereo loud (size_t n, double fs) { return Stereo::sine (n, 220.0, 0.5, fs, 0.7); }

    /** A measure of the engine's gain state that is 0 (or rest) when nothing is reduced. */
    double gainState (const RackSlotState& bay, int kind)
    {
        // The opto2a level is offset by 200 because its rest value is -200, which then reads 0
        // like the other kinds. The clearing checks compare with exactly 0.0, so a cleared cell
        // must sit at exactly -200. For tl17 and fc670 only the first channel is read.
        switch (kind)
        {
            case ModuleKind::opto2a: return bay.opto2a.cellLevel + 200.0;
            case ModuleKind::fet76: return bay.fet76.gr.slowGr;
            case ModuleKind::tl17: return bay.tl17.gr[0].slowGr;
            case ModuleKind::fc670: return bay.fc670.channel[0].envelopeA;
            default: return 0.0;
        }
    }
}

TEST (LimiterEngines, CompressAlikeAtEveryRate)
{
    for (int kind : limiterKinds)
    {
        double reference = 0.0;
        // 48000 has to stay first in this list: its pass fills the reference that the other three
        // rates are compared with.
        for (double fs : { 48000.0, 44100.0, 96000.0, 192000.0 })
        {
            auto bay = bayAt (fs);
            // A block of fs samples lasts one second at every rate, so each engine has the same
            // time to settle before its reduction is read.
            auto s = loud ((size_t) fs, fs).run (*bay, compressing (kind));
            ASSERT_TRUE (allFinite (s.left)) << kind << " at " << fs;
            const double gr = bay->gainReduction.load();
            EXPECT_GT (gr, 1.0) << kind << " at " << fs;
            // The tolerance is 15 percent of the reference plus 0.5: a reduction of 10 at 48000
            // allows 8 to 12 at the other rates.
            if (fs == 48000.0)
                reference = gr;
            else
                EXPECT_NEAR (gr, reference, 0.15 * reference + 0.5) << kind << " at " << fs;
        }
    }
}

TEST (LimiterEngines, ExtremeInputStaysFiniteAndRecovers)
{
    // The fourth value is an ordinary sample, so the engine has to cope with normal input directly
    // after a NaN as well as with the bad values themselves.
    const float extremes[] { 1.0e30f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 0.5f };
    for (int kind : limiterKinds)
    {
        auto bay = bayAt (48000.0);
        auto fresh = bayAt (48000.0);
        const auto p = compressing (kind);
        // 2048 samples make four blocks of 512, and each block holds every one of the four values
        // 128 times.
        Stereo bad (2048);
        for (size_t i = 0; i < bad.left.size(); ++i)
            bad.left[i] = bad.right[i] = extremes[i % 4];
        bad.run (*bay, p);
        ASSERT_TRUE (allFinite (bad.left)) << kind;
        ASSERT_TRUE (allFinite (bad.right)) << kind;

        // NaN alone: the next block plays as from a fresh start.
        Stereo nan (512, std::numeric_limits<float>::quiet_NaN());
        auto bayNan = bayAt (48000.0);
        nan.run (*bayNan, p);
        // 512 NaN samples are exactly one block of run, so this is the very next block. The result
        // is compared for equality, not closeness: any state the NaN left behind would show.
        // Taking .left copies the vector before the temporary Stereo is gone.
        const auto afterNan = loud (4800, 48000.0).run (*bayNan, p).left;
        const auto fromFresh = loud (4800, 48000.0).run (*fresh, p).left;
        EXPECT_EQ (afterNan, fromFresh) << kind;

        // After the huge values the program comes back to the level a fresh unit plays.
        auto back = loud (48000 * 4, 48000.0).run (*bay, p);
        ASSERT_TRUE (allFinite (back.left)) << kind;
        auto ref = bayAt (48000.0);
        auto again = loud (48000 * 4, 48000.0).run (*ref, p);
        // Only the last quarter second of the four is measured (180000 to 192000 at 48000), which
        // gives slow release states time to leave the huge values behind.
        EXPECT_NEAR (rmsDb (back.left, 180000, 192000), rmsDb (again.left, 180000, 192000), 0.5) << kind;
    }
}

TEST (LimiterEngines, ControlChangesKeepTheGainStatesAndModelChangesClearThem)
{
    // The lambdas below capture nothing, which is what lets them convert to a plain function
    // pointer.
    struct Change { int kind; void (*apply) (RackSlotParams&); bool clears; };
    const Change changes[] {
        { ModuleKind::opto2a, [] (RackSlotParams& p) { p.opto2a.o_lim = true; }, false },
        { ModuleKind::opto2a, [] (RackSlotParams& p) { p.opto2a.o_emph = 60.0f; }, false },
        { ModuleKind::opto2a, [] (RackSlotParams& p) { p.opto2a.o_model = 0; }, true },
        { ModuleKind::fet76, [] (RackSlotParams& p) { p.fet76.f_ratio = 3; }, false },
        { ModuleKind::fet76, [] (RackSlotParams& p) { p.fet76.f_model = 0; }, true },
        { ModuleKind::tl17, [] (RackSlotParams& p) { p.tl17.u_pos = 0; }, false },
        { ModuleKind::tl17, [] (RackSlotParams& p) { p.tl17.u_model = 1; }, true },
        // The FC-670 redesigns its tone sections on a model change and keeps its envelopes.
        { ModuleKind::fc670, [] (RackSlotParams& p) { p.fc670.k_tc = 4; }, false },
        { ModuleKind::fc670, [] (RackSlotParams& p) { p.fc670.k_model = 0; }, false },
    };
    for (const auto& c : changes)
    {
        // Each change is played twice, alone and together with a new sample rate, since a rate
        // change must not clear a state that the control change keeps, nor save one that a model
        // change clears.
        for (bool rateToo : { false, true })
        {
            auto bay = bayAt (48000.0);
            auto p = compressing (c.kind);
            loud (24000, 48000.0).run (*bay, p);
            const double before = gainState (*bay, c.kind);
            // Without a real reduction first, kept and cleared would look alike. Just above 1 the
            // tolerance further down is about 0.55, so a state that fell to 0 would still fail the
            // kept case.
            ASSERT_GT (std::abs (before), 1.0) << c.kind;
            c.apply (p);
            if (rateToo)
                bay->sampleRate = 96000.0;
            // One silent sample is enough for the engine to take up the new settings and too short
            // for a release to lower the state noticeably.
            Stereo (1).run (*bay, p);
            const double after = gainState (*bay, c.kind);
            if (c.clears)
            {
                EXPECT_EQ (after, 0.0) << c.kind;
            }
            else
            {
                EXPECT_NEAR (after, before, 0.05 * std::abs (before) + 0.5) << c.kind << " rate " << rateToo;
            }
        }
    }
}

TEST (LimiterEngines, SilenceGivesSilenceAndQuietMeters)
{
    for (int kind : limiterKinds)
    {
        auto bay = bayAt (48000.0);
        auto s = Stereo (2048).run (*bay, compressing (kind));
        for (float v : s.left)
            ASSERT_EQ (v, 0.0f) << kind;
        // The reduction must be exactly 0 at rest, while both level meters stop at a floor of -180
        // instead of running to minus infinity.
        EXPECT_EQ (bay->gainReduction.load(), 0.0f) << kind;
        EXPECT_FLOAT_EQ (bay->inputDb.load(), -180.0f) << kind;
        EXPECT_FLOAT_EQ (bay->outputDb.load(), -180.0f) << kind;
    }
}

TEST (LimiterEngines, AFreshModuleStartsUnderItsInFadeWithoutAJump)
{
    // A kind switch resets the bay and fades the module in from 0: the first samples are
    // the dry signal, and the wet signal comes in gradually.
    for (int kind : limiterKinds)
    {
        auto bay = bayAt (48000.0);
        const auto p = compressing (kind);
        loud (4800, 48000.0).run (*bay, p);
        resetSlotEngines (*bay);
        auto s = loud (960, 48000.0);
        const auto dry = s.left;
        // The ramp runs on across both blocks (512 and 448 samples) because run offsets it along
        // with the audio. At sample 47, the last one checked, it has reached only 47/960, about
        // 0.05.
        for (size_t i = 0; i < s.ramp.size(); ++i)
            s.ramp[i] = std::min (1.0f, (float) i / 960.0f);
        s.run (*bay, p);
        // With the ramp at 0 the output must equal the input exactly, so the wet path may not leak
        // into the first sample.
        EXPECT_EQ (s.left[0], dry[0]) << kind;
        for (size_t i = 1; i < 48; ++i)
            EXPECT_LT (std::abs (s.left[i] - dry[i]), 0.03f) << kind << " at " << i;
    }
}

TEST (LimiterEngines, NonFiniteControlsFallBackToTheirDefaults)
{
    for (int kind : limiterKinds)
    {
        // The two settings differ only in one control and the mix: NaN in the first, the expected
        // replacement in the second. Equal output then proves which value the engine fell back to.
        auto broken = compressing (kind), fallback = compressing (kind);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        switch (kind)
        {
            case ModuleKind::opto2a: broken.opto2a.o_gain = nan; fallback.opto2a.o_gain = Opto2aParams {}.o_gain; break;
            case ModuleKind::fet76: broken.fet76.f_att = nan; fallback.fet76.f_att = Fet76Params {}.f_att; break;
            case ModuleKind::tl17: broken.tl17.u_rel = nan; fallback.tl17.u_rel = Tl17Params {}.u_rel; break;
            case ModuleKind::fc670: broken.fc670.k_dc = nan; fallback.fc670.k_dc = Fc670Params {}.k_dc; break;
            default: break;
        }
        broken.mix = nan;
        fallback.mix = 1.0f;
        auto a = bayAt (48000.0), b = bayAt (48000.0);
        const auto x = loud (4800, 48000.0).run (*a, broken).left;
        const auto y = loud (4800, 48000.0).run (*b, fallback).left;
        // NaN compares unequal to itself, so a NaN in both outputs would fail here already; the
        // next check also catches an infinity that both might share.
        EXPECT_EQ (x, y) << kind;
        EXPECT_TRUE (allFinite (x)) << kind;
    }
}
