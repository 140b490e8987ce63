/*
 * Turns a knob position from 0 to 1 into decibels by linear interpolation in two evenly spaced
 * tables, one for threshold and one for output gain. Neither function keeps state.
 */
#include "dsp/rack/Tube1bTapers.h"

#include <algorithm>
#include <cmath>

const float tube1bThresholdTable[36] {
    45.116f, 39.107f, 35.581f, 33.088f, 27.383f, 23.97f, 21.532f, 19.624f, 17.8f, 16.3f, 15.014f, 13.894f,
    12.127f, 10.651f, 9.392f, 8.2996f, 5.3758f, 3.199f, 1.4501f, 0.0f, -2.1476f, -3.8723f, -5.3133f,
    -6.5457f, -7.6328f, -8.6069f, -9.4719f, -10.266f, -10.986f, -11.644f, -12.265f, -12.841f, -12.876f,
    -12.911f, -12.956f, -12.992f };

const float tube1bGainTable[81] {
    -300.0f, -300.0f, -300.0f, -300.0f, -300.0f, -300.0f, -300.0f, -300.0f,
    -68.053f, -31.418f, -25.387f, -21.874f, -19.37f, -17.436f, -15.85f, -14.514f, -13.348f, -10.951f,
    -9.067f, -7.526f, -6.212f, -5.076f, -4.067f, -3.167f, -2.347f, -1.297f, -0.356f, 0.489f, 1.262f,
    1.969f, 2.626f, 3.234f, 3.805f, 4.554f, 5.247f, 5.885f, 6.483f, 7.039f, 7.565f, 8.058f, 8.529f,
    10.22f, 11.64f, 12.856f, 13.926f, 14.875f, 15.734f, 16.513f, 17.23f, 18.141f, 18.968f, 19.72f,
    20.415f, 21.056f, 21.655f, 22.213f, 22.74f, 23.179f, 23.6f, 23.999f, 24.382f, 24.748f, 25.1f,
    25.438f, 25.763f, 26.056f, 26.34f, 26.614f, 26.881f, 27.139f, 27.39f, 27.633f, 27.87f, 27.87f,
    27.871f, 27.871f, 27.871f, 27.871f, 27.871f, 27.871f, 27.871f };

namespace
{
    constexpr float thresholdOffsetDb = 40.97953f;
}

float tube1bThresholdFromKnob (float knob) noexcept
{
    // The limit sits just under 0.125, so a knob rounded slightly low still reads the first point.
    if (! (knob >= 0.124999f))               // also NaN: the unit never compresses
        return 400.0f;
    if (knob >= 1.0f)
        return tube1bThresholdTable[35] - thresholdOffsetDb;

    // Knob points 0.125 + 0.025 k; search upward for the segment that holds the knob.
    int k = 0;
    // Stopping at 34 keeps k + 1 on the last entry, 35. Knob 0.4 lies 11 steps up: 13.894 - 40.98
    // gives about -27.1 dB.
    while (k < 34 && knob > 0.125f + 0.025f * (float) (k + 1))
        ++k;
    const float x0 = 0.125f + 0.025f * (float) k;
    const float f = std::clamp ((knob - x0) / 0.025f, 0.0f, 1.0f);
    return tube1bThresholdTable[k] + (tube1bThresholdTable[k + 1] - tube1bThresholdTable[k]) * f
           - thresholdOffsetDb;
}

float tube1bGainFromKnob (float knob) noexcept
{
    // Catches NaN as well, which must not reach the integer cast below.
    if (! (knob > 0.0f))
        knob = 0.0f;
    const float a = std::min (knob, 1.0f) * 80.0f;
    // A full knob gives a = 80; the cap makes that i = 79 with f = 1, which reads the last entry.
    const int i = std::min ((int) std::floor (a), 79);
    const float f = a - (float) i;
    const float lo = tube1bGainTable[i], hi = tube1bGainTable[i + 1];
    // Between entries 7 (-300) and 8 (-68.053), a = 7.4 stays Off and 7.5 gives -68.053.
    if (lo < -250.0f || hi < -250.0f)
        return f < 0.5f ? lo : hi;
    return lo + (hi - lo) * f;
}
