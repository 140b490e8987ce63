/*
 * Describes each DS-1 control as constant data and gathers the rows into one table for the kind. A
 * row joins a control's name, range and display text to the field it fills and the conversion used
 * on the way. All but the mix land in the ds1 share; the mix goes to a field outside it, and
 * ds1Process takes it as a separate argument.
 */
#pragma once

#include "dsp/rack/BayParamRows.h"

/** The DS-1's bay parameters (BayParamTable.h), in the order of `bayParamSuffixes`, and its
    table. */
namespace bayrows
{
    // 38 DS-1
    inline constexpr Row ds1Rows[] {
        // The numbers run lowest, highest, step, default: -90 to 0 dB in steps of 0.1, starting at
        // -36. A centred row puts its mid-travel value before the default, so the high-pass has
        // 6325 at half travel but starts at 7000.
        linear ("ds_thr", "Threshold", -90.0f, 0.0f, 0.1f, -36.0f, Text::signedDb, { TAVI_AT (ds1.ds_thr), copy }),
        linear ("ds_range", "Range", 0.0f, 24.0f, 0.1f, 6.0f, Text::signedDb, { TAVI_AT (ds1.ds_range), copy }),
        choice ("ds_mode", "Mode", "Single Vocal|Allround", 0, { TAVI_AT (ds1.ds_mode), on }),
        choice ("ds_band", "Band", "Wide Band|Split Band", 0, { TAVI_AT (ds1.ds_band), on }),
        // Half of the knob's travel covers 2 to 6.3 kHz, where sibilance usually sits.
        centred ("ds_hp", "High-Pass", 2000.0f, 20000.0f, 1.0f, 6325.0f, 7000.0f, Text::freqKhz1, { TAVI_AT (ds1.ds_hp), copy }),
        centred ("ds_lp", "Low-Pass", 2000.0f, 20000.0f, 1.0f, 6325.0f, 14000.0f, Text::freqKhz1, { TAVI_AT (ds1.ds_lp), copy }),
        percent ("ds_link", "Stereo Link", 0.0f, 100.0f, 1.0f, 100.0f, { TAVI_AT (ds1.ds_link), fraction }),
        linear ("ds_look", "Lookahead", 0.0f, 15.0f, 0.1f, 12.0f, Text::ms1, { TAVI_AT (ds1.ds_look), copy }),
        toggle ("ds_lookon", "Lookahead On", true, { TAVI_AT (ds1.ds_lookon), on }),
        linear ("ds_in", "Input", -24.0f, 24.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (ds1.ds_in), copy }),
        linear ("ds_out", "Output", -24.0f, 24.0f, 0.1f, 0.0f, Text::signedDb, { TAVI_AT (ds1.ds_out), copy }),
        mix ("ds_mix", "Mix", { TAVI_AT (mix), fraction }),
    };

    // Built at compile time and, being inline, one and the same object in every source file that
    // includes this header.
    inline constexpr KindTable ds1Table = kind ("DS-1", ds1Rows);
}
