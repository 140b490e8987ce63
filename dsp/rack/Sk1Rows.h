#pragma once

#include "dsp/rack/BayParamRows.h"

/** The SK-1's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 16 SK-1
    inline constexpr Row sk1Rows[] {
        knob ("n_sat", "Saturation", 0.0f, Text::offTenths, { TAVI_AT (sk1.n_sat), copy }),
        choice ("n_type", "Saturation Type", "Keep Low|Neutral|Keep High", 1, { TAVI_AT (sk1.n_type), truncated }),
    };

    inline constexpr KindTable sk1Table = kind ("SK-1", sk1Rows);
}
