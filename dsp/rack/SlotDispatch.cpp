#include "dsp/rack/SlotDispatch.h"

#include "dsp/rack/ChannelCompressor.h"
#include "dsp/rack/MasteringDispatch.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack_tone/ToneDispatch.h"

#include <algorithm>
#include <cmath>

namespace
{

    /** Stands in for an engine type the bay has no engine for (every kind has one; this
        is the safety net): the audio passes through, delayed by the latency the bay
        reports for its kind so the host's alignment holds, and the level meters follow it. */
    void passThrough (RackSlotState& state, float* const* channels, int numChannels, int numSamples,
                      const RackSlotParams& params) noexcept
    {
        const float inPeak = rackBlockPeak (channels, numChannels, numSamples);

        auto& d = state.standInDelay;
        const int size = (int) d.lines[0].size();
        const int kind = moduleKindOfEngine (params.engineType);
        const int wanted = params.zeroLatency && isLatencyKind (kind)
                             ? 0 : rackKindLatencySamples (kind, state.sampleRate, params.sx1);
        const int delay = std::clamp (wanted, 0, std::max (0, size - 1));
        if (delay != d.delay)
        {
            for (auto& line : d.lines)
                std::fill (line.begin(), line.end(), 0.0f);
            d.delay = delay;
        }

        if (delay > 0 && size > 0)
        {
            const int channelsUsed = std::clamp (numChannels, 1, 2);
            int pos = d.writePos;
            for (int i = 0; i < numSamples; ++i)
            {
                const int readPos = (pos + size - delay) % size;
                for (int c = 0; c < channelsUsed; ++c)
                {
                    auto& line = d.lines[(size_t) c];
                    line[(size_t) pos] = channels[c][i];
                    channels[c][i] = line[(size_t) readPos];
                }
                pos = pos + 1 == size ? 0 : pos + 1;
            }
            d.writePos = pos;
        }

        storeRackLevels (state, 0.0f, inPeak, rackBlockPeak (channels, numChannels, numSamples));
    }

    /** Hands a changed "Rack Zero Delay" to the engines that have a zero-delay path and,
        when the bay holds one of those kinds, starts it from silence in the new mode. A
        kind without such a path plays on untouched: restarting it would only throw away
        its detectors' level, and a unit holding loud program down would pass it at full
        makeup until its attack caught up again. */
    void applyZeroLatency (RackSlotState& state, bool zeroLatency, int kind) noexcept
    {
        if (zeroLatency == state.zeroLatencyMode)
            return;
        state.zeroLatencyMode = zeroLatency;
        state.gb4k.zeroLatency = zeroLatency;
        setToneZeroLatency (state, zeroLatency);
        setMasteringZeroLatency (state, zeroLatency);
        if (isLatencyKind (kind))
            resetSlotEngines (state);
    }
}

void runSlotEngine (RackSlotState& state, float* const* channels, int numChannels, int numSamples,
                    const RackSlotParams& params, const float* ramp) noexcept
{
    applyZeroLatency (state, params.zeroLatency, moduleKindOfEngine (params.engineType));

    if (channels == nullptr || numSamples <= 0)
        return;

    // Engine types outside the named ones run the nearest mode of the channel compressor.
    const int type = params.engineType;
    if (type < 0 || type > lastEngineType || type <= EngineType::variMuCompressor)
    {
        processChannelCompressor (state, channels, numChannels, numSamples, params, ramp,
                                  std::clamp (type, (int) EngineType::vcaCompressor, (int) EngineType::variMuCompressor));
        return;
    }

    if (runToneEngine (state, channels, numChannels, numSamples, params, ramp))
        return;

    switch (params.engineType)
    {
        case EngineType::rms160:
            Rms160Engine::process (state.rms160, state, channels, std::clamp (numChannels, 1, 2), numSamples, params, ramp);
            return;
        case EngineType::tube1b:
            Tube1bEngine::process (state.tube1b, state, channels, numChannels, numSamples, params, ramp);
            return;
        case EngineType::sk1:
            Sk1Engine::process (state.sk1, state, channels, numChannels, numSamples, params, ramp);
            return;
        case EngineType::gb4k:
        {
            float inPeak = 0.0f, outPeak = 0.0f, reduction = 0.0f;
            state.gb4k.process (channels, numChannels, numSamples, params.gb4k, ramp, state.sampleRate,
                                &inPeak, &outPeak, &reduction, std::clamp (params.mix, 0.0f, 1.0f));
            storeRackLevels (state, reduction, inPeak, outPeak);
            return;
        }
        case EngineType::opto2a:    state.opto2a.process (state, channels, numChannels, numSamples, params, ramp); return;
        case EngineType::fet76:     state.fet76.process (state, channels, numChannels, numSamples, params, ramp); return;
        case EngineType::fc670:     state.fc670.process (state, channels, numChannels, numSamples, params, ramp); return;
        case EngineType::tl17:      state.tl17.process (state, channels, numChannels, numSamples, params, ramp); return;
        default: break;
    }

    if (runMasteringEngine (state, channels, numChannels, numSamples, params, ramp))
        return;

    switch (params.engineType)
    {
        case EngineType::dualComp:
            DualCompEngine::process (state.dualComp, state, channels, numChannels, numSamples, params, ramp);
            return;
        case EngineType::stardrift:
            StardriftEngine::process (state.stardrift, state, channels, numChannels, numSamples, params, ramp);
            return;
        case EngineType::vodidu:
            VodiduEngine::process (state.vodidu, state, channels, numChannels, numSamples, params, ramp);
            return;
        case EngineType::xc8:
            Xc8Engine::process (state.xc8, state, channels, numChannels, numSamples, params, ramp);
            return;
        default: break;
    }

    passThrough (state, channels, numChannels, numSamples, params);
}

void runSlotStandIn (RackSlotState& state, float* const* channels, int numChannels, int numSamples,
                     const RackSlotParams& params) noexcept
{
    if (channels != nullptr && numSamples > 0)
        passThrough (state, channels, numChannels, numSamples, params);
}
