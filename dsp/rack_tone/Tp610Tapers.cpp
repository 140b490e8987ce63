/*
 * Holds the level and output knob tables and reads them in dB through one shared lookup.
 */
#include "dsp/rack_tone/Tp610Tapers.h"

#include "dsp/rack_tone/KnobTableLookup.h"

const double tp610LevelTableA[201] {
#include "dsp/rack_tone/tables/Tp610LevelA.inc"
};

const double tp610LevelTableB[201] {
#include "dsp/rack_tone/tables/Tp610LevelB.inc"
};

const double tp610OutputTableA[201] {
#include "dsp/rack_tone/tables/Tp610OutputA.inc"
};

const double tp610OutputTableB[201] {
#include "dsp/rack_tone/tables/Tp610OutputB.inc"
};

double tp610TableDb (const double* table, double knob) noexcept
{
    // 200 is the last index, not the size: 201 entries make 200 steps of 0.005.
    return knobTableLookup (table, 200, knob);
}
