/*
 * Reads the side-chain frequency from a 101-entry table.
 */
#include "dsp/rack/Fc670Tapers.h"

#include "dsp/rack_tone/KnobTableLookup.h"

const float fc670SidechainFrequency[101] {
#include "dsp/rack/tables/Fc670SidechainFrequency.inc"
};

float fc670SidechainFrequencyAt (float knob) noexcept
{
    // 100 is the last index, not the entry count.
    return knobTableLookup (fc670SidechainFrequency, 100, knob);
}
