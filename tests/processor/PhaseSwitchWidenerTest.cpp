// A phase-mode switch holds the road silent while it changes the engines. The wideners run
// after the point where the switch fades the road, and their effects keep lines of what
// they played: they must fall silent with the switch and bring nothing of the old mode's
// signal into its silence, where a rack bay that takes its new settings at once (a limiter
// exchanged for a preamp) lifts whatever comes.

#include "PhaseModeDrive.h"

#include "dsp/eq/BandTypes.h"

#include <gtest/gtest.h>

using namespace phasedrive;

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 256;
    constexpr int delayEffect = 1;   // "Delay" in the widener's effect choice

    /** The loudest output while noise plays in the old mode, and in the blocks the switch
        to `toMode` holds silent from start to end, as noise goes on playing. */
    struct SwitchHeard
    {
        float playing = 0.0f, inSilence = 0.0f;
        int silentBlocks = 0;
    };

    float blockPeak (const Signal& y)
    {
        return std::max (peak (y[0], 0, block), peak (y[1], 0, block));
    }

    SwitchHeard switchWhilePlaying (TAVIAudioProcessor& p, int toMode)
    {
        SwitchHeard h;
        int seed = 40;
        for (int b = 0; b < 48; ++b)
        {
            settleTimer (p);
            auto x = noise (2, block, ++seed, 0.25f);
            h.playing = std::max (h.playing, blockPeak (process (p, x, block)));
        }
        set (p, "phase_mode", (float) toMode);
        for (int b = 0; b < 96; ++b)
        {
            settleTimer (p);
            auto x = noise (2, block, ++seed, 0.25f);
            const float out = blockPeak (process (p, x, block));
            // A block that ends in the switch's hold was silent throughout: the hold begins
            // only once the fade has reached silence and never returns to it.
            if (ProcessorTestHook::road (p).reconfigState == ReconfigState::silentHold)
            {
                ++h.silentBlocks;
                h.inSilence = std::max (h.inSilence, out);
            }
        }
        return h;
    }

    struct WidenerCase
    {
        const char* name;
        void (*setUp) (TAVIAudioProcessor&);
    };

    void widenerWithDelay (TAVIAudioProcessor& p)
    {
        set (p, "wd_on", 1.0f);
        set (p, "wd_fx", 1.0f);
        set (p, "wd_fxtype", (float) delayEffect);
        set (p, "wd_mix", 100.0f);
        set (p, "wd_delay", 40.0f);
    }

    const WidenerCase widenerCases[] {
        { "global widener with a 40 ms delay", widenerWithDelay },
        { "band widener with a 40 ms delay on a 1 kHz bell",
          [] (TAVIAudioProcessor& p)
          {
              widenerWithDelay (p);
              set (p, "wd_mode", 1.0f);
              addBand (p, 0, BandShape::bell, 1000.0f, 6.0f, 1.0f);
              setBand (p, 0, "width", 200.0f);
              setBand (p, 0, "wfx", 1.0f);
              setBand (p, 0, "wfxtype", (float) delayEffect);
              setBand (p, 0, "wmix", 100.0f);
              setBand (p, 0, "wdelay", 40.0f);
          } },
    };
}

TEST (PhaseSwitch, TheWidenersFallSilentWithTheSwitch)
{
    for (const WidenerCase& c : widenerCases)
        for (int toMode : { (int) PhaseMode::linear, (int) PhaseMode::zeroLatency })
        {
            SCOPED_TRACE (std::string (c.name)
                          + (toMode == PhaseMode::linear ? ", natural to linear" : ", natural to zero latency"));
            auto p = makeProcessor (fs, block);
            c.setUp (*p);
            set (*p, "phase_mode", (float) PhaseMode::natural);
            ASSERT_GE (engage (*p, block), 0);

            const auto h = switchWhilePlaying (*p, toMode);
            ASSERT_GT (h.silentBlocks, 0) << "the switch held no block silent";
            EXPECT_GT (h.playing, 0.1f);
            EXPECT_LT (h.inSilence, 1.0e-6f * h.playing) << db (h.inSilence / h.playing) << " dB against the playing level";
        }
}

// Bands mode switched on in a phase-mode switch's silence: the band wideners' lines come
// from the timer, and the program must not come back before they are here, nor before the
// chain's own 20 ms fade has risen. Let out first, the program played unwidened, as loud as
// the chain's cut (here 18 dB over the settings' own level) until the lines arrived; let out
// as they arrive, with blocks of 512 it came back through the chain's fade, still mostly
// unwidened. A fresh instance at the same settings plays neither.
TEST (PhaseSwitch, TheProgramReturnsOnlyOnceTheBandWidenersHaveTheirLines)
{
    constexpr int ticklessBlocks = 40;   // the timer late by 0.2 to 0.4 s, as under a busy host
    struct Case
    {
        double rate;
        int blockSize;
    };
    // At 96 kHz the chain's 20 ms fade outlasts the switch's hold and fade-in in samples.
    for (const Case c : { Case { fs, 256 }, Case { fs, 512 }, Case { 2.0 * fs, 512 } })
    {
        const int blockSize = c.blockSize;
        SCOPED_TRACE (std::to_string ((int) c.rate) + " Hz, blocks of " + std::to_string (blockSize));
        auto p = makeProcessor (c.rate, blockSize);
        // A 1 kHz bell whose saturation lifts it 24 dB, its widener taking 18 dB off again.
        addBand (*p, 0, BandShape::bell, 1000.0f, 0.0f, 1.0f);
        setBand (*p, 0, "sat_on", 1.0f);
        setBand (*p, 0, "sat_drive", -20.0f);
        setBand (*p, 0, "sat_out", 24.0f);
        setBand (*p, 0, "wlevel", -18.0f);
        set (*p, "wd_on", 1.0f);
        set (*p, "wd_mode", 0.0f);
        set (*p, "phase_mode", (float) PhaseMode::natural);
        ASSERT_GE (engage (*p, blockSize), 0);
        ASSERT_FALSE (ProcessorTestHook::bandWidenersReady (*p).load()) << "global mode holds no band lines";

        const auto x = sine (2, 400 * blockSize, 1000.0, c.rate, 0.1f);
        BlockFeed feed { *p, x, blockSize };
        auto playBlock = [&] (bool tick) { return feed.play (tick); };

        float unwidened = 0.0f;
        for (int b = 0; b < 48; ++b)
            unwidened = playBlock (true);
        // Zero latency needs no kernel from the timer; the widener keeps global mode through
        // the switch's fade-out and takes bands mode in its silence.
        set (*p, "phase_mode", (float) PhaseMode::zeroLatency);
        set (*p, "wd_mode", 1.0f);
        // Every block from the first that begins past the switch's fade-out.
        float whileAwaited = 0.0f;
        bool switchSeen = false;
        for (int b = 0; b < ticklessBlocks; ++b)
        {
            const int stateBefore = ProcessorTestHook::road (*p).reconfigState;
            const float out = playBlock (false);
            if (switchSeen && stateBefore != ReconfigState::fadingOut)
                whileAwaited = std::max (whileAwaited, out);
            switchSeen = switchSeen || ProcessorTestHook::road (*p).reconfigState != ReconfigState::idle;
        }
        ASSERT_TRUE (switchSeen) << "the switch never began";
        float returned = 0.0f;
        for (int b = 0; b < 64; ++b)
            returned = std::max (returned, playBlock (true));
        float held = 0.0f;
        for (int b = 0; b < 16; ++b)
            held = std::max (held, playBlock (true));

        // The settings' own level is the chain's cut, 18 dB under the unwidened program.
        ASSERT_NEAR (db (held / unwidened), -18.0, 1.5);
        EXPECT_LE (whileAwaited, 1.25f * held) << db (whileAwaited / held) << " dB over the settings' own level";
        EXPECT_LE (returned, 1.25f * held) << db (returned / held) << " dB over the settings' own level";
    }
}
