#pragma once

#include <algorithm>
#include <cmath>

/** Reads a knob table of segments + 1 evenly spaced entries: the knob (clamped to 0..1)
    times segments picks a segment (at most the last one) and the reading is the straight
    line between its two entries. Float tables are read in float, double tables in double,
    so a knob shows the same reading in the module and in the host's parameter text. */
template <typename T>
inline T knobTableLookup (const T* table, int segments, T knob) noexcept
{
    if (! (knob > T (0)))          // also catches NaN
        knob = T (0);
    const T p = std::min (knob, T (1)) * T (segments);
    const int i = std::min ((int) std::floor (p), segments - 1);
    return table[i] + (table[i + 1] - table[i]) * (p - T (i));
}
