#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/RackSlotState.h"

#include <algorithm>
#include <cmath>

/** The steps of the tone engines that differ from the common ones (RackUnit.h).

    Each block runs the engine and writes the bay's meters (input and output peak in dB,
    floored at -180 dB, and the kind's third readout). Audio thread; allocates nothing. */
void runRackUnit (Nv73Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Cs4kEngine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Pq1aEngine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Ar4Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Px5Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Rm1Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Mg4Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Tp610Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Sx1Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Cx3Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Bt2Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Hg2Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Ax102Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Hx69Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Mq4Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Fr4Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Tb252Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Te2Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Vs212Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Dl88Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;
void runRackUnit (Ox15Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* inRamp) noexcept;

/** The PQ-1A, TE-2, AR-4 and PX-5 reset only once they have a rate. */
void resetRackUnit (Pq1aEngine&) noexcept;
void resetRackUnit (Te2Engine&) noexcept;
void resetRackUnit (Ar4Engine&) noexcept;
void resetRackUnit (Px5Engine&) noexcept;

/** Into "Rack Zero Delay", the SX-1 and the CX-3 go on from their analysis: the SX-1's
    decisions and levels hold as they are (the newest input plays at once), the CX-3 builds
    its first kernels from the gains it has. Out of it, both reset. */
void restartRackUnitForZeroLatency (Sx1Engine&) noexcept;
void restartRackUnitForZeroLatency (Cx3Engine&) noexcept;

/** The engines that the processor's prepare sets up rather than the engine itself on its
    first block: for a bay of the kind, the DL-88, OX-15, SX-1, CX-3, BT-2 and HG-2, and the
    MG-4, VS-212 and TP-610, which would size their resonator banks in their first block,
    on the audio thread; in every bay's prepare, the first six. Message thread; allocate. */
void prepareRackUnit (Dl88Engine&, double sampleRate);
void prepareRackUnit (Ox15Engine&, double sampleRate);
void prepareRackUnit (Sx1Engine&, double sampleRate);
void prepareRackUnit (Cx3Engine&, double sampleRate);
void prepareRackUnit (Bt2Engine&, double sampleRate);
void prepareRackUnit (Hg2Engine&, double sampleRate);
void prepareRackUnit (Mg4Engine&, double sampleRate);
void prepareRackUnit (Vs212Engine&, double sampleRate);
void prepareRackUnit (Tp610Engine&, double sampleRate);
void prepareRackUnitAhead (Dl88Engine&, double sampleRate);
void prepareRackUnitAhead (Ox15Engine&, double sampleRate);
void prepareRackUnitAhead (Sx1Engine&, double sampleRate);
void prepareRackUnitAhead (Cx3Engine&, double sampleRate);
void prepareRackUnitAhead (Bt2Engine&, double sampleRate);
void prepareRackUnitAhead (Hg2Engine&, double sampleRate);

/** The meters of a tone block: 20 log10 of the peaks, floored at 1e-9. */
inline void storeToneMeters (const RackBayContext& bay, float inPeak, float outPeak, float readout) noexcept
{
    bay.gainReduction.store (readout, std::memory_order_relaxed);
    bay.inputDb.store ((float) (20.0 * std::log10 (std::max ((double) inPeak, 1e-9))), std::memory_order_relaxed);
    bay.outputDb.store ((float) (20.0 * std::log10 (std::max ((double) outPeak, 1e-9))), std::memory_order_relaxed);
}

/** The frame around the kinds that take no rate and report no peaks of their own: it
    prepares the engine when the bay's rate differs from the engine's (either NaN counts
    as different), measures the input and output peaks of the first one or two channels
    around the call, and writes the meters; the third readout is `readout (engine)`.

    The engine provides: `double sampleRate` (its stored rate), `prepare (double)` and
    `process (channels, numChannels, numSamples, params, inRamp, mix)`. */
/** Runs a tone engine that measures its own input and output peaks, at the bay's rate with
    the mix clamped, and stores the bay's meters with `readout (engine, inPeak, outPeak)`.
    The engine provides `process (channels, numChannels, numSamples, params, inRamp, rate,
    inPeak, outPeak, mix)`. */
template<typename Engine, typename Params, typename Readout>
void runMeteredEngine (const RackBayContext& bay, Engine& engine, float* const* channels, int numChannels, int numSamples,
                       const Params& params, const float* inRamp, float mix, Readout&& readout) noexcept
{
    float inPeak = 0.0f, outPeak = 0.0f;
    engine.process (channels, numChannels, numSamples, params, inRamp, bay.sampleRate, inPeak, outPeak,
                    std::clamp (mix, 0.0f, 1.0f));
    storeToneMeters (bay, inPeak, outPeak, readout (engine, inPeak, outPeak));
}

template<typename Engine, typename Params, typename Readout>
float runWrappedEngine (const RackBayContext& bay, Engine& engine, float* const* channels, int numChannels, int numSamples,
                        const Params& params, const float* inRamp, float mix, Readout&& readout) noexcept
{
    if (! (bay.sampleRate == engine.sampleRate))
        engine.prepare (bay.sampleRate);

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
    storeToneMeters (bay, inPeak, outPeak, readout (engine));
    return bay.outputDb.load (std::memory_order_relaxed);
}
