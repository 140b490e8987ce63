/*
 * Ties each VODIDU parameter id and label to the field of the bay's parameter block that receives
 * its value, with the conversion used on the way. The rows are compile-time constants gathered
 * into one table; the mix row targets the block's shared mix, not a VODIDU field.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The VODIDU's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 13 VODIDU
    inline constexpr Row vodiduRows[] {
        // The value is a knob position, not decibels: inputTaper lists 0 to 20, with the default
        // 10 at 0 dB and 20 at 14.9 dB.
        linear ("v_in", "Input", 0.0f, 20.0f, 0.01f, 10.0f, Text::number1, { TAVI_AT (vodidu.v_in), copy }),
        linear ("v_out", "Output", 0.0f, 20.0f, 0.01f, 10.0f, Text::number1, { TAVI_AT (vodidu.v_out), copy }),
        choice ("v_mode", "Mode", "Off|M|V|M+V", 2, { TAVI_AT (vodidu.v_mode), truncated }),
        linear ("v_rec", "V Recovery", 0.0f, 5.0f, 0.01f, 5.0f, Text::number1, { TAVI_AT (vodidu.v_rec), copy }),
        toggle ("v_drive", "Drive", true, { TAVI_AT (vodidu.v_drive), on }),
        linear ("v_thd", "THD", -24.0f, 24.0f, 0.01f, 0.0f, Text::signedDbZeroPlus, { TAVI_AT (vodidu.v_thd), copy }),
        linear ("v_min", "Main In", -24.0f, 24.0f, 0.01f, 0.0f, Text::signedDbZeroPlus, { TAVI_AT (vodidu.v_min), copy }),
        linear ("v_mout", "Main Out", -24.0f, 24.0f, 0.01f, 0.0f, Text::signedDbZeroPlus, { TAVI_AT (vodidu.v_mout), copy }),
        knob ("v_sc", "SC HPF", 0.0f, Text::vScFreq, { TAVI_AT (vodidu.v_sc), copy }),
        mix ("v_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // Takes the whole array, so an added row needs no count changed here.
    inline constexpr KindTable vodiduTable = kind ("VODIDU", vodiduRows);
}
