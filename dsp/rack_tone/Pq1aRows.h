/*
 * Ties the PQ-1A's controls to fields of the parameter block at compile time. Rows pair an
 * identifier and label with a target, and pq1aTable gathers them under the unit's name.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The PQ-1A's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 32 PQ-1A
    inline constexpr Row pq1aRows[] {
        // The switch rows list four, seven and three options, as many as the component tables in
        // Pq1aNetwork.cpp have entries. A position added here needs its values there, or the index
        // clamp folds it onto the last one.
        linear ("pq_lfb", "LF Boost", 0.0f, 10.0f, 0.01f, 0.0f, Text::number1, { TAVI_AT (pq1a.pq_lfb), copy }),
        linear ("pq_lfa", "LF Atten", 0.0f, 10.0f, 0.01f, 0.0f, Text::number1, { TAVI_AT (pq1a.pq_lfa), copy }),
        choice ("pq_lff", "Low Freq", "20 CPS|30 CPS|60 CPS|100 CPS", 3, { TAVI_AT (pq1a.pq_lff), clamped }),
        linear ("pq_hfb", "HF Boost", 0.0f, 10.0f, 0.01f, 0.0f, Text::number1, { TAVI_AT (pq1a.pq_hfb), copy }),
        linear ("pq_hfq", "Bandwidth", 0.0f, 10.0f, 0.01f, 0.0f, Text::number1, { TAVI_AT (pq1a.pq_hfq), copy }),
        choice ("pq_hff", "High Freq", "3 KCS|4 KCS|5 KCS|8 KCS|10 KCS|12 KCS|16 KCS", 1, { TAVI_AT (pq1a.pq_hff), clamped }),
        linear ("pq_hfa", "HF Atten", 0.0f, 10.0f, 0.01f, 0.0f, Text::number1, { TAVI_AT (pq1a.pq_hfa), copy }),
        choice ("pq_hfaf", "Atten Sel", "5 KCS|10 KCS|20 KCS", 1, { TAVI_AT (pq1a.pq_hfaf), clamped }),
        toggle ("pq_in", "EQ In", true, { TAVI_AT (pq1a.pq_in), on }),
        mix ("pq_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable pq1aTable = kind ("PQ-1A", pq1aRows);
}
