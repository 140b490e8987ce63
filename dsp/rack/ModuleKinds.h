#pragma once

#include "dsp/rack/RackKindList.h"

#include <cstddef>
#include <cstdint>

/** The module kinds a rack bay can hold, and the per-kind facts that the rack engine,
    the bay operations, the latency report and the rack screen switch on.

    A bay's kind is the choice index of its "type" parameter: 0 is an empty bay,
    1 Compressor, 2 Saturation, 3 Multiband, 4 to 6 the FET, Opto and Vari-Mu variants
    of the Compressor and 7 on the hardware-style modules (RackKindList.h lists them all,
    one row each). Each kind is named after its choice text; the names convert to the plain index where a kind is stored or
    counted. */
namespace moduleKinds
{
#define TAVI_KIND_NAME(kind, ...) kind,
    enum ModuleKind : int
    {
        TAVI_RACK_KINDS (TAVI_KIND_NAME, TAVI_KIND_NAME)
    };
#undef TAVI_KIND_NAME
}
using moduleKinds::ModuleKind;

namespace moduleKindsDetail
{
#define TAVI_COUNT_KIND(...) +1
    inline constexpr int kindRows = 0 TAVI_RACK_KINDS (TAVI_COUNT_KIND, TAVI_COUNT_KIND);
    inline constexpr int engineRows = 0 TAVI_RACK_KINDS (TAVI_SKIP_KIND, TAVI_COUNT_KIND);
#undef TAVI_COUNT_KIND
}

inline constexpr int moduleKindCount = moduleKindsDetail::kindRows;
inline constexpr ModuleKind lastModuleKind = (ModuleKind) (moduleKindCount - 1);
static_assert (moduleKindCount <= 64, "the kind masks hold one bit per kind");

/** The engines the slot dispatch switches on, one per dispatched kind: the four
    modes of the channel compressor (the Compressor and its FET, Opto and Vari-Mu
    variants), then the hardware-style modules in kind order. A kind's row names its
    engine; the dispatch, the per-engine hand-overs and the stand-in for a missing engine
    all switch on these names. */
namespace engineTypes
{
#define TAVI_ENGINE_NAME(kind, engine, ...) engine,
    enum EngineType : int
    {
        TAVI_RACK_KINDS (TAVI_SKIP_KIND, TAVI_ENGINE_NAME)
    };
#undef TAVI_ENGINE_NAME
}
using engineTypes::EngineType;

inline constexpr EngineType lastEngineType = (EngineType) (moduleKindsDetail::engineRows - 1);

struct Sx1Params;

/** The latency in samples a kind's engine adds at a sample rate; the SX-1's also depends
    on its settings, hence the snapshot. */
using KindLatencyRule = int (*) (double sampleRate, const Sx1Params& sx1) noexcept;

/** Everything the rack knows about a module kind besides its parameters (BayParamTable.h),
    its parameter block (RackSlotParams.h) and its engine record (RackSlotState.h): one row
    per kind, in RackKindList.h, made into ModuleKinds.cpp's table. The texts of the "type" choice and of the rack screen, the
    dispatch, the bay operations and the latency report all read it. */
struct ModuleKindInfo
{
    const char* choiceText;     // the "type" choice text
    const char* category;       // the faceplate texts of the rack screen ("VCA COMPRESSOR" / "VC-1");
    const char* modelCode;      // empty for the empty bay
    bool dispatched;            // runs through the slot dispatch; the Saturation and the Multiband
                                // have engines of their own, the empty bay none
    EngineType engine;          // what the dispatch runs (the VCA compressor for the others)
    std::uint8_t bays;          // 1, or 2 for the modules two bays wide
    KindLatencyRule latency;        // the delay the engine adds, or null for none
    bool runsWhileOut;          // the engine keeps running while the bay is switched out
};

/** The row of a kind; a kind outside the list gives the empty bay's row. */
const ModuleKindInfo& moduleKindInfo (int kind) noexcept;

/** The "type" choice text of a kind, in index order from "Empty". A kind
    outside the list gives the empty bay's text. */
inline const char* moduleKindChoiceText (int kind) noexcept { return moduleKindInfo (kind).choiceText; }

/** Faceplate texts of the rack screen ("VCA COMPRESSOR" / "VC-1" and so on); empty
    texts for kind 0 and for kinds outside the list. */
inline const char* moduleKindCategory (int kind) noexcept  { return moduleKindInfo (kind).category; }
inline const char* moduleKindModelCode (int kind) noexcept { return moduleKindInfo (kind).modelCode; }

/** A bay's kind from the plain value of its "type" parameter: truncated toward zero,
    then clamped to 0..lastModuleKind (negative and non-finite values read as an empty bay). */
ModuleKind moduleKindFromValue (float typeValue) noexcept;

/** The engine the dispatch runs for a kind: the Compressor gives the VCA compressor,
    kinds from 4 on (its three variants and the hardware-style modules) their own, every
    other value the VCA compressor. */
EngineType moduleKindToDspType (int kind) noexcept;

/** The dispatched kind that runs an engine (the empty bay for none). */
ModuleKind moduleKindOfEngine (EngineType) noexcept;

/** True for the kinds that run through the slot dispatch: the Compressor and the kinds from 4 on. The
    Saturation and the Multiband have engines of their own. */
inline bool isDispatchedKind (int kind) noexcept { return moduleKindInfo (kind).dispatched; }

/** Modules two bays wide, one bit per kind. All their parameters, "type" and "on" live
    on the first bay; the second bay keeps "type" 0 and belongs to the bay on its left. */
extern const std::uint64_t twoUnitKindMask;

/** Kinds whose engines delay the signal and report latency, one bit per kind. With
    "Rack Zero Delay" on, a bay of one of these kinds adds nothing to the latency the
    host is told. */
extern const std::uint64_t latencyKindMask;

/** Kinds whose engine keeps running while the bay is switched out, so that a bay
    switched out still passes its dry signal at the module's delay: the latency kinds
    and the PX-5. Every other kind is skipped once its IN fade reaches 0. */
extern const std::uint64_t keepsRunningWhileOutMask;

namespace moduleKindsDetail
{
    inline bool inMask (std::uint64_t mask, int kind) noexcept
    {
        return kind >= 0 && kind < moduleKindCount && ((mask >> kind) & 1u) != 0;
    }
}

inline bool isTwoUnitKind (int kind) noexcept        { return moduleKindsDetail::inMask (twoUnitKindMask, kind); }
inline bool isLatencyKind (int kind) noexcept        { return moduleKindsDetail::inMask (latencyKindMask, kind); }
inline bool keepsRunningWhileOut (int kind) noexcept { return moduleKindsDetail::inMask (keepsRunningWhileOutMask, kind); }

/** Every bay parameter suffix once, in module-kind order: "type", "on", then one group
    per kind from the Compressor's "c_" on, in list order. The RMS 160 (kind 7) and
    the FR-4 (kind 19) share one mix parameter, "r_mix"; it is listed once, in the
    RMS 160 group, so that walking the table to copy, swap or clear a bay touches each
    parameter exactly once. Ends with a null entry. Read from the kinds' parameter rows
    (BayParamTable.h); the count adds up the kind list's parameter column, which the
    rows are checked against. */
namespace moduleKindsDetail
{
#define TAVI_KIND_PARAMS_OWN(kind, choice, category, model, bays, parameters) +parameters
#define TAVI_KIND_PARAMS_RUN(kind, engine, unit, home, choice, category, model, bays, latency, whileOut, parameters) +parameters
    inline constexpr int parameterRows = 0 TAVI_RACK_KINDS (TAVI_KIND_PARAMS_OWN, TAVI_KIND_PARAMS_RUN);
#undef TAVI_KIND_PARAMS_OWN
#undef TAVI_KIND_PARAMS_RUN
}
inline constexpr int bayParamSuffixCount = moduleKindsDetail::parameterRows;
extern const char* const (&bayParamSuffixes)[bayParamSuffixCount + 1];
