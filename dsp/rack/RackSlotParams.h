#pragma once

#include "dsp/rack/BayParamValues.h"

#define TAVI_RACK_KIND_PARAMS_HEADERS
#include "dsp/rack/RackKindList.h"
#undef TAVI_RACK_KIND_PARAMS_HEADERS

#include <cstddef>

/** One bay's parameter block: rebuilt from the bay's parameters every block and handed
    read-only to the slot dispatch and its engines. It holds the compressor block that
    kinds 1, 4, 5 and 6 run on (and that every dispatched kind receives), the common dry/wet
    mix, the engine number and the "Rack Zero Delay" flag, then one sub-block per module
    kind, each declared in the kind's `<Unit>Params.h` beside its engine and listed by the
    kind list. Only the bay's own kind's sub-block is filled; the others keep their defaults.
    The defaults come from the kinds' parameter rows (BayParamTable.h): every field holds
    what its row makes of the parameter's layout default, so a module's curve drawn "at
    default settings" is the one a freshly inserted module plays; a default-constructed
    record or sub-block holds them. The Saturation and Multiband kinds take
    records of their own (SaturationBay.h, MultibandBay.h). */

struct RackSlotParams
{
    // Compressor block, from the bay's "c_" parameters.
    float threshold;           // dB; the RMS 160 writes its "r_thr" here
    float ratio;
    float attack;              // ms
    float release;             // ms
    float knee;                // dB
    float makeup;              // dB; the RMS 160 writes its "r_gain" here
    float mix;                 // the kind's dry/wet mix as a fraction
    EngineType engineType;
    bool zeroLatency;          // "Rack Zero Delay"

    // One sub-block per kind with parameters of its own, in kind order, named as its engine.
#define TAVI_BLOCK_OF_KIND(kind, engine, Unit, home, ...) TAVI_BLOCK_IN_##home (engine, Unit)
#define TAVI_BLOCK_IN_record(engine, Unit) Unit##Params engine;
#define TAVI_BLOCK_IN_tone(engine, Unit) Unit##Params engine;
#define TAVI_BLOCK_IN_channel(engine, Unit)
    TAVI_RACK_KINDS (TAVI_SKIP_KIND, TAVI_BLOCK_OF_KIND)
#undef TAVI_BLOCK_OF_KIND
#undef TAVI_BLOCK_IN_record
#undef TAVI_BLOCK_IN_tone
#undef TAVI_BLOCK_IN_channel

    RackSlotParams() noexcept;
};

/** Copies `size` bytes of the default record, from `offsetInRecord` on, to `block`: the
    defaults every parameter row gives its field. */
void copySlotBlockDefaults (void* block, std::size_t offsetInRecord, std::size_t size) noexcept;

// Each kind's block starts at its rows' defaults: one line per block, beside the record.
#define TAVI_DEFAULTS_FROM_ROWS(Block, member)                                                                                   \
    inline Block::Block() noexcept                                                                                               \
    {                                                                                                                            \
        copySlotBlockDefaults (this, offsetof (RackSlotParams, member), sizeof (Block));                                         \
    }

#define TAVI_DEFAULTS_OF_KIND(kind, engine, Unit, home, ...) TAVI_DEFAULTS_IN_##home (engine, Unit)
#define TAVI_DEFAULTS_IN_record(engine, Unit) TAVI_DEFAULTS_FROM_ROWS (Unit##Params, engine)
#define TAVI_DEFAULTS_IN_tone(engine, Unit) TAVI_DEFAULTS_FROM_ROWS (Unit##Params, engine)
#define TAVI_DEFAULTS_IN_channel(engine, Unit)
TAVI_RACK_KINDS (TAVI_SKIP_KIND, TAVI_DEFAULTS_OF_KIND)
#undef TAVI_DEFAULTS_OF_KIND
#undef TAVI_DEFAULTS_IN_record
#undef TAVI_DEFAULTS_IN_tone
#undef TAVI_DEFAULTS_IN_channel
TAVI_DEFAULTS_FROM_ROWS (Px5Bank, px5.main)

#undef TAVI_DEFAULTS_FROM_ROWS

/** Every field to its default. */
RackSlotParams& defaultSlotParams (RackSlotParams& params) noexcept;

/** One sub-block to its defaults, exactly as defaultSlotParams writes it; the unit screen
    draws a module's curve at default settings from these. */
Nv73Params& defaultNv73Params (Nv73Params&) noexcept;
Mq4Params& defaultMq4Params (Mq4Params&) noexcept;
Fr4Params& defaultFr4Params (Fr4Params&) noexcept;
Gb4kParams& defaultGb4kParams (Gb4kParams&) noexcept;
Cs4kParams& defaultCs4kParams (Cs4kParams&) noexcept;
Hx69Params& defaultHx69Params (Hx69Params&) noexcept;
Ax102Params& defaultAx102Params (Ax102Params&) noexcept;
Cl13Params& defaultCl13Params (Cl13Params&) noexcept;
Pq1aParams& defaultPq1aParams (Pq1aParams&) noexcept;
Ar4Params& defaultAr4Params (Ar4Params&) noexcept;
Rm1Params& defaultRm1Params (Rm1Params&) noexcept;
Te2Params& defaultTe2Params (Te2Params&) noexcept;
Px5Bank& defaultPx5Params (Px5Bank&) noexcept;
Bt2Params& defaultBt2Params (Bt2Params&) noexcept;
Hg2Params& defaultHg2Params (Hg2Params&) noexcept;
Cm5511Params& defaultCm5511Params (Cm5511Params&) noexcept;

/** The rack pass's per-block fill for a dispatched kind (1, 4..43): defaults first, then
    the compressor block from the "c_" parameters, the engine number, the zero-delay flag,
    the kind's own sub-block with its conversions, and the kind's mix. A parameter that the
    layout lacks leaves its field at the default. Audio thread; no allocation. */
void fillSlotParams (RackSlotParams& params, int kind, const BayParamValues& bay, bool rackZeroDelay) noexcept;

/** The SX-1 snapshot of a bay: the defaults, overwritten from the "w_" parameters unless
    the bay has no "w_srange" parameter at all. */
Sx1Params& readSx1Params (const BayParamValues& bay, Sx1Params& out) noexcept;
