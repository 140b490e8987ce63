#pragma once

#include "dsp/rack/DualCompTables.h"
#include "dsp/rack/FittedDynamics.h"
#include "dsp/rack/RackBayContext.h"

struct RackSlotParams;

/** One channel of the Dual Comp (left or mid, right or side): its colour stage, side chain
    and analog tone filter histories and its two gain stages in dB. */
struct DualCompChannel
{
    fitted::Section emphasis[3];
    fitted::Section deemphasis[3];
    fitted::Section sidechain[4];   // low shelf, high shelf, two high-passes
    fitted::Section analog[3];
    double envelope = 0.0;          // the gain computer's first stage
    double gainDb = 0.0;            // the smoothed reduction (positive reduces)

    /** The output gain as played, in dB: a raised one glides up (15 ms), a lowered one
        is taken at once. Taken at once, an output raised tens of dB lifted the first
        milliseconds of a drive raised with it, before the loop's reduction had caught up. */
    double outputDb = 0.0;
    /** The input knob (0..20) and the time settings' level offset (dB) as played, with
        their targets: a lowered one is taken at once, a raised one ramps up by the
        steps. */
    double knob = 0.0, knobTarget = 0.0, knobStep = 0.0;
    double offsetDb = 0.0, offsetTargetDb = 0.0, offsetStepDb = 0.0;
};

/** A channel's counters beside its record (which holds doubles only). */
struct DualCompChannelSteps
{
    int rampSamples = 0;    // left of the raised drive's ramp
    int catchSamples = 0;   // left in which the reduction rises at the catching attack
    int mode = -1;          // of the last block; -1: no block since the reset
    bool autoGain = false;   // of the last block
};

/** The Dual Comp feedback compressor and limiter of a rack bay (two bays wide): two
    channels, each with its own drive, mode, side-chain high-pass, attack, release and
    output, a colour stage inside the feedback loop, optional analog tone, width and mix. */
struct DualCompEngine
{
    DualCompChannel channel[2];
    DualCompChannelSteps steps[2];
    BiquadCoeffs emphasis[3];
    BiquadCoeffs deemphasis[3];     // the exact inverses of the emphasis
    BiquadCoeffs analog[3];
    BiquadCoeffs sidechain[2][4];
    double preparedRate = 0.0;      // 0: not prepared
    int sidechainChoice[2] { -1, -1 };
    /** Set by the rack for every block of a phase-mode switch (its fade-out, its silence and
        its fade-in): both gain stages stand still, so the switch's silence does not release
        them and the program comes back at the reduction it left with. */
    bool detectorHeld = false;
    /** Set by the rack after a phase-mode switch until the engines it started again deliver
        the program at its level (their silence and their fade-in): the reduction rises at
        its attack as ever but does not release. */
    bool detectorRising = false;
    /** Set by the rack when a kind change starts the engine inside playing program: the
        first block it is not held in catches the program's reduction, as a mode change
        does, instead of passing the program at the full output until the attack has
        caught up. */
    bool settleOnStart = false;

    /** Back to silence and unprepared: the next block designs every filter. */
    void reset() noexcept;

    /** One block of the bay in place (numChannels clamped to 1..2; channel 2 reads the
        first pointer for mono). Writes the bay's meters and both per-unit readouts and
        returns the output level in dB. */
    static float process (DualCompEngine& e, const RackBayContext& state, float* const* channels, int numChannels, int numSamples,
                          const RackSlotParams& params, const float* ramp) noexcept;
};

/** The gain computer's input for a level `over` dB above the mode's threshold. */
double dualCompKneeCurve (const DualCompModeFit& fit, double over) noexcept;

/** The level offset in dB of the time settings: the release knob's, plus the attack
    step's in the compressor modes (mode 0 "Out" has none). */
float dualCompCurveOffset (int mode, float attack, float release) noexcept;
