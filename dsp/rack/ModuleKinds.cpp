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

    /** One row per kind, in kind order: the "type" choice text, the rack screen's category
        and model code, whether the dispatch runs it and with which engine, its width in
        bays, the latency its engine adds (none without) and whether it runs while out. */
    constexpr ModuleKindInfo kindTable[moduleKindCount] {
        { "Empty", "", "", own, E::vcaCompressor, 1, nullptr, stopsWhileOut },
        { "Compressor", "VCA COMPRESSOR", "VC-1", dispatched, E::vcaCompressor, 1, nullptr, stopsWhileOut },
        { "Saturation", "SATURATION", "SC-1", own, E::vcaCompressor, 1, nullptr, stopsWhileOut },
        { "Multiband", "MULTIBAND COMP", "ORBEX", own, E::vcaCompressor, 2, nullptr, stopsWhileOut },
        { "FET Compressor", "FET COMPRESSOR", "FT-2", dispatched, E::fetCompressor, 1, nullptr, stopsWhileOut },
        { "Opto Compressor", "OPTO COMPRESSOR", "OP-3", dispatched, E::optoCompressor, 1, nullptr, stopsWhileOut },
        { "Vari-Mu Compressor", "VARI-MU COMPRESSOR", "VM-4", dispatched, E::variMuCompressor, 1, nullptr, stopsWhileOut },
        { "RMS 160 Compressor", "RMS COMPRESSOR", "PELTRO", dispatched, E::rms160, 1, nullptr, stopsWhileOut },
        { "Opto 2A", "OPTO LEVELER", "QUANSO", dispatched, E::opto2a, 1, nullptr, stopsWhileOut },
        { "FET 76", "FET LIMITER", "TOMBRA", dispatched, E::fet76, 1, nullptr, stopsWhileOut },
        { "Tube 1B", "TUBE OPTO COMP", "LUMETO", dispatched, E::tube1b, 1, nullptr, stopsWhileOut },
        { "Dual Comp", "DUAL COMP LIMITER", "ZARODIZI", dispatched, E::dualComp, 2, nullptr, stopsWhileOut },
        { "STARDRIFT", "DISTORTION COMP", "STARDRIFT", dispatched, E::stardrift, 2, nullptr, stopsWhileOut },
        { "VODIDU", "M / V COMPRESSOR", "VODIDU", dispatched, E::vodidu, 2, nullptr, stopsWhileOut },
        { "FC-670", "VARI-MU LIMITER", "FC-670", dispatched, E::fc670, 2, nullptr, stopsWhileOut },
        { "XC-8", "MULTI-RATIO COMP", "XC-8", dispatched, E::xc8, 2, nullptr, stopsWhileOut },
        { "SK-1", "TUBE SATURATOR", "VARIR", dispatched, E::sk1, 1,
          [] (double fs, const S&) noexcept { return fs < 60000.0 ? 4 : 0; },   // 2x oversampling
          runsWhileOut },
        { "NV-73", "MIC PRE / EQ", "NV-73", dispatched, E::nv73, 2,
          [] (double fs, const S&) noexcept { return nv73LatencySamples (fs); }, runsWhileOut },
        { "MQ-4", "AIR EQ", "MQ-4", dispatched, E::mq4, 1, nullptr, stopsWhileOut },
        { "FR-4", "FOUR-BAND EQ", "FR-4", dispatched, E::fr4, 1, nullptr, stopsWhileOut },
        { "MG-4", "TUBE EQ", "MG-4", dispatched, E::mg4, 2,
          [] (double fs, const S&) noexcept { return fs < 60000.0 ? 59 : 55; }, runsWhileOut },
        { "VS-212", "MIC / LINE PREAMP", "VS-212", dispatched, E::vs212, 1,
          [] (double fs, const S&) noexcept { return vs212LatencySamples (fs); }, runsWhileOut },
        { "GB-4K", "BUS COMPRESSOR", "GB-4K", dispatched, E::gb4k, 1,
          [] (double fs, const S&) noexcept { return fs < 60000.0 ? 86 : 118; }, runsWhileOut },
        { "TL-17", "TUBE LIMITER", "TL-17", dispatched, E::tl17, 2, nullptr, stopsWhileOut },
        { "TP-610", "TUBE MIC / LINE PREAMP", "TP-610", dispatched, E::tp610, 2,
          [] (double fs, const S&) noexcept { return tp610LatencySamples (fs); }, runsWhileOut },
        { "CS-4K", "CHANNEL PREAMP", "CS-4K", dispatched, E::cs4k, 1, nullptr, stopsWhileOut },
        { "SX-1", "S / NON-S SPLITTER", "SX-1", dispatched, E::sx1, 2,
          [] (double fs, const S& sx1) noexcept { return sx1LatencySamples (fs, sx1); }, runsWhileOut },
        { "DL-88", "VINTAGE COLOUR", "DL-88", dispatched, E::dl88, 2, nullptr, stopsWhileOut },
        { "HX-69", "MIC / LINE PREAMP + EQ", "HX-69", dispatched, E::hx69, 2,
          [] (double fs, const S&) noexcept { return hx69LatencySamples (fs > 0.0 ? fs : 48000.0); }, runsWhileOut },
        { "AX-102", "MASTERING TAPE MACHINE", "AX-102", dispatched, E::ax102, 2,
          [] (double fs, const S&) noexcept { return ax102LatencySamples (fs); }, runsWhileOut },
        { "OX-15", "TAPE RECORDER", "OX-15", dispatched, E::ox15, 1,
          [] (double fs, const S&) noexcept { return ox15LatencySamples (fs); }, runsWhileOut },
        { "CL-13", "CLIPPER", "CL-13", dispatched, E::cl13, 1,
          [] (double, const S&) noexcept { return 66; }, runsWhileOut },
        { "PQ-1A", "PROGRAM EQ", "PQ-1A", dispatched, E::pq1a, 1,
          [] (double fs, const S&) noexcept { return pq1aLatency (fs); }, runsWhileOut },
        { "TB-252", "GRAPHIC EQ", "TB-252", dispatched, E::tb252, 1,
          [] (double, const S&) noexcept { return 31; }, runsWhileOut },
        { "AR-4", "CONSOLE EQ", "AR-4", dispatched, E::ar4, 2,
          [] (double fs, const S&) noexcept { return ar4Latency (fs); }, runsWhileOut },
        { "MM-1", "MASTERING MAXIMIZER", "MM-1", dispatched, E::mm1, 1,
          [] (double fs, const S&) noexcept { return mm1LatencySamples (fs); }, runsWhileOut },
        { "RM-1", "TUBE MIC PREAMP", "RM-1", dispatched, E::rm1, 1,
          [] (double fs, const S&) noexcept { return rm1LatencySamples (fs); }, runsWhileOut },
        { "TE-2", "PROGRAM + MID EQ", "TE-2", dispatched, E::te2, 2,
          [] (double fs, const S&) noexcept { return te2LatencySamples (fs); }, runsWhileOut },
        { "DS-1", "DE-ESSER", "DS-1", dispatched, E::ds1, 1,
          [] (double fs, const S&) noexcept { return (int) std::lround (0.015 * fs); },   // look-ahead
          runsWhileOut },
        { "CX-3", "VOICE SEPARATOR", "CX-3", dispatched, E::cx3, 1,
          [] (double fs, const S&) noexcept { return cx3LatencySamples (fs); }, runsWhileOut },
        { "PX-5", "PASSIVE PROGRAM EQ", "PX-5", dispatched, E::px5, 2, nullptr, runsWhileOut },
        { "BT-2", "TUBE SATURATOR", "BT-2", dispatched, E::bt2, 2,
          [] (double fs, const S&) noexcept { return bt2LatencySamples (fs); }, runsWhileOut },
        { "HG-2", "HARMONIC GENERATOR", "HG-2", dispatched, E::hg2, 2,
          [] (double fs, const S&) noexcept { return hg2LatencySamples (fs); }, runsWhileOut },
        { "CM-5511", "TUBE MASTERING COMPRESSOR", "CM-5511", dispatched, E::cm5511, 2,
          [] (double fs, const S&) noexcept { return cm5511Latency (fs); }, runsWhileOut },
    };

    template <typename Test>
    constexpr std::uint64_t maskWhere (Test test) noexcept
    {
        std::uint64_t mask = 0;
        for (int kind = 0; kind < moduleKindCount; ++kind)
            if (test (kindTable[kind]))
                mask |= std::uint64_t { 1 } << kind;
        return mask;
    }

    constexpr int bitCount (std::uint64_t mask) noexcept
    {
        int n = 0;
        for (; mask != 0; mask &= mask - 1)
            ++n;
        return n;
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

    static_assert (bitCount (twoUnitMask) == 20);
    static_assert (bitCount (latencyMask) == 22);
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
