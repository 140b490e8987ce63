#include "dsp/rack/RackSlotParams.h"

#include "dsp/rack/BayParamTable.h"
#include "dsp/rack/Rms160Tapers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The rows write fields through byte offsets, and the defaults are copied in as bytes.
static_assert (std::is_standard_layout_v<RackSlotParams>);
static_assert (std::is_trivially_copyable_v<RackSlotParams>);

int bayParamSuffixIndex (const char* suffix) noexcept
{
    if (suffix == nullptr)
        return -1;
    for (int i = 0; i < bayParamSuffixCount; ++i)
        if (std::strcmp (bayParamSuffixes[i], suffix) == 0)
            return i;
    return -1;
}

namespace
{
    using namespace bayvalue;
    using baytable::Convert;
    using baytable::Gate;
    using baytable::Row;

    /** The NV-73's mic gain choice lists "Off" last; its engine expects it as index 7,
        between the -50 and -55 steps. */
    int nv73MicIndex (float v) noexcept
    {
        const int t = truncatedIn (v, 0, 13);
        if (t <= 6)
            return t;
        return t <= 12 ? t + 1 : 7;
    }

    /** The TP-610's B frequency switches list their middle position last. */
    int tp610FrequencyIndex (float v) noexcept
    {
        static constexpr int order[] { 0, 2, 1 };
        return order[truncatedIn (v, 0, 2)];
    }

    /** The block as bytes: rows write their fields through their byte offsets. The block
        is trivially copyable, so its fields are its bytes. */
    using Bytes = unsigned char*;

    template <typename T>
    void put (Bytes at, T value) noexcept { std::memcpy (at, &value, sizeof value); }

    bool tp610ChannelB (const unsigned char* block) noexcept
    {
        bool b;
        std::memcpy (&b, block + offsetof (RackSlotParams, tp610.z_model), sizeof b);
        return b;
    }

    bool gateOpen (const unsigned char* block, Gate gate) noexcept
    {
        switch (gate)
        {
            case Gate::tp610ChannelA: return ! tp610ChannelB (block);
            case Gate::tp610ChannelB: return tp610ChannelB (block);
            case Gate::always:        break;
        }
        return true;
    }

    /** Stores what `row` makes of the plain value `v` into the block at `block`. */
    void land (Bytes block, const Row& row, float v) noexcept
    {
        if (! gateOpen (block, row.lands.gate))
            return;

        const Bytes at = block + row.lands.at.offset;
        switch (row.lands.convert)
        {
            case Convert::copy:                put (at, v); break;
            case Convert::fraction:            put (at, fraction (v)); break;
            case Convert::on:                  put (at, on (v)); break;
            case Convert::truncated:           put (at, truncated (v)); break;
            case Convert::clamped:             put (at, truncatedIn (v, 0, row.choiceCount - 1)); break;
            case Convert::headroomDb:          put (at, (float) truncated (v) * 4.0f + 4.0f); break;
            case Convert::rms160CompAmount:    put (at, rms160CompAmount (v)); break;
            case Convert::nv73MicIndex:        put (at, nv73MicIndex (v)); break;
            case Convert::tp610FrequencyIndex: put (at, tp610FrequencyIndex (v)); break;
            case Convert::nearestEven:         put (at, nearestEven (v)); break;
            case Convert::offBelow20Hz:        put (at, v >= 20.0f ? v : 0.0f); break;
            case Convert::cx3Mode:
            {
                // "Normal", "Solo", "Mute", "Diff": one flag per mode, none for "Normal".
                constexpr auto muteShift = offsetof (Cx3Params, mute) - offsetof (Cx3Params, solo);
                constexpr auto diffShift = offsetof (Cx3Params, diff) - offsetof (Cx3Params, solo);
                const int mode = truncatedIn (v, 0, 3);
                put (at, mode == 1);
                put (at + muteShift, mode == 2);
                put (at + diffShift, mode == 3);
                break;
            }
            case Convert::none:
                break;
        }
    }

    constexpr auto commonBlockEnd = offsetof (RackSlotParams, rms160);

    /** The default block, once per process: every row's layout default through its
        conversion; a percentage lands as the exact decimal fraction (20 % as 0.2, where
        the block fill's scaling gives the float next to it). The common block takes its defaults from the Compressor's rows only;
        the rows of other kinds that land there (the RMS 160's threshold and gain, every
        kind's mix) leave it as the Compressor's defaults have it. */
    struct DefaultImage
    {
        alignas (RackSlotParams) unsigned char bytes[sizeof (RackSlotParams)] {};

        DefaultImage() noexcept
        {
            for (int kind = 0; kind < moduleKindCount; ++kind)
            {
                const auto& table = baytable::kindTable (kind);
                for (int r = 0; r < table.count; ++r)
                {
                    const auto& row = table.rows[r];
                    const bool common = row.lands.at.offset < commonBlockEnd;
                    if (row.lands.convert == Convert::none || (common && kind != ModuleKind::compressor))
                        continue;
                    if (row.lands.convert == Convert::fraction)
                        put (bytes + row.lands.at.offset, row.defaultValue / 100.0f);
                    else
                        land (bytes, row, row.defaultValue);
                }
            }
        }
    };

    const unsigned char* defaults() noexcept
    {
        static const DefaultImage image;
        return image.bytes;
    }

    /** Where each row's parameter sits in bayParamSuffixes, found once per process so that
        the block fill never compares a name, and which kinds run fully wet. */
    struct RowIndexes
    {
        std::int16_t index[moduleKindCount][baytable::maxRowsPerKind];
        bool fullyWet[moduleKindCount];

        RowIndexes() noexcept
        {
            for (int kind = 0; kind < moduleKindCount; ++kind)
            {
                const auto& table = baytable::kindTable (kind);
                bool landsInBlock = false, landsOnMix = false;
                for (int r = 0; r < baytable::maxRowsPerKind; ++r)
                    index[kind][r] = (std::int16_t) (r < table.count ? bayParamSuffixIndex (table.rows[r].suffix) : -1);
                for (int r = 0; r < table.count; ++r)
                {
                    const auto& lands = table.rows[r].lands;
                    if (lands.convert == Convert::none)
                        continue;
                    landsInBlock = true;
                    landsOnMix = landsOnMix || lands.at.offset == offsetof (RackSlotParams, mix);
                }
                // A kind with rows of its own but no common mix among them (two mixes of
                // its own, a parallel mix in its sub-block, or none) runs fully wet.
                fullyWet[kind] = landsInBlock && ! landsOnMix;
            }
        }
    };

    const RowIndexes& rowIndexes() noexcept
    {
        static const RowIndexes indexes;
        return indexes;
    }

    void applyRows (RackSlotParams& p, int kind, const BayParamValues& bay) noexcept
    {
        const auto& table = baytable::kindTable (kind);
        const auto* indexes = rowIndexes().index[kind];

        // A kind whose group hangs on its first parameter takes the whole group as absent
        // without it.
        if (table.firstRowGatesGroup && table.count > 0 && bay.at (indexes[0]) == nullptr)
            return;

        const Bytes block = reinterpret_cast<Bytes> (&p);
        for (int r = 0; r < table.count; ++r)
            if (const auto* value = bay.at (indexes[r]))
                land (block, table.rows[r], value->load (std::memory_order_relaxed));
    }
}

void copySlotBlockDefaults (void* block, std::size_t offsetInRecord, std::size_t size) noexcept
{
    std::memcpy (block, defaults() + offsetInRecord, size);
}

// The sub-blocks have taken their defaults already; the common block comes first.
RackSlotParams::RackSlotParams() noexcept
{
    std::memcpy (static_cast<void*> (this), defaults(), commonBlockEnd);
}

RackSlotParams& defaultSlotParams (RackSlotParams& params) noexcept
{
    std::memcpy (&params, defaults(), sizeof (RackSlotParams));
    return params;
}

Nv73Params& defaultNv73Params (Nv73Params& p) noexcept       { return p = Nv73Params {}; }
Mq4Params& defaultMq4Params (Mq4Params& p) noexcept          { return p = Mq4Params {}; }
Fr4Params& defaultFr4Params (Fr4Params& p) noexcept          { return p = Fr4Params {}; }
Gb4kParams& defaultGb4kParams (Gb4kParams& p) noexcept       { return p = Gb4kParams {}; }
Cs4kParams& defaultCs4kParams (Cs4kParams& p) noexcept       { return p = Cs4kParams {}; }
Hx69Params& defaultHx69Params (Hx69Params& p) noexcept       { return p = Hx69Params {}; }
Ax102Params& defaultAx102Params (Ax102Params& p) noexcept    { return p = Ax102Params {}; }
Cl13Params& defaultCl13Params (Cl13Params& p) noexcept       { return p = Cl13Params {}; }
Pq1aParams& defaultPq1aParams (Pq1aParams& p) noexcept       { return p = Pq1aParams {}; }
Ar4Params& defaultAr4Params (Ar4Params& p) noexcept          { return p = Ar4Params {}; }
Rm1Params& defaultRm1Params (Rm1Params& p) noexcept          { return p = Rm1Params {}; }
Te2Params& defaultTe2Params (Te2Params& p) noexcept          { return p = Te2Params {}; }
Px5Bank& defaultPx5Params (Px5Bank& p) noexcept              { return p = Px5Bank {}; }
Bt2Params& defaultBt2Params (Bt2Params& p) noexcept          { return p = Bt2Params {}; }
Hg2Params& defaultHg2Params (Hg2Params& p) noexcept          { return p = Hg2Params {}; }
Cm5511Params& defaultCm5511Params (Cm5511Params& p) noexcept { return p = Cm5511Params {}; }

void fillSlotParams (RackSlotParams& params, int kind, const BayParamValues& bay, bool rackZeroDelay) noexcept
{
    defaultSlotParams (params);
    // Every dispatched kind receives the Compressor's block.
    applyRows (params, ModuleKind::compressor, bay);
    params.engineType = moduleKindToDspType (kind);
    params.zeroLatency = rackZeroDelay;

    if (kind == ModuleKind::compressor || kind < 0 || kind >= moduleKindCount)
        return;

    applyRows (params, kind, bay);

    if (rowIndexes().fullyWet[kind])
        params.mix = 1.0f;
}

Sx1Params& readSx1Params (const BayParamValues& bay, Sx1Params& out) noexcept
{
    RackSlotParams p;
    applyRows (p, ModuleKind::sx1, bay);
    out = p.sx1;
    return out;
}
