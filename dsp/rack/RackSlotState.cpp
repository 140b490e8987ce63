/*
 * Carries the whole-bay steps (prepare, release, service, reset, settle) over to the engines in
 * one bay record, mostly by passing a RackUnit hook to forEachRecordEngine and forEachToneEngine.
 * Two parts of the record need lines of their own: the channel compressor state, which those walks
 * leave out, and the tone holder, which may be empty and has to be made before it is dereferenced.
 * Preparing and releasing may take or give back memory, while the reset and detector functions
 * rewrite state in place.
 */
#include "dsp/rack/RackSlotState.h"

#include "dsp/rack/MasteringDispatch.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack/SlotDispatch.h"
#include "dsp/rack_tone/ToneDispatch.h"

#include <algorithm>

RackBayContext::RackBayContext (RackSlotState& bay) noexcept
    : RackBayContext (bay.sampleRate, bay.zeroLatencyMode.load (std::memory_order_relaxed), bay.gainReduction, bay.inputDb,
                      bay.outputDb, bay.dualReduction)
{
}

void prepareSlotDelay (RackSlotState& state, double sampleRate)
{
    int longest = 0;
    for (int kind = ModuleKind::compressor; kind <= lastModuleKind; ++kind)
        longest = std::max (longest, rackKindLatencySamples (kind, sampleRate, Sx1Params {}));
    // The extra sample keeps the lines from being empty when no kind has latency: a longest
    // latency of 0 gives one slot, 64 gives 65.
    for (auto& line : state.standInDelay.lines)
        line.assign ((size_t) longest + 1, 0.0f);
    state.standInDelay.writePos = 0;
    state.standInDelay.delay = 0;
    prepareSlotEngines (state, sampleRate);
    // Stored last with release order, so a thread that loads the new rate with acquire also sees
    // the preparation done above.
    state.preparedRate.store (sampleRate, std::memory_order_release);
}

void prepareSlotEngines (RackSlotState& state, double sampleRate)
{
    forEachRecordEngine (state, [sampleRate] (auto& engine, int) { prepareRackUnitAhead (engine, sampleRate); });
    state.tone.make();
    forEachToneEngine (*state.tone, [sampleRate] (auto& engine, int) { prepareRackUnitAhead (engine, sampleRate); });
}

void prepareSlotEnginesForKind (RackSlotState& state, int kind, double sampleRate)
{
    if (! isDispatchedKind (kind))
    {
        state.tone.release();
        return;
    }
    const auto type = moduleKindToDspType (kind);
    if (isToneEngineType (type))
        state.tone.make();
    else
        state.tone.release();   // a bay of another kind carries no tone engine state
    // Runs after the tone engines are made, because a tone type is not visited while the holder is
    // empty. The channel compressor's modes get no visit, so nothing is prepared for them here.
    visitEngineOfType (state, type, [sampleRate] (auto& engine) { prepareRackUnit (engine, sampleRate); });
}

void releaseSlotEngines (RackSlotState& state)
{
    // The channel compressor's entries in the kind list expand to nothing in the walk below, so
    // its state is renewed by hand.
    renewEngine (state.channelComp);
    forEachRecordEngine (state, [] (auto& engine, int) { releaseRackUnit (engine); });
    state.tone.release();
    state.zeroLatencyMode.store (false, std::memory_order_relaxed);   // the renewed engines all start in the normal mode
}

void serviceSlotEngines (RackSlotState& state, int kind, const RackSlotParams& params)
{
    forEachRecordEngine (state,
                         [kind, &params] (auto& engine, int itsKind) { serviceRackUnit (engine, itsKind == kind, params); });
    if (state.tone)
        forEachToneEngine (*state.tone,
                           [kind, &params] (auto& engine, int itsKind) { serviceRackUnit (engine, itsKind == kind, params); });
}

namespace
{
    template<typename Restart>
    void restartSlotEngines (RackSlotState& state, Restart&& restart) noexcept
    {
        resetChannelCompState (state.channelComp);
        forEachRecordEngine (state, restart);
        if (state.tone)
            forEachToneEngine (*state.tone, restart);

        // Filling keeps the lines' length, so nothing is allocated and the sizing from
        // prepareSlotDelay stays valid.
        for (auto& line : state.standInDelay.lines)
            std::fill (line.begin(), line.end(), 0.0f);
        state.standInDelay.writePos = 0;
        state.standInDelay.delay = 0;

        // The Dual Comp's two readouts keep their last values: only the main meters restart.
        state.gainReduction.exchange (0.0f);
        state.inputDb.exchange (-120.0f);
        state.outputDb.exchange (-120.0f);
    }
}

void resetSlotEngines (RackSlotState& state) noexcept
{
    restartSlotEngines (state, [] (auto& engine, int) { resetRackUnit (engine); });
}

void restartSlotEnginesForZeroLatency (RackSlotState& state) noexcept
{
    restartSlotEngines (state, [] (auto& engine, int) { restartRackUnitForZeroLatency (engine); });
}

void holdSlotDetectors (RackSlotState& state, bool held, bool rising) noexcept
{
    auto set = [held, rising] (auto& engine)
    {
        // When both flags are set, the RMS 160 lets held win and its envelope stands still.
        engine.detectorHeld = held;
        engine.detectorRising = rising;
    };
    set (state.channelComp);
    set (state.fc670);
    set (state.rms160);
    set (state.dualComp);
    set (state.xc8);
    set (state.opto2a);
    set (state.stardrift);
    set (state.cm5511);
}

void settleSlotEnginesOnStart (RackSlotState& state) noexcept
{
    state.channelComp.settleOnStart = true;
    state.tube1b.settleOnStart = true;
    state.ds1.settleOnStart = true;
    state.opto2a.settleOnStart = true;
    state.fc670.settleOnStart = true;
    state.dualComp.settleOnStart = true;
    state.stardrift.settleOnStart = true;
    state.gb4k.settleOnStart = true;
    state.vodidu.settleOnStart = true;
}
