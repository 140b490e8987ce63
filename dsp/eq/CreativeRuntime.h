#pragma once

#include "dsp/eq/CreativeFilterSpec.h"

#include <vector>

/** The delay lines of a creative model that has them: 28 segments of `size` samples, one
    per filter set (2), channel (2) and line (7). Made off the audio thread. */
struct CreativeDelayBuffer
{
    int size = 0;
    int mask = 0;
    std::vector<float> samples;
};

/** Runtime state of a creative model whose sound is more than its biquad cascade.
    Pass-through for now: no model keeps runtime state yet, so every creative band runs
    its designed cascade. */
struct CreativeFilterState
{
    int model = 0;          // the running model, 0 when none
    int setIndex = 0;       // which half of the band's delay buffer it uses
    bool resetPending = false;
};

inline bool isStatefulCreativeModel (int /*model*/) noexcept { return false; }

inline void updateCreativeState (CreativeFilterState& state, const CreativeFilterSpec& spec, double /*sampleRate*/,
                                 double /*frequency*/, double /*gainDb*/, double /*q*/) noexcept
{
    state.model = isStatefulCreativeModel (spec.model) ? spec.model : 0;
}

inline void resetCreativeState (CreativeFilterState& state, CreativeDelayBuffer* /*buffer*/) noexcept
{
    state.resetPending = false;
}

/** Runs the model's own stage in place on one channel. */
inline void processCreativeModel (CreativeFilterState&, int /*channel*/, float* /*samples*/, int /*numSamples*/,
                                  CreativeDelayBuffer* /*buffer*/) noexcept {}
