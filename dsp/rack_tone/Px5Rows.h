/*
 * Lists the rows that tie each PX-5 control to its place in the bay's parameter block: suffix,
 * label, range or choices, default and target field. One macro writes the nine rows of an
 * equaliser section and is expanded three times, for the main, mid and side banks, so the three
 * stay alike. The rows shared by the whole module follow, and the finished array is wrapped in a
 * kind table.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The PX-5's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // One PX-5 equaliser section: the plain (or stereo) one, the mid or the side.
#define TAVI_PX5_SECTION(prefix, words, bank)                                                                                    \
    linear (prefix "lfb", words "LF Boost", 0.0f, 1.0f, 0.001f, 0.0f, Text::tenths, { TAVI_AT (px5.bank.lfb), copy }),           \
        linear (prefix "lfa", words "LF Atten", 0.0f, 1.0f, 0.001f, 0.0f, Text::tenths, { TAVI_AT (px5.bank.lfa), copy }),       \
        choice (prefix "lff", words "Low Freq", "30 Hz|60 Hz|100 Hz", 1, { TAVI_AT (px5.bank.lff), clamped }),                   \
        linear (prefix "hfb", words "HF Boost", 0.0f, 1.0f, 0.001f, 0.0f, Text::tenths, { TAVI_AT (px5.bank.hfb), copy }),       \
        linear (prefix "hfq", words "HF Bandwidth", 0.0f, 1.0f, 0.001f, 0.5f, Text::tenths, { TAVI_AT (px5.bank.hfq), copy }),   \
        choice (prefix "hff", words "High Freq", "3 kHz|4 kHz|5 kHz|6 kHz|8 kHz|10 kHz|16 kHz", 3,                               \
                { TAVI_AT (px5.bank.hff), clamped }),                                                                            \
        linear (prefix "hfa", words "HF Atten", 0.0f, 1.0f, 0.001f, 0.0f, Text::tenths, { TAVI_AT (px5.bank.hfa), copy }),       \
        choice (prefix "hfaf", words "HF Atten Freq", "10 kHz|15 kHz|20 kHz", 1, { TAVI_AT (px5.bank.hfaf), clamped }),          \
        linear (prefix "pad", words "Pad", -20.0f, 0.0f, 0.1f, 0.0f, Text::db, { TAVI_AT (px5.bank.pad), copy })

    // 40 PX-5
    inline constexpr Row px5Rows[] {
        // Adjacent literals join, so "px_m" with "lfb" gives "px_mlfb"; the third argument becomes
        // the member name, as in px5.mid.lfb. The choice labels must keep the order of the
        // frequency tables they index: default 3 of High Freq is 6 kHz, as is px5HighFreqHz[3].
        TAVI_PX5_SECTION ("px_", "", main),
        TAVI_PX5_SECTION ("px_m", "Mid ", mid),
        TAVI_PX5_SECTION ("px_s", "Side ", side),
        choice ("px_ms", "Mid Side", "Normal|Mid|Side", 0, { TAVI_AT (px5.px_ms), clamped }),
        toggle ("px_analog", "Analog", true, { TAVI_AT (px5.px_analog), on }),
        toggle ("px_in", "EQ In", true, { TAVI_AT (px5.px_in), on }),
        mix ("px_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

#undef TAVI_PX5_SECTION

    inline constexpr KindTable px5Table = kind ("PX-5", px5Rows);
}
