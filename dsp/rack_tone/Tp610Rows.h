/*
 * Ties each 610 control to its default and to the Tp610Params field it fills, except the mix,
 * whose field lies outside that struct. The two channels' input gains share gainStep and their
 * levels share trim, so the rows of each pair are gated by the channel that the model row selects.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The 610's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 24 610
    inline constexpr Row tp610Rows[] {
        // The frequency rows store a remapped index: the low default of 100 Hz (choice 1) arrives
        // as 2, the high default of 10 kHz (choice 2) as 1. The level defaults are the knob
        // positions where each model's level table reads 0 dB, so a changed table needs its
        // default changed with it.
        choice ("z_model", "Model", "610-A|610-B", 0, { TAVI_AT (tp610.z_model), on }),   // first: the gated rows below read it
        choice ("z_input", "Input", "Line|Mic 2.0k|Mic 500", 0, { TAVI_AT (tp610.z_input), clamped }),
        toggle ("z_pad", "Pad", false, { TAVI_AT (tp610.z_pad), on }),
        choice ("z_gaina", "A Input Gain", "Lo|Off|Hi", 2, { TAVI_AT (tp610.gainStep), truncated, channelA }),
        choice ("z_gainb", "B Input Gain", "-10 dB|-5 dB|0 dB|+5 dB|+10 dB", 2,
                { TAVI_AT (tp610.gainStep), truncated, channelB }),
        toggle ("z_phase", "Polarity", false, { TAVI_AT (tp610.z_phase), on }),
        choice ("z_loa", "A Low EQ", "-6 dB|0 dB|+6 dB", 1, { TAVI_AT (tp610.z_loa), truncated }),
        choice ("z_hia", "A High EQ", "-6 dB|0 dB|+3 dB|+6 dB", 1, { TAVI_AT (tp610.z_hia), truncated }),
        choice ("z_lof", "B Lo EQ Freq", "70 Hz|100 Hz|200 Hz", 1, { TAVI_AT (tp610.z_lof), tp610FrequencyIndex }),
        choice ("z_lo", "B Lo EQ Gain", tp610BandGains, 5, { TAVI_AT (tp610.z_lo), truncated }),
        choice ("z_hif", "B Hi EQ Freq", "4.5 kHz|7 kHz|10 kHz", 2, { TAVI_AT (tp610.z_hif), tp610FrequencyIndex }),
        choice ("z_hi", "B Hi EQ Gain", tp610BandGains, 5, { TAVI_AT (tp610.z_hi), truncated }),
        knob ("z_la", "A Level", 0.380585f, Text::zLa, { TAVI_AT (tp610.trim), copy, channelA }),
        knob ("z_lb", "B Level", 0.604889f, Text::tenths, { TAVI_AT (tp610.trim), copy, channelB }),
        knob ("z_out", "Output", 0.5f, Text::zOut, { TAVI_AT (tp610.z_out), copy }),
        mix ("z_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable tp610Table = kind ("610", tp610Rows);
}
