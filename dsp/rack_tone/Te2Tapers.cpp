/*
 * Defines the two 201-point output tapers from included tables and looks them up over 200
 * intervals of the knob.
 */
#include "dsp/rack_tone/Te2Tapers.h"

#include "dsp/rack_tone/KnobTableLookup.h"

const double te2PeOutputTaper[201] {
#include "dsp/rack_tone/tables/Te2PeOutputTaper.inc"
};

const double te2MeOutputTaper[201] {
#include "dsp/rack_tone/tables/Te2MeOutputTaper.inc"
};

double te2OutputTaperDb (const double* taper, double knob) noexcept
{
    return knobTableLookup (taper, 200, knob);
}
