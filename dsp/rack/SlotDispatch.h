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
