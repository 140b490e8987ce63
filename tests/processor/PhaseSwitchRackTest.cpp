// A phase-mode switch fades the road out with the settings it played and takes the new
// ones in its silence. The rack runs after the point where the switch fades the road: a
// bay that took its new setting at once let the old road's sound through the fade-out at
// the new setting's level. Here the bands lift the program some 70 dB and a compressor
// bay holds it down; at the switch the bands go flat and the bay goes out (switched off, or
// exchanged for a limiter as well), so either side the output stays near
// the noise's own level, and only the mix of the old road with the new bay would be loud.

#include "PhaseModeDrive.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/rack/ModuleKinds.h"
#include "parameters/ParameterLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace phasedrive;

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    constexpr int bay = 2;
    constexpr int liftingBands = 3;

    float blockPeak (const Signal& y)
    {
        return std::max (peak (y[0], 0, block), peak (y[1], 0, block));
    }

    /** One block of noise at 0.25 once the timer's pending work is done: its output's peak. */
    float playNoiseBlock (TAVIAudioProcessor& p, int& seed)
    {
        settleTimer (p);
        auto x = noise (2, block, ++seed, 0.25f);
        return blockPeak (process (p, x, block));
    }

    void liftAndHoldDown (TAVIAudioProcessor& p)
    {
        for (int b = 0; b < liftingBands; ++b)
            addBand (p, b, BandShape::bell, 1000.0f, 25.0f, 0.3f);
        set (p, bayParamId (bay, "type"), (float) ModuleKind::compressor);
        set (p, bayParamId (bay, "c_thr"), -50.0f);
        set (p, bayParamId (bay, "c_ratio"), 20.0f);
        set (p, bayParamId (bay, "c_att"), 0.1f);
        set (p, bayParamId (bay, "c_makeup"), 12.0f);
    }

    struct BayChange
    {
        const char* name;
        int newKind;            // the kind the bay holds after the change
        bool tickBeforeBlock;   // the message thread's tick runs between the change and its block
    };

    const BayChange bayChanges[] {
        { "the bay switched off", ModuleKind::compressor, false },
        { "the bay exchanged for the FET 76 and switched off", ModuleKind::fet76, false },
        // An unpaced host: the timer exchanges the bay's engines for the new kind's before
        // the change's block runs, so the bay cannot play its old kind out.
        { "the bay exchanged for the FET 76 and switched off, the tick first", ModuleKind::fet76, true },
        { "the bay exchanged for the SX-1 (a delaying kind) and switched off, the tick first", ModuleKind::sx1, true },
    };

    /** The steady output before, the loudest block from the change until the road is
        back at full level, and the steady output after. */
    struct Heard
    {
        float before = 0.0f, during = 0.0f, after = 0.0f;
    };

    constexpr int blocksThroughTheSwitch = 144, settledFrom = 128;

    /** The blocks after a switch: the loudest of blocks [duringFrom, duringTo) and of those
        from settledFrom on, where the switch has settled; each block's peak in `peaks`
        (blocksThroughTheSwitch of them) when given. */
    Heard playThroughTheSwitch (TAVIAudioProcessor& p, int& seed, int duringFrom, int duringTo, float* peaks = nullptr)
    {
        Heard h;
        for (int b = 0; b < blocksThroughTheSwitch; ++b)
        {
            const float out = playNoiseBlock (p, seed);
            if (b >= duringFrom && b < duringTo)
                h.during = std::max (h.during, out);
            else if (b >= settledFrom)
                h.after = std::max (h.after, out);
            if (peaks != nullptr)
                peaks[b] = out;
        }
        return h;
    }

    Heard switchWithTheRack (TAVIAudioProcessor& p, const BayChange& change)
    {
        Heard h;
        int seed = 70;
        for (int b = 0; b < 48; ++b)
        {
            const float out = playNoiseBlock (p, seed);
            if (b >= 40)
                h.before = std::max (h.before, out);
        }
        for (int b = 0; b < liftingBands; ++b)
            setBand (p, b, "gain", 0.0f);
        set (p, bayParamId (bay, "type"), (float) change.newKind);
        set (p, bayParamId (bay, "on"), 0.0f);
        set (p, "phase_mode", (float) PhaseMode::zeroLatency);
        // Unless the case says otherwise, the change's own block comes before the message
        // thread's next tick, as a host's audio runs ahead of its 30 Hz timer.
        if (change.tickBeforeBlock)
            runTimerTick (p);
        {
            auto x = noise (2, block, ++seed, 0.25f);
            h.during = blockPeak (process (p, x, block));
        }
        for (int b = 0; b < 96; ++b)
        {
            const float out = playNoiseBlock (p, seed);
            if (b < 48)
                h.during = std::max (h.during, out);
            else
                h.after = std::max (h.after, out);
        }
        return h;
    }
}

TEST (PhaseSwitch, TheRackPlaysItsOldSettingsOutWithTheSwitch)
{
    for (const BayChange& c : bayChanges)
    {
        SCOPED_TRACE (c.name);
        auto p = makeProcessor (fs, block);
        liftAndHoldDown (*p);
        set (*p, "phase_mode", (float) PhaseMode::natural);
        ASSERT_GE (engage (*p, block), 0);

        const auto h = switchWithTheRack (*p, c);
        EXPECT_TRUE (phaseModesSettled (*p));
        ASSERT_GT (h.before, 0.01f);
        ASSERT_GT (h.after, 0.01f);
        const double overDb = db (h.during / std::max (h.before, h.after));
        EXPECT_LE (overDb, 6.0) << "before " << h.before << ", after " << h.after << ", during " << h.during;
    }
}

// The switch's silence is no part of the program. A compressor bay with a slow attack and a
// quick release that heard it would let go of its reduction in the silence and let the
// program back in unreduced, at its makeup, until its attack caught up: a burst some 20 dB
// over the level the same settings hold either side of the switch. Its detector holds
// through the switch instead, so the program comes back at the reduction it left with.
namespace
{
    struct HeldCompressor
    {
        const char* name;
        int kind;
        int from, to;   // the phase modes either side of the switch
    };

    const HeldCompressor heldCompressors[] {
        { "compressor, natural to zero latency", ModuleKind::compressor, PhaseMode::natural, PhaseMode::zeroLatency },
        { "FET compressor, natural to zero latency", ModuleKind::fetCompressor, PhaseMode::natural, PhaseMode::zeroLatency },
        { "vari-mu compressor, natural to zero latency", ModuleKind::variMuCompressor, PhaseMode::natural,
          PhaseMode::zeroLatency },
    };

    // Into linear phase the new engine starts again empty and delivers nothing for its
    // whole latency (some 100 ms) after the switch's fade-in: a compressor that let go in
    // that silence brought the program back as a step at its makeup (12 dB over). The hold
    // lasts through the engine's input fade-in too: followed from the engine's first
    // sample, the quick release let go of 3 dB in the fade's quiet start.
    const HeldCompressor throughTheLatency[] {
        { "compressor, zero latency to linear", ModuleKind::compressor, PhaseMode::zeroLatency, PhaseMode::linear },
        { "compressor, natural to linear", ModuleKind::compressor, PhaseMode::natural, PhaseMode::linear },
    };

    Heard switchThroughACompressor (TAVIAudioProcessor& p, int to)
    {
        Heard h;
        int seed = 90;
        for (int b = 0; b < 96; ++b)
        {
            const float out = playNoiseBlock (p, seed);
            if (b >= 80)
                h.before = std::max (h.before, out);
        }
        set (p, "phase_mode", (float) to);
        const Heard through = playThroughTheSwitch (p, seed, 0, 48);
        h.during = through.during;
        h.after = through.after;
        return h;
    }

    /** Switches and checks that the loudest block around the switch stands no more than
        1.5 dB over the steady level on either side. */
    void expectNoLouderThroughTheSwitch (TAVIAudioProcessor& p, int to)
    {
        const auto h = switchThroughACompressor (p, to);
        EXPECT_TRUE (phaseModesSettled (p));
        ASSERT_GT (h.before, 0.01f);
        ASSERT_GT (h.after, 0.01f);
        const double overDb = db (h.during / std::max (h.before, h.after));
        EXPECT_LE (overDb, 1.5) << "before " << h.before << ", after " << h.after << ", during " << h.during;
    }

    void expectHeldThrough (const HeldCompressor& c)
    {
        SCOPED_TRACE (c.name);
        auto p = makeProcessor (fs, block);
        set (*p, bayParamId (bay, "type"), (float) c.kind);
        set (*p, bayParamId (bay, "c_thr"), -40.0f);
        set (*p, bayParamId (bay, "c_ratio"), 8.0f);
        set (*p, bayParamId (bay, "c_att"), 120.0f);
        set (*p, bayParamId (bay, "c_rel"), 5.0f);
        set (*p, bayParamId (bay, "c_knee"), 0.0f);
        set (*p, bayParamId (bay, "c_makeup"), 20.0f);
        set (*p, "phase_mode", (float) c.from);
        addBand (*p, 0, BandShape::bell, 1000.0f, 3.0f, 1.0f);
        ASSERT_GE (engage (*p, block), 0);

        expectNoLouderThroughTheSwitch (*p, c.to);
    }
}

TEST (PhaseSwitch, ACompressorBayDoesNotLetGoInTheSwitchsSilence)
{
    for (const HeldCompressor& c : heldCompressors)
        expectHeldThrough (c);
}

TEST (PhaseSwitch, ACompressorBayDoesNotLetGoInTheLinearEnginesLatency)
{
    for (const HeldCompressor& c : throughTheLatency)
        expectHeldThrough (c);
}

// The rack's own dynamics kinds are no channel compressors: each has a detector, limiter or
// de-esser of its own. At the settings below each holds loud noise (a +24 dB bell) well
// down, under an output gain that keeps the bay's own output clip (which would hide a
// burst) out of the way, and its release lets go within some 100 ms. A detector that heard
// the switch's silence (and the linear engine's latency after it) released, and the program
// came back at the full output gain for the first samples of its return. They hold through
// the switch as the channel compressors' detectors do.
namespace
{
    struct Setting
    {
        const char* suffix;
        float value;
    };

    struct HeldDynamics
    {
        const char* name;
        int kind;
        std::vector<Setting> settings;
    };

    const HeldDynamics heldDynamics[] {
        { "FC-670", ModuleKind::fc670, { { "k_in", 1.0f }, { "k_thr", 1.0f }, { "k_tc", 0.0f } } },
        { "FET 76", ModuleKind::fet76, { { "f_in", 1.0f }, { "f_att", 7.0f }, { "f_rel", 7.0f }, { "f_ratio", 3.0f } } },
        { "RMS 160", ModuleKind::rms160Compressor, { { "r_thr", -55.0f }, { "r_comp", 1.0f }, { "r_gain", 20.0f } } },
        { "Tube 1B",
          ModuleKind::tube1b,
          { { "t_thr", 1.0f },
            { "t_ratio", 1.0f },
            { "t_mode", 2.0f },
            { "t_att", 0.0f },
            { "t_rel", 0.0f },
            { "t_gain", 0.2f } } },
        { "GB-4K",
          ModuleKind::gb4k,
          { { "b_thr", -15.0f }, { "b_makeup", 15.0f }, { "b_att", 0.0f }, { "b_rel", 0.0f }, { "b_ratio", 2.0f } } },
        { "VODIDU", ModuleKind::vodidu, { { "v_in", 20.0f }, { "v_mode", 3.0f }, { "v_rec", 0.0f } } },
        { "XC-8",
          ModuleKind::xc8,
          { { "x_in", 1.0f }, { "x_att", 0.0f }, { "x_rel", 0.0f }, { "x_ratio", 7.0f }, { "x_out", 1.0f } } },
        { "STARDRIFT",
          ModuleKind::stardrift,
          { { "e_in", 10.5f }, { "e_att", 10.5f }, { "e_rel", 10.5f }, { "e_ratio", 6.0f }, { "e_out", 2.0f } } },
        { "Dual Comp",
          ModuleKind::dualComp,
          { { "d_in1", 1.0f },
            { "d_in2", 1.0f },
            { "d_mode1", 3.0f },
            { "d_mode2", 3.0f },
            { "d_rel1", 1.0f },
            { "d_rel2", 1.0f } } },
        { "Multiband",
          ModuleKind::multiband,
          { { "m_in", 8.6f },
            { "m_out", 17.1f },
            { "m1_thr", -48.0f },
            { "m2_thr", -48.0f },
            { "m3_thr", -48.0f },
            { "m4_thr", -48.0f },
            { "m1_ratio", 10.0f },
            { "m2_ratio", 10.0f },
            { "m3_ratio", 10.0f },
            { "m4_ratio", 10.0f },
            { "m1_rel", 25.0f },
            { "m2_rel", 25.0f },
            { "m3_rel", 25.0f },
            { "m4_rel", 25.0f } } },
        { "Opto 2A", ModuleKind::opto2a, { { "o_pr", 100.0f }, { "o_gain", 20.0f } } },
        { "TL-17", ModuleKind::tl17, { { "u_in", 1.0f }, { "u_pos", 3.0f }, { "u_rel", 7.0f }, { "u_out", 0.3f } } },
        { "CM-5511",
          ModuleKind::cm5511,
          { { "cm_inp", 4.0f }, { "cm_ratio", 4.0f }, { "cm_rel", 4.0f }, { "cm_out", 0.0f }, { "cm_gain", -12.0f } } },
        { "MM-1", ModuleKind::mm1, { { "mm_amount", 100.0f }, { "mm_style", 1.0f }, { "mm_trim", -1.0f } } },
        { "DS-1", ModuleKind::ds1, { { "ds_thr", -90.0f }, { "ds_range", 24.0f }, { "ds_mode", 1.0f } } },
        { "CL-13", ModuleKind::cl13, { { "cl_in", 12.0f }, { "cl_ceil", -24.0f }, { "cl_out", 0.0f } } },
    };

    /** The reduction the bay's meter shows for its last block, in dB. */
    float bayReductionDb (const TAVIAudioProcessor& p, int kind)
    {
        if (kind == ModuleKind::ds1)
            return p.rack.rackSlots[bay].ds1.gainReduction;   // the de-esser keeps a meter of its own
        if (kind != ModuleKind::multiband)
            return p.rack.rackSlots[bay].gainReduction.load();
        float r = 0.0f;
        for (const auto& band : p.rack.bayUnits[bay].bandReduction)
            r = std::max (r, band.load());
        return r;
    }
}

TEST (PhaseSwitch, ARackDynamicsBayDoesNotLetGoInTheSwitchsSilence)
{
    struct Switch
    {
        const char* name;
        int from, to;
    };
    const Switch switches[] {
        { "natural to zero latency", PhaseMode::natural, PhaseMode::zeroLatency },
        { "zero latency to linear", PhaseMode::zeroLatency, PhaseMode::linear },
        { "natural to linear", PhaseMode::natural, PhaseMode::linear },
    };
    for (const HeldDynamics& k : heldDynamics)
        for (const Switch& c : switches)
        {
            SCOPED_TRACE (std::string (k.name) + ", " + c.name);
            auto p = makeProcessor (fs, block);
            set (*p, bayParamId (bay, "type"), (float) k.kind);
            for (const Setting& s : k.settings)
                set (*p, bayParamId (bay, s.suffix), s.value);
            set (*p, "phase_mode", (float) c.from);
            addBand (*p, 0, BandShape::bell, 1000.0f, 24.0f, 0.3f);
            ASSERT_GE (engage (*p, block), 0);

            expectNoLouderThroughTheSwitch (*p, c.to);
            // The row is only worth its place where the bay holds the program well down.
            EXPECT_GE (bayReductionDb (*p, k.kind), 6.0f);
        }
}

// A reduction held through the switch fits only the kind and the law it was found under.
// Here the bay takes a compressor's kind, or a lower threshold, while the switch into
// linear phase is silent, and the program comes back under the new settings at 20 dB of
// makeup. Held on past the program's return (the whole chunk it came back in, and again
// from each chunk the new kernel was not yet playing), a compressor exchanged in the
// silence passed the program at its makeup (26 dB over its steady level); holding on to
// the old threshold's reduction let the program back 17 dB over, and letting go in the
// silence 26 dB. The detector starts again where the program's level puts it under the
// new settings, taking deeper reduction at once while the new engine fades the program in.
// The old threshold's deeper reduction is not held either: under a slow release it held the
// returning program 17 dB down for most of a second.
namespace
{
    struct ChangedInTheSwitch
    {
        const char* name;
        int kindBefore;
        float thresholdBefore;
        float releaseMs;
    };

    const ChangedInTheSwitch changedInTheSwitch[] {
        { "FET compressor exchanged for the compressor", ModuleKind::fetCompressor, -40.0f, 5.0f },
        { "compressor's threshold lowered from -20 dB", ModuleKind::compressor, -20.0f, 5.0f },
        { "compressor's threshold raised from -60 dB, slow release", ModuleKind::compressor, -60.0f, 500.0f },
    };

    void setCompressor (TAVIAudioProcessor& p, int kind, float threshold, float releaseMs)
    {
        set (p, bayParamId (bay, "type"), (float) kind);
        set (p, bayParamId (bay, "c_thr"), threshold);
        set (p, bayParamId (bay, "c_ratio"), 8.0f);
        set (p, bayParamId (bay, "c_att"), 120.0f);
        set (p, bayParamId (bay, "c_rel"), releaseMs);
        set (p, bayParamId (bay, "c_knee"), 0.0f);
        set (p, bayParamId (bay, "c_makeup"), 20.0f);
    }
}

TEST (PhaseSwitch, ABayChangedInTheSwitchMeetsTheReturningProgramUnderItsNewSettings)
{
    for (const ChangedInTheSwitch& c : changedInTheSwitch)
    {
        SCOPED_TRACE (c.name);
        auto p = makeProcessor (fs, block);
        setCompressor (*p, c.kindBefore, c.thresholdBefore, c.releaseMs);
        set (*p, "phase_mode", (float) PhaseMode::zeroLatency);
        addBand (*p, 0, BandShape::bell, 1000.0f, 3.0f, 1.0f);
        ASSERT_GE (engage (*p, block), 0);

        int seed = 90;
        for (int b = 0; b < 96; ++b)
        {
            playNoiseBlock (*p, seed);
        }
        setCompressor (*p, ModuleKind::compressor, -40.0f, c.releaseMs);
        set (*p, "phase_mode", (float) PhaseMode::linear);
        // The old settings play out in the fade-out (the first block): from the switch's
        // silence on, the bay plays its new ones.
        float outs[blocksThroughTheSwitch] {};
        const auto [before, during, after] = playThroughTheSwitch (*p, seed, 2, 48, outs);
        juce::ignoreUnused (before);
        EXPECT_TRUE (phaseModesSettled (*p));
        ASSERT_GT (after, 0.01f);
        const double overDb = db (during / after);
        EXPECT_LE (overDb, 1.5) << "after " << after << ", during " << during;

        // From the block after the one the program comes back in (the engine's fade-in), a
        // reduction taken deeper at once relaxes to the new settings' level within 12 dB.
        int back = 2;
        while (back < 48 && outs[back] < 1.0e-3f)
            ++back;
        ASSERT_LT (back + 1, 48);
        const float lowest = *std::min_element (outs + back + 1, outs + 48);
        EXPECT_GE (db (lowest / after), -12.0) << "after " << after << ", lowest " << lowest;
    }
}

// A bay with a long delay (the MM-1's linear-phase path, some eight blocks) still holds the
// old road's sound when the switch's silence reaches the rack's input: it comes out after
// the silence, and a later bay that took its new settings in the silence gave it their
// gain. Here the new settings lower the output 12 dB and give the compressor after the
// MM-1 24 dB of makeup, so either side the level stays within 12 dB of the noise's own,
// while the old road's sound at the new makeup is 24 dB over it.
TEST (PhaseSwitch, ADelayingBaysOldSoundMeetsTheLaterBaysOldSettings)
{
    constexpr int delayingBay = 0, gainBay = 1;
    auto p = makeProcessor (fs, block);
    set (*p, bayParamId (delayingBay, "type"), (float) ModuleKind::mm1);
    set (*p, bayParamId (delayingBay, "mm_amount"), 0.0f);
    set (*p, bayParamId (gainBay, "type"), (float) ModuleKind::compressor);
    set (*p, bayParamId (gainBay, "c_thr"), 0.0f);
    set (*p, bayParamId (gainBay, "c_ratio"), 1.0f);
    set (*p, bayParamId (gainBay, "c_makeup"), 0.0f);
    set (*p, "phase_mode", (float) PhaseMode::natural);
    ASSERT_GE (engage (*p, block), 0);

    float before = 0.0f, during = 0.0f, after = 0.0f;
    int seed = 90;
    for (int b = 0; b < 48; ++b)
    {
        const float out = playNoiseBlock (*p, seed);
        if (b >= 40)
            before = std::max (before, out);
    }
    set (*p, "out_gain", -12.0f);
    set (*p, bayParamId (gainBay, "c_makeup"), 24.0f);
    set (*p, "phase_mode", (float) PhaseMode::zeroLatency);
    for (int b = 0; b < 96; ++b)
    {
        const float out = playNoiseBlock (*p, seed);
        if (b < 48)
            during = std::max (during, out);
        else
            after = std::max (after, out);
    }
    EXPECT_TRUE (phaseModesSettled (*p));
    ASSERT_GT (before, 0.01f);
    ASSERT_GT (after, 0.01f);
    const double overDb = db (during / std::max (before, after));
    EXPECT_LE (overDb, 6.0) << "before " << before << ", after " << after << ", during " << during;
}

// Into linear phase the compressors take deeper reduction at once until the restarted
// engines deliver the program at its level. A compressor behind a delaying bay hears that
// program later, by the bay's delay: its detector rises until the program reaches its own
// input. Here a compressor taken in the switch's silence (and so at rest) sits behind a
// delaying bay; rising only until the program reached the rack's input, it met the
// program at its 20 dB of makeup and passed it some 15 dB over its steady level until its
// 120 ms attack caught up.
namespace
{
    struct BehindADelay
    {
        const char* name;
        int delayingKind;
        const char* neutralParam;   // set to 0 so that the delaying bay leaves the level alone
    };

    const BehindADelay behindADelay[] {
        { "behind the MM-1 (some eight blocks)", ModuleKind::mm1, "mm_amount" },
    };
}

TEST (PhaseSwitch, ACompressorBehindADelayingBayRisesUntilTheProgramReachesIt)
{
    constexpr int delayingBay = 0, compressorBay = 1;
    for (const BehindADelay& c : behindADelay)
    {
        SCOPED_TRACE (c.name);
        auto p = makeProcessor (fs, block);
        const auto setCompressorBay = [&] (int kind)
        {
            set (*p, bayParamId (compressorBay, "type"), (float) kind);
            set (*p, bayParamId (compressorBay, "c_thr"), -40.0f);
            set (*p, bayParamId (compressorBay, "c_ratio"), 8.0f);
            set (*p, bayParamId (compressorBay, "c_att"), 120.0f);
            set (*p, bayParamId (compressorBay, "c_rel"), 5.0f);
            set (*p, bayParamId (compressorBay, "c_knee"), 0.0f);
            set (*p, bayParamId (compressorBay, "c_makeup"), 20.0f);
        };
        set (*p, bayParamId (delayingBay, "type"), (float) c.delayingKind);
        set (*p, bayParamId (delayingBay, c.neutralParam), 0.0f);
        setCompressorBay (ModuleKind::fetCompressor);
        set (*p, "phase_mode", (float) PhaseMode::zeroLatency);
        addBand (*p, 0, BandShape::bell, 1000.0f, 3.0f, 1.0f);
        ASSERT_GE (engage (*p, block), 0);

        int seed = 90;
        for (int b = 0; b < 96; ++b)
        {
            playNoiseBlock (*p, seed);
        }
        setCompressorBay (ModuleKind::compressor);
        set (*p, "phase_mode", (float) PhaseMode::linear);
        // The old settings play out through the delaying bay after the fade-out.
        const auto [before, during, after] = playThroughTheSwitch (*p, seed, 16, 64);
        juce::ignoreUnused (before);
        EXPECT_TRUE (phaseModesSettled (*p));
        ASSERT_GT (after, 0.01f);
        const double overDb = db (during / after);
        EXPECT_LE (overDb, 1.5) << "after " << after << ", during " << during;
    }
}

// A bay that takes a dynamics kind in the switch's silence has nothing to hold: its
// detector starts from rest. Where the new engines deliver the program at once (a switch
// into zero latency), the program comes back in the switch's own fade-in, and a detector
// standing still through that fade-in let it in at the new kind's full output gain: the
// FC-670 below played the +24 dB bell at 20.0 against its steady 1.72 (+21 dB), the
// compressor at 10.0 against 0.63 (+24 dB), both over the bay-less level before the switch
// too (1.97). Such a bay takes deeper reduction at once from the fade-in's first sample
// instead (within 1 dB of the steady level).
TEST (PhaseSwitch, AKindTakenInTheSwitchsSilenceMeetsTheReturningProgramAtItsReduction)
{
    struct Arrival
    {
        const char* name;
        int kind;
        std::vector<Setting> settings;
    };
    const Arrival arrivals[] {
        { "FC-670", ModuleKind::fc670, { { "k_in", 1.0f }, { "k_thr", 1.0f }, { "k_tc", 5.0f }, { "k_out", 10.0f } } },
        { "compressor",
          ModuleKind::compressor,
          { { "c_thr", -40.0f }, { "c_ratio", 8.0f }, { "c_att", 120.0f }, { "c_knee", 0.0f }, { "c_makeup", 20.0f } } },
    };
    for (const Arrival& a : arrivals)
    {
        SCOPED_TRACE (a.name);
        auto p = makeProcessor (fs, block);
        set (*p, "phase_mode", (float) PhaseMode::natural);
        addBand (*p, 0, BandShape::bell, 1000.0f, 24.0f, 0.3f);
        ASSERT_GE (engage (*p, block), 0);

        int seed = 90;
        for (int b = 0; b < 48; ++b)
            playNoiseBlock (*p, seed);
        set (*p, bayParamId (bay, "type"), (float) a.kind);
        for (const Setting& s : a.settings)
            set (*p, bayParamId (bay, s.suffix), s.value);
        set (*p, "phase_mode", (float) PhaseMode::zeroLatency);
        // The first block is the fade-out, at the settings before.
        const auto [before, during, after] = playThroughTheSwitch (*p, seed, 1, 48);
        juce::ignoreUnused (before);
        EXPECT_TRUE (phaseModesSettled (*p));
        ASSERT_GT (after, 0.01f);
        EXPECT_GE (bayReductionDb (*p, a.kind), 6.0f);
        const double overDb = db (during / after);
        EXPECT_LE (overDb, 1.5) << "after " << after << ", during " << during;
    }
}
