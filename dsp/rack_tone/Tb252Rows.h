#pragma once

#include "dsp/rack/BayParamRows.h"

/** The TB-252's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 33 TB-252
    // The seventh band is the 12.5 kHz band, although its ID reads "tb_12k".
    inline constexpr Row tb252Rows[] {
        linear ("tb_50", "50", -8.0f, 8.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (tb252.tb_50), copy }),
        linear ("tb_130", "130", -8.0f, 8.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (tb252.tb_130), copy }),
        linear ("tb_320", "320", -8.0f, 8.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (tb252.tb_320), copy }),
        linear ("tb_800", "800", -8.0f, 8.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (tb252.tb_800), copy }),
        linear ("tb_2k", "2K", -8.0f, 8.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (tb252.tb_2k), copy }),
        linear ("tb_5k", "5K", -8.0f, 8.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (tb252.tb_5k), copy }),
        linear ("tb_12k", "12.5K", -8.0f, 8.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (tb252.tb_12k), copy }),
        mix ("tb_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable tb252Table = kind ("TB-252", tb252Rows);
}
