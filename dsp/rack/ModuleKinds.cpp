#include "dsp/rack/ModuleKinds.h"

#include <cmath>

namespace
{
    struct KindTexts
    {
        const char* choiceText;
        const char* category;
        const char* modelCode;
    };

    constexpr KindTexts kindTexts[moduleKindCount] {
        { "Empty", "", "" },
        { "Compressor", "VCA COMPRESSOR", "VC-1" },
        { "Saturation", "SATURATION", "SC-1" },
        { "Multiband", "MULTIBAND COMP", "ORBEX" },
        { "FET Compressor", "FET COMPRESSOR", "FT-2" },
        { "Opto Compressor", "OPTO COMPRESSOR", "OP-3" },
        { "Vari-Mu Compressor", "VARI-MU COMPRESSOR", "VM-4" },
        { "RMS 160 Compressor", "RMS COMPRESSOR", "PELTRO" },
        { "Opto 2A", "OPTO LEVELER", "QUANSO" },
        { "FET 76", "FET LIMITER", "TOMBRA" },
        { "Tube 1B", "TUBE OPTO COMP", "LUMETO" },
        { "Dual Comp", "DUAL COMP LIMITER", "ZARODIZI" },
        { "STARDRIFT", "DISTORTION COMP", "STARDRIFT" },
        { "VODIDU", "M / V COMPRESSOR", "VODIDU" },
        { "FC-670", "VARI-MU LIMITER", "FC-670" },
        { "XC-8", "MULTI-RATIO COMP", "XC-8" },
        { "SK-1", "TUBE SATURATOR", "VARIR" },
        { "NV-73", "MIC PRE / EQ", "NV-73" },
        { "MQ-4", "AIR EQ", "MQ-4" },
        { "FR-4", "FOUR-BAND EQ", "FR-4" },
        { "MG-4", "TUBE EQ", "MG-4" },
        { "VS-212", "MIC / LINE PREAMP", "VS-212" },
        { "GB-4K", "BUS COMPRESSOR", "GB-4K" },
        { "TL-17", "TUBE LIMITER", "TL-17" },
        { "TP-610", "TUBE MIC / LINE PREAMP", "TP-610" },
        { "CS-4K", "CHANNEL PREAMP", "CS-4K" },
        { "SX-1", "S / NON-S SPLITTER", "SX-1" },
        { "DL-88", "VINTAGE COLOUR", "DL-88" },
        { "HX-69", "MIC / LINE PREAMP + EQ", "HX-69" },
        { "AX-102", "MASTERING TAPE MACHINE", "AX-102" },
        { "OX-15", "TAPE RECORDER", "OX-15" },
        { "CL-13", "CLIPPER", "CL-13" },
        { "PQ-1A", "PROGRAM EQ", "PQ-1A" },
        { "TB-252", "GRAPHIC EQ", "TB-252" },
        { "AR-4", "CONSOLE EQ", "AR-4" },
        { "MM-1", "MASTERING MAXIMIZER", "MM-1" },
        { "RM-1", "TUBE MIC PREAMP", "RM-1" },
        { "TE-2", "PROGRAM + MID EQ", "TE-2" },
        { "DS-1", "DE-ESSER", "DS-1" },
        { "CX-3", "VOICE SEPARATOR", "CX-3" },
        { "PX-5", "PASSIVE PROGRAM EQ", "PX-5" },
        { "BT-2", "TUBE SATURATOR", "BT-2" },
        { "HG-2", "HARMONIC GENERATOR", "HG-2" },
        { "CM-5511", "TUBE MASTERING COMPRESSOR", "CM-5511" },
    };

    const KindTexts& textsOf (int kind) noexcept
    {
        return kindTexts[(kind >= 0 && kind < moduleKindCount) ? kind : ModuleKind::empty];
    }
}

const char* moduleKindChoiceText (int kind) noexcept { return textsOf (kind).choiceText; }
const char* moduleKindCategory (int kind) noexcept   { return textsOf (kind).category; }
const char* moduleKindModelCode (int kind) noexcept  { return textsOf (kind).modelCode; }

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
    if (kind >= ModuleKind::fetCompressor && kind <= lastModuleKind)
        return kind - 3;
    return 0;
}

bool isDispatchedKind (int kind) noexcept
{
    return kind == ModuleKind::compressor || (kind >= ModuleKind::fetCompressor && kind <= lastModuleKind);
}

static_assert (twoUnitKindCount == 20);
static_assert (latencyKindCount == 22);
