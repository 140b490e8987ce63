#pragma once

/** The DL-88's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Dl88Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 27
struct Dl88Params
{
    float y_in;
    float y_out;
    float y_blend;   // fraction
    float y_harm;    // fraction
    float y_lf;
    float y_hf;
    float y_dirtlv;   // fraction
    float y_humv;
    float y_hissv;
    int y_ir;
    bool y_sat, y_dirt, y_deg, y_lim, y_hum;
    bool y_hiss, y_mono;

    Dl88Params() noexcept;
};
