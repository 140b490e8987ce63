#pragma once

/** The AR-4's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Ar4Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 34
struct Ar4Params
{
    float ar_lf, ar_lmf, ar_hmf, ar_hf;
    int ar_lff, ar_lmff, ar_hmff, ar_hff;
    bool ar_hp25, ar_hp50, ar_hp100, ar_lp15, ar_lp12, ar_lp9;
    float ar_out;
    bool ar_phase;
    bool ar_in;

    Ar4Params() noexcept;
};
