/*
 * Declares the RM-1's controls as constant rows, each tying an id and label to a default and a
 * target in the parameter block, and gathers them into one table.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The RM-1's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 36 RM-1
    inline constexpr Row rm1Rows[] {
        // The number after a choice's list is its default, counted from zero: 2 in rm_gain picks
        // 50 dB. The mix row alone targets a field outside rm1.
        choice ("rm_src", "Source", "Line|Mic", 0, { TAVI_AT (rm1.rm_src), clamped }),
        choice ("rm_lc", "Low Cut", "Off|80 Hz|120 Hz", 0, { TAVI_AT (rm1.rm_lc), clamped }),
        toggle ("rm_phase", "Polarity", false, { TAVI_AT (rm1.rm_phase), on }),
        toggle ("rm_pad", "Pad", false, { TAVI_AT (rm1.rm_pad), on }),
        linear ("rm_in", "Input", 0.0f, 10.0f, 0.01f, 3.0f, Text::number1, { TAVI_AT (rm1.rm_in), copy }),
        choice ("rm_gain", "Gain", "40 dB|45 dB|50 dB|55 dB|60 dB", 2, { TAVI_AT (rm1.rm_gain), clamped }),
        toggle ("rm_xfmr", "Transformer", true, { TAVI_AT (rm1.rm_xfmr), on }),
        linear ("rm_out", "Output", 0.0f, 1.0f, 0.001f, 0.5f, Text::rmOut, { TAVI_AT (rm1.rm_out), copy }),
        mix ("rm_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable rm1Table = kind ("RM-1", rm1Rows);
}
