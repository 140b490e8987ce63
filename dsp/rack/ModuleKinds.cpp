#include "dsp/rack/ModuleKinds.h"

#include "dsp/rack/Mm1Engine.h"
#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/Ax102Engine.h"
#include "dsp/rack_tone/Bt2Engine.h"
#include "dsp/rack_tone/Cx3Engine.h"
#include "dsp/rack_tone/Hg2Engine.h"
#include "dsp/rack_tone/Hx69Engine.h"
#include "dsp/rack_tone/Nv73Engine.h"
#include "dsp/rack_tone/Ox15Engine.h"
#include "dsp/rack_tone/Rm1Engine.h"
#include "dsp/rack_tone/Sx1Engine.h"
#include "dsp/rack_tone/Te2Engine.h"
#include "dsp/rack_tone/ToneFrame.h"
#include "dsp/rack_tone/Tp610Engine.h"
#include "dsp/rack_tone/Vs212Engine.h"

#include <cmath>
#include <iterator>

namespace
{
    /** The four-rate FIR families: 0 near 48 kHz, 1 near 44.1 kHz, 2 near 96 kHz,
        3 near 88.2 kHz; -1 from 150 kHz up. Ties go to the 48 kHz and 96 kHz families. */
    int rateClass4 (double fs) noexcept
    {
        if (fs >= 150000.0)
            return -1;
        if (fs >= 75000.0)
            return std::abs (fs - 96000.0) <= std::abs (fs - 88200.0) ? 2 : 3;
        return std::abs (fs - 48000.0) <= std::abs (fs - 44100.0) ? 0 : 1;
    }

    int pq1aLatency (double fs) noexcept
    {
        static constexpr int kernelLength[] { 511, 511, 127, 127 };
        static constexpr int baseDelay[] { 108, 118, 57, 57 };
        const int c = rateClass4 (fs);
        return c < 0 ? 0 : (kernelLength[c] - 1) / 2 + baseDelay[c];
    }

    int ar4Latency (double fs) noexcept
    {
        static constexpr int kernelLength[] { 257, 257, 65, 65 };
        const int c = rateClass4 (fs);
        return c < 0 ? 0 : ((kernelLength[c] - 1) / 2) / (c <= 1 ? 4 : 2);
    }

    int cm5511Latency (double fs) noexcept
    {
        static constexpr int byRate[] { 29, 32, 59, 64, 118, 128 };
        return byRate[nearestFittedRate6 (fs > 0.0 ? fs : 48000.0)];
    }

    using E = EngineType;
    using S = Sx1Params;
    constexpr bool dispatched = true, own = false;
    constexpr bool runsWhileOut = true, stopsWhileOut = false;

#define TAVI_OWN_KIND_ROW(kind, choice, category, model, bays, parameters)                                                       \
    { choice, category, model, own, E::vcaCompressor, bays, nullptr, stopsWhileOut },
#define TAVI_RUN_KIND_ROW(kind, engine, unit, home, choice, category, model, bays, latency, whileOut, parameters)                \
    { choice, category, model, dispatched, E::engine, bays, latency, whileOut },
    /** One row per kind, in kind order (RackKindList.h): the "type" choice text, the rack
        screen's category and model code, whether the dispatch runs it and with which engine,
        its width in bays, the latency its engine adds (none without) and whether it runs
        while out. */
    constexpr ModuleKindInfo kindTable[] { TAVI_RACK_KINDS (TAVI_OWN_KIND_ROW, TAVI_RUN_KIND_ROW) };
#undef TAVI_OWN_KIND_ROW
#undef TAVI_RUN_KIND_ROW
    static_assert (std::size (kindTable) == moduleKindCount);

    template <typename Test>
    constexpr std::uint64_t maskWhere (Test test) noexcept
    {
        std::uint64_t mask = 0;
        for (int kind = 0; kind < moduleKindCount; ++kind)
            if (test (kindTable[kind]))
                mask |= std::uint64_t { 1 } << kind;
        return mask;
    }

    constexpr bool enginesFollowTheKinds() noexcept
    {
        // The dispatched kinds name the engines in order, each engine once.
        int next = 0;
        for (int kind = 0; kind < moduleKindCount; ++kind)
            if (kindTable[kind].dispatched && kindTable[kind].engine != next++)
                return false;
        return next == lastEngineType + 1;
    }

    constexpr std::uint64_t twoUnitMask = maskWhere ([] (const ModuleKindInfo& k) { return k.bays == 2; });
    constexpr std::uint64_t latencyMask = maskWhere ([] (const ModuleKindInfo& k) { return k.latency != nullptr; });
    constexpr std::uint64_t runningMask = maskWhere ([] (const ModuleKindInfo& k) { return k.runsWhileOut; });

    static_assert ((latencyMask & ~runningMask) == 0, "an engine with latency keeps its delay line running while out");
    static_assert (enginesFollowTheKinds());
}

extern const std::uint64_t twoUnitKindMask = twoUnitMask;
extern const std::uint64_t latencyKindMask = latencyMask;
extern const std::uint64_t keepsRunningWhileOutMask = runningMask;

const ModuleKindInfo& moduleKindInfo (int kind) noexcept
{
    return kindTable[(kind >= 0 && kind < moduleKindCount) ? kind : ModuleKind::empty];
}

ModuleKind moduleKindFromValue (float typeValue) noexcept
{
    // Written as "not above 0" so that NaN reads as an empty bay too.
    if (! (typeValue > 0.0f))
        return ModuleKind::empty;
    if (typeValue >= (float) lastModuleKind)
        return lastModuleKind;
    return (ModuleKind) (int) typeValue;   // truncation toward zero
}

EngineType moduleKindToDspType (int kind) noexcept
{
    return moduleKindInfo (kind).engine;
}

ModuleKind moduleKindOfEngine (EngineType type) noexcept
{
    for (int kind = 0; kind < moduleKindCount; ++kind)
        if (kindTable[kind].dispatched && kindTable[kind].engine == type)
            return (ModuleKind) kind;
    return ModuleKind::empty;
}
