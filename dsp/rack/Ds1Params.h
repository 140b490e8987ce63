#pragma once

/** The DS-1's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Ds1Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 38
struct Ds1Params
{
    float ds_thr;
    float ds_range;
    bool ds_mode;
    bool ds_band;
    float ds_hp;
    float ds_lp;
    float ds_link;   // fraction
    float ds_look;
    bool ds_lookon;
    float ds_in;
    float ds_out;

    Ds1Params() noexcept;
};
