// A rack bay's switches under loud noise: turning "Rack Zero Delay" on or off, and
// exchanging a bay's kind, take the output from one steady level to the other without a
// block that goes far above both.

#include "RenderHelpers.h"

#include "dsp/rack/ModuleKinds.h"
#include "parameters/ParameterLayout.h"
#include "processor/TapeResponses.h"
#include "processor/TimerTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace render;

namespace
{
    constexpr int blockSize = 512;
    constexpr int settleBlocks = 48;   // about half a second at 48 kHz
    constexpr int bay = 3;

    float blockPeak (const Signal& s)
    {
        float m = 0.0f;
        for (const auto& ch : s)
            for (float v : ch)
                m = std::max (m, std::abs (v));
        return m;
    }

    /** Runs noise through the processor one block at a time and returns each block's peak;
        the timer runs between blocks as a host's message thread would, and what it has
        made in the background is there by the next block (the same run every time). */
    std::vector<float> runBlocks (TAVIAudioProcessor& p, int blocks, int& seed, float level = 0.25f)
    {
        std::vector<float> peaks;
        for (int b = 0; b < blocks; ++b)
        {
            runTimerTick (p);
            tapeResponses::waitUntilMade();
            peaks.push_back (blockPeak (process (p, noise (2, blockSize, ++seed, level), blockSize)));
        }
        return peaks;
    }

    /** The loudest block after a switch over the louder of the steady levels either side
        of it (the last blocks before, the last blocks after), in dB. */
    double overshootDb (const std::vector<float>& before, const std::vector<float>& after)
    {
        auto steady = [] (const std::vector<float>& v) { return *std::max_element (v.end() - 8, v.end()); };
        const float around = std::max ({ steady (before), steady (after), 1.0e-4f });
        const float during = *std::max_element (after.begin(), after.end());
        return db (during / around);
    }

    std::string kindName (int kind)
    {
        return moduleKindChoiceText (kind);
    }

    /** The overshoots of "Rack Zero Delay" switched away from the mode the processor is in
        and back again, under noise at `level`, each over the steady levels either side. */
    struct ZeroDelaySwitches
    {
        double away, back;
    };

    ZeroDelaySwitches switchZeroDelayAwayAndBack (TAVIAudioProcessor& p, bool zeroFirst, int seed, float level = 0.25f)
    {
        const auto first = runBlocks (p, settleBlocks, seed, level);
        set (p, "rack_zero", zeroFirst ? 0.0f : 1.0f);
        const auto switched = runBlocks (p, settleBlocks, seed, level);
        set (p, "rack_zero", zeroFirst ? 1.0f : 0.0f);
        const auto again = runBlocks (p, settleBlocks, seed, level);
        return { overshootDb (first, switched), overshootDb (switched, again) };
    }

    using BaySettings = std::vector<std::pair<const char*, float>>;

    /** A bay of `kind` at `settings` in a processor that starts in `zeroFirst`: both
        switches of "Rack Zero Delay" stay within 6 dB of the steady levels either side. */
    void expectZeroDelaySwitchesNearSteady (int kind, const BaySettings& settings, bool zeroFirst, int seed, float level)
    {
        auto p = makeProcessor (48000.0, blockSize);
        set (*p, "rack_zero", zeroFirst ? 1.0f : 0.0f);
        set (*p, bayParamId (bay, "type"), (float) kind);
        for (const auto& [suffix, value] : settings)
            set (*p, bayParamId (bay, suffix), value);
        p->prepareToPlay (48000.0, blockSize);
        const auto over = switchZeroDelayAwayAndBack (*p, zeroFirst, seed, level);
        const char* away = zeroFirst ? "switched off" : "switched on";
        const char* back = zeroFirst ? "switched on" : "switched off";
        EXPECT_LE (over.away, 6.0) << over.away << " dB over both steady levels, " << away;
        EXPECT_LE (over.back, 6.0) << over.back << " dB over both steady levels, " << back;
    }
}

namespace
{
    /** Kinds whose switch of "Rack Zero Delay" went near 10 dB over both steady levels at
        their defaults when the restart also cleared their detectors: these compressors
        then passed the next blocks at full makeup (RMS 160 +10.8 dB, FET 76 +9.8 dB,
        Tube 1B +10.7 dB). Kept as a case of their own. */
    constexpr int kindsLoudAfterZeroSwitch[] { ModuleKind::rms160Compressor, ModuleKind::fet76, ModuleKind::tube1b };

    void checkZeroDelaySwitches (bool wantLoudKinds)
    {
        for (int kind = ModuleKind::compressor; kind <= lastModuleKind; ++kind)
        {
            const bool loud = std::find (std::begin (kindsLoudAfterZeroSwitch), std::end (kindsLoudAfterZeroSwitch), kind)
                              != std::end (kindsLoudAfterZeroSwitch);
            if (loud != wantLoudKinds)
                continue;
            SCOPED_TRACE (kindName (kind));
            auto p = makeProcessor (48000.0, blockSize);
            set (*p, bayParamId (bay, "type"), (float) kind);
            p->prepareToPlay (48000.0, blockSize);
            const auto over = switchZeroDelayAwayAndBack (*p, false, 100 * kind);
            EXPECT_LE (over.away, 6.0) << "switched on";
            EXPECT_LE (over.back, 6.0) << "switched off";
        }
    }
}

TEST (RackSwitchBurst, ZeroDelaySwitchedEitherWayStaysNearTheSteadyLevels)
{
    checkZeroDelaySwitches (false);
}

TEST (RackSwitchBurst, ZeroDelaySwitchedOnACompressorHoldingLoudProgramDown)
{
    checkZeroDelaySwitches (true);
}

namespace
{
    /** Kinds that hold loud noise far below the input at their defaults (the Tube 1B,
        11 dB at this level). Exchanged from a kind that also holds it down (the RMS 160
        Compressor, 11 dB), the bay jumped from the old kind's output to its input and faded
        the new kind in from there, while the new unit, started at rest, passed the program
        at full makeup for its attack time: +11 dB over both steady levels for some eight
        blocks. The bay now hands over at the old kind's gain and the new unit starts where
        its loop settles for the first block. A case of its own. */
    constexpr int kindsStartingLoud[] { ModuleKind::tube1b };

    bool startsLoud (int kind)
    {
        return std::find (std::begin (kindsStartingLoud), std::end (kindsStartingLoud), kind) != std::end (kindsStartingLoud);
    }

    void checkKindExchanges (bool wantLoudStarters)
    {
        for (bool zero : { false, true })
            for (int from = ModuleKind::empty; from <= lastModuleKind; ++from)
            {
                const int to = (from * 7 + 5) % moduleKindCount;
                if (startsLoud (to) != wantLoudStarters)
                    continue;
                SCOPED_TRACE (kindName (from) + " to " + kindName (to) + (zero ? ", zero delay" : ""));
                auto p = makeProcessor (48000.0, blockSize);
                set (*p, "rack_zero", zero ? 1.0f : 0.0f);
                set (*p, bayParamId (bay, "type"), (float) from);
                p->prepareToPlay (48000.0, blockSize);
                int seed = 1000 + from;
                const auto before = runBlocks (*p, settleBlocks, seed);
                set (*p, bayParamId (bay, "type"), (float) to);
                const auto after = runBlocks (*p, settleBlocks, seed);
                EXPECT_LE (overshootDb (before, after), 6.0);
            }
    }
}

TEST (RackSwitchBurst, KindExchangedStaysNearTheSteadyLevels)
{
    checkKindExchanges (false);
}

TEST (RackSwitchBurst, KindExchangedToAKindStartingLoud)
{
    checkKindExchanges (true);
}

namespace
{
    /** The Compressor's rows, which the four channel-compressor kinds share, set to hold
        loud noise down some 40 dB. */
    void holdDownHard (TAVIAudioProcessor& p)
    {
        set (p, bayParamId (bay, "c_thr"), -50.0f);
        set (p, bayParamId (bay, "c_ratio"), 20.0f);
        set (p, bayParamId (bay, "c_att"), 0.1f);
        set (p, bayParamId (bay, "c_makeup"), 12.0f);
    }

    /** Noise blocks without the timer in between, as a host's audio runs ahead of its
        30 Hz message thread. */
    std::vector<float> runBlocksWithoutTimer (TAVIAudioProcessor& p, int blocks, int& seed, float level = 0.25f)
    {
        std::vector<float> peaks;
        for (int b = 0; b < blocks; ++b)
            peaks.push_back (blockPeak (process (p, noise (2, blockSize, ++seed, level), blockSize)));
        return peaks;
    }
}

// A bay holding loud program down that changes kind: the new kind's engines are prepared
// on the message thread, and until they sound the bay passed its input unchanged, some
// 30 dB over both settings, then faded in from it; it now passes it at the level the old
// kind held it at and fades the new kind in from there. (A gain on the whole output
// gliding to unity under the fade went some 12 dB over for the fade's two blocks.)
TEST (RackSwitchBurst, KindExchangedWhileHoldingLoudProgramDownWaitsAtTheOldLevel)
{
    for (int to : { (int) ModuleKind::fetCompressor, (int) ModuleKind::optoCompressor, (int) ModuleKind::variMuCompressor })
    {
        SCOPED_TRACE (kindName (to));
        auto p = makeProcessor (48000.0, blockSize);
        set (*p, bayParamId (bay, "type"), (float) ModuleKind::compressor);
        holdDownHard (*p);
        p->prepareToPlay (48000.0, blockSize);
        int seed = 3000 + to;
        const auto before = runBlocks (*p, settleBlocks, seed);
        set (*p, bayParamId (bay, "type"), (float) to);
        const auto waiting = runBlocksWithoutTimer (*p, 2, seed);
        EXPECT_FALSE (p->rack.bayEnginesReady (bay));
        EXPECT_LE (db (*std::max_element (waiting.begin(), waiting.end()) / before.back()), 6.0);
        auto after = runBlocks (*p, settleBlocks, seed);
        after.insert (after.begin(), waiting.begin(), waiting.end());
        EXPECT_LE (overshootDb (before, after), 6.0);
    }
}

// The same wait under a program that the stages before the rack lifted far over full
// scale (noise peaking at +66 dBFS), which the Compressor holds some 80 dB down: the
// hand-over's floor stood at 60 dB, and the bay passed the program some 20 dB over the old
// kind's level while the new kind's engines were prepared. Exchanged for the VS-212, a
// preamp that holds nothing down, so that only the wait is measured.
TEST (RackSwitchBurst, KindExchangedWhileHoldingProgramFarOverFullScaleDownWaitsAtTheOldLevel)
{
    constexpr float level = 2000.0f;
    auto p = makeProcessor (48000.0, blockSize);
    set (*p, bayParamId (bay, "type"), (float) ModuleKind::compressor);
    holdDownHard (*p);
    p->prepareToPlay (48000.0, blockSize);
    int seed = 3500;
    const auto before = runBlocks (*p, settleBlocks, seed, level);
    ASSERT_LT (db (before.back() / level), -70.0) << "the fixture holds the program down past the old floor";
    set (*p, bayParamId (bay, "type"), (float) ModuleKind::vs212);
    const auto waiting = runBlocksWithoutTimer (*p, 2, seed, level);
    EXPECT_FALSE (p->rack.bayEnginesReady (bay));
    const double overDb = db (*std::max_element (waiting.begin(), waiting.end()) / before.back());
    EXPECT_LE (overDb, 6.0) << overDb << " dB over the old kind's level";
}

// The FC-670 at its full input and threshold, holding loud noise down, while "Rack Zero
// Delay" switches: the switch restarts the bay, and with its two envelopes cleared too the
// limiter passed the program some 10 dB over both steady levels until they caught up
// again. Its envelopes now keep their level over the restart.
TEST (RackSwitchBurst, ZeroDelaySwitchedOnTheFc670HoldingLoudProgramDown)
{
    auto p = makeProcessor (48000.0, blockSize);
    set (*p, bayParamId (bay, "type"), (float) ModuleKind::fc670);
    set (*p, bayParamId (bay, "k_in"), 1.0f);
    set (*p, bayParamId (bay, "k_thr"), 1.0f);
    p->prepareToPlay (48000.0, blockSize);
    const auto over = switchZeroDelayAwayAndBack (*p, false, 7000);
    EXPECT_LE (over.away, 6.0) << "switched on";
    EXPECT_LE (over.back, 6.0) << "switched off";
}

// The four channel-compressor kinds holding loud noise down some 40 dB with a 20 ms
// attack, while "Rack Zero Delay" switches. They have no zero-delay path, yet the restart
// cleared their detectors with the rest of the bay, and each passed the program at its
// full makeup until the attack caught up again. Their detectors now start again from the
// program's level.
TEST (RackSwitchBurst, ZeroDelaySwitchedOnAChannelCompressorHoldingLoudProgramDown)
{
    for (int kind : { (int) ModuleKind::compressor, (int) ModuleKind::fetCompressor, (int) ModuleKind::optoCompressor,
                      (int) ModuleKind::variMuCompressor })
    {
        SCOPED_TRACE (kindName (kind));
        auto p = makeProcessor (48000.0, blockSize);
        set (*p, bayParamId (bay, "type"), (float) kind);
        holdDownHard (*p);
        set (*p, bayParamId (bay, "c_att"), 20.0f);
        p->prepareToPlay (48000.0, blockSize);
        const auto over = switchZeroDelayAwayAndBack (*p, false, 8000 + 100 * kind);
        EXPECT_LE (over.away, 6.0) << "switched on";
        EXPECT_LE (over.back, 6.0) << "switched off";
    }
}

// The DS-1 taken into a bay inside loud program, with its input raised far over the
// threshold so that the steady program sits at the full range. Started from rest, its
// reduction rose over its smoothing while the audio played at the full input, output and
// mix gains; with the 15 ms delay the first audio arrives three quarters into the IN fade
// and played some 6 dB (at settings random automation reached: +14.9 dB in, 9.9 dB range,
// 57 % mix) to 16 dB (24 dB range, all wet) over both steady levels. The new unit now
// catches the program's level at once, as it does when its input is raised. Without delay
// the IN fade covers the rise; the split band waits for its kernel meanwhile.
TEST (RackSwitchBurst, KindExchangedToTheDs1InsideLoudProgramStartsReduced)
{
    struct Case
    {
        int from;
        bool zero;
        bool split;
        float range, mix;
    };
    const Case cases[] {
        { ModuleKind::bt2, false, false, 9.9f, 56.7f },
        { ModuleKind::empty, false, false, 24.0f, 100.0f },
        { ModuleKind::bt2, false, true, 24.0f, 100.0f },
        { ModuleKind::bt2, true, false, 24.0f, 100.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (kindName (c.from) + (c.zero ? ", zero delay" : "") + (c.split ? ", split band" : ", wide band") + ", range "
                      + std::to_string (c.range));
        auto p = makeProcessor (48000.0, blockSize);
        set (*p, "rack_zero", c.zero ? 1.0f : 0.0f);
        set (*p, bayParamId (bay, "type"), (float) c.from);
        set (*p, bayParamId (bay, "ds_thr"), -33.6f);
        set (*p, bayParamId (bay, "ds_range"), c.range);
        set (*p, bayParamId (bay, "ds_mode"), 1.0f);   // Allround
        set (*p, bayParamId (bay, "ds_band"), c.split ? 1.0f : 0.0f);
        set (*p, bayParamId (bay, "ds_hp"), 5100.0f);
        set (*p, bayParamId (bay, "ds_lp"), 9100.0f);
        set (*p, bayParamId (bay, "ds_link"), 45.0f);
        set (*p, bayParamId (bay, "ds_look"), 3.4f);
        set (*p, bayParamId (bay, "ds_in"), 14.9f);
        set (*p, bayParamId (bay, "ds_out"), 4.8f);
        set (*p, bayParamId (bay, "ds_mix"), c.mix);
        p->prepareToPlay (48000.0, blockSize);
        int seed = 9000 + c.from;
        const auto before = runBlocks (*p, settleBlocks, seed);
        set (*p, bayParamId (bay, "type"), (float) ModuleKind::ds1);
        const auto after = runBlocks (*p, settleBlocks, seed);
        EXPECT_LE (overshootDb (before, after), 6.0);
    }
}

// The FC-670 taken into a bay inside loud program, at its full input and threshold, so
// that its steady reduction is deep. Started from rest, it passed the program at its full
// output gain until its attack caught up: over both steady levels by 9 dB (after the SK-1
// at the slow time constants), 14 dB (into an empty bay), 23 dB (after the SK-1 at the
// fast one, under a hot program) and 53 dB (after a Compressor that held a program far
// over full scale down some 60 dB). A new unit now takes the program's reduction at once,
// as it does when its model or drive changes while it plays.
TEST (RackSwitchBurst, KindExchangedToTheFc670InsideLoudProgramStartsReduced)
{
    struct Case
    {
        int from;
        bool zero;
        int timeConstant;   // the choice's index
        float output, level;
    };
    const Case cases[] {
        { ModuleKind::sk1, false, 5, 0.5f, 2000.0f },       { ModuleKind::empty, false, 5, 0.5f, 2000.0f },
        { ModuleKind::sk1, false, 0, 1.0f, 30.0f },         { ModuleKind::sk1, false, 0, 1.0f, 2000.0f },
        { ModuleKind::compressor, true, 5, 1.0f, 2000.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (kindName (c.from) + (c.zero ? ", zero delay" : "") + ", time constant index "
                      + std::to_string (c.timeConstant) + ", output " + std::to_string (c.output) + ", level "
                      + std::to_string (c.level));
        auto p = makeProcessor (48000.0, blockSize);
        set (*p, "rack_zero", c.zero ? 1.0f : 0.0f);
        set (*p, bayParamId (bay, "type"), (float) c.from);
        set (*p, bayParamId (bay, "k_in"), 1.0f);
        set (*p, bayParamId (bay, "k_thr"), 1.0f);
        set (*p, bayParamId (bay, "k_tc"), (float) c.timeConstant);
        set (*p, bayParamId (bay, "k_out"), c.output);
        p->prepareToPlay (48000.0, blockSize);
        int seed = 9500 + c.from;
        const auto before = runBlocks (*p, settleBlocks, seed, c.level);
        set (*p, bayParamId (bay, "type"), (float) ModuleKind::fc670);
        const auto after = runBlocks (*p, settleBlocks, seed, c.level);
        const double over = overshootDb (before, after);
        EXPECT_LE (over, 6.0) << over << " dB over both steady levels";
    }
}

// Compressors at their defaults under a program far over full scale, while "Rack Zero
// Delay" switches off and on again: the switch restarts the bay, and with their detectors
// cleared too they passed the program at full makeup until the attack caught up again.
// The GB-4K went 16 dB (a program peaking at +30 dBFS) and 41 dB (+66 dBFS) over both
// steady levels, the VODIDU 10 dB and 13 dB, the XC-8 11 dB and 8 dB, the STARDRIFT 8.6 dB
// and the Dual Comp 8.1 dB (+30 dBFS). Their detectors now keep their level over the
// restart.
TEST (RackSwitchBurst, ZeroDelaySwitchedOnACompressorHoldingAProgramOverFullScaleDown)
{
    struct Case
    {
        int kind;
        float level;
    };
    const Case cases[] { { ModuleKind::gb4k, 30.0f },      { ModuleKind::gb4k, 2000.0f },  { ModuleKind::vodidu, 30.0f },
                         { ModuleKind::vodidu, 2000.0f },  { ModuleKind::xc8, 30.0f },     { ModuleKind::xc8, 2000.0f },
                         { ModuleKind::stardrift, 30.0f }, { ModuleKind::dualComp, 30.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (kindName (c.kind) + ", level " + std::to_string (c.level));
        expectZeroDelaySwitchesNearSteady (c.kind, {}, true, 9900, c.level);
    }
}

// The GB-4K and VODIDU taken into a bay inside a program far over full scale (peaking at
// +66 dBFS), after a Compressor that held it down some 70 dB. Started from rest, the GB-4K
// passed the program's first milliseconds at full makeup before its attack caught up
// (23 dB over both steady levels); the VODIDU's first unreduced samples charged its colour
// stage's emphasis, which swelled some 40 ms later (15 dB over). Each new unit now takes
// the program's reduction at once, as after a harder setting.
TEST (RackSwitchBurst, KindExchangedToTheGb4kOrVodiduInsideLoudProgramStartsReduced)
{
    struct Case
    {
        int to;
        bool zero;
        float level;
    };
    const Case cases[] { { ModuleKind::gb4k, false, 2000.0f },  { ModuleKind::gb4k, true, 2000.0f },
                         { ModuleKind::gb4k, false, 30.0f },    { ModuleKind::vodidu, false, 2000.0f },
                         { ModuleKind::vodidu, true, 2000.0f }, { ModuleKind::vodidu, false, 30.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (kindName (c.to) + (c.zero ? ", zero delay" : "") + ", level " + std::to_string (c.level));
        auto p = makeProcessor (48000.0, blockSize);
        set (*p, "rack_zero", c.zero ? 1.0f : 0.0f);
        set (*p, bayParamId (bay, "type"), (float) ModuleKind::compressor);
        holdDownHard (*p);
        p->prepareToPlay (48000.0, blockSize);
        int seed = 9950 + c.to;
        const auto before = runBlocks (*p, settleBlocks, seed, c.level);
        set (*p, bayParamId (bay, "type"), (float) c.to);
        const auto after = runBlocks (*p, settleBlocks, seed, c.level);
        const double over = overshootDb (before, after);
        EXPECT_LE (over, 6.0) << over << " dB over both steady levels";
    }
}

// Four kinds without a zero-delay path of their own, or whose detector the restart cleared,
// holding loud noise down while "Rack Zero Delay" switches on and off again: the restart
// started the Opto 2A's cell and the TL-17's reduction from rest and cleared the CM-5511's
// detectors and the DS-1's reduction smoothers, and each passed the next blocks nearly
// unreduced until it had caught up again (the Opto 2A 10 dB, the TL-17 7 dB, the CM-5511
// 11 dB and the DS-1, without lookahead, 24 dB over both steady levels; an Opto 2A and a
// DS-1 in one rack, under random automation, 20 dB over the settled level). Their
// detectors now keep their level over the restart, and the DS-1 takes its level's rises
// at once while its windows fill again.
TEST (RackSwitchBurst, ZeroDelaySwitchedOnADetectorTheRestartClearedHoldingLoudProgramDown)
{
    struct Case
    {
        int kind;
        BaySettings settings;
        float level;
    };
    const Case cases[] {
        { ModuleKind::opto2a, { { "o_pr", 80.0f }, { "o_gain", 70.0f }, { "o_lim", 1.0f } }, 0.25f },
        { ModuleKind::tl17, { { "u_in", 1.0f }, { "u_pos", 3.0f }, { "u_out", 1.0f } }, 0.25f },   // HI / 12:1
        { ModuleKind::cm5511, { { "cm_inp", 4.0f }, { "cm_thr", 9.0f }, { "cm_ratio", 4.0f }, { "cm_att", 0.0f } }, 2.0f },
        { ModuleKind::ds1,
          { { "ds_thr", -60.0f }, { "ds_range", 24.0f }, { "ds_mode", 1.0f }, { "ds_in", 14.9f }, { "ds_out", 12.0f } },
          0.25f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (kindName (c.kind));
        expectZeroDelaySwitchesNearSteady (c.kind, c.settings, false, 9950, c.level);
    }
}

// The SX-1 and the CX-3 switched into "Rack Zero Delay" while they play loud noise: the
// switch reset them, though their analysis is the same in both modes. The SX-1's first
// frames then played undecided at the non-S level, on audio its settings hold down as S
// (a solo of non-S, silent on both sides, played the noise at +2.7 dBFS), and the CX-3's
// unit kernels played the whole input at the wet gain until the first frame had built
// its kernel (16.5 dB over both steady levels at settings that keep the voice reverb).
// Both now go on from their analysis into the undelayed mode; out of it they start again.
TEST (RackSwitchBurst, ZeroDelaySwitchedOnAnAnalysingKindGoesOnFromItsAnalysis)
{
    struct Case
    {
        int kind;
        BaySettings settings;
    };
    const Case cases[] {
        { ModuleKind::sx1,
          { { "w_srange", 1.0f },
            { "w_lvln", 0.9185f },
            { "w_lvls", 0.7817f },
            { "w_solon", 1.0f },
            { "w_window", 0.0691f },
            { "w_xfade", 0.3644f },
            { "w_bright", 0.1708f },
            { "w_loud", 0.6f },
            { "w_noise", 0.3531f },
            { "w_smax", 0.7558f },
            { "w_smin", 0.4775f } } },
        { ModuleKind::cx3,
          { { "cx_amb", 0.252f },
            { "cx_voice", 0.115f },
            { "cx_rev", 0.737f },
            { "cx_ambm", 2.0f },
            { "cx_voicem", 2.0f },
            { "cx_revm", 1.0f },
            { "cx_stereo", 1.0f },
            { "cx_out", -12.6f },
            { "cx_mix", 97.3f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (kindName (c.kind));
        auto p = makeProcessor (48000.0, blockSize);
        set (*p, bayParamId (bay, "type"), (float) c.kind);
        for (const auto& [suffix, value] : c.settings)
            set (*p, bayParamId (bay, suffix), value);
        p->prepareToPlay (48000.0, blockSize);
        int seed = 9970;
        const auto off = runBlocks (*p, settleBlocks, seed, 0.5f);
        set (*p, "rack_zero", 1.0f);
        const auto on = runBlocks (*p, settleBlocks, seed, 0.5f);
        const double over = overshootDb (off, on);
        EXPECT_LE (over, 6.0) << over << " dB over both steady levels";
    }
}

// A kind change to the Opto 2A inside loud program and a change of "Rack Zero Delay" at the
// same moment: the switch's restart of the new unit dropped the catch the kind change
// asks for, so its cell started from rest and the program passed at the makeup gain
// while it charged (9 to 20 dB over both steady levels at settings random automation
// reached). The restart now keeps the catch due.
TEST (RackSwitchBurst, KindExchangedToTheOpto2aAsRackZeroDelaySwitchesStartsReduced)
{
    for (int from : { (int) ModuleKind::fet76, (int) ModuleKind::compressor, (int) ModuleKind::empty })
        for (bool zeroAfter : { true, false })
        {
            SCOPED_TRACE (kindName (from) + (zeroAfter ? ", Rack Zero Delay on" : ", Rack Zero Delay off"));
            auto p = makeProcessor (48000.0, blockSize);
            set (*p, "rack_zero", zeroAfter ? 0.0f : 1.0f);
            set (*p, bayParamId (bay, "type"), (float) from);
            // Settings random automation reached: the fourth model, limiting, hot.
            for (const auto& [suffix, value] : BaySettings { { "o_model", 4.0f },
                                                             { "o_pr", 78.6f },
                                                             { "o_gain", 98.1f },
                                                             { "o_lim", 1.0f },
                                                             { "o_emph", 86.8f },
                                                             { "o_mix", 67.3f } })
                set (*p, bayParamId (bay, suffix), value);
            p->prepareToPlay (48000.0, blockSize);
            int seed = 9700 + from;
            const auto before = runBlocks (*p, settleBlocks, seed);
            set (*p, bayParamId (bay, "type"), (float) ModuleKind::opto2a);
            set (*p, "rack_zero", zeroAfter ? 1.0f : 0.0f);
            const auto after = runBlocks (*p, settleBlocks, seed);
            EXPECT_LE (overshootDb (before, after), 6.0);
        }
}
