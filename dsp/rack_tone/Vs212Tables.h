#pragma once

/** The VS-212's fitted tables, generated at build time by tools/gen_vs212_tables.cpp. */

/** Mic taper: knots 0 .. 1 by 0.0025 with one step of 0.005 from 0.68 to 0.685, the gain
    in dB at each knot and the main bank's 49 weights there. */
extern const double vs212MicKnots[400];
extern const double vs212MicGainsDb[400];
extern const double vs212MicRows[400][49];

/** Line taper: knots 0 .. 1 by 0.05. */
extern const double vs212LineKnots[21];
extern const double vs212LineGainsDb[21];
extern const double vs212LineRows[21][49];

/** Colour bank weights: the Legacy model, and the Vision model's padded line input. */
extern const double vs212ColourLegacy[49];
extern const double vs212ColourVisionPad[49];

/** Clipping curves: knots, values and slopes of 122 knots each. */
extern const double vs212CurveVision[3][122];
extern const double vs212CurveLegacy[3][122];

/** Correction kernels per fitted rate (44.1, 48, 88.2, 96 kHz) and kind (A, B),
    zero-padded to 192 taps. */
extern const double vs212Kernels[4][2][192];
constexpr int vs212KernelLengths[4] { 128, 96, 192, 192 };
constexpr int vs212KernelLatencies[4] { 48, 32, 96, 96 };
