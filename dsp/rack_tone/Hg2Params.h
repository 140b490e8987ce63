#pragma once

/** The HG-2's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Hg2Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 42
struct Hg2Params
{
    float hg_pent;
    float hg_tri;
    bool hg_satin;
    float hg_sat;
    int hg_satf;
    bool hg_alt;
    bool hg_airin;
    float hg_air;
    int hg_cal;
    float hg_dens;
    float hg_in;
    float hg_out;

    Hg2Params() noexcept;
};
