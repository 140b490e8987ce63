/*
 * Describes the XC-8's controls as constant rows, each tying a parameter key and its label to a
 * default and to the field of the `xc8` block it fills, with the conversion applied on the way.
 * `kind` then binds the rows to the name "XC-8" in one table.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The XC-8's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 15 XC-8
    // Two mixes of its own in the sub-block, so the common mix stays fully wet.
    inline constexpr Row xc8Rows[] {
        // A choice's default counts from 0 through its label list: 4 in "Ratio" is 6:1, 1 in
        // "Mode" is Stereo. A label inserted in the middle shifts the meaning of every number
        // after it. "Width" is set in percent but kept as a fraction, so its top of 150 arrives as
        // 1.5.
        knob ("x_in", "Input", 0.5f, Text::knobCentre, { TAVI_AT (xc8.x_in), copy }),
        knob ("x_att", "Attack", 0.5f, Text::tenths, { TAVI_AT (xc8.x_att), copy }),
        knob ("x_rel", "Release", 0.5f, Text::tenths, { TAVI_AT (xc8.x_rel), copy }),
        knob ("x_out", "Output", 0.5f, Text::knobCentre, { TAVI_AT (xc8.x_out), copy }),
        choice ("x_ratio", "Ratio", "1:1|2:1|3:1|4:1|6:1|10:1|20:1|MAX", 4, { TAVI_AT (xc8.x_ratio), truncated }),
        choice ("x_knee", "Knee", "Hard|Norm|Soft", 1, { TAVI_AT (xc8.x_knee), truncated }),
        toggle ("x_schp", "SC HP", false, { TAVI_AT (xc8.x_schp), on }),
        toggle ("x_scbell", "SC Bell", false, { TAVI_AT (xc8.x_scbell), on }),
        toggle ("x_sclink", "SC Link", false, { TAVI_AT (xc8.x_sclink), on }),
        toggle ("x_thp", "Type HP", false, { TAVI_AT (xc8.x_thp), on }),
        choice ("x_type", "Type", "Norm|DS2|DS3", 0, { TAVI_AT (xc8.x_type), truncated }),
        toggle ("x_brit", "Brit", false, { TAVI_AT (xc8.x_brit), on }),
        knob ("x_sat", "Saturation", 0.0f, Text::tenths, { TAVI_AT (xc8.x_sat), copy }),
        knob ("x_warm", "Warmth", 0.0f, Text::tenths, { TAVI_AT (xc8.x_warm), copy }),
        mix ("x_cmix", "Comp Mix", { TAVI_AT (xc8.x_cmix), fraction }),
        mix ("x_smix", "Sat Mix", { TAVI_AT (xc8.x_smix), fraction }),
        choice ("x_mode", "Mode", "Dual Mono|Stereo|M-S", 1, { TAVI_AT (xc8.x_mode), truncated }),
        percent ("x_width", "Width", 0.0f, 150.0f, 0.1f, 100.0f, { TAVI_AT (xc8.x_width), fraction }),
        toggle ("x_algo", "Algo", false, { TAVI_AT (xc8.x_algo), on }),
        toggle ("x_glink", "Gain Link", true, { TAVI_AT (xc8.x_glink), on }),
    };

    inline constexpr KindTable xc8Table = kind ("XC-8", xc8Rows);
}
