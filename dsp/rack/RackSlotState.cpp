#include "dsp/rack/RackSlotState.h"

#include "dsp/rack/MasteringDispatch.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack_tone/ToneDispatch.h"

#include <algorithm>

RackBayContext::RackBayContext (RackSlotState& bay) noexcept
    : RackBayContext (bay.sampleRate, bay.zeroLatencyMode, bay.gainReduction, bay.inputDb, bay.outputDb, bay.dualReduction)
{
}

void prepareSlotDelay (RackSlotState& state, double sampleRate)
{
    int longest = 0;
    for (int kind = ModuleKind::compressor; kind <= lastModuleKind; ++kind)
        longest = std::max (longest, rackKindLatencySamples (kind, sampleRate, Sx1Params {}));
    for (auto& line : state.standInDelay.lines)
        line.assign ((size_t) longest + 1, 0.0f);
    state.standInDelay.writePos = 0;
    state.standInDelay.delay = 0;
    prepareSlotEngines (state, sampleRate);
    state.preparedRate.store (sampleRate, std::memory_order_release);
}

void prepareSlotEngines (RackSlotState& state, double sampleRate)
{
    state.rms160.prepare (sampleRate);
    state.gb4k.resolveKernels();
    prepareToneEngines (state, sampleRate);
    prepareMasteringEngines (state, sampleRate);
}

namespace
{
    void prepareOtherEngines (RackSlotState& state, EngineType type, double sampleRate)
    {
        switch (type)
        {
            case EngineType::rms160: state.rms160.prepare (sampleRate); break;
            case EngineType::gb4k:   state.gb4k.resolveKernels(); break;
            default:
                // The mastering engines prepare here; the others themselves at their
                // first block, in place.
                prepareMasteringEngineOfType (state, type, sampleRate);
                break;
        }
    }
}

void prepareSlotEnginesForKind (RackSlotState& state, int kind, double sampleRate)
{
    if (! isDispatchedKind (kind))
    {
        state.tone.release();
        return;
    }
    const auto type = moduleKindToDspType (kind);
    if (! isToneEngineType (type))
    {
        state.tone.release();   // a bay of another kind carries no tone engine state
        prepareOtherEngines (state, type, sampleRate);
        return;
    }
    state.tone.make();
    prepareToneEngineOfType (*state.tone, type, sampleRate);
}

void releaseSlotEngines (RackSlotState& state)
{
    renewEngine (state.gb4k);
    renewEngine (state.channelComp);
    renewEngine (state.rms160);
    renewEngine (state.sk1);
    renewEngine (state.tube1b);
    renewEngine (state.opto2a);
    renewEngine (state.fc670);
    renewEngine (state.fet76);
    renewEngine (state.tl17);
    state.tone.release();
    releaseMasteringEngines (state);
    renewEngine (state.dualComp);
    renewEngine (state.stardrift);
    renewEngine (state.vodidu);
    renewEngine (state.xc8);
    state.zeroLatencyMode = false;   // the renewed engines all start in the normal mode
}

void resetSlotEngines (RackSlotState& state) noexcept
{
    resetChannelCompState (state.channelComp);
    state.rms160.reset();
    state.sk1.reset();
    state.tube1b.reset();
    if (state.gb4k.sampleRate > 0.0)
        state.gb4k.prepare (state.gb4k.sampleRate);
    resetToneEngines (state);
    state.opto2a.markUnprepared();
    state.fc670.reset();
    state.fet76.markUnprepared();
    state.tl17.markUnprepared();
    resetMasteringEngines (state);
    state.dualComp.reset();
    state.stardrift.reset();
    state.vodidu.reset();
    state.xc8.reset();

    for (auto& line : state.standInDelay.lines)
        std::fill (line.begin(), line.end(), 0.0f);
    state.standInDelay.writePos = 0;
    state.standInDelay.delay = 0;

    // The Dual Comp's two readouts keep their last values: only the main meters restart.
    state.gainReduction.exchange (0.0f);
    state.inputDb.exchange (-120.0f);
    state.outputDb.exchange (-120.0f);
}
