#pragma once

/** The TE-2's fitted tables, generated at build time by tools/gen_te2_tables.cpp. */

/** Natural logs of the pot fractions at 0.01, 0.02, 0.03, 0.05, 0.10 .. 0.95, per program
    knob: LF Boost, LF Atten, HF Boost, HF Bandwidth, HF Atten. */
extern const double te2PotLog[5][22];

/** Mid section damping: [switched frequency][numerator, denominator][knob 0 .. 1 by 0.01]. */
extern const double te2DampLowPeak[5][2][101];
extern const double te2DampMidDip[11][2][101];
extern const double te2DampHighPeak[5][2][101];

/** Fixed colouration banks per fitted rate (44.1, 48, 88.2, 96, 176.4, 192 kHz): four
    sections of b0, b1, b2, a1, a2 at the engine's internal rate for that rate. */
extern const double te2BankP[6][4][5];
extern const double te2BankM[6][4][5];
extern const double te2BankO[6][4][5];
