#pragma once

/** The STARDRIFT's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (StardriftRows.h); a default-constructed block holds the rows' defaults. */

// Kind 12
struct StardriftParams
{
    float e_in;
    float e_att;
    float e_rel;
    float e_out;
    int e_ratio;
    int e_dist;
    int e_head;
    bool e_dethp, e_emp, e_link, e_ahp;

    StardriftParams() noexcept;
};
