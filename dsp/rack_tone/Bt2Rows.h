/*
 * Declares at compile time the ten controls of the BT-2 and where each one's value lands in the
 * bay's parameter block. TAVI_AT names the target field, so row order need not match the struct:
 * bt_xfmr comes before bt_out here but after it in Bt2Params.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The BT-2's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 41 BT-2
    inline constexpr Row bt2Rows[] {
        // Percent rows go through fraction, so a knob at 50 arrives as 0.5, the 0..1 scale
        // bt2BeautyAxis takes; the dB rows are copied unscaled.
        linear ("bt_beauty", "Beauty", 0.0f, 100.0f, 0.1f, 0.0f, Text::integer, { TAVI_AT (bt2.bt_beauty), fraction }),
        linear ("bt_beast", "Beast", 0.0f, 100.0f, 0.1f, 0.0f, Text::integer, { TAVI_AT (bt2.bt_beast), fraction }),
        choice ("bt_type", "Beast Type", "Type A|Type B", 0, { TAVI_AT (bt2.bt_type), clamped }),
        linear ("bt_pre", "Tone Pre", -9.0f, 9.0f, 0.1f, 0.0f, Text::signedDbAbove05, { TAVI_AT (bt2.bt_pre), copy }),
        linear ("bt_post", "Tone Post", -9.0f, 9.0f, 0.1f, 0.0f, Text::signedDbAbove05, { TAVI_AT (bt2.bt_post), copy }),
        linear ("bt_relief", "Bass Relief", 0.0f, 100.0f, 0.1f, 0.0f, Text::integer, { TAVI_AT (bt2.bt_relief), fraction }),
        linear ("bt_sens", "Sensitivity", -12.0f, 12.0f, 0.1f, 0.0f, Text::signedDbAbove05, { TAVI_AT (bt2.bt_sens), copy }),
        toggle ("bt_xfmr", "Transformer", true, { TAVI_AT (bt2.bt_xfmr), on }),
        linear ("bt_out", "Out", -18.0f, 18.0f, 0.1f, 0.0f, Text::signedDbAbove05, { TAVI_AT (bt2.bt_out), copy }),
        mix ("bt_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // The mix row writes the block's own mix field, not one inside bt2.
    inline constexpr KindTable bt2Table = kind ("BT-2", bt2Rows);
}
