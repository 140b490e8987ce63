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
