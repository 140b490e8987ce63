/*
 * Ties each MG-4 control to its field in the bay's parameter block, with its label, default and
 * display text, then wraps the rows into the kind's table. The Mix row writes the slot's own
 * `mix`, outside the mg4 block.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The MG-4's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 20 MG-4
    inline constexpr Row mg4Rows[] {
        // The shift rows are two-position choices stored as bools, with index 1 as on, so Low, Mid
        // and Air start shifted and High does not. Input and Output span -20 to 20 dB, the range
        // Mg4Engine::setTargets clamps to; widening a row alone would leave the extra travel
        // without effect.
        knob ("g_low", "Low", 0.5f, Text::tenths2, { TAVI_AT (mg4.g_low), copy }),
        knob ("g_mid", "Mid", 0.5f, Text::tenths2, { TAVI_AT (mg4.g_mid), copy }),
        knob ("g_high", "High", 0.5f, Text::tenths2, { TAVI_AT (mg4.g_high), copy }),
        knob ("g_air", "Air", 0.5f, Text::tenths2, { TAVI_AT (mg4.g_air), copy }),
        choice ("g_lsh", "Low Shift", "80 Hz|150 Hz", 1, { TAVI_AT (mg4.g_lsh), on }),
        choice ("g_msh", "Mid Shift", "Flat|Full", 1, { TAVI_AT (mg4.g_msh), on }),
        choice ("g_hsh", "High Shift", "Smooth|Sharp", 0, { TAVI_AT (mg4.g_hsh), on }),
        choice ("g_ash", "Air Shift", "Off|On", 1, { TAVI_AT (mg4.g_ash), on }),
        knob ("g_cal", "Calibration", 0.5f, Text::tenths2, { TAVI_AT (mg4.g_cal), copy }),
        knob ("g_agg", "Aggression", 0.0f, Text::tenths2, { TAVI_AT (mg4.g_agg), copy }),
        knob ("g_tc", "Tube Comp", 0.5f, Text::square, { TAVI_AT (mg4.g_tc), copy }),
        knob ("g_bl", "Tube Blend", 0.0f, Text::knobPercent, { TAVI_AT (mg4.g_bl), copy }),
        linear ("g_in", "Input", -20.0f, 20.0f, 0.1f, 0.0f, Text::none, { TAVI_AT (mg4.g_in), copy }),
        linear ("g_out", "Output", -20.0f, 20.0f, 0.1f, 0.0f, Text::none, { TAVI_AT (mg4.g_out), copy }),
        knob ("g_trim", "Trim", 1.0f, Text::tenths2, { TAVI_AT (mg4.g_trim), copy }),
        mix ("g_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable mg4Table = kind ("MG-4", mg4Rows);
}
