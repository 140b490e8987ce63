#pragma once

#include "dsp/rack/RackBayContext.h"

struct RackSlotParams;

/** State of the four simple compressors (kinds 1, 4, 5 and 6: VCA, FET, OPTO and
    VARI-MU), kept in the bay's RackSlotState. All four share it, so switching between
    them starts from silence. */
struct ChannelCompState
{
    float envelope = 0.0f;         // smoothed gain change in dB (0 or negative)
    float fastStage = 0.0f;        // OPTO fast memory stage, dB
    float slowStage = 0.0f;        // OPTO slow memory stage, dB
    float meanSquare = 0.0f;       // smoothed mean square of the detector (OPTO, VARI-MU)
    float memory = 0.0f;           // OPTO program memory 0..1
    float dcCoefficient = 0.999f;  // VARI-MU DC blocker feedback
    float dcInput[2] {};           // previous shaped input per channel
    float dcOutput[2] {};          // previous DC-blocker output per channel
    /** Makeup (dB) and mix as played: they glide, so that a jump to more makeup does not
        play it on the old, smaller gain reduction before the envelope has reached the new
        one (a raise takes 10 ms, a fall 2 ms). Taken as they are on the first block
        after a reset. */
    float makeupNow = 0.0f, mixNow = 0.0f;
    bool glidesPrimed = false;
    /** Set by the rack when the bay changes to one of these kinds inside playing program:
        the first block starts the detector at the reduction that block's level calls for
        instead of at rest. A plain reset leaves it alone. */
    bool settleOnStart = false;
    /** A setting that asks for more reduction at once (a lower threshold, a harder ratio,
        another knee) met the envelope at its attack, so the new setting (and a makeup
        raised with it) played its first tens of milliseconds nearly unreduced: for 5 ms
        after one, deeper reduction is taken at once. The last block's law decides it: only
        a law that calls for deeper reduction at the detector's present level. */
    float lastThreshold = 0.0f, lastRatio = 0.0f, lastKnee = 0.0f;
    int catchLeft = 0;
    /** The attack and release (ms, as played) of the last block: with the law above, what
        a reduction held through a phase-mode switch was found under. */
    float lastAttack = 0.0f, lastRelease = 0.0f;
    /** Set by the rack for every block of a phase-mode switch (its fade-out, its silence and
        its fade-in): the detector neither releases on the switch's silence nor attacks on its fades, and the
        program comes back at the reduction it left with. Makeup and mix glide on; a pending
        settle waits for the first block after the switch. A law or time changed while it is
        set drops the held reduction, and the detector settles on that first block instead. */
    bool detectorHeld = false;
    /** Set by the rack after a phase-mode switch until the engines it started again deliver
        the program at its level (their silence and their fade-in): deeper reduction is
        taken at once and none is let go. */
    bool detectorRising = false;
};

/** The compressors' modes, chosen by the engine type clamped to 0..3. */
enum ChannelCompMode : int
{
    channelCompVca = 0,
    channelCompFet = 1,
    channelCompOpto = 2,
    channelCompVariMu = 3
};

/** The static curve in dB: below the knee the level passes, above it the overshoot is
    divided by the ratio, and inside a knee wider than 0.01 dB the two meet on a parabola.
    The unit screen draws the transfer curve with it. */
float softKneeGainComputer (float level, float threshold, float ratio, float knee) noexcept;

/** Clears the signal memories; the DC-blocker coefficient stays. */
void resetChannelCompState (ChannelCompState&) noexcept;

/** One block of one bay in place, on at most two channels: threshold, ratio, attack,
    release, knee, makeup and mix from the params' compressor block, the bay's IN fade in
    ramp (one value per sample), s the bay's compressor state. Writes the bay's three meters. */
void processChannelCompressor (ChannelCompState& s, const RackBayContext& bay, float* const* channels, int numChannels,
                               int numSamples, const RackSlotParams& params, const float* ramp, int mode) noexcept;
