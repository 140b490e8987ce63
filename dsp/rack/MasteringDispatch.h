#pragma once

#include "dsp/rack/RackSlotParams.h"

struct RackSlotState;

/** The slot dispatch's wrappers of the mastering and latency engines (CL-13, DS-1,
    CM-5511, MM-1): each measures or collects the block's peaks, passes the mix clamped to
    0..1 (the MM-1 applies its own) and publishes the engine's gain reduction as the bay's
    meter. Returns false for any
    other engine type. Audio thread; never allocates or locks. */
bool runMasteringEngine (RackSlotState& state, float* const* channels, int numChannels, int numSamples,
                         const RackSlotParams& params, const float* ramp) noexcept;

/** Hands "Rack Zero Delay" to the engines that have a zero-delay path. */
void setMasteringZeroLatency (RackSlotState& state, bool zeroLatency) noexcept;

/** Clears the signal history of the mastering engines (never their prepared state). */
void resetMasteringEngines (RackSlotState& state) noexcept;

/** Message thread: prepares the mastering engines of a bay at a rate. Allocates. */
void prepareMasteringEngines (RackSlotState& state, double sampleRate);

/** Message thread: prepares the mastering engine of one engine type, if it is one (the
    part of prepareMasteringEngines a bay of that kind uses). Allocates. */
void prepareMasteringEngineOfType (RackSlotState& state, EngineType type, double sampleRate);

/** Message thread: returns the mastering engines to their state as constructed, giving
    back their buffers (releaseSlotEngines). */
void releaseMasteringEngines (RackSlotState& state);

/** Message thread (the processor's timer): runs the preparations the audio thread asked
    for, and for a bay holding the DS-1 designs its split kernels for the bay's current
    high-pass. `kind` is the bay's kind now; params its parameter block. */
void serviceMasteringEngines (RackSlotState& state, int kind, const RackSlotParams& params);
