// The band wideners' lines come from the message thread when bands mode is switched on,
// at whatever block its pace brings them in. Until they are here the widener plays on as
// it did before (the global widener at its settings then): what is heard while they are
// awaited is a setting that was held, and how late they come decides only when the
// chain takes over.

#include "PhaseModeDrive.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/Widener.h"

#include <gtest/gtest.h>

using namespace phasedrive;

// A 1 kHz bell whose saturation lifts it 24 dB; the global widener takes 23 dB off the
// whole, the band's own widener 18 dB off its region. Let through unwidened while the
// lines were awaited, the program played at the saturation's full lift, 18 dB over
// either setting, for as long as the timer was late.
//
// A global widener playing when the lines arrive plays on while the chain fills them
// unheard, some 17 blocks for a band's large expander. Where the saturation lifts the bell
// meanwhile, that is the global widener's light cut of the lift, 18 dB over the band
// widener's level with it, for as long as the wait: unless the unheard chain, measured
// against what the global widener plays, ends the wait as it does against the input.
TEST (BandWidenerLines, WhileAwaitedTheWidenerPlaysOnAsBefore)
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 512;
    constexpr int noLift = -1;
    struct Case
    {
        int lateBlocks;
        float globalLevelDb;
        bool bandExpander;   // the band widener's expander, whose lines take long to fill
        int liftAfter;       // blocks after the lines arrive at which the saturation lifts the bell
    };
    const Case cases[] {
        { 1, -23.0f, false, noLift }, { 8, -23.0f, false, noLift }, { 40, -23.0f, false, noLift },
        { 1, -6.0f, true, 6 },        { 8, -6.0f, true, 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("the timer " + std::to_string (c.lateBlocks) + " blocks late, global level "
                      + std::to_string (c.globalLevelDb) + " dB, lift after " + std::to_string (c.liftAfter));
        const float liftDb = 24.0f;
        auto p = makeProcessor (fs, blockSize);
        addBand (*p, 0, BandShape::bell, 1000.0f, 0.0f, 1.0f);
        setBand (*p, 0, "sat_on", 1.0f);
        setBand (*p, 0, "sat_drive", -20.0f);
        setBand (*p, 0, "sat_out", c.liftAfter == noLift ? liftDb : 0.0f);
        setBand (*p, 0, "wlevel", -18.0f);
        if (c.bandExpander)
        {
            setBand (*p, 0, "wfx", 1.0f);
            setBand (*p, 0, "wfxtype", (float) WidenerFx::expander);
            setBand (*p, 0, "wsize", 100.0f);
        }
        set (*p, "wd_on", 1.0f);
        set (*p, "wd_mode", 0.0f);
        set (*p, "wd_level", c.globalLevelDb);
        set (*p, "phase_mode", (float) PhaseMode::zeroLatency);
        ASSERT_GE (engage (*p, blockSize), 0);
        ASSERT_FALSE (ProcessorTestHook::bandWidenersReady (*p).load()) << "global mode holds no band lines";

        const auto x = sine (2, 400 * blockSize, 1000.0, fs, 0.1f);
        BlockFeed feed { *p, x, blockSize };
        auto playBlock = [&] (bool tick) { return feed.play (tick); };

        float globalHeld = 0.0f;
        for (int b = 0; b < 48; ++b)
            globalHeld = playBlock (true);
        set (*p, "wd_mode", 1.0f);
        float whileAwaited = 0.0f;
        for (int b = 0; b < c.lateBlocks; ++b)
            whileAwaited = std::max (whileAwaited, playBlock (false));
        ASSERT_FALSE (ProcessorTestHook::bandWidenersReady (*p).load()) << "the lines came without the timer";
        float returned = 0.0f;
        for (int b = 0; b < 64; ++b)
        {
            if (b == c.liftAfter)
                setBand (*p, 0, "sat_out", liftDb);
            returned = std::max (returned, playBlock (true));
        }
        float bandsHeld = 0.0f;
        for (int b = 0; b < 16; ++b)
            bandsHeld = std::max (bandsHeld, playBlock (true));

        // Each setting's own level is its widener's cut of the lifted bell.
        ASSERT_GT (bandsHeld, 1.5f * globalHeld) << "the two settings are told apart by level";
        EXPECT_LE (whileAwaited, 1.25f * globalHeld) << db (whileAwaited / globalHeld) << " dB over the global widener's level";
        EXPECT_LE (returned, 1.25f * bandsHeld) << db (returned / bandsHeld) << " dB over the band widener's level";
    }
}
