#pragma once

/** The XC-8's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Xc8Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 15
struct Xc8Params
{
    int x_ratio;
    int x_knee;
    int x_type;
    int x_mode;
    float x_in, x_att, x_rel, x_out;
    float x_sat;
    float x_warm;
    float x_cmix, x_smix, x_width;   // fractions
    bool x_schp, x_scbell, x_sclink, x_thp, x_brit, x_algo;
    bool x_glink;

    Xc8Params() noexcept;
};
