/*
 * Describes the compressor's controls as compile-time rows, each pairing an id, a label and, where
 * given, a range or choices with the parameter-block member it fills and the conversion applied on
 * the way. One macro writes the rows of both channels, so they differ only in their digit; the
 * unit-wide rows follow once. Mix goes to the block's own mix member, not into dualComp. Choice
 * texts are positional: mode 2 is "Comp 2", so reordering them would select other fitted data.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The Dual Comp's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // One channel of the Dual Comp.
#define TAVI_DUAL_COMP_CHANNEL(n, field)                                                                                         \
    knob ("d_in" n, "Ch" n " Input", 0.5f, Text::dIn, { TAVI_AT (dualComp.d_in##field), copy }),                                 \
        choice ("d_mode" n, "Ch" n " Mode", "Out|Comp 1|Comp 2|Limit", 2, { TAVI_AT (dualComp.d_mode##field), truncated }),      \
        choice ("d_sc" n, "Ch" n " SC HPF", "Off|40 Hz|80 Hz|120 Hz|200 Hz|320 Hz", 0,                                           \
                { TAVI_AT (dualComp.d_sc##field), truncated }),                                                                  \
        knob ("d_out" n, "Ch" n " Output", 0.5f, Text::dOut, { TAVI_AT (dualComp.d_out##field), copy }),                         \
        linear ("d_att" n, "Ch" n " Attack", 1.0f, 11.0f, 1.0f, 4.0f, Text::integer, { TAVI_AT (dualComp.d_att##field), copy }), \
        linear ("d_rel" n, "Ch" n " Release", 1.0f, 11.0f, 0.01f, 5.08f, Text::number1,                                          \
                { TAVI_AT (dualComp.d_rel##field), copy })

    // 11 Dual Comp
    inline constexpr Row dualCompRows[] {
        // The string is joined into ids and labels, the bare digit pasted into member names:
        // "d_in1" fills dualComp.d_in1. Both must agree, or one channel's knob would drive the
        // other.
        TAVI_DUAL_COMP_CHANNEL ("1", 1),
        TAVI_DUAL_COMP_CHANNEL ("2", 2),
        toggle ("d_link", "Link", true, { TAVI_AT (dualComp.d_link), on }),
        choice ("d_ms", "Stereo Mode", "Left / Right|Mid / Side", 0, { TAVI_AT (dualComp.d_ms), on }),
        percent ("d_width", "Width", 0.0f, 200.0f, 0.1f, 100.0f, { TAVI_AT (dualComp.d_width), fraction }),
        mix ("d_mix", "Mix", { TAVI_AT (mix), fraction }),
        toggle ("d_analog", "Analog", true, { TAVI_AT (dualComp.d_analog), on }),
        toggle ("d_auto", "Auto Gain", false, { TAVI_AT (dualComp.d_auto), on }),
    };

#undef TAVI_DUAL_COMP_CHANNEL

    // Takes the whole array, so a new row needs no count changed here.
    inline constexpr KindTable dualCompTable = kind ("Dual Comp", dualCompRows);
}
