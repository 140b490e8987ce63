#include "dsp/rack/RackSlotState.h"

#include "dsp/rack/MasteringDispatch.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack_tone/ToneDispatch.h"

#include <algorithm>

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
