#pragma once

/** The MG-4's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Mg4Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 20
struct Mg4Params
{
    float g_low, g_mid, g_high, g_air;
    bool g_lsh, g_msh, g_hsh, g_ash;
    float g_cal;
    float g_agg;
    float g_tc;
    float g_bl;
    float g_in;
    float g_out;
    float g_trim;

    Mg4Params() noexcept;
};
