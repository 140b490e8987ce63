#pragma once

/** The CX-3's share of a bay's parameter block (RackSlotParams.h), filled from its rows
    (Cx3Rows.h); a default-constructed block holds the rows' defaults. */

// Kind 39. The three level knobs, then one flag per part and mode: index 0 ambience,
// 1 voice, 2 voice reverb; "Normal" sets none.
struct Cx3Params
{
    float cx_amb, cx_voice, cx_rev;
    bool solo[3];
    bool mute[3];
    bool diff[3];
    bool cx_stereo;
    float cx_out;

    Cx3Params() noexcept;
};
