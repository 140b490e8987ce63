#pragma once

/** The TL-17's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Tl17Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 23
struct Tl17Params
{
    int u_model;
    int u_pos;
    float u_in;
    float u_out;
    float u_att;
    float u_rel;
    float u_head;   // headroom in dB: choice x 4 + 4
    float u_bal;
    bool u_link;
    bool u_vern;

    Tl17Params() noexcept;
};
