#pragma once

/** The GB-4K's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Gb4kRows.h); a default-constructed block holds the rows' defaults. */

// Kind 22
struct Gb4kParams
{
    float b_thr;
    float b_makeup;
    int b_att;
    int b_rel;
    int b_ratio;
    float b_scf;
    int b_head;

    Gb4kParams() noexcept;
};
