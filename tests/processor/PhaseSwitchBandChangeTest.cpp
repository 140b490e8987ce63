// A band changed twice in the silence of a phase-mode switch's fill: its first change's
// crossfade, run on silence, must not hold back the second one past the sound's return.

#include "PhaseModeDrive.h"

#include "dsp/eq/CreativeModels.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace phasedrive;

TEST (PhaseSwitch, ABandChangedTwiceWhileTheEnginesFillPlaysItsLastSettingFromTheFirstSound)
{
    // The first change (a bell to a phaser tilt) starts a crossfade; the second (to a
    // resonant phaser band pass, kept unheard while it rings up to half a second) meets
    // it running. On silence neither filter of the crossfade holds anything: the second
    // change is taken there, and the band sounds as one given it before the switch.
    // Waiting for the crossfade, it would start only after the sound's return and keep the
    // phaser tilt heard through its half second unheard.
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    auto changed = makeProcessor (fs, block);
    auto reference = makeProcessor (fs, block);
    for (auto* p : { changed.get(), reference.get() })
    {
        set (*p, "phase_mode", 2.0f);
        set (*p, "lin_res", 1.0f);   // "Medium"
        addBand (*p, 0, 0, 1000.0f, 0.0f, 1.0f);
        addBand (*p, 1, 0, 600.0f, 6.0f, 30.0f);
        setBand (*p, 1, "bphase", 1.0f);   // zero latency: the band runs after the engine
        setBand (*p, 1, "adv_rep", 16.0f);
    }
    setBand (*reference, 1, "adv", (float) CreativeModel::phaserBandPassMultiResonant);
    for (auto* p : { changed.get(), reference.get() })
        ASSERT_GE (engage (*p), 0);

    SwitchTwins twins { *changed, *reference, noise (2, 120 * block, 7, 0.1f), block };
    twins.playBoth (40);

    // "Low": both switch through silence together and refill for 3072 samples.
    ASSERT_TRUE (twins.switchToLowResolution());

    setBand (*changed, 1, "adv", (float) CreativeModel::phaserTiltResonant);
    twins.playBoth();
    ASSERT_LT (ProcessorTestHook::bandStage (*changed).records[1].bandXfadePos, 1.0f) << "the first change's crossfade runs";
    setBand (*changed, 1, "adv", (float) CreativeModel::phaserBandPassMultiResonant);

    const auto d = twins.compare (40);
    EXPECT_TRUE (phaseModesSettled (*changed));
    ASSERT_GT (d.referencePeak, 0.01f);
    EXPECT_LT (d.largest, 1.0e-3f * d.referencePeak) << "reference " << d.referencePeak;
}
