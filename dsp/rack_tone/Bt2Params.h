#pragma once

/** The BT-2's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Bt2Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 41
struct Bt2Params
{
    float bt_beauty;   // fraction
    float bt_beast;    // fraction
    int bt_type;
    float bt_pre;
    float bt_post;
    float bt_relief;   // fraction
    float bt_sens;
    float bt_out;
    bool bt_xfmr;

    Bt2Params() noexcept;
};
