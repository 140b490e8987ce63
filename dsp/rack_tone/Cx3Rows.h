/*
 * Describes the CX-3's nine parameters as compile-time rows, each tying an id and label to its
 * default and to the field it fills, and wraps them in one table. The mix row targets the block's
 * own mix, not a cx3 field.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The CX-3's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 39 CX-3
    inline constexpr Row cx3Rows[] {
        // The default of 0.5 is entry 50 of cx3AmountTable, 0 dB.
        linear ("cx_amb", "Ambience", 0.0f, 1.0f, 0.001f, 0.5f, Text::cxAmount, { TAVI_AT (cx3.cx_amb), copy }),
        linear ("cx_voice", "Voice", 0.0f, 1.0f, 0.001f, 0.5f, Text::cxAmount, { TAVI_AT (cx3.cx_voice), copy }),
        linear ("cx_rev", "Voice Reverb", 0.0f, 1.0f, 0.001f, 0.5f, Text::cxAmount, { TAVI_AT (cx3.cx_rev), copy }),
        choice ("cx_ambm", "Ambience Mode", cx3Modes, 0, { TAVI_AT (cx3.solo[0]), cx3Mode }),
        choice ("cx_voicem", "Voice Mode", cx3Modes, 0, { TAVI_AT (cx3.solo[1]), cx3Mode }),
        choice ("cx_revm", "Voice Reverb Mode", cx3Modes, 0, { TAVI_AT (cx3.solo[2]), cx3Mode }),
        toggle ("cx_stereo", "Stereo", false, { TAVI_AT (cx3.cx_stereo), on }),
        linear ("cx_out", "Output", -24.0f, 24.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (cx3.cx_out), copy }),
        mix ("cx_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable cx3Table = kind ("CX-3", cx3Rows);
}
