/*
 * Lays out, at compile time, one row per control: an identifier, a label, a range or option list
 * and the field it targets in the parameter block, then wraps the rows in a named table. The
 * targets lie in the block's ar4 part except the last row's, which is the mix field outside it;
 * Ar4Engine::process likewise takes its mix as a separate argument.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The AR-4's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 34 AR-4
    inline constexpr Row ar4Rows[] {
        // The gain range spans the whole pot travel of ar4GainKnobPosition: -15 dB gives 0, 0 dB
        // gives 0.5 and 15 dB gives 1.
        linear ("ar_lf", "LF Gain", -15.0f, 15.0f, 0.0f, 0.0f, Text::signedDb, { TAVI_AT (ar4.ar_lf), copy }),
        linear ("ar_lmf", "LMF Gain", -15.0f, 15.0f, 0.0f, 0.0f, Text::signedDb, { TAVI_AT (ar4.ar_lmf), copy }),
        linear ("ar_hmf", "HMF Gain", -15.0f, 15.0f, 0.0f, 0.0f, Text::signedDb, { TAVI_AT (ar4.ar_hmf), copy }),
        linear ("ar_hf", "HF Gain", -15.0f, 15.0f, 0.0f, 0.0f, Text::signedDb, { TAVI_AT (ar4.ar_hf), copy }),
        // The console's frequency switches run from high to low.
        choice ("ar_lff", "LF Freq", "150 Hz|100 Hz|80 Hz|50 Hz", 2, { TAVI_AT (ar4.ar_lff), clamped }),
        choice ("ar_lmff", "LMF Freq", "2 kHz|1 kHz|500 Hz|250 Hz", 2, { TAVI_AT (ar4.ar_lmff), clamped }),
        choice ("ar_hmff", "HMF Freq", "9 kHz|7 kHz|5 kHz|3 kHz", 2, { TAVI_AT (ar4.ar_hmff), clamped }),
        choice ("ar_hff", "HF Freq", "15 kHz|12 kHz|10 kHz|8 kHz", 2, { TAVI_AT (ar4.ar_hff), clamped }),
        toggle ("ar_hp25", "HP 25 Hz", false, { TAVI_AT (ar4.ar_hp25), on }),
        toggle ("ar_hp50", "HP 50 Hz", false, { TAVI_AT (ar4.ar_hp50), on }),
        toggle ("ar_hp100", "HP 100 Hz", false, { TAVI_AT (ar4.ar_hp100), on }),
        toggle ("ar_lp15", "LP 15 kHz", false, { TAVI_AT (ar4.ar_lp15), on }),
        toggle ("ar_lp12", "LP 12 kHz", false, { TAVI_AT (ar4.ar_lp12), on }),
        toggle ("ar_lp9", "LP 9 kHz", false, { TAVI_AT (ar4.ar_lp9), on }),
        linear ("ar_out", "Output", -24.0f, 12.0f, 0.0f, 0.0f, Text::signedDb, { TAVI_AT (ar4.ar_out), copy }),
        toggle ("ar_phase", "Phase", false, { TAVI_AT (ar4.ar_phase), on }),
        toggle ("ar_in", "EQ In", true, { TAVI_AT (ar4.ar_in), on }),
        mix ("ar_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    inline constexpr KindTable ar4Table = kind ("AR-4", ar4Rows);
}
