#pragma once

/** The TP-610's fitted tables, generated at build time by tools/gen_tp610_tables.cpp.
    Rate family 0: 44.1 / 88.2 / 176.4 kHz; 1: 48 / 96 / 192 kHz. */

/** Equaliser bank weights: 610-A row = high + 4 x low; 610-B row = lowFreq x 363 +
    highFreq x 121 + low x 11 + high (fitted frequency indexes). */
extern const double tp610EqRowsA[2][12][49];
extern const double tp610EqRowsB[2][1089][49];
/** Fixed colour bank weights per [model][family]. */
extern const double tp610ColourRows[2][2][49];

/** Stage curves: 610-A line, mic, output stage, 610-B line, mic, output stage; per curve
    knots, slopes and values (the first tp610CurveCounts[i] entries are used). */
extern const int tp610CurveCounts[6];
extern const double tp610CurveData[6][3][122];

/** Correction kernels per [model][fitted rate index], main tap 39, zero-padded to 192. */
extern const double tp610Kernels[2][6][192];
constexpr int tp610KernelLengths[6] { 96, 96, 128, 128, 192, 192 };
