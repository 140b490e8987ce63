#pragma once

/** The CS-4K's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Cs4kRows.h); a default-constructed block holds the rows' defaults. */

// Kind 25
struct Cs4kParams
{
    float j_in;
    bool j_phase;

    Cs4kParams() noexcept;
};
