#pragma once

#include <cstddef>
#include <cstdint>

/** The module kinds a rack bay can hold, and the per-kind facts that the rack engine,
    the bay operations, the latency report and the rack screen switch on.

    A bay's kind is the choice index of its "type" parameter: 0 is an empty bay,
    1 Compressor, 2 Saturation, 3 Multiband, 4 to 6 the FET, Opto and Vari-Mu variants
    of the Compressor and 7 to 43 the hardware-style modules. Each kind is named after
    its choice text; the names convert to the plain index where a kind is stored or
    counted. */
namespace moduleKinds
{
    enum ModuleKind : int
    {
        empty, compressor, saturation, multiband, fetCompressor, optoCompressor, variMuCompressor,
        rms160Compressor, opto2a, fet76, tube1b, dualComp, stardrift, vodidu, fc670, xc8, sk1,
        nv73, mq4, fr4, mg4, vs212, gb4k, tl17, tp610, cs4k, sx1, dl88, hx69, ax102, ox15,
        cl13, pq1a, tb252, ar4, mm1, rm1, te2, ds1, cx3, px5, bt2, hg2, cm5511
    };
}
using moduleKinds::ModuleKind;

/** The engine number that the slot dispatch switches on (0 to 40). */
using EngineType = int;

inline constexpr int moduleKindCount = 44;
inline constexpr ModuleKind lastModuleKind = ModuleKind::cm5511;
static_assert (lastModuleKind == moduleKindCount - 1);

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

/** The Compressor gives 0, kinds 4..43 (its three variants and the hardware-style
    modules) give kind - 3, everything else 0. */
EngineType moduleKindToDspType (int kind) noexcept;

/** True for the kinds that run through the slot dispatch: the Compressor and 4..43. The
    Saturation and the Multiband have engines of their own. */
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
inline constexpr int twoUnitKinds[] {
    ModuleKind::multiband, ModuleKind::dualComp, ModuleKind::stardrift, ModuleKind::vodidu, ModuleKind::fc670,
    ModuleKind::xc8, ModuleKind::nv73, ModuleKind::mg4, ModuleKind::tl17, ModuleKind::tp610, ModuleKind::sx1,
    ModuleKind::dl88, ModuleKind::hx69, ModuleKind::ax102, ModuleKind::ar4, ModuleKind::te2, ModuleKind::px5,
    ModuleKind::bt2, ModuleKind::hg2, ModuleKind::cm5511
};
inline constexpr int twoUnitKindCount = (int) (sizeof (twoUnitKinds) / sizeof (twoUnitKinds[0]));
inline constexpr std::uint64_t twoUnitKindMask = moduleKindsDetail::maskOf (twoUnitKinds);

constexpr bool isTwoUnitKind (int kind) noexcept { return moduleKindsDetail::inMask (twoUnitKindMask, kind); }

/** Kinds whose engines delay the signal and report latency. With "Rack Zero Delay" on,
    a bay of one of these kinds adds nothing to the latency the host is told. */
inline constexpr int latencyKinds[] {
    ModuleKind::sk1, ModuleKind::nv73, ModuleKind::mg4, ModuleKind::vs212, ModuleKind::gb4k, ModuleKind::tp610,
    ModuleKind::sx1, ModuleKind::hx69, ModuleKind::ax102, ModuleKind::ox15, ModuleKind::cl13, ModuleKind::pq1a,
    ModuleKind::tb252, ModuleKind::ar4, ModuleKind::mm1, ModuleKind::rm1, ModuleKind::te2, ModuleKind::ds1,
    ModuleKind::cx3, ModuleKind::bt2, ModuleKind::hg2, ModuleKind::cm5511
};
inline constexpr int latencyKindCount = (int) (sizeof (latencyKinds) / sizeof (latencyKinds[0]));
inline constexpr std::uint64_t latencyKindMask = moduleKindsDetail::maskOf (latencyKinds);

constexpr bool isLatencyKind (int kind) noexcept { return moduleKindsDetail::inMask (latencyKindMask, kind); }

/** Kinds whose engine keeps running while the bay is switched out, so that a bay
    switched out still passes its dry signal at the module's delay: the latency kinds
    and the PX-5. Every other kind is skipped once its IN fade reaches 0. */
inline constexpr std::uint64_t keepsRunningWhileOutMask = latencyKindMask | (std::uint64_t { 1 } << ModuleKind::px5);

constexpr bool keepsRunningWhileOut (int kind) noexcept { return moduleKindsDetail::inMask (keepsRunningWhileOutMask, kind); }

/** Every bay parameter suffix once, in module-kind order: "type", "on", then one group
    per kind from the Compressor's "c_" to the CM-5511's "cm_". The RMS 160 (kind 7) and
    the FR-4 (kind 19) share one mix parameter, "r_mix"; it is listed once, in the
    RMS 160 group, so that walking the table to copy, swap or clear a bay touches each
    parameter exactly once. Ends with a null entry. Read from the kinds' parameter rows
    (BayParamTable.h). */
inline constexpr int bayParamSuffixCount = 489;
extern const char* const (&bayParamSuffixes)[bayParamSuffixCount + 1];
