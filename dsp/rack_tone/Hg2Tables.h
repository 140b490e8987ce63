#pragma once

#include "dsp/eq/BiquadTypes.h"

/** The HG-2's fitted data, written at build time by tools/gen_hg2_tables.cpp. */

/** The 31 inputs every curve is given at. */
inline constexpr double hg2Breakpoints[31] { -128, -64, -32, -16, -10, -7, -5, -3.5, -2.5, -1.8, -1.3, -0.9, -0.6, -0.35, -0.15, 0,
                                              0.15, 0.35, 0.6, 0.9, 1.3, 1.8, 2.5, 3.5, 5, 7, 10, 16, 32, 64, 128 };

extern const double hg2PentodeCurve[31];
extern const double hg2TriodeCurve[31];
extern const double hg2SaturationCurve[31];
extern const double hg2SaturationAltCurve[31];

/** Knob tapers: pentode and triode drive over 0..100, the output level in dB over 0..100,
    the saturation amount over saturation / 2, the density compensation over
    (density + 100) / 5. */
extern const double hg2PentodeTaper[101];
extern const double hg2TriodeTaper[101];
extern const double hg2OutputTaperDb[101];
extern const double hg2SaturationTaper[51];
extern const double hg2DensityTaper[41];

/** Resampler kernels: 81 taps for 4x, a 41-tap half-band for 2x; each sums to 1. */
extern const double hg2Kernel81[81];
extern const double hg2Kernel41[41];

/** Per fitted rate (44.1, 48, 88.2, 96, 176.4, 192 kHz). */
extern const double hg2ToneKernels[6][33];
extern const BiquadCoeffs hg2OutputSections[6][3];
extern const BiquadCoeffs hg2CalibrationSections[6][6];   // dark 0-1-2, bright 3-4-5
extern const BiquadCoeffs hg2AirSections[6][11][3];

/** Per family (internal rate near 176.4 or 192 kHz) and saturation code (Low, Low alt,
    Flat, Flat alt, High, High alt). */
extern const BiquadCoeffs hg2SaturationVoicings[2][6][6];
