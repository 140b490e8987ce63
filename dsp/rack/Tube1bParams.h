#pragma once

/** The Tube 1B's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Tube1bRows.h); a default-constructed block holds the rows' defaults. */

/** The "Attack Release" choice: the fixed element, both, or the manual one. */
enum Tube1bMode : int
{
    tube1bFix = 0,
    tube1bFixAndMan = 1,
    tube1bMan = 2
};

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
