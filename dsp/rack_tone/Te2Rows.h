/*
 * Compile-time rows tie each TE-2 control to the field it fills: the parameter suffix, the shown
 * name, the range or choice list, a starting value, the text style and how the value is written.
 * The three mid-section choice lists have 5, 11 and 5 entries, the same lengths as the centre
 * frequency tables in Te2Network.h, so list and table must change together. te2Table then wraps
 * the finished array under the kind's shown name.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The TE-2's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 37 TE-2
    inline constexpr Row te2Rows[] {
        // Each row names its target field, since the row order differs from Te2Params: HF
        // Bandwidth precedes HF Boost here and follows it there. The last row writes the slot's
        // shared mix, outside the te2 block.
        linear ("te_lfb", "LF Boost", 0.0f, 1.0f, 0.0f, 0.0f, Text::teLowTable, { TAVI_AT (te2.te_lfb), copy }),
        linear ("te_lfa", "LF Atten", 0.0f, 1.0f, 0.0f, 0.0f, Text::teLowTable, { TAVI_AT (te2.te_lfa), copy }),
        choice ("te_lff", "Low Freq", "20 Hz|30 Hz|60 Hz|100 Hz", 1, { TAVI_AT (te2.te_lff), clamped }),
        linear ("te_hfq", "HF Bandwidth", 0.0f, 1.0f, 0.0f, 0.0f, Text::teLowTable, { TAVI_AT (te2.te_hfq), copy }),
        linear ("te_hfb", "HF Boost", 0.0f, 1.0f, 0.0f, 0.0f, Text::teLowTable, { TAVI_AT (te2.te_hfb), copy }),
        choice ("te_hff", "High Freq", "1 kHz|1.5 kHz|2 kHz|3 kHz|4 kHz|5 kHz|8 kHz|10 kHz|12 kHz|16 kHz", 4,
                { TAVI_AT (te2.te_hff), clamped }),
        linear ("te_hfa", "HF Atten", 0.0f, 1.0f, 0.0f, 0.0f, Text::teLowTable, { TAVI_AT (te2.te_hfa), copy }),
        choice ("te_hfaf", "HF Atten Sel", "5 kHz|10 kHz|20 kHz", 1, { TAVI_AT (te2.te_hfaf), clamped }),
        linear ("te_pout", "PE Output", 0.0f, 1.0f, 0.0f, 0.5f, Text::te2PeOutput, { TAVI_AT (te2.te_pout), copy }),
        toggle ("te_pin", "PE In", true, { TAVI_AT (te2.te_pin), on }),
        linear ("te_mlp", "Low Peak", 0.0f, 1.0f, 0.0f, 0.0f, Text::teHighTable, { TAVI_AT (te2.te_mlp), copy }),
        choice ("te_mlf", "ME Low Freq", "0.2 kHz|0.3 kHz|0.5 kHz|0.7 kHz|1 kHz", 2, { TAVI_AT (te2.te_mlf), clamped }),
        linear ("te_mdip", "Mid Dip", 0.0f, 1.0f, 0.0f, 0.0f, Text::teHighTable, { TAVI_AT (te2.te_mdip), copy }),
        choice ("te_mmf", "ME Mid Freq", "0.2 kHz|0.3 kHz|0.5 kHz|0.7 kHz|1 kHz|1.5 kHz|2 kHz|3 kHz|4 kHz|5 kHz|7 kHz", 5,
                { TAVI_AT (te2.te_mmf), clamped }),
        linear ("te_mhp", "High Peak", 0.0f, 1.0f, 0.0f, 0.0f, Text::teHighTable, { TAVI_AT (te2.te_mhp), copy }),
        choice ("te_mhf", "ME High Freq", "1.5 kHz|2 kHz|3 kHz|4 kHz|5 kHz", 2, { TAVI_AT (te2.te_mhf), clamped }),
        linear ("te_mout", "ME Output", 0.0f, 1.0f, 0.0f, 0.5f, Text::te2MeOutput, { TAVI_AT (te2.te_mout), copy }),
        toggle ("te_min", "ME In", true, { TAVI_AT (te2.te_min), on }),
        mix ("te_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // Takes the whole array, so a row added above joins the table without a count to update.
    inline constexpr KindTable te2Table = kind ("TE-2", te2Rows);
}
