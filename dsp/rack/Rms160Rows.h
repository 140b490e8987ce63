#pragma once

#include "dsp/rack/BayParamRows.h"

/** The RMS 160's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 7 RMS 160
    inline constexpr Row rms160Rows[] {
        linear ("r_thr", "Threshold", -55.0f, 0.0f, 0.1f, -27.0f, Text::signedDb, { TAVI_AT (threshold), copy }),
        knob ("r_comp", "Compression", 0.5f, Text::ratioInf, { TAVI_AT (rms160.compAmount), rms160CompAmount }),
        linear ("r_gain", "Output Gain", -20.0f, 20.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (makeup), copy }),
        mix ("r_mix", "Mix", { TAVI_AT (mix), fraction }),   // also the FR-4's mix
        toggle ("r_sc", "SC Filter", false, { TAVI_AT (rms160.r_sc), on }),
    };

    inline constexpr KindTable rms160Table = kind ("RMS 160", rms160Rows);
}
