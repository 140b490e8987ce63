#pragma once

/** The TE-2's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Te2Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 37
struct Te2Params
{
    float te_lfb, te_lfa, te_hfb, te_hfq, te_hfa;
    int te_lff;
    int te_hff;
    int te_hfaf;
    float te_pout;
    bool te_pin;
    float te_mlp, te_mdip, te_mhp;
    int te_mlf;
    int te_mmf;
    int te_mhf;
    float te_mout;
    bool te_min;

    Te2Params() noexcept;
};
