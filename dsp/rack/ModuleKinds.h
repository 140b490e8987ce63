#pragma once

#include <cstddef>
#include <cstdint>

/** The module kinds a rack bay can hold, and the per-kind facts that the rack engine,
    the bay operations, the latency report and the rack screen switch on.

    A bay's kind is the choice index of its "type" parameter: 0 is an empty bay,
    1 Compressor, 2 Saturation, 3 Multiband, 4 to 6 the FET, Opto and Vari-Mu variants
    of the Compressor and 7 to 43 the hardware-style modules. */
using ModuleKind = int;

/** The engine number that the slot dispatch switches on (0 to 40). */
using EngineType = int;

inline constexpr int moduleKindCount = 44;
inline constexpr ModuleKind lastModuleKind = moduleKindCount - 1;

/** The "type" choice text of a kind, in index order "Empty" .. "CM-5511". A kind
    outside 0..43 gives the empty bay's text. */
const char* moduleKindChoiceText (int kind) noexcept;

/** Faceplate texts of the rack screen ("VCA COMPRESSOR" / "VC-1" and so on); empty
    texts for kind 0 and for kinds outside 0..43. */
const char* moduleKindCategory (int kind) noexcept;
const char* moduleKindModelCode (int kind) noexcept;

/** A bay's kind from the plain value of its "type" parameter: truncated toward zero,
    then clamped to 0..43 (negative and non-finite values read as an empty bay). */
ModuleKind moduleKindFromValue (float typeValue) noexcept;

/** Kind 1 gives 0, kinds 4..43 give kind - 3, everything else 0. */
EngineType moduleKindToDspType (int kind) noexcept;

/** True for the kinds that run through the slot dispatch: 1 and 4..43. Kinds 2 and 3
    have engines of their own. */
bool isDispatchedKind (int kind) noexcept;

namespace moduleKindsDetail
{
    template <std::size_t N>
    constexpr std::uint64_t maskOf (const int (&kinds)[N])
    {
        std::uint64_t mask = 0;
        for (std::size_t i = 0; i < N; ++i)
            mask |= std::uint64_t { 1 } << kinds[i];
        return mask;
    }

    constexpr bool inMask (std::uint64_t mask, int kind)
    {
        return kind >= 0 && kind < moduleKindCount && ((mask >> kind) & 1u) != 0;
    }
}

/** Modules two bays wide. All their parameters, "type" and "on" live on the first bay;
    the second bay keeps "type" 0 and belongs to the bay on its left. */
inline constexpr int twoUnitKinds[] { 3, 11, 12, 13, 14, 15, 17, 20, 23, 24,
                                      26, 27, 28, 29, 34, 37, 40, 41, 42, 43 };
inline constexpr int twoUnitKindCount = (int) (sizeof (twoUnitKinds) / sizeof (twoUnitKinds[0]));
inline constexpr std::uint64_t twoUnitKindMask = moduleKindsDetail::maskOf (twoUnitKinds);

constexpr bool isTwoUnitKind (int kind) noexcept { return moduleKindsDetail::inMask (twoUnitKindMask, kind); }

/** Kinds whose engines delay the signal and report latency. With "Rack Zero Delay" on,
    a bay of one of these kinds adds nothing to the latency the host is told. */
inline constexpr int latencyKinds[] { 16, 17, 20, 21, 22, 24, 26, 28, 29, 30, 31,
                                      32, 33, 34, 35, 36, 37, 38, 39, 41, 42, 43 };
inline constexpr int latencyKindCount = (int) (sizeof (latencyKinds) / sizeof (latencyKinds[0]));
inline constexpr std::uint64_t latencyKindMask = moduleKindsDetail::maskOf (latencyKinds);

constexpr bool isLatencyKind (int kind) noexcept { return moduleKindsDetail::inMask (latencyKindMask, kind); }

/** Kinds whose engine keeps running while the bay is switched out, so that a bay
    switched out still passes its dry signal at the module's delay: the latency kinds
    and the PX-5 (kind 40). Every other kind is skipped once its IN fade reaches 0. */
inline constexpr std::uint64_t keepsRunningWhileOutMask = latencyKindMask | (std::uint64_t { 1 } << 40);

constexpr bool keepsRunningWhileOut (int kind) noexcept { return moduleKindsDetail::inMask (keepsRunningWhileOutMask, kind); }

/** Every bay parameter suffix once, in module-kind order: "type", "on", then one group
    per kind from the Compressor's "c_" to the CM-5511's "cm_". The RMS 160 (kind 7) and
    the FR-4 (kind 19) share one mix parameter, "r_mix"; it is listed once, in the
    RMS 160 group, so that walking the table to copy, swap or clear a bay touches each
    parameter exactly once. Ends with a null entry. */
inline constexpr int bayParamSuffixCount = 489;
extern const char* const bayParamSuffixes[bayParamSuffixCount + 1];
