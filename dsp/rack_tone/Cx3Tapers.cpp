/*
 * Turns a knob position into a level in dB through a fixed table.
 */
#include "dsp/rack_tone/Cx3Tapers.h"

#include "dsp/rack_tone/KnobTableLookup.h"

// Entry i is the level at amount i / 100, so 0.75 falls on entry 75, 6.8 dB. The steps are coarse
// near the bottom: the first one alone covers 21.4 dB.
const float cx3AmountTable[101] {
    -60.0f, -38.6f, -34.3f, -31.4f, -29.1f, -27.3f, -25.6f, -24.2f, -22.9f, -21.8f, -20.7f, -19.7f, -18.8f,
    -17.9f, -17.1f, -16.3f, -15.5f, -14.8f, -14.1f, -13.5f, -12.9f, -12.2f, -11.7f, -11.1f, -10.5f, -10.0f,
    -9.5f, -9.0f, -8.5f, -8.0f, -7.5f, -7.1f, -6.6f, -6.2f, -5.8f, -5.4f, -5.0f, -4.6f, -4.2f, -3.8f, -3.4f,
    -3.1f, -2.7f, -2.3f, -2.0f, -1.6f, -1.3f, -1.0f, -0.6f, -0.3f, 0.0f, 0.3f, 0.6f, 0.9f, 1.2f, 1.5f, 1.8f,
    2.1f, 2.4f, 2.7f, 2.9f, 3.2f, 3.5f, 3.8f, 4.0f, 4.3f, 4.5f, 4.8f, 5.1f, 5.3f, 5.6f, 5.8f, 6.0f, 6.3f,
    6.5f, 6.8f, 7.0f, 7.2f, 7.4f, 7.7f, 7.9f, 8.1f, 8.3f, 8.6f, 8.8f, 9.0f, 9.2f, 9.4f, 9.6f, 9.8f, 10.0f,
    10.2f, 10.4f, 10.6f, 10.8f, 11.0f, 11.2f, 11.4f, 11.6f, 11.8f, 12.0f };

float cx3AmountToDb (float amount) noexcept
{
    // The 100 is the last index, not the entry count of 101.
    return knobTableLookup (cx3AmountTable, 100, amount);
}
