#pragma once

/** The Opto 2A's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Opto2aRows.h); a default-constructed block holds the rows' defaults. */

// Kind 8
struct Opto2aParams
{
    int o_model;
    float o_pr;
    float o_gain;
    float o_emph;
    bool o_lim;

    Opto2aParams() noexcept;
};
