#pragma once

/** The CM-5511's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Cm5511Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 43
struct Cm5511Params
{
    int cm_inp;
    int cm_thr;
    int cm_att;
    int cm_rel;
    int cm_ratio;
    int cm_out;
    int cm_scf;
    bool cm_link;
    bool cm_ms;
    float cm_fold;   // Hz; below 20 the fold is off and reads 0
    float cm_gain;
    bool cm_sat;
    float cm_shape;
    int cm_head;

    Cm5511Params() noexcept;
};
