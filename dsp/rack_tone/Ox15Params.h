#pragma once

/** The OX-15's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Ox15Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 30
struct Ox15Params
{
    float ox_in;
    float ox_out;
    bool ox_path, ox_ips, ox_eq, ox_nr;

    Ox15Params() noexcept;
};
