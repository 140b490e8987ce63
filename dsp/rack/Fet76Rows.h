/*
 * Binds nine controls to their fields in a bay's parameter block at compile time: each row pairs a
 * suffix and a label with a target and the conversion applied on the way there, and the table
 * built from the rows carries the unit's name.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The FET 76's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 9 FET 76
    inline constexpr Row fet76Rows[] {
        // The six names keep the order of fet76Models, because the choice is stored as a
        // whole-number position.
        choice ("f_model", "Model", "Rev A|Rev E|AE|Classic|LN Legacy|SE Legacy", 1, { TAVI_AT (fet76.f_model), truncated }),
        knob ("f_in", "Input", 0.4f, Text::faderDb, { TAVI_AT (fet76.f_in), copy }),
        knob ("f_out", "Output", 0.5f, Text::faderDb, { TAVI_AT (fet76.f_out), copy }),
        linear ("f_att", "Attack", 0.0f, 7.0f, 0.01f, 4.0f, Text::offOrAtLeastOne, { TAVI_AT (fet76.f_att), copy }),
        linear ("f_rel", "Release", 1.0f, 7.0f, 0.01f, 4.0f, Text::number1, { TAVI_AT (fet76.f_rel), copy }),
        choice ("f_ratio", "Ratio", "1st|2nd|3rd|4th|5th", 0, { TAVI_AT (fet76.f_ratio), truncated }),
        choice ("f_head", "Headroom", headroom, 3, { TAVI_AT (fet76.f_head), headroomDb }),
        toggle ("f_sc", "SC Filter", false, { TAVI_AT (fet76.f_sc), on }),
        mix ("f_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable fet76Table = kind ("FET 76", fet76Rows);
}
