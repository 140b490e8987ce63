#pragma once

/** The PX-5's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Px5Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 40: one equaliser section; the module has a main, a mid and a side section.
struct Px5Bank
{
    float lfb, lfa, hfb;
    float hfq;
    float hfa;
    int lff;
    int hff;
    int hfaf;
    float pad;

    Px5Bank() noexcept;
};

struct Px5Params
{
    Px5Bank main, mid, side;
    int px_ms;
    bool px_analog;
    bool px_in;

    Px5Params() noexcept;
};
