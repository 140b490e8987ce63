/*
 * Declares the VS-212's host-facing parameters as a constexpr array, each row tying an id, a label
 * and a default to the offset of the field it fills. The array is then wrapped with the display
 * name into one table.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The VS-212's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 21 VS-212
    inline constexpr Row vs212Rows[] {
        choice ("p_model", "Model", "Vision|Legacy", 0, { TAVI_AT (vs212.p_model), on }),
        choice ("p_input", "Input", "Line|Mic", 0, { TAVI_AT (vs212.p_input), on }),
        knob ("p_mic", "Mic Gain", 0.6f, Text::pMic, { TAVI_AT (vs212.p_mic), copy }),
        knob ("p_line", "Line Gain", 0.0f, Text::pLine, { TAVI_AT (vs212.p_line), copy }),
        toggle ("p_pad", "Pad", false, { TAVI_AT (vs212.p_pad), on }),
        toggle ("p_phase", "Phase", false, { TAVI_AT (vs212.p_phase), on }),
        toggle ("p_cut", "Cut 50 Hz", false, { TAVI_AT (vs212.p_cut), on }),
        linear ("p_out", "Output", -24.0f, 12.0f, 0.01f, 0.0f, Text::none, { TAVI_AT (vs212.p_out), copy }),
        mix ("p_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // The last row fills the shared mix field, while the others write inside vs212.
    inline constexpr KindTable vs212Table = kind ("VS-212", vs212Rows);
}
