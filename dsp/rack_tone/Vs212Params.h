#pragma once

/** The VS-212's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Vs212Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 21
struct Vs212Params
{
    bool p_model;
    bool p_input;
    float p_line;
    float p_mic;
    bool p_pad, p_phase, p_cut;
    float p_out;

    Vs212Params() noexcept;
};
