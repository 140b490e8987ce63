#pragma once

/** The BT-2's fitted data, written at build time by tools/gen_bt2_tables.cpp. */

/** Transfer curves [type][beauty point][beast point][i]: y at x = -3.2 + 0.005 i, y (0) = 0.
    The grid points lie at knob values 0, 0.2, 0.4, 0.5, 0.6, 0.8 and 1 on both axes. */
extern const float bt2CurveGrid[2][7][7][1281];

/** Bass relief prototypes per relief row (0, 0.05, .. 1): coefficients of s^0..s^4 with s
    in units of 2 pi x 1000 rad/s. Row 0 is flat. */
extern const double bt2ReliefPreNumerator[21][5];
extern const double bt2ReliefPreDenominator[21][5];
extern const double bt2ReliefDeNumerator[21][5];
extern const double bt2ReliefDeDenominator[21][5];
