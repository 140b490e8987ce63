#pragma once

/** The FC-670's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Fc670Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 14
struct Fc670Params
{
    int k_model;
    int k_tc;
    float k_in;
    float k_thr;
    float k_dc;
    float k_bal;
    float k_out;
    float k_scf;
    bool k_ms;
    bool k_link;

    Fc670Params() noexcept;
};
