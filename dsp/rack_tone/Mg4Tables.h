#pragma once

/** The MG-4's fitted tables, generated at build time by tools/gen_mg4_tables.cpp. */

/** 57 band knob positions: 0 .. 0.45 by 0.025, 0.45 .. 0.55 by 0.005, 0.55 .. 1 by 0.025. */
extern const double mg4BandKnots[57];
/** Banks 0..3: [2 x band + shift][knot][33 weights]. */
extern const double mg4BandWeights[8][57][33];
/** Bank 4: [4 lowShift + 2 midShift + highShift][low knot][mid knot][high knot][25]. */
extern const float mg4CrossWeights[8][9][13][9][25];
/** Bank 5 at aggression 0, 0.25, 0.5, 0.75, 1. */
extern const double mg4AggWeights[5][21];
/** Trim in dB at 0, 0.01 .. 1. */
extern const double mg4TrimTaper[101];
/** The output correction at the base rate, main tap 12. */
extern const double mg4OutputKernel[48];
