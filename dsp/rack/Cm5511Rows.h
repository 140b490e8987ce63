/*
 * Describes the parameters of one rack unit as a compile-time array of rows, each giving an id, a
 * label, a value list or range where needed, and a target field paired with the conversion that
 * fills it. The array and the unit's display name then form the single table exported for this
 * kind.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The CM-5511's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 43 CM-5511
    inline constexpr Row cm5511Rows[] {
        // The number after a choice's list is a zero-based index, as the 0 on "Threshold" shows: 2
        // here means "3", and 3 on "Headroom" means 16. Reordering a list therefore shifts its
        // default.
        choice ("cm_inp", "Input", "1|2|3|4|5", 2, { TAVI_AT (cm5511.cm_inp), clamped }),
        choice ("cm_thr", "Threshold", cm5511Thresholds, 0, { TAVI_AT (cm5511.cm_thr), clamped }),
        choice ("cm_att", "Attack", cm5511Speeds, 0, { TAVI_AT (cm5511.cm_att), clamped }),
        choice ("cm_rel", "Release", cm5511Speeds, 4, { TAVI_AT (cm5511.cm_rel), clamped }),
        choice ("cm_ratio", "Ratio", "2:1|3:1|4:1|6:1|10:1", 2, { TAVI_AT (cm5511.cm_ratio), clamped }),
        choice ("cm_out", "Output", cm5511Outputs, 9, { TAVI_AT (cm5511.cm_out), clamped }),
        choice ("cm_scf", "SC Filter", "Off|1|2", 2, { TAVI_AT (cm5511.cm_scf), clamped }),
        toggle ("cm_link", "SC Link", true, { TAVI_AT (cm5511.cm_link), on }),
        toggle ("cm_ms", "M-S", false, { TAVI_AT (cm5511.cm_ms), on }),
        linear ("cm_fold", "Mono Fold", 0.0f, 200.0f, 0.1f, 0.0f, Text::hzOrOff, { TAVI_AT (cm5511.cm_fold), offBelow20Hz }),
        linear ("cm_gain", "Gain", -12.0f, 12.0f, 0.1f, 0.0f, Text::signedDbAbove05, { TAVI_AT (cm5511.cm_gain), copy }),
        toggle ("cm_sat", "Saturator", false, { TAVI_AT (cm5511.cm_sat), on }),
        percent ("cm_shape", "Shape", 0.0f, 100.0f, 0.1f, 50.0f, { TAVI_AT (cm5511.cm_shape), copy }),
        choice ("cm_head", "Headroom", "4|8|12|16|20|24|28", 3, { TAVI_AT (cm5511.cm_head), clamped }),
        mix ("cm_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable cm5511Table = kind ("CM-5511", cm5511Rows);
}
