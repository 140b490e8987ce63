#pragma once

/** The CL-13's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Cl13Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 31
struct Cl13Params
{
    float cl_in, cl_ceil, cl_out;
    float cl_lift;   // fraction
    bool cl_mode;
    bool cl_os;

    Cl13Params() noexcept;
};
