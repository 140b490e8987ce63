#pragma once

#include "dsp/rack/BayParamRows.h"

/** The SX-1's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 26 SX-1
    // No mix. Without "w_srange", its first row, the whole group counts as absent.
    inline constexpr Row sx1Rows[] {
        toggle ("w_srange", "S-Range", false, { TAVI_AT (sx1.w_srange), on }),
        knob ("w_lvln", "Non-S Level", 0.7f, Text::sx1Level, { TAVI_AT (sx1.w_lvln), copy }),
        knob ("w_lvls", "S Level", 0.7f, Text::sx1Level, { TAVI_AT (sx1.w_lvls), copy }),
        toggle ("w_solon", "Solo Non-S", false, { TAVI_AT (sx1.w_solon), on }),
        toggle ("w_solos", "Solo S", false, { TAVI_AT (sx1.w_solos), on }),
        knob ("w_window", "Window", 0.666667f, Text::sx1Window, { TAVI_AT (sx1.w_window), copy }),
        knob ("w_xfade", "Crossfade", 0.22147f, Text::sx1Crossfade, { TAVI_AT (sx1.w_xfade), copy }),
        knob ("w_bright", "Bright|Dark", 0.35f, Text::sx1Bright, { TAVI_AT (sx1.w_bright), copy }),
        knob ("w_loud", "Quiet|Loud", 0.14f, Text::sx1Loud, { TAVI_AT (sx1.w_loud), copy }),
        knob ("w_noise", "Tone|Noise", 0.45f, Text::sx1Noise, { TAVI_AT (sx1.w_noise), copy }),
        knob ("w_smax", "S-Max", 0.930233f, Text::sx1SMax, { TAVI_AT (sx1.w_smax), copy }),
        knob ("w_smin", "S-Min", 0.232558f, Text::sx1SMin, { TAVI_AT (sx1.w_smin), copy }),
    };

    inline constexpr KindTable sx1Table = kind ("SX-1", sx1Rows, nullptr, true);
}
