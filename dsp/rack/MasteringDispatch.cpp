#include "dsp/rack/MasteringDispatch.h"

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackSlotState.h"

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

bool runMasteringEngine (RackSlotState& state, float* const* channels, int numChannels, int numSamples,
                         const RackSlotParams& params, const float* ramp) noexcept
{
    const float mix = std::clamp (params.mix, 0.0f, 1.0f);
    float inPeak = 0.0f, outPeak = 0.0f;
    switch (params.engineType)
    {
        case EngineType::cl13:
            cl13Process (state.cl13, channels, numChannels, numSamples, params.cl13, ramp, state.sampleRate, inPeak, outPeak, mix);
            storeRackLevels (state, reductionOf (state.cl13), inPeak, outPeak);
            return true;
        case EngineType::ds1:
            inPeak = rackBlockPeak (channels, numChannels, numSamples);
            ds1Process (state.ds1, channels, numChannels, numSamples, params.ds1, ramp, mix, state.sampleRate);
            storeRackLevels (state, reductionOf (state.ds1), inPeak, rackBlockPeak (channels, numChannels, numSamples));
            return true;
        case EngineType::cm5511:
            inPeak = rackBlockPeak (channels, numChannels, numSamples);
            cm5511Process (state.cm5511, channels, numChannels, numSamples, params.cm5511, ramp, mix, state.sampleRate);
            storeRackLevels (state, reductionOf (state.cm5511), inPeak, rackBlockPeak (channels, numChannels, numSamples));
            return true;
        case EngineType::mm1:
            mm1Process (state.mm1, channels, numChannels, numSamples, params.mm1, ramp, state.sampleRate, inPeak, outPeak);
            storeRackLevels (state, reductionOf (state.mm1), inPeak, outPeak);
            return true;
        default:
            return false;
    }
}

void setMasteringZeroLatency (RackSlotState& state, bool zeroLatency) noexcept
{
    state.cl13.zeroLatency = zeroLatency;
    state.ds1.zeroLatency = zeroLatency;
    state.cm5511.zeroLatency = zeroLatency;
    state.mm1.zeroLatency = zeroLatency;
}

void resetMasteringEngines (RackSlotState& state) noexcept
{
    // An engine waiting for the timer to prepare it belongs to the timer until then (its
    // prepare resets it anyway): a reset from the audio thread would race that prepare.
    if (! state.cl13.prepareRequest.pending())
        cl13Reset (state.cl13);
    if (! state.ds1.prepareRequest.pending())
        ds1Reset (state.ds1);
    if (! state.cm5511.prepareRequest.pending())
        cm5511Reset (state.cm5511);
    if (! state.mm1.prepareRequest.pending() && state.mm1.sampleRate > 0.0)
        mm1Reset (state.mm1);
}

void prepareMasteringEngines (RackSlotState& state, double sampleRate)
{
    cl13Prepare (state.cl13, sampleRate);
    ds1Prepare (state.ds1, sampleRate);
    cm5511Prepare (state.cm5511, sampleRate);
    mm1Prepare (state.mm1, sampleRate);
}

void prepareMasteringEngineOfType (RackSlotState& state, EngineType type, double sampleRate)
{
    switch (type)
    {
        case EngineType::cl13:
            cl13Prepare (state.cl13, sampleRate);
            break;
        case EngineType::ds1:
            ds1Prepare (state.ds1, sampleRate);
            break;
        case EngineType::cm5511:
            cm5511Prepare (state.cm5511, sampleRate);
            break;
        case EngineType::mm1:
            mm1Prepare (state.mm1, sampleRate);
            break;
        default:
            break;
    }
}

void releaseMasteringEngines (RackSlotState& state)
{
    renewEngine (state.cl13);
    renewEngine (state.ds1);
    renewEngine (state.cm5511);
    renewEngine (state.mm1);
}

void serviceMasteringEngines (RackSlotState& state, int kind, const RackSlotParams& params)
{
    cl13ServicePrepare (state.cl13);
    cm5511ServicePrepare (state.cm5511);
    mm1ServicePrepare (state.mm1);
    if (kind == ModuleKind::ds1)
        ds1Service (state.ds1, params.ds1);
    else if (state.ds1.prepareRequest.pending())
        ds1Prepare (state.ds1, state.ds1.prepareRequest.rate());
}
