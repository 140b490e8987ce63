/*
 * Turns the output knob's position into dB through a 201-point table.
 */
#include "dsp/rack_tone/Rm1Tapers.h"

#include "dsp/rack_tone/KnobTableLookup.h"

const double rm1OutputTaper[201] {
#include "dsp/rack_tone/tables/Rm1OutputTaper.inc"
};

double rm1OutputToDb (double knob) noexcept
{
    return knobTableLookup (rm1OutputTaper, 200, knob);
}
