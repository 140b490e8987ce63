/*
 * Ties each control's id, label and default to the field it fills and the conversion used, then
 * gathers the rows into one compile-time table; the mix row alone targets a field outside `mq4`.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The MQ-4's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 18 MQ-4
    inline constexpr Row mq4Rows[] {
        // The default 0.5 is knob step floor (0.5 x 20 + 0.5) = 10, where a band's weight is 0, so
        // the five bands start out adding nothing.
        knob ("q_sub", "Sub", 0.5f, Text::qBandGain, { TAVI_AT (mq4.q_sub), copy }),
        knob ("q_40", "40 Hz", 0.5f, Text::qBandGain, { TAVI_AT (mq4.q_40), copy }),
        knob ("q_160", "160 Hz", 0.5f, Text::qBandGain, { TAVI_AT (mq4.q_160), copy }),
        knob ("q_650", "650 Hz", 0.5f, Text::qBandGain, { TAVI_AT (mq4.q_650), copy }),
        knob ("q_2k5", "2.5 kHz", 0.5f, Text::qBandGain, { TAVI_AT (mq4.q_2k5), copy }),
        knob ("q_air", "Air Gain", 0.0f, Text::qAir, { TAVI_AT (mq4.q_air), copy }),
        choice ("q_airf", "Air Band", "Off|2.5 kHz|5 kHz|10 kHz|20 kHz|40 kHz", 0, { TAVI_AT (mq4.q_airf), truncated }),
        knob ("q_trim", "Level Trim", 1.0f, Text::knobDb24, { TAVI_AT (mq4.q_trim), copy }),
        toggle ("q_in", "EQ In", true, { TAVI_AT (mq4.q_in), on }),
        mix ("q_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // Takes the array without a separate count, so a row added above needs no change here.
    inline constexpr KindTable mq4Table = kind ("MQ-4", mq4Rows);
}
