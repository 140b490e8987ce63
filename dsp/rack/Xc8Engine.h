#pragma once

#include "dsp/rack/FittedDynamics.h"
#include "dsp/rack/RackBayContext.h"
#include "dsp/rack/Xc8Tables.h"

struct RackSlotParams;

/** One channel path of the XC-8: its side-chain, type high-pass and output tone filters,
    its detector levels and gain envelopes (dB of reduction) and its warmth stage. */
struct Xc8Channel
{
    fitted::Section scHighPass, scBell, scShelf;
    fitted::Section typeHighPass;
    fitted::Section outShelf, outBell;
    double level = 0.0;          // smoothed detector level
    double britLevel = 0.0;      // the "Brit" detector's level
    double envelope1 = 0.0, envelope2 = 0.0;
    double warmthLow = 0.0;      // low-pass state of the warmth split
    double warmthLevel = 0.0;    // level of the warmth stage's high part
    double drivenGain = 0.0;     // the reduction's gain times the input gain at the last sample; 0: none yet
};

/** The XC-8 multi-ratio compressor of a rack bay (two bays wide): eight fitted ratios with
    three knees each, a filtered and optionally joint side chain, "Brit" and "Algo"
    variants, a saturation character with its compressor dry/wet, an optional saturation
    stage and warmth compressor, an asymmetric output clip, output tone and width. */
struct Xc8Engine
{
    Xc8Channel channel[2];
    BiquadCoeffs scHighPass, scBell, scShelf, typeHighPass, outShelf, outBell;
    double preparedRate = 0.0;   // 0: not prepared
    int switchKey = -1;          // 1 "SC HP" + 2 "SC Bell" + 4 "SC Link" the filters were designed for

    /** A setting that asks for more reduction at once (the input raised, another ratio,
        knee, variant or side-chain filter) met the detector level and envelopes at their
        attack, so the hotter setting played its first milliseconds nearly unreduced: for
        5 ms after one their rises are taken at once. The last block's settings decide it. */
    double lastDetectorDb = 0.0;   // the input and detector gains in dB
    int lastLaw = -1;              // ratio, knee, "Brit" and "Algo" of the last block; -1: none since the reset
    double lastInputGain = 0.0;    // the input gain of the last block; 0: none since the reset
    int catchSamples = 0;
    /** Set by the rack for every block of a phase-mode switch (its fade-out, its silence and
        its fade-in): the detector levels and envelopes stand still, so the switch's silence
        does not release them and the program comes back at the reduction it left with. */
    bool detectorHeld = false;
    /** Set by the rack after a phase-mode switch until the engines it started again deliver
        the program at its level (their silence and their fade-in): they rise at their attack
        as ever but do not release. */
    bool detectorRising = false;

    /** Clears both channels and marks the filters for a new design. */
    void reset() noexcept;

    /** One block of the bay in place (numChannels clamped to 1..2; mono feeds both paths
        from the first channel); writes the bay's meters and returns the output level in dB. */
    static float process (Xc8Engine& e, const RackBayContext& state, float* const* channels, int numChannels, int numSamples,
                          const RackSlotParams& params, const float* ramp) noexcept;
};

/** The gain computer's knee over `over` dB above the threshold (nine points at -12..+12 dB). */
double xc8KneeCurve (const float (&knee)[9], double over) noexcept;

/** The output knob the output taper reads: the knob itself, or with "Gain Link" on the
    knob lowered by as much as the input knob stands above its middle (kept in 0..1). */
double xc8OffsetClamp (float input, float output, bool gainLink) noexcept;
