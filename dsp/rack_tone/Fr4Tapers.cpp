/*
 * Holds the output knob's decibel table and looks knob positions up in it.
 */
#include "dsp/rack_tone/Fr4Tapers.h"

#include "dsp/rack_tone/KnobTableLookup.h"

const double fr4OutputTaper[201] {
#include "dsp/rack_tone/tables/Fr4OutputTaper.inc"
};

double fr4OutputToDb (double knob) noexcept
{
    return knobTableLookup (fr4OutputTaper, 200, knob);
}
