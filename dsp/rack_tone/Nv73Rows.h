/*
 * Describes the NV-73's controls as constant rows, each pairing an id suffix, a label and a
 * default with the field it fills and the conversion applied on the way. Most rows write into the
 * nv73 block; the mix row writes the mix field outside it.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The NV-73's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 17 NV-73
    inline constexpr Row nv73Rows[] {
        // Choice defaults are indices from 0: 4 in the line list is "0", 3 in the MF list is "1.6
        // kHz". The mic list needs its own conversion because the engine keeps "Off" at 7: choice
        // 13 becomes 7, and choices 7..12 move up to 8..13.
        choice ("a_input", "Input", "Line|Mic", 0, { TAVI_AT (nv73.a_input), truncated }),
        choice ("a_line", "Line Gain", "-20|-15|-10|-5|0|+5|+10|Off", 4, { TAVI_AT (nv73.a_line), truncated }),
        choice ("a_mic", "Mic Gain", "-20|-25|-30|-35|-40|-45|-50|-55|-60|-65|-70|-75|-80|Off", 0,
                { TAVI_AT (nv73.a_mic), nv73MicIndex }),
        toggle ("a_loz", "Lo Z", false, { TAVI_AT (nv73.a_loz), on }),
        toggle ("a_pad", "Pad", false, { TAVI_AT (nv73.a_pad), on }),
        toggle ("a_phase", "Phase", false, { TAVI_AT (nv73.a_phase), on }),
        knob ("a_hf", "HF Gain", 0.5f, Text::nv73HfGain, { TAVI_AT (nv73.a_hf), copy }),
        choice ("a_mff", "MF Freq", "Off|0.36 kHz|0.7 kHz|1.6 kHz|3.2 kHz|4.8 kHz|7.2 kHz", 3,
                { TAVI_AT (nv73.a_mff), truncated }),
        knob ("a_mf", "MF Gain", 0.5f, Text::nv73MfGain, { TAVI_AT (nv73.a_mf), copy }),
        choice ("a_lff", "LF Freq", "Off|35 Hz|60 Hz|110 Hz|220 Hz", 3, { TAVI_AT (nv73.a_lff), truncated }),
        knob ("a_lf", "LF Gain", 0.5f, Text::nv73LfGain, { TAVI_AT (nv73.a_lf), copy }),
        choice ("a_hpf", "HP Filter", "Off|50 Hz|80 Hz|160 Hz|300 Hz", 0, { TAVI_AT (nv73.a_hpf), truncated }),
        toggle ("a_eql", "EQ In", false, { TAVI_AT (nv73.a_eql), on }),
        knob ("a_level", "Level", 0.758972f, Text::nv73Level, { TAVI_AT (nv73.a_level), copy }),
        knob ("a_out", "Output", 0.5f, Text::knobDbSplit, { TAVI_AT (nv73.a_out), copy }),
        mix ("a_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable nv73Table = kind ("NV-73", nv73Rows);
}
