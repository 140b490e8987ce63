#pragma once

#include "processor/TAVIAudioProcessor.h"

/** The processor's own parts that tests and benchmarks look into (the audio road's state,
    the band stage, the phase-mode engines and their timer tables, the save path's flag),
    which no other code outside the processor reaches. Each takes the processor by
    reference, const or not, and gives the part with the same constness. */
struct ProcessorTestHook
{
    // clang-format off
    template <typename P> static auto& gfxWarmup (P& p) noexcept { return p.gfxWarmup; }
    template <typename P> static auto& stateChanged (P& p) noexcept { return p.stateChanged; }
    template <typename P> static auto& stateWatch (P& p) noexcept { return p.stateWatch; }
    template <typename P> static auto& moduleActive (P& p) noexcept { return p.moduleActive; }
    template <typename P> static auto& bandModActive (P& p) noexcept { return p.bandModActive; }
    template <typename P> static auto& reportedLatency (P& p) noexcept { return p.reportedLatency; }
    template <typename P> static auto& transientFft (P& p) noexcept { return p.transientFft; }
    template <typename P> static auto& transientBank (P& p) noexcept { return p.transientBank; }
    template <typename P> static auto& widener (P& p) noexcept { return p.widener; }
    template <typename P> static auto& widenerBands (P& p) noexcept { return p.widenerBands; }
    template <typename P> static auto& bandWidenersReady (P& p) noexcept { return p.bandWidenersReady; }
    template <typename P> static auto& depthBank (P& p) noexcept { return p.depthBank; }
    template <typename P> static auto& road (P& p) noexcept { return p.road; }
    template <typename P> static auto& bandStage (P& p) noexcept { return p.bandStage; }
    template <typename P> static auto& creativeDelays (P& p) noexcept { return p.creativeDelays; }
    template <typename P> static auto& linearPhaseEngine (P& p) noexcept { return p.linearPhaseEngine; }
    template <typename P> static auto& linearKernelLength (P& p) noexcept { return p.linearKernelLength; }
    template <typename P> static auto& kernelTables (P& p) noexcept { return p.kernelTables; }
    template <typename P> static auto& linearKernelReady (P& p) noexcept { return p.linearKernelReady; }
    template <typename P> static auto& naturalKernelReady (P& p) noexcept { return p.naturalKernelReady; }
    template <typename P> static auto& specColB (P& p) noexcept { return p.specColB; }
    // clang-format on
};
