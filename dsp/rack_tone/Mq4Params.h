#pragma once

/** The MQ-4's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Mq4Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 18
struct Mq4Params
{
    float q_sub, q_40, q_160, q_650, q_2k5;
    float q_air;
    int q_airf;
    float q_trim;
    bool q_in;

    Mq4Params() noexcept;
};
