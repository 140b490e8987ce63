/*
 * Binds each FC-670 control to the field it fills, with its label, default and conversion. Mix is
 * the exception: it writes the block's shared mix, outside the fc670 part.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The FC-670's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 14 FC-670
    inline constexpr Row fc670Rows[] {
        // These three names pair with the three entries of fc670Models, so a model added here
        // needs a fit there too.
        choice ("k_model", "Model", "660|670|670 Legacy", 1, { TAVI_AT (fc670.k_model), truncated }),
        knob ("k_in", "Input", 0.8f, Text::tenths, { TAVI_AT (fc670.k_in), copy }),
        knob ("k_thr", "Threshold", 0.5f, Text::tenths, { TAVI_AT (fc670.k_thr), copy }),
        choice ("k_tc", "Time Constant", "1|2|3|4|5|6", 1, { TAVI_AT (fc670.k_tc), truncated }),
        knob ("k_dc", "DC Threshold", 0.86f, Text::tenths, { TAVI_AT (fc670.k_dc), copy }),
        knob ("k_bal", "Balance", 0.5f, Text::knobCentre, { TAVI_AT (fc670.k_bal), copy }),
        knob ("k_out", "Output", 0.5f, Text::tenths, { TAVI_AT (fc670.k_out), copy }),
        knob ("k_scf", "SC Filter", 0.0f, Text::kScFreq, { TAVI_AT (fc670.k_scf), copy }),
        toggle ("k_ms", "Lat Vert", false, { TAVI_AT (fc670.k_ms), on }),
        toggle ("k_link", "Link", true, { TAVI_AT (fc670.k_link), on }),
        mix ("k_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // Takes the whole array, so a row added above needs no count changed here.
    inline constexpr KindTable fc670Table = kind ("FC-670", fc670Rows);
}
