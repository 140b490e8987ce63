/*
 * Lists the TL-17's controls as compile-time rows, each tying a parameter to its field in the
 * bay's parameter block, and bundles them with a separate host order into one table.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The TL-17's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 23 TL-17
    inline constexpr Row tl17Rows[] {
        // Row positions matter: tl17HostOrder names rows by index, so a row inserted or moved here
        // needs that list changed too.
        choice ("u_model", "Model", "175-B|176", 0, { TAVI_AT (tl17.u_model), truncated }),
        knob ("u_in", "Input", 0.6f, Text::knobDb40, { TAVI_AT (tl17.u_in), copy }),
        knob ("u_out", "Output", 0.8f, Text::knobDb40, { TAVI_AT (tl17.u_out), copy }),
        linear ("u_att", "Attack", 0.0f, 7.0f, 0.01f, 4.0f, Text::offQuarter, { TAVI_AT (tl17.u_att), copy }),
        linear ("u_rel", "Release", 1.0f, 7.0f, 0.01f, 5.0f, Text::number2, { TAVI_AT (tl17.u_rel), copy }),
        choice ("u_pos", "Gain / Ratio", "LOW / 2:1|HI / 4:1|HI / 8:1|HI / 12:1", 0, { TAVI_AT (tl17.u_pos), truncated }),
        choice ("u_head", "Headroom", headroom, 3, { TAVI_AT (tl17.u_head), headroomDb }),
        toggle ("u_link", "SC Link", false, { TAVI_AT (tl17.u_link), on }),
        linear ("u_bal", "Balance", -10.0f, 10.0f, 0.1f, -6.0f, Text::number1, { TAVI_AT (tl17.u_bal), copy }),
        mix ("u_mix", "Mix", { TAVI_AT (mix), fraction }),
        toggle ("u_vern", "Vernier", false, { TAVI_AT (tl17.u_vern), on }),
    };

    // The layout creates "u_vern" before the balance and the mix.
    inline constexpr std::uint8_t tl17HostOrder[] { 0, 1, 2, 3, 4, 5, 6, 7, 10, 8, 9 };

    // Entry 8 of the host order is row 10, so "u_vern" comes ahead of rows 8 and 9, "u_bal" and
    // the mix.
    inline constexpr KindTable tl17Table = kind ("TL-17", tl17Rows, tl17HostOrder);
}
