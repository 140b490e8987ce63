/*
 * Ties each DL-88 control to the parameter field it fills: a row gives the control's id, label,
 * range and default, then the target field and the conversion used on the way. Percent rows are
 * written in percent but land as fractions, so the IR Blend default of 19 reaches the engine as
 * 0.19. The last row is the exception in its target: it writes the bay's shared mix, not a field
 * of the dl88 block.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The DL-88's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 27 DL-88
    inline constexpr Row dl88Rows[] {
        // Held in decibels: Dl88Engine::process turns it into a gain with 10^(dB / 20), so the
        // default of -7.3 plays the input at about 0.43.
        linear ("y_in", "Input", -24.0f, 24.0f, 0.1f, -7.3f, Text::signedDbAbove05, { TAVI_AT (dl88.y_in), copy }),
        linear ("y_out", "Output", -24.0f, 24.0f, 0.1f, 14.2f, Text::signedDbAbove05, { TAVI_AT (dl88.y_out), copy }),
        integer ("y_ir", "IR", 1, 126, 45, { TAVI_AT (dl88.y_ir), nearestEven }),   // the embedded set holds 126 responses
        percent ("y_blend", "IR Blend", 0.0f, 100.0f, 0.1f, 19.0f, { TAVI_AT (dl88.y_blend), fraction }),
        percent ("y_harm", "Harmonics", 0.0f, 100.0f, 0.1f, 55.0f, { TAVI_AT (dl88.y_harm), fraction }),
        linear ("y_lf", "LF Tilt", -12.0f, 12.0f, 0.1f, 0.0f, Text::signedDbAbove05, { TAVI_AT (dl88.y_lf), copy }),
        linear ("y_hf", "HF Tilt", -12.0f, 12.0f, 0.1f, 7.3f, Text::signedDbAbove05, { TAVI_AT (dl88.y_hf), copy }),
        toggle ("y_sat", "Saturate", true, { TAVI_AT (dl88.y_sat), on }),
        toggle ("y_dirt", "Dirt", true, { TAVI_AT (dl88.y_dirt), on }),
        percent ("y_dirtlv", "Dirt Level", 0.0f, 99.0f, 0.1f, 20.0f, { TAVI_AT (dl88.y_dirtlv), fraction }),
        toggle ("y_deg", "Degrade", true, { TAVI_AT (dl88.y_deg), on }),
        toggle ("y_lim", "Limit", true, { TAVI_AT (dl88.y_lim), on }),
        toggle ("y_hum", "Hum", true, { TAVI_AT (dl88.y_hum), on }),
        linear ("y_humv", "Hum Level", -40.0f, 10.0f, 0.1f, -4.8f, Text::signedDbAbove05, { TAVI_AT (dl88.y_humv), copy }),
        toggle ("y_hiss", "Hiss", false, { TAVI_AT (dl88.y_hiss), on }),
        linear ("y_hissv", "Hiss Level", -40.0f, 10.0f, 0.1f, -10.6f, Text::signedDbAbove05, { TAVI_AT (dl88.y_hissv), copy }),
        toggle ("y_mono", "Mono", false, { TAVI_AT (dl88.y_mono), on }),
        mix ("y_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // Being constexpr, the table is built at compile time and needs no set-up call before use.
    inline constexpr KindTable dl88Table = kind ("DL-88", dl88Rows);
}
