#pragma once

/** The SK-1's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Sk1Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 16
struct Sk1Params
{
    float n_sat;
    int n_type;

    Sk1Params() noexcept;
};
