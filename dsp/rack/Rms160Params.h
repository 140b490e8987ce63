#pragma once

/** The RMS 160's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Rms160Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 7
struct Rms160Params
{
    float compAmount;   // fraction of the overshoot removed ("r_comp" through its taper)
    bool r_sc;

    Rms160Params() noexcept;
};
