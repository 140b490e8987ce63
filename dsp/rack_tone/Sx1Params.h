#pragma once

/** The SX-1's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Sx1Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 26; also the snapshot that the latency report and the unit screen read.
struct Sx1Params
{
    float w_lvln;
    float w_lvls;
    bool w_solon;
    bool w_solos;
    bool w_srange;
    float w_window;
    float w_xfade;
    float w_bright;
    float w_loud;
    float w_noise;
    float w_smax;
    float w_smin;

    Sx1Params() noexcept;
};
