/*
 * Builds the SX-1's knob tables from included value lists and reads them through one shared
 * lookup.
 */
#include "dsp/rack_tone/Sx1Tapers.h"

#include "dsp/rack_tone/KnobTableLookup.h"

// Too many values in an include fail to compile; too few leave zeros at the knob's top end.
const float sx1LevelTaper[201] {
#include "dsp/rack_tone/tables/Sx1LevelTaper.inc"
};

const float sx1WindowTaper[201] {
#include "dsp/rack_tone/tables/Sx1WindowTaper.inc"
};

const float sx1CrossfadeTaper[201] {
#include "dsp/rack_tone/tables/Sx1CrossfadeTaper.inc"
};

const float sx1BrightTaper[201] {
#include "dsp/rack_tone/tables/Sx1BrightTaper.inc"
};

const float sx1LoudTaper[201] {
#include "dsp/rack_tone/tables/Sx1LoudTaper.inc"
};

const float sx1NoiseTaper[201] {
#include "dsp/rack_tone/tables/Sx1NoiseTaper.inc"
};

// S-max and S-min read the same law but are separate tables, one per knob.
const float sx1SMaxTaper[201] {
#include "dsp/rack_tone/tables/Sx1SRangeTaper.inc"
};

// Editing the shared include moves both knobs.
const float sx1SMinTaper[201] {
#include "dsp/rack_tone/tables/Sx1SRangeTaper.inc"
};

float sx1TaperValue (const float* taper, float knob) noexcept
{
    // 200 is the last index, not the size: knob 0.7 falls on entry 140.
    return knobTableLookup (taper, 200, knob);
}
