/*
 * Binds each control of one rack unit to its default and to the field it fills: a row pairs a
 * parameter suffix and label with a destination in the bay's parameter block and the conversion
 * applied on the way. Choices hand over a clamped position in their option list, so reordering the
 * options changes what a stored value selects.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The AX-102's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 29 AX-102
    inline constexpr Row ax102Rows[] {
        // The number after the options is the default's position, counted from 0, so 1 is "Repro"
        // here.
        choice ("l_path", "Path", "Sync|Repro|Input|Thru", 1, { TAVI_AT (ax102.l_path), clamped }),
        choice ("l_ips", "Speed", "3.75 IPS|7.5 IPS|15 IPS|30 IPS", 2, { TAVI_AT (ax102.l_ips), clamped }),
        choice ("l_tape", "Tape", "250|456|900|GP9", 1, { TAVI_AT (ax102.l_tape), clamped }),
        choice ("l_cal", "Cal Level", "+3 dB|+6 dB|+7.5 dB|+9 dB", 1, { TAVI_AT (ax102.l_cal), clamped }),
        choice ("l_width", "Head Width", "1/4 in|1/2 in|1 in", 1, { TAVI_AT (ax102.l_width), clamped }),
        choice ("l_emph", "EQ", "NAB|CCIR", 0, { TAVI_AT (ax102.l_emph), on }),
        toggle ("l_autogain", "Auto Gain", true, { TAVI_AT (ax102.l_autogain), on }),
        knob ("l_rec", "Rec Level", 0.63501f, Text::lRec, { TAVI_AT (ax102.l_rec), copy }),
        knob ("l_repro", "Repro Level", 0.827545f, Text::lRepro, { TAVI_AT (ax102.l_repro), copy }),
        toggle ("l_xtalk", "Crosstalk", true, { TAVI_AT (ax102.l_xtalk), on }),
        toggle ("l_wf", "Wow & Flutter", true, { TAVI_AT (ax102.l_wf), on }),
        toggle ("l_hiss", "Hiss & Hum", false, { TAVI_AT (ax102.l_hiss), on }),
        toggle ("l_xfmr", "Transformer", true, { TAVI_AT (ax102.l_xfmr), on }),
        mix ("l_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // The last row, the mix, fills the block's own field instead of one under ax102.
    inline constexpr KindTable ax102Table = kind ("AX-102", ax102Rows);
}
