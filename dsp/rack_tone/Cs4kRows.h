#pragma once

#include "dsp/rack/BayParamRows.h"

/** The CS-4K's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 25 CS-4K
    inline constexpr Row cs4kRows[] {
        linear ("j_in", "Input", -20.0f, 20.0f, 0.01f, 0.0f, Text::signedDbAbove005, { TAVI_AT (cs4k.j_in), copy }),
        toggle ("j_phase", "Phase", false, { TAVI_AT (cs4k.j_phase), on }),
        mix ("j_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable cs4kTable = kind ("CS-4K", cs4kRows);
}
