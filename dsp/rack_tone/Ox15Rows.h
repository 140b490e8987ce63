/*
 * Ties seven bay controls to the fields they fill, six in the block's `ox15` member and the mix in
 * the `mix` field beside it.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The OX-15's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 30 OX-15
    inline constexpr Row ox15Rows[] {
        // Float fields take `copy` and bool fields `on`, so a two-way choice such as Path ends in
        // a bool.
        linear ("ox_in", "Input", -12.0f, 24.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (ox15.ox_in), copy }),
        linear ("ox_out", "Output", -24.0f, 12.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (ox15.ox_out), copy }),
        choice ("ox_path", "Path", "Input|Repro", 1, { TAVI_AT (ox15.ox_path), on }),
        choice ("ox_ips", "IPS", "7.5 IPS|15 IPS", 1, { TAVI_AT (ox15.ox_ips), on }),
        choice ("ox_eq", "EQ", "NAB|CCIR", 0, { TAVI_AT (ox15.ox_eq), on }),
        toggle ("ox_nr", "Noise Reduction", true, { TAVI_AT (ox15.ox_nr), on }),
        mix ("ox_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable ox15Table = kind ("OX-15", ox15Rows);
}
