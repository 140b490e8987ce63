#pragma once

/** The Dual Comp's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (DualCompRows.h); a default-constructed block holds the rows' defaults. */

// Kind 11
struct DualCompParams
{
    float d_in1, d_in2;
    float d_out1, d_out2;
    float d_att1, d_att2;
    float d_rel1, d_rel2;
    int d_mode1, d_mode2;
    int d_sc1, d_sc2;
    bool d_link;
    bool d_ms;
    bool d_analog;
    bool d_auto;
    float d_width;   // fraction

    DualCompParams() noexcept;
};
