#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/RackSlotState.h"

#include <algorithm>
#include <cmath>

/** The slot dispatch's share for the tone kinds: it runs a bay's tone engine for one
    block and writes the bay's meters (input and output peak in dB, floored at -180 dB,
    and the kind's third readout). Returns false for kinds whose engine is not built, so
    the caller can stand in for them. Audio thread; allocates nothing. */
bool runToneEngine (RackSlotState& state, float* const* channels, int numChannels, int numSamples,
                    const RackSlotParams& params, const float* inRamp) noexcept;

/** Whether an engine type is one of the tone engines (ToneEngines), which a bay holds
    only while it holds a tone kind. */
bool isToneEngineType (int engineType) noexcept;

/** Hands a changed "Rack Zero Delay" to every tone engine that has a zero-delay path
    (the caller then resets the bay). */
void setToneZeroLatency (RackSlotState& state, bool zeroLatency) noexcept;

/** Prepares, for the bay's rate, the tone engines that the processor's prepare sets up
    rather than the engines themselves on their first block (DL-88, OX-15, SX-1, CX-3,
    BT-2, HG-2). Message
    thread; allocates. */
void prepareToneEngines (RackSlotState& state, double sampleRate);

/** Prepares, for a rate, the tone engine of one engine type where the processor's
    prepare sets it up rather than the engine itself on its first block (the part of
    prepareToneEngines a bay of that kind uses, and the MG-4, VS-212 and TP-610, which
    would size their resonator banks in their first block, on the audio thread). Message
    thread; allocates. */
void prepareToneEngineOfType (ToneEngines& tone, EngineType type, double sampleRate);

/** Clears every tone engine of the bay (resetSlotEngines). Never allocates. */
void resetToneEngines (RackSlotState& state) noexcept;

/** The meters of a tone block: 20 log10 of the peaks, floored at 1e-9. */
inline void storeToneMeters (RackSlotState& state, float inPeak, float outPeak, float readout) noexcept
{
    state.gainReduction.store (readout, std::memory_order_relaxed);
    state.inputDb.store ((float) (20.0 * std::log10 (std::max ((double) inPeak, 1e-9))), std::memory_order_relaxed);
    state.outputDb.store ((float) (20.0 * std::log10 (std::max ((double) outPeak, 1e-9))), std::memory_order_relaxed);
}

/** The frame around the kinds that take no rate and report no peaks of their own: it
    prepares the engine when the bay's rate differs from the engine's (either NaN counts
    as different), measures the input and output peaks of the first one or two channels
    around the call, and writes the meters; the third readout is `readout (engine)`.

    The engine provides: `double sampleRate` (its stored rate), `prepare (double)` and
    `process (channels, numChannels, numSamples, params, inRamp, mix)`. */
template <typename Engine, typename Params, typename Readout>
float runWrappedEngine (RackSlotState& state, Engine& engine, float* const* channels, int numChannels, int numSamples,
                        const Params& params, const float* inRamp, float mix, Readout&& readout) noexcept
{
    if (! (state.sampleRate == engine.sampleRate))
        engine.prepare (state.sampleRate);

    const int used = std::clamp (numChannels, 1, 2);
    auto peakOf = [&] {
        float peak = 0.0f;
        for (int c = 0; c < used; ++c)
            for (int i = 0; i < numSamples; ++i)
                peak = std::max (peak, std::abs (channels[c][i]));
        return peak;
    };
    const float inPeak = peakOf();
    engine.process (channels, numChannels, numSamples, params, inRamp, std::clamp (mix, 0.0f, 1.0f));
    const float outPeak = peakOf();
    storeToneMeters (state, inPeak, outPeak, readout (engine));
    return state.outputDb.load (std::memory_order_relaxed);
}
