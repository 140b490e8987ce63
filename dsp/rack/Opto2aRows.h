/*
 * Binds each Opto 2A control's id, range and default to the parameter-block field it fills, at
 * compile time; mix goes to a field outside the opto2a part.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The Opto 2A's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 8 Opto 2A
    inline constexpr Row opto2aRows[] {
        // The names must keep the order of opto2aModels, whose records are stored in choice order.
        choice ("o_model", "Model", "MK1|Gray|Silver|TC|Legacy|LA-3A", 2, { TAVI_AT (opto2a.o_model), truncated }),
        linear ("o_pr", "Peak Reduction", 0.0f, 100.0f, 0.1f, 25.0f, Text::number0, { TAVI_AT (opto2a.o_pr), copy }),
        linear ("o_gain", "Gain", 0.0f, 100.0f, 0.1f, 30.0f, Text::number0, { TAVI_AT (opto2a.o_gain), copy }),
        toggle ("o_lim", "Limit", false, { TAVI_AT (opto2a.o_lim), on }),
        linear ("o_emph", "Emphasis", 0.0f, 100.0f, 0.1f, 0.0f, Text::number0, { TAVI_AT (opto2a.o_emph), copy }),
        mix ("o_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable opto2aTable = kind ("Opto 2A", opto2aRows);
}
