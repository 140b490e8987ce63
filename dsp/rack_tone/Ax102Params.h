#pragma once

/** The AX-102's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Ax102Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 29
struct Ax102Params
{
    int l_path;
    int l_ips;
    int l_tape;
    int l_cal;
    int l_width;
    bool l_emph, l_autogain, l_xtalk, l_wf, l_hiss, l_xfmr;
    float l_rec;
    float l_repro;

    Ax102Params() noexcept;
};
