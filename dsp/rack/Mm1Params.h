#pragma once

/** The MM-1's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Mm1Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 35
struct Mm1Params
{
    int mm_style;
    float mm_amount;
    float mm_mix;   // the plain percentage
    float mm_lgain;
    float mm_trim;
    float mm_lift;   // fraction

    Mm1Params() noexcept;
};
