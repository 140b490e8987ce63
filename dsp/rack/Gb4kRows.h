/*
 * Describes the GB-4K's eight controls as compile-time rows tied to their fields; Headroom is
 * stored as a position, from which the engine works out the dB.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The GB-4K's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 22 GB-4K
    inline constexpr Row gb4kRows[] {
        // The default is the least sensitive end: the engine subtracts 1.3245 dB of detector level
        // per dB, so 15 contributes about -19.9 dB and -15 about +19.9.
        linear ("b_thr", "Threshold", -15.0f, 15.0f, 0.01f, 15.0f, Text::signedDbAbove05, { TAVI_AT (gb4k.b_thr), copy }),
        linear ("b_makeup", "Make Up", 0.0f, 15.0f, 0.01f, 3.0f, Text::signedDbAbove05, { TAVI_AT (gb4k.b_makeup), copy }),
        choice ("b_att", "Attack", "0.1 ms|0.3 ms|1 ms|3 ms|10 ms|30 ms", 2, { TAVI_AT (gb4k.b_att), truncated }),
        choice ("b_rel", "Release", "0.1 s|0.3 s|0.6 s|1.2 s|Auto", 4, { TAVI_AT (gb4k.b_rel), truncated }),
        choice ("b_ratio", "Ratio", "2:1|4:1|10:1", 0, { TAVI_AT (gb4k.b_ratio), truncated }),
        knob ("b_scf", "SC Filter", 0.0f, Text::bScFreq, { TAVI_AT (gb4k.b_scf), copy }),
        choice ("b_head", "Headroom", headroom, 3, { TAVI_AT (gb4k.b_head), truncated }),
        mix ("b_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable gb4kTable = kind ("GB-4K", gb4kRows);
}
