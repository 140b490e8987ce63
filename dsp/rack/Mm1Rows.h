#pragma once

#include "dsp/rack/BayParamRows.h"

/** The MM-1's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 35 MM-1
    // The MM-1 takes its parallel mix in its sub-block, as the plain percentage.
    inline constexpr Row mm1Rows[] {
        choice ("mm_style", "Style", "Transparent|Loud|Punch|Wide|De-ess", 2, { TAVI_AT (mm1.mm_style), clamped }),
        percent ("mm_amount", "Amount", 0.0f, 100.0f, 1.0f, 50.0f, { TAVI_AT (mm1.mm_amount), copy }),
        mix ("mm_mix", "Parallel Mix", { TAVI_AT (mm1.mm_mix), copy }),
        linear ("mm_lgain", "Limiter Gain", -18.0f, 18.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (mm1.mm_lgain), copy }),
        linear ("mm_trim", "Out Trim", -1.0f, 0.0f, 0.01f, 0.0f, Text::db2, { TAVI_AT (mm1.mm_trim), copy }),
        percent ("mm_lift", "Lift", 0.0f, 100.0f, 0.1f, 0.0f, { TAVI_AT (mm1.mm_lift), fraction }),
    };

    inline constexpr KindTable mm1Table = kind ("MM-1", mm1Rows);
}
