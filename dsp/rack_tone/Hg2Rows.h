/*
 * Declares the HG-2's controls as compile-time rows, pairing an id and label with a default, a
 * target field and the conversion used to fill it, then wraps them in one table. The mix row alone
 * targets a field outside the block's hg2 member.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The HG-2's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 42 HG-2
    inline constexpr Row hg2Rows[] {
        // Ranges must stay within the fitted tapers: Density -100..100 becomes (density + 100) /
        // 5, so its default 0 lands on entry 20 of 0..40. Choice defaults count from zero, so 1
        // means Flat or Norm, and reordering the options would change what an index selects.
        linear ("hg_pent", "Pentode", 0.0f, 100.0f, 0.1f, 50.0f, Text::integer, { TAVI_AT (hg2.hg_pent), copy }),
        linear ("hg_tri", "Triode", 0.0f, 100.0f, 0.1f, 50.0f, Text::integer, { TAVI_AT (hg2.hg_tri), copy }),
        toggle ("hg_satin", "Saturation In", false, { TAVI_AT (hg2.hg_satin), on }),
        linear ("hg_sat", "Saturation", 0.0f, 100.0f, 0.1f, 50.0f, Text::integer, { TAVI_AT (hg2.hg_sat), copy }),
        choice ("hg_satf", "Saturation Freq", "Low|Flat|High", 1, { TAVI_AT (hg2.hg_satf), clamped }),
        toggle ("hg_alt", "Alt", false, { TAVI_AT (hg2.hg_alt), on }),
        toggle ("hg_airin", "Air In", false, { TAVI_AT (hg2.hg_airin), on }),
        linear ("hg_air", "Air", 0.0f, 100.0f, 0.1f, 50.0f, Text::integer, { TAVI_AT (hg2.hg_air), copy }),
        choice ("hg_cal", "Cal", "Dark|Norm|Bright", 1, { TAVI_AT (hg2.hg_cal), clamped }),
        linear ("hg_dens", "Density", -100.0f, 100.0f, 0.1f, 0.0f, Text::integer, { TAVI_AT (hg2.hg_dens), copy }),
        linear ("hg_in", "Input", -12.0f, 12.0f, 0.1f, 0.0f, Text::signedDbAbove05, { TAVI_AT (hg2.hg_in), copy }),
        linear ("hg_out", "Output", 0.0f, 100.0f, 0.1f, 50.0f, Text::integer, { TAVI_AT (hg2.hg_out), copy }),   // 0..100, not dB
        mix ("hg_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // Being constexpr, this needs the complete row array defined ahead of it.
    inline constexpr KindTable hg2Table = kind ("HG-2", hg2Rows);
}
