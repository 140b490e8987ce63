#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/rack/RackBayContext.h"

struct RackSlotParams;

/** The Tube 1B compressor (kind 10): a feedback tube compressor with two gain-reduction
    elements, Fix (fixed timing) and Man (attack and release from the knobs), one or both
    chosen by the mode switch (with both the larger reduction wins). Both elements follow the
    program whichever the switch uses, so a switched-in element starts from the level it
    would have reached; a switch that leaves out the element holding the loop starts the
    one left at the new loop's point. Both read measured
    gain-reduction curves over the level above the threshold. The loop detects the output
    (input times the current gain) and is solved by three passes per sample. An optional
    low cut filters the detector. No latency.

    One record per bay inside RackSlotState; audio thread only. The low-cut sections are
    designed inside process when the setting or the rate changes. */
struct Tube1bEngine
{
    double manEnvelope = 0.0, fixEnvelope = 0.0;      // linear detector levels
    double manReduction = 1.0, fixReduction = 1.0;    // linear factors, 1 = none
    double reductionDb = 0.0;                         // smoothed, 0 or positive
    double gain = 1.0;                                // 10^(-reductionDb / 20)
    double preparedRate = 0.0;
    int preparedLowCut = -1;                          // -1 = not designed
    BiquadCoeffs lowCutHighPass, lowCutFirstOrder;
    double sectionState[2][2][4] {};                  // channel, section, (x1, x2, y1, y2)
    /** The output gain as it glides, in the natural log of its size (a rise glides, a fall
        is taken at once); the setting itself after a reset. */
    double outGainLog = 0.0;
    bool fresh = true;   // until the first block after a reset
    /** The last block's threshold, ratio, attack, release, mode and low cut: a change
        holds the envelopes no lower than where the new loop settles. */
    double lastLoopSettings[6] {};
    /** Set by such a change: the envelopes' floors, the reduction where the new loop
        settles, and the samples the floors may still hold (0 = none). */
    double manFloor = 0.0, fixFloor = 0.0, floorReductionDb = 0.0;
    int floorLeft = 0;
    bool floorReleasing = false;   // the reduction has stood deeper than the floor's point
    /** Set by the rack when the bay changes to this kind inside playing program: the
        first block starts the loop where it settles for that block's level instead of at
        rest. A plain reset leaves it alone (the unit then starts at rest, its attack
        heard). */
    bool settleOnStart = false;

    void reset() noexcept;

    /** One block of the bay in place on min (max (numChannels, 1), 2) channels. Writes
        the bay's three meters and returns the output level in dB. */
    static float process (Tube1bEngine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                          const RackSlotParams& params, const float* ramp) noexcept;
};

/** The measured curves (generated tables): gain reduction in dB at threshold -10 .. +60 dB
    in 0.1 dB steps, nine per element by ratio position; release speed in linear
    reduction units per second at 0 .. 32 dB of reduction in 0.1 dB steps. */
extern const float tube1bManCurves[9][701];
extern const float tube1bFixCurves[9][701];
extern const float tube1bManReleaseCurves[11][321];
extern const float tube1bFixReleaseCurve[1][321];
