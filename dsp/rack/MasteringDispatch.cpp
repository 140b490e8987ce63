/*
 * Gives the four engines a common set of steps by overload, so a caller picks the engine by its
 * type alone. A block goes through runRackUnit, which runs the engine in place on the channels and
 * then stores its reduction and peaks for the bay. The engine's prepareRequest decides who may
 * touch it: while it is pending, the resets and restarts here return without acting and the meter
 * reads 0. The service step carries out the pending prepare and so hands the engine back to the
 * audio thread.
 */
#include "dsp/rack/MasteringDispatch.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** An engine's gain reduction, or 0 while it waits for the timer's prepare (until then
        the timer owns the engine's state, and the audio passes unchanged). */
    template <typename Engine>
    float reductionOf (const Engine& e) noexcept
    {
        return e.prepareRequest.pending() ? 0.0f : e.gainReduction;
    }
}

void runRackUnit (Cl13Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* ramp) noexcept
{
    const float mix = std::clamp (params.mix, 0.0f, 1.0f);
    float inPeak = 0.0f, outPeak = 0.0f;
    cl13Process (e, channels, numChannels, numSamples, params.cl13, ramp, bay.sampleRate, inPeak, outPeak, mix);
    storeRackLevels (bay, reductionOf (e), inPeak, outPeak);
}

void runRackUnit (Ds1Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* ramp) noexcept
{
    const float mix = std::clamp (params.mix, 0.0f, 1.0f);
    // Measured before the call, since ds1Process leaves its result in the same channels.
    const float inPeak = rackBlockPeak (channels, numChannels, numSamples);
    ds1Process (e, channels, numChannels, numSamples, params.ds1, ramp, mix, bay.sampleRate);
    storeRackLevels (bay, reductionOf (e), inPeak, rackBlockPeak (channels, numChannels, numSamples));
}

void runRackUnit (Cm5511Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* ramp) noexcept
{
    const float mix = std::clamp (params.mix, 0.0f, 1.0f);
    const float inPeak = rackBlockPeak (channels, numChannels, numSamples);
    cm5511Process (e, channels, numChannels, numSamples, params.cm5511, ramp, mix, bay.sampleRate);
    storeRackLevels (bay, reductionOf (e), inPeak, rackBlockPeak (channels, numChannels, numSamples));
}

void runRackUnit (Mm1Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* ramp) noexcept
{
    float inPeak = 0.0f, outPeak = 0.0f;
    // No mix is passed: mm1Process reads its own from the parameters and applies it ahead of its
    // limiter. It only ever raises the two peaks, so they have to start at 0.
    mm1Process (e, channels, numChannels, numSamples, params.mm1, ramp, bay.sampleRate, inPeak, outPeak);
    // Read after the process call, which may itself have asked for a prepare on a new sample rate;
    // the meter then shows 0 from that same block.
    storeRackLevels (bay, reductionOf (e), inPeak, outPeak);
}

// An engine waiting for the timer to prepare it belongs to the timer until then (its
// prepare resets it anyway): a reset from the audio thread would race that prepare.
void resetRackUnit (Cl13Engine& e) noexcept
{
    if (! e.prepareRequest.pending())
        cl13Reset (e);
}

void resetRackUnit (Ds1Engine& e) noexcept
{
    if (! e.prepareRequest.pending())
        ds1Reset (e);
}

void resetRackUnit (Cm5511Engine& e) noexcept
{
    if (! e.prepareRequest.pending())
        cm5511Reset (e);
}

void restartRackUnitForZeroLatency (Ds1Engine& e) noexcept
{
    if (e.prepareRequest.pending())
        return;
    // Started from rest with no lookahead to cover their rise, the smoothers passed loud
    // program 20 dB over the settled level for some 10 ms.
    double smooth[2][4];
    // The local array has four places per channel, so it must change together with the engine's
    // own smoothers. It sits on the stack, which keeps the restart free of allocation.
    for (int c = 0; c < 2; ++c)
        std::copy (std::begin (e.channel[c].smooth), std::end (e.channel[c].smooth), smooth[c]);
    ds1Reset (e);
    for (int c = 0; c < 2; ++c)
        std::copy (smooth[c], smooth[c] + 4, e.channel[c].smooth);
    // Comes after the reset, so that the reset cannot undo it.
    e.settleOnStart = true;
}

void restartRackUnitForZeroLatency (Cm5511Engine& e) noexcept
{
    if (e.prepareRequest.pending())
        return;
    struct Levels
    {
        // The braces below fill these by position. All five are doubles, so the compiler would not
        // notice two swapped; a level added here must also be added to the save and to the
        // restore.
        double levelPower, peakPower, levelEnvelope, slowEnvelope, peakEnvelope;
    } kept[2];
    for (int c = 0; c < 2; ++c)
    {
        const auto& ch = e.channel[c];
        kept[c] = { ch.levelPower, ch.peakPower, ch.levelEnvelope, ch.slowEnvelope, ch.peakEnvelope };
    }
    cm5511Reset (e);
    for (int c = 0; c < 2; ++c)
    {
        auto& ch = e.channel[c];
        ch.levelPower = kept[c].levelPower;
        ch.peakPower = kept[c].peakPower;
        ch.levelEnvelope = kept[c].levelEnvelope;
        ch.slowEnvelope = kept[c].slowEnvelope;
        ch.peakEnvelope = kept[c].peakEnvelope;
    }
}

void resetRackUnit (Mm1Engine& e) noexcept
{
    // mm1Prepare always stores a positive rate and ends in a reset of its own, so an engine
    // without a rate yet has nothing to gain from one here.
    if (! e.prepareRequest.pending() && e.sampleRate > 0.0)
        mm1Reset (e);
}

void prepareRackUnit (Cl13Engine& e, double sampleRate)
{
    cl13Prepare (e, sampleRate);
}
void prepareRackUnit (Ds1Engine& e, double sampleRate)
{
    ds1Prepare (e, sampleRate);
}
void prepareRackUnit (Cm5511Engine& e, double sampleRate)
{
    cm5511Prepare (e, sampleRate);
}
void prepareRackUnit (Mm1Engine& e, double sampleRate)
{
    mm1Prepare (e, sampleRate);
}
// These overloads do the same work as prepareRackUnit; the two sets of names let the common code
// call either step on any engine.
void prepareRackUnitAhead (Cl13Engine& e, double sampleRate)
{
    cl13Prepare (e, sampleRate);
}
void prepareRackUnitAhead (Ds1Engine& e, double sampleRate)
{
    ds1Prepare (e, sampleRate);
}
void prepareRackUnitAhead (Cm5511Engine& e, double sampleRate)
{
    cm5511Prepare (e, sampleRate);
}
void prepareRackUnitAhead (Mm1Engine& e, double sampleRate)
{
    mm1Prepare (e, sampleRate);
}

// The bay's kind and parameters are ignored here and in the next two overloads: a pending prepare
// is carried out even when the bay holds another kind.
void serviceRackUnit (Cl13Engine& e, bool, const RackSlotParams&)
{
    cl13ServicePrepare (e);
}
void serviceRackUnit (Cm5511Engine& e, bool, const RackSlotParams&)
{
    cm5511ServicePrepare (e);
}
void serviceRackUnit (Mm1Engine& e, bool, const RackSlotParams&)
{
    mm1ServicePrepare (e);
}

void serviceRackUnit (Ds1Engine& e, bool holdsKind, const RackSlotParams& params)
{
    // Without the bay, the DS-1 gets just the prepare it asked for, at the rate it asked for, and
    // no kernel design for parameters that are not in use.
    if (holdsKind)
        ds1Service (e, params.ds1);
    else if (e.prepareRequest.pending())
        ds1Prepare (e, e.prepareRequest.rate());
}
