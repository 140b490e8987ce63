/*
 * Converts a gain knob position to its dial reading through one of two tables chosen by input.
 */
#include "dsp/rack_tone/Vs212Tapers.h"

#include "dsp/rack_tone/KnobTableLookup.h"

const double vs212MicDialTable[201] {
#include "dsp/rack_tone/tables/Vs212MicDial.inc"
};

const double vs212LineDialTable[201] {
#include "dsp/rack_tone/tables/Vs212LineDial.inc"
};

double vs212GainToDb (bool isMic, double knob) noexcept
{
    // 200 is the last index of a 201-entry table.
    return knobTableLookup (isMic ? vs212MicDialTable : vs212LineDialTable, 200, knob);
}
