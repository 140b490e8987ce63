#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/RackSlotState.h"

/** The steps of the mastering and latency engines (CL-13, DS-1, CM-5511, MM-1) that
    differ from the common ones (RackUnit.h).

    Each block measures or collects its peaks, passes the mix clamped to 0..1 (the MM-1
    applies its own) and publishes the engine's gain reduction as the bay's meter. An
    engine waiting for the timer to prepare it belongs to the timer until then: its reset
    waits for that prepare, which resets it anyway, and its meter reads no reduction.
    Run: audio thread; never allocates or locks. Prepare and service: message thread;
    allocate. */

void runRackUnit (Cl13Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* ramp) noexcept;
void runRackUnit (Ds1Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* ramp) noexcept;
void runRackUnit (Cm5511Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* ramp) noexcept;
void runRackUnit (Mm1Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* ramp) noexcept;

void resetRackUnit (Cl13Engine&) noexcept;
void resetRackUnit (Ds1Engine&) noexcept;
void resetRackUnit (Cm5511Engine&) noexcept;
void resetRackUnit (Mm1Engine&) noexcept;
/** A change of "Rack Zero Delay" resets them but for their detectors' levels: the DS-1's
    reduction smoothers (and it takes its level's rises at once while its windows fill
    again), the CM-5511's program-level and peak detectors. Left alone, as by their reset,
    while the message thread prepares them. */
void restartRackUnitForZeroLatency (Ds1Engine&) noexcept;
void restartRackUnitForZeroLatency (Cm5511Engine&) noexcept;

/** Each prepares for a bay of its kind and in every bay's prepare alike. */
void prepareRackUnit (Cl13Engine&, double sampleRate);
void prepareRackUnit (Ds1Engine&, double sampleRate);
void prepareRackUnit (Cm5511Engine&, double sampleRate);
void prepareRackUnit (Mm1Engine&, double sampleRate);
void prepareRackUnitAhead (Cl13Engine&, double sampleRate);
void prepareRackUnitAhead (Ds1Engine&, double sampleRate);
void prepareRackUnitAhead (Cm5511Engine&, double sampleRate);
void prepareRackUnitAhead (Mm1Engine&, double sampleRate);

/** Runs the preparation the audio thread asked for; a bay holding the DS-1 also designs
    its split kernels for the bay's current high-pass. */
void serviceRackUnit (Cl13Engine&, bool holdsKind, const RackSlotParams&);
void serviceRackUnit (Ds1Engine&, bool holdsKind, const RackSlotParams&);
void serviceRackUnit (Cm5511Engine&, bool holdsKind, const RackSlotParams&);
void serviceRackUnit (Mm1Engine&, bool holdsKind, const RackSlotParams&);
