#include "dsp/rack/RackSlotState.h"

#include "dsp/rack/MasteringDispatch.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack_tone/ToneDispatch.h"

#include <algorithm>
#include <new>

namespace
{
    /** An engine back to its state as constructed, its buffers given back. */
    template <typename Engine>
    void renew (Engine& engine)
    {
        engine.~Engine();
        ::new (static_cast<void*> (&engine)) Engine {};
    }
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
            case EngineType::cl13:   cl13Prepare (state.cl13, sampleRate); break;
            case EngineType::ds1:    ds1Prepare (state.ds1, sampleRate); break;
            case EngineType::cm5511: cm5511Prepare (state.cm5511, sampleRate); break;
            case EngineType::mm1:    mm1Prepare (state.mm1, sampleRate); break;
            default: break;   // the others prepare themselves at their first block, in place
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
    auto& tone = *state.tone;
    switch (type)
    {
        case EngineType::dl88:   tone.dl88.prepare (sampleRate); break;
        case EngineType::ox15:   tone.ox15.prepare (sampleRate); break;
        case EngineType::sx1:    tone.sx1.prepare (sampleRate); break;
        case EngineType::cx3:    tone.cx3.prepare (sampleRate); break;
        case EngineType::bt2:    tone.bt2.prepare (sampleRate); break;
        case EngineType::hg2:    tone.hg2.prepare (sampleRate); break;
        // These would size their resonator banks in their first block, on the audio thread.
        case EngineType::mg4:    tone.mg4.prepare (sampleRate); break;
        case EngineType::vs212:  tone.vs212.prepare (sampleRate); break;
        case EngineType::tp610:  tone.tp610.prepare (sampleRate); break;
        default: break;   // the others prepare themselves at their first block, in place
    }
}

void releaseSlotEngines (RackSlotState& state)
{
    renew (state.gb4k);
    renew (state.channelComp);
    renew (state.rms160);
    renew (state.sk1);
    renew (state.tube1b);
    renew (state.opto2a);
    renew (state.fc670);
    renew (state.fet76);
    renew (state.tl17);
    state.tone.release();
    renew (state.cl13);
    renew (state.ds1);
    renew (state.cm5511);
    renew (state.mm1);
    renew (state.dualComp);
    renew (state.stardrift);
    renew (state.vodidu);
    renew (state.xc8);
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
