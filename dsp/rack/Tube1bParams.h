#pragma once

/** The Tube 1B's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Tube1bRows.h); a default-constructed block holds the rows' defaults. */

// Kind 10
struct Tube1bParams
{
    float t_thr;
    float t_ratio;
    float t_att;
    float t_rel;
    float t_gain;
    int t_mode;
    int t_lc;

    Tube1bParams() noexcept;
};
