/*
 * Reads the fraction of overshoot to remove from a 21-point table of knob positions and derives
 * the shown ratio from that same fraction.
 */
#include "dsp/rack/Rms160Tapers.h"

#include "dsp/rack_tone/KnobTableLookup.h"

#include <algorithm>

const float rms160CompTable[21] { 0.00007f, 0.20107f, 0.33743f, 0.43628f, 0.51138f, 0.57066f, 0.61883f,
                                  0.659f, 0.69325f, 0.72304f, 0.74948f, 0.7734f, 0.79549f, 0.81639f,
                                  0.83664f, 0.85689f, 0.87784f, 0.90051f, 0.92638f, 0.95794f, 1.0f };

float rms160CompAmount (float knob) noexcept
{
    return knobTableLookup (rms160CompTable, 20, knob);
}

float rms160RatioFromComp (float knob) noexcept
{
    // Knob 0.5 lands on entry 10, 0.74948, which gives 1 / 0.25052, about 4 : 1.
    const float amount = rms160CompAmount (knob);
    if (amount >= 0.9999f)
        return 1.0e9f;   // limiting: shown as "Inf : 1"
    return 1.0f / std::max (1.0f - amount, 0.000001f);
}
