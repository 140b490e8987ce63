#include "dsp/rack/SlotDispatch.h"

#include "dsp/rack/ChannelCompressor.h"

#include <algorithm>
#include <cmath>

namespace
{
    float blockPeak (float* const* channels, int numChannels, int numSamples) noexcept
    {
        float peak = 0.0f;
        for (int c = 0; c < std::clamp (numChannels, 1, 2); ++c)
            for (int i = 0; i < numSamples; ++i)
                peak = std::max (peak, std::abs (channels[c][i]));
        return peak;
    }

    void storeLevels (RackSlotState& state, float gainReduction, float inputPeak, float outputPeak) noexcept
    {
        state.gainReduction.store (gainReduction, std::memory_order_relaxed);
        state.inputDb.store (20.0f * std::log10 (std::max (inputPeak, 1.0e-9f)), std::memory_order_relaxed);
        state.outputDb.store (20.0f * std::log10 (std::max (outputPeak, 1.0e-9f)), std::memory_order_relaxed);
    }

    /** Stands in for an engine that is not built yet: the audio passes untouched (as a
        bay fully switched out would), the level meters follow it. */
    void passThrough (RackSlotState& state, float* const* channels, int numChannels, int numSamples) noexcept
    {
        const float peak = blockPeak (channels, numChannels, numSamples);
        storeLevels (state, 0.0f, peak, peak);
    }

    /** Hands a changed "Rack Zero Delay" to the engines that have a zero-delay path and
        starts the bay from silence in the new mode. */
    void applyZeroLatency (RackSlotState& state, bool zeroLatency) noexcept
    {
        if (zeroLatency == state.zeroLatencyMode)
            return;
        state.zeroLatencyMode = zeroLatency;
        // The engines with a zero-delay path take the flag here once they are part of the bay.
        resetSlotEngines (state);
    }
}

void runSlotEngine (RackSlotState& state, float* const* channels, int numChannels, int numSamples,
                    const RackSlotParams& params, const float* ramp) noexcept
{
    applyZeroLatency (state, params.zeroLatency);

    if (channels == nullptr || numSamples <= 0)
        return;

    const int type = params.engineType;
    if (type < 0 || type > 40 || type <= 3)
    {
        processChannelCompressor (state, channels, numChannels, numSamples, params, ramp, std::clamp (type, 0, 3));
        return;
    }

    passThrough (state, channels, numChannels, numSamples);
}
