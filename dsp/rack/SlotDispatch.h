#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/RackSlotState.h"

/** Processes one block of one rack bay in place through the engine of its kind.

    The rack pass calls it for the kinds that go through the dispatch (1 and 4..43) after
    building the bay's parameter block, with numChannels already 1..2 and ramp holding the
    bay's IN fade for each of the numSamples samples. A change of "Rack Zero Delay" is
    handed to every engine that has a zero-delay path and resets the bay first. Kinds whose
    engine does not exist yet leave the audio as it is and show no gain reduction; their
    level meters still follow the block. */
void runSlotEngine (RackSlotState& state, float* const* channels, int numChannels, int numSamples,
                    const RackSlotParams& params, const float* ramp) noexcept;

/** What a bay plays while its engines are not ready for its kind: the input, delayed by
    the latency the bay reports for the kind (none with "Rack Zero Delay" on for the kinds
    that have a zero-delay path), through the bay's stand-in delay; the level meters
    follow it. Touches nothing of the bay's engines. */
void runSlotStandIn (RackSlotState& state, float* const* channels, int numChannels, int numSamples,
                     const RackSlotParams& params) noexcept;

// The steps of the dynamics engines kept in the bay's record that differ from the common
// ones (RackUnit.h).

void runRackUnit (Rms160Engine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* ramp) noexcept;
void runRackUnit (Gb4kEngine&, const RackBayContext&, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams&, const float* ramp) noexcept;

/** These prepare themselves from process; a reset only marks them unprepared. */
void resetRackUnit (Opto2aEngine&) noexcept;
void resetRackUnit (Fet76Engine&) noexcept;
void resetRackUnit (Tl17Engine&) noexcept;
/** None of the three has a zero-delay path: a change of "Rack Zero Delay" keeps them
    prepared, the FET 76's and TL-17's reduction and the Opto 2A's detector and cell going
    on from where they are, and starts only their audio path over. */
void restartRackUnitForZeroLatency (Opto2aEngine&) noexcept;
void restartRackUnitForZeroLatency (Fet76Engine&) noexcept;
void restartRackUnitForZeroLatency (Tl17Engine&) noexcept;
/** Prepared again at its rate, once it has one. */
void resetRackUnit (Gb4kEngine&) noexcept;

/** The RMS 160 designs its filters and the GB-4K looks its kernels up ahead of the audio
    thread, both for a bay of the kind and in every bay's prepare. */
void prepareRackUnit (Rms160Engine&, double sampleRate);
void prepareRackUnitAhead (Rms160Engine&, double sampleRate);
void prepareRackUnit (Gb4kEngine&, double sampleRate);
void prepareRackUnitAhead (Gb4kEngine&, double sampleRate);
