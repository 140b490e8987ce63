#pragma once

/** The TB-252's tables, generated at build time by tools/gen_tb252_tables.cpp. */

/** The Q of band i at gain step s = 1..80 (|gain| = s / 10 dB) is entry 80 i + s. */
extern const float tb252QTable[561];
/** The output stage's transfer at |x| = 0, 0.001, ..., 6. */
extern const double tb252Curve[6001];
/** Half-band low-passes at the doubled rate (centre 0.5, every second tap from it 0):
    75 taps for the interpolation, 51 for the decimation. */
extern const float tb252UpKernel[75];
extern const float tb252DownKernel[51];
