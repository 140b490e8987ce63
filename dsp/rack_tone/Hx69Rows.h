/*
 * Ties each HX-69 control to its field in the bay's parameter block, with its label, default and
 * the way the value is stored, then wraps the rows into the kind's table. The Mix row writes the
 * slot's own `mix`, outside the hx69 block.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The HX-69's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 28 HX-69
    inline constexpr Row hx69Rows[] {
        // The number after the position names is the default's index, counted from 0: 4 picks 0 dB
        // for Hi Shelf, 2.8 kHz for Mid Freq and 0 for Bass. A position inserted earlier in a list
        // shifts it.
        choice ("h_input", "Input", "Line|Mic", 0, { TAVI_AT (hx69.h_input), clamped }),
        choice ("h_gain", "Gain", "20 dB|30 dB|40 dB|50 dB|60 dB|70 dB", 0, { TAVI_AT (hx69.h_gain), clamped }),
        toggle ("h_pad", "Pad", false, { TAVI_AT (hx69.h_pad), on }),
        toggle ("h_phase", "Polarity", false, { TAVI_AT (hx69.h_phase), on }),
        toggle ("h_eq", "EQ In", true, { TAVI_AT (hx69.h_eq), on }),
        choice ("h_hi", "Hi Shelf", "-16 dB|-12 dB|-8 dB|-4 dB|0 dB|+4 dB|+8 dB|+12 dB", 4, { TAVI_AT (hx69.h_hi), clamped }),
        choice ("h_midf", "Mid Freq", "0.7 kHz|1 kHz|1.4 kHz|2 kHz|2.8 kHz|3.5 kHz|4.5 kHz|6 kHz", 4,
                { TAVI_AT (hx69.h_midf), clamped }),
        knob ("h_mid", "Mid Gain", 0.0f, Text::hMid, { TAVI_AT (hx69.h_mid), copy }),
        choice ("h_midtype", "Mid Type", "Peak|Trough", 0, { TAVI_AT (hx69.h_midtype), on }),
        choice ("h_bass", "Bass", "400 Hz|250 Hz|120 Hz|60 Hz|0|-3 dB|-6 dB|-9 dB|-12 dB|-15 dB", 4,
                { TAVI_AT (hx69.h_bass), clamped }),
        knob ("h_bassg", "Bass Gain", 0.0f, Text::offTenthsLower, { TAVI_AT (hx69.h_bassg), copy }),
        knob ("h_level", "Level", 0.799988f, Text::hx69Level, { TAVI_AT (hx69.h_level), copy }),
        mix ("h_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable hx69Table = kind ("HX-69", hx69Rows);
}
