#pragma once

/** The VODIDU's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (VodiduRows.h); a default-constructed block holds the rows' defaults. */

// Kind 13
struct VodiduParams
{
    float v_in;
    float v_out;
    float v_rec;
    float v_thd;
    float v_min;
    float v_mout;
    float v_sc;
    int v_mode;
    bool v_drive;

    VodiduParams() noexcept;
};
