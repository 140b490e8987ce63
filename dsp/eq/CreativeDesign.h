#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/CreativeFilterSpec.h"
#include "dsp/eq/CreativePrototypes.h"
#include "dsp/eq/SectionBuilder.h"

#include <array>

struct SeriesBoundMemory;

/** The creative filter designer: which prototype each creative model builds, and the
    band's drawn filter built from the basic band shapes. The building blocks live in
    CreativePrototypes.h, the repeated phaser and comb shapes in PhaserCombDesign.h. */

// --- The designer ------------------------------------------------------------------------
/** One band's creative model (spec.model) as a cascade of 1 to 32 sections. The
    stateful models get a linear description: 3, 4, 7 and 34 a resonant Butterworth
    low or high pass, 20, 21 and 26 to 32 a unity cascade. Settings that are not finite
    (or a rate not above 0) give a unity cascade; every section returned is finite and
    stable. A memory, when given, is where a bounded series' search starts (see
    SeriesBoundMemory) and keeps what this design found. */
BiquadCascade designCreativeFilter (const CreativeFilterSpec&, double sampleRate, double frequencyHz, double gainDb, double q,
                                    SeriesBoundMemory* memory = nullptr) noexcept;

/** The band's drawn filter: its layers, then its fitted bank, appended to the builder.
    f0 is the band frequency already held to the design range. */
void designCustomFilter (SectionBuilder&, const CustomFilterDef&, double sampleRate, double f0,
                         double gainDb, double q) noexcept;

/** Band slope index of each position in a drawn layer's ascending slope list. */
inline constexpr std::array<int, 18> layerSlopeIndex { 12, 0, 13, 1, 14, 2, 15, 3, 16, 8, 4, 9, 5, 10, 6, 11, 7, 17 };
