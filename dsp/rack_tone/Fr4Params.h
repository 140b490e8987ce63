#pragma once

/** The FR-4's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Fr4Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 19
struct Fr4Params
{
    float r_40, r_150, r_1k8, r_16k, r_out;

    Fr4Params() noexcept;
};
