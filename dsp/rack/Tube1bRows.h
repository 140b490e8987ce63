#pragma once

#include "dsp/rack/BayParamRows.h"

/** The Tube 1B's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 10 Tube 1B
    inline constexpr Row tube1bRows[] {
        knob ("t_thr", "Threshold", 0.4f, Text::tThr, { TAVI_AT (tube1b.t_thr), copy }),
        knob ("t_ratio", "Ratio", 0.5f, Text::ratioKnob, { TAVI_AT (tube1b.t_ratio), copy }),
        knob ("t_att", "Attack", 0.5f, Text::tenths, { TAVI_AT (tube1b.t_att), copy }),
        knob ("t_rel", "Release", 0.5f, Text::tenths, { TAVI_AT (tube1b.t_rel), copy }),
        choice ("t_mode", "Attack Release", "Fix|Fix / Man|Man", 2, { TAVI_AT (tube1b.t_mode), truncated }),
        choice ("t_lc", "SC Low Cut", "Off|80 Hz|220 Hz", 0, { TAVI_AT (tube1b.t_lc), truncated }),
        knob ("t_gain", "Gain", 0.33027f, Text::tGain, { TAVI_AT (tube1b.t_gain), copy }),   // the position that reads 0.0 dB
        mix ("t_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable tube1bTable = kind ("Tube 1B", tube1bRows);
}
