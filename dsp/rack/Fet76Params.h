#pragma once

/** The FET 76's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Fet76Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 9
struct Fet76Params
{
    int f_model;
    int f_ratio;
    float f_in;
    float f_out;
    float f_att;
    float f_rel;
    float f_head;   // headroom in dB: choice x 4 + 4
    bool f_sc;

    Fet76Params() noexcept;
};
