#pragma once

/** The TB-252's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Tb252Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 33
struct Tb252Params
{
    float tb_50, tb_130, tb_320, tb_800, tb_2k, tb_5k, tb_12k;

    Tb252Params() noexcept;
};
