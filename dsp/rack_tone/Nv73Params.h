#pragma once

/** The NV-73's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Nv73Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 17
struct Nv73Params
{
    int a_input;
    int a_line;
    int a_mic;   // engine index: 0..6, 8..13 for choices 7..12, 7 for "Off"
    bool a_loz, a_pad, a_phase, a_eql;
    float a_hf, a_mf, a_lf;
    int a_mff;
    int a_lff;
    int a_hpf;
    float a_level;
    float a_out;

    Nv73Params() noexcept;
};
