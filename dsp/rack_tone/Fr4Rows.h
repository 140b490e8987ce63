#pragma once

#include "dsp/rack/BayParamRows.h"

/** The FR-4's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 19 FR-4
    inline constexpr Row fr4Rows[] {
        knob ("r_40", "40 Hz", 0.5f, Text::fr4Band40, { TAVI_AT (fr4.r_40), copy }),
        knob ("r_150", "150 Hz", 0.5f, Text::fr4Band150, { TAVI_AT (fr4.r_150), copy }),
        knob ("r_1k8", "1.8 kHz", 0.5f, Text::fr4Band1k8, { TAVI_AT (fr4.r_1k8), copy }),
        knob ("r_16k", "16 kHz", 0.5f, Text::fr4Band16k, { TAVI_AT (fr4.r_16k), copy }),
        knob ("r_out", "Output", 0.5f, Text::rOut, { TAVI_AT (fr4.r_out), copy }),
        shared ("r_mix", { TAVI_AT (mix), fraction }),   // the RMS 160 group creates it
    };

    inline constexpr KindTable fr4Table = kind ("FR-4", fr4Rows);
}
