#pragma once

#include "dsp/rack/RackBayContext.h"

#include <new>
#include <type_traits>
#include <utility>

struct RackSlotParams;

/** The steps the rack takes with a kind's engine record, one hook each. The bay's records
    and every switch over them (the slot dispatch, its zero-delay hand-over, reset, prepare,
    release and service) are expanded from the RUN rows of the kind list and call these
    hooks on the record of each row, so a kind whose engine keeps to the common steps below
    needs nothing more than its row.

    An engine whose step differs overloads the hook for its record type, declared in its
    own header (or in the header of its family's dispatch, for the kinds that came first),
    which the list of engine headers brings in ahead of the expansions. A plain overload
    is preferred over the templates here. */

namespace rackUnitDetail
{
    template<typename Engine, typename = void>
    struct HasStaticProcess : std::false_type
    {
    };
    template<typename Engine>
    struct HasStaticProcess<Engine,
                            std::void_t<decltype (Engine::process (
                                std::declval<Engine&>(), std::declval<const RackBayContext&>(), std::declval<float* const*>(), 0,
                                0, std::declval<const RackSlotParams&>(), std::declval<const float*>()))>> : std::true_type
    {
    };
}

/** One block in place on the audio thread, numChannels 1..2: the common engine has
    `process (bay, channels, numChannels, numSamples, params, ramp)`, or a static
    `process (engine, bay, channels, numChannels, numSamples, params, ramp)`, and writes the
    bay's meters itself. There is no fallback: a record without either or its own overload
    does not compile. */
template<typename Engine>
void runRackUnit (Engine& engine, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* ramp) noexcept
{
    if constexpr (rackUnitDetail::HasStaticProcess<Engine>::value)
        Engine::process (engine, bay, channels, numChannels, numSamples, params, ramp);
    else
        engine.process (bay, channels, numChannels, numSamples, params, ramp);
}

namespace rackUnitDetail
{
    template<typename Engine, typename = void>
    struct HasZeroLatencyFlag : std::false_type
    {
    };
    template<typename Engine>
    struct HasZeroLatencyFlag<Engine, std::void_t<decltype (std::declval<Engine&>().zeroLatency = true)>> : std::true_type
    {
    };

    template<typename Engine, typename = void>
    struct HasZeroLatencySetter : std::false_type
    {
    };
    template<typename Engine>
    struct HasZeroLatencySetter<Engine, std::void_t<decltype (std::declval<Engine&>().setZeroLatency (true))>> : std::true_type
    {
    };
}

/** "Rack Zero Delay" changed (the dispatch resets the bay next): an engine with a zero-delay
    path takes it through `setZeroLatency (bool)` or, without one, its `zeroLatency` flag;
    an engine with neither has no such path. */
template<typename Engine>
void setRackUnitZeroLatency (Engine& engine, bool zeroLatency) noexcept
{
    if constexpr (rackUnitDetail::HasZeroLatencySetter<Engine>::value)
        engine.setZeroLatency (zeroLatency);
    else if constexpr (rackUnitDetail::HasZeroLatencyFlag<Engine>::value)
        engine.zeroLatency = zeroLatency;
}

/** Back to silence, its prepared state (rate, designed kernels) kept; never allocates. */
template<typename Engine>
void resetRackUnit (Engine& engine) noexcept
{
    engine.reset();
}

/** A change of "Rack Zero Delay" starts the record again in the new mode (after
    setRackUnitZeroLatency): by default a reset. An engine whose analysis holds in both
    modes overloads it to keep what it has heard. Never allocates. */
template<typename Engine>
void restartRackUnitForZeroLatency (Engine& engine) noexcept
{
    resetRackUnit (engine);
}

/** Message thread, for a bay that now holds the kind: what the engine must have before
    its first block at the rate (allocates). The common engine prepares itself at its first
    block, in place, and needs nothing here. */
template<typename Engine>
void prepareRackUnit (Engine&, double)
{
}

/** Message thread, in the processor's prepare of every bay, whatever kind it holds: the
    designs the engine keeps ready ahead of the audio thread (allocates). None by default. */
template<typename Engine>
void prepareRackUnitAhead (Engine&, double)
{
}

/** Message thread, while the audio thread runs none of the bay's engines: the record back
    to its state as constructed, its buffers given back. */
template<typename Engine>
void releaseRackUnit (Engine& engine)
{
    engine.~Engine();
    ::new (static_cast<void*> (&engine)) Engine {};
}

/** Message thread (the processor's timer): work the audio thread asked for. `holdsKind`
    tells whether the bay holds the engine's kind now; params is the bay's block. None by
    default. */
template<typename Engine>
void serviceRackUnit (Engine&, bool /*holdsKind*/, const RackSlotParams&)
{
}
