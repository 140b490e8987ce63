#pragma once

/** The PQ-1A's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Pq1aRows.h); a default-constructed block holds the rows' defaults. */

// Kind 32
struct Pq1aParams
{
    float pq_lfb, pq_lfa, pq_hfb, pq_hfq, pq_hfa;
    int pq_lff;
    int pq_hff;
    int pq_hfaf;
    bool pq_in;

    Pq1aParams() noexcept;
};
