/*
 * Binds each control to its id, label, range or choice list, default and the parameter-block field
 * it fills, with the conversion applied on the way. Mix is the exception in its target: it writes
 * the block's general mix field, not one inside stardrift.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The STARDRIFT's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 12 STARDRIFT
    inline constexpr Row stardriftRows[] {
        // The top of 10.5 matches the 41-point input taper, 40 steps of 0.2625; the default 5.0
        // lies just past point 19 (4.9875), where that taper is about -0.1 dB.
        linear ("e_in", "Input", 0.0f, 10.5f, 0.01f, 5.0f, Text::number1, { TAVI_AT (stardrift.e_in), copy }),
        linear ("e_att", "Attack", 0.0f, 10.5f, 0.01f, 5.0f, Text::number1, { TAVI_AT (stardrift.e_att), copy }),
        linear ("e_rel", "Release", 0.0f, 10.5f, 0.01f, 5.0f, Text::number1, { TAVI_AT (stardrift.e_rel), copy }),
        linear ("e_out", "Output", 0.0f, 10.5f, 0.01f, 6.5f, Text::number1, { TAVI_AT (stardrift.e_out), copy }),
        choice ("e_ratio", "Ratio", "1:1|2:1|3:1|4:1|6:1|10:1|20:1|Nuke", 4, { TAVI_AT (stardrift.e_ratio), truncated }),
        toggle ("e_dethp", "Detector HP", false, { TAVI_AT (stardrift.e_dethp), on }),
        toggle ("e_emp", "Detector Emphasis", false, { TAVI_AT (stardrift.e_emp), on }),
        toggle ("e_link", "Stereo Link", false, { TAVI_AT (stardrift.e_link), on }),
        toggle ("e_ahp", "Audio HP", false, { TAVI_AT (stardrift.e_ahp), on }),
        choice ("e_dist", "Distortion", "Norm|Dist 2|Dist 3", 0, { TAVI_AT (stardrift.e_dist), truncated }),
        choice ("e_head", "Headroom", headroom, 3, { TAVI_AT (stardrift.e_head), truncated }),
        mix ("e_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable stardriftTable = kind ("STARDRIFT", stardriftRows);
}
