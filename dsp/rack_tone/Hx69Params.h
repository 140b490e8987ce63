#pragma once

/** The HX-69's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Hx69Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 28
struct Hx69Params
{
    int h_input;
    int h_gain;
    bool h_pad, h_phase, h_eq;
    int h_hi;
    int h_midf;
    float h_mid;
    bool h_midtype;
    int h_bass;
    float h_bassg;
    float h_level;

    Hx69Params() noexcept;
};
