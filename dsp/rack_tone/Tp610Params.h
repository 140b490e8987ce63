#pragma once

/** The 610's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Tp610Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 24
struct Tp610Params
{
    bool z_model;   // channel B active
    int z_input;
    bool z_pad;
    bool z_phase;
    int gainStep;   // "z_gainb" with channel B, else "z_gaina"
    int z_loa;
    int z_hia;
    int z_lof;   // choices 0, 1, 2 read as 0, 2, 1
    int z_lo;
    int z_hif;   // choices 0, 1, 2 read as 0, 2, 1
    int z_hi;
    float trim;   // "z_lb" with channel B, else "z_la"
    float z_out;

    Tp610Params() noexcept;
};
