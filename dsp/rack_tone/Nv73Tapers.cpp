/*
 * Turns knob positions into decibels by interpolating in constant tables. The level knob has its
 * own search and a fade towards silence, while the three band gains share one lookup helper. The
 * header's extern declarations must come first, or the const tables would stay local to this file.
 */
#include "dsp/rack_tone/Nv73Tapers.h"

#include "dsp/rack_tone/KnobTableLookup.h"

#include <cmath>

const double nv73LevelTaper[40] {
    -66.56597789101238, -58.3409, -52.6146, -47.9114, -43.7639, -40.9989, -38.7944, -36.5899, -34.3855,
    -32.1783, -29.9738, -27.7694, -25.5649, -23.3604, -21.1532, -18.9487, -16.7442, -14.5397, -12.3352,
    -10.7955, -9.7588, -8.7221, -7.6854, -6.6487, -5.6108, -4.5741, -3.5373, -2.5006, -1.4639, -0.4258,
    0.611, 1.6478, 2.6846, 3.7214, 4.7596, 5.7965, 6.8335, 7.8705, 8.9075, 9.945858209282054 };

const double nv73GainTaperHfTable[201] {
#include "dsp/rack_tone/tables/Nv73GainTaperHf.inc"
};

const double nv73GainTaperMfTable[201] {
#include "dsp/rack_tone/tables/Nv73GainTaperMf.inc"
};

const double nv73GainTaperLfTable[201] {
#include "dsp/rack_tone/tables/Nv73GainTaperLf.inc"
};

double nv73LevelToDb (double knob) noexcept
{
    constexpr double step = 0.025;
    // Written as a negation so that NaN also gives -200.
    if (! (knob > 0.0))
        return -200.0;
    // Meets the table at 0.025, where the logarithm is 0; half that knob is about 6 dB lower.
    if (knob < step)
        return 20.0 * std::log10 (knob / step) + nv73LevelTaper[0];
    if (knob > 1.0)
        return nv73LevelTaper[39];

    // Table point k sits at knob (k + 1) x 0.025; take the first segment that reaches the knob.
    for (int k = 0; k < 39; ++k)
    {
        // Knob 0.758972 stops at k = 29, between 0.75 and 0.775, and gives about -0.05 dB.
        const double x0 = step * (k + 1), x1 = step * (k + 2);
        if (knob <= x1)
            return nv73LevelTaper[k] + (nv73LevelTaper[k + 1] - nv73LevelTaper[k]) * (knob - x0) / (x1 - x0);
    }
    return nv73LevelTaper[39];
}

// 200 is the last index of the 201 entries, so the centre knob falls on entry 100.
double nv73GainTaperHf (double knob) noexcept { return knobTableLookup (nv73GainTaperHfTable, 200, knob); }
double nv73GainTaperMf (double knob) noexcept { return knobTableLookup (nv73GainTaperMfTable, 200, knob); }
double nv73GainTaperLf (double knob) noexcept { return knobTableLookup (nv73GainTaperLfTable, 200, knob); }
