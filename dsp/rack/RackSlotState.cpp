#include "dsp/rack/RackSlotState.h"

void resetSlotEngines (RackSlotState& state) noexcept
{
    resetChannelCompState (state.channelComp);

    // The Dual Comp's two readouts keep their last values: only the main meters restart.
    state.gainReduction.exchange (0.0f);
    state.inputDb.exchange (-120.0f);
    state.outputDb.exchange (-120.0f);
}
