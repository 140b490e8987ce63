#pragma once

/** The RM-1's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Rm1Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 36
struct Rm1Params
{
    int rm_src;
    int rm_lc;
    bool rm_phase, rm_pad, rm_xfmr;
    float rm_in;
    int rm_gain;
    float rm_out;

    Rm1Params() noexcept;
};
