#pragma once

/** Tables that only the parameter texts read (the module tapers live with their modules
    under dsp/). Knob tables have segments + 1 evenly spaced entries over 0..1. */

/** Tube 1B threshold readout: 41 entries, one per fortieth of the knob; an entry below
    -900 is an Off position. */
extern const float tThrTable[41];

/** Dual Comp input and output readouts in dB, 21 entries. */
extern const float dInTable[21];
extern const float dOutTable[21];

/** VODIDU side-chain filter readout in Hz, 101 entries (20 .. 800 Hz). */
extern const float vScFreqTable[101];

/** HX-69 mid gain readout in dB, 201 entries (0 .. 15.3 dB). */
extern const double hMidTable[201];

/** FR-4 band gain readouts in dB: 4 rows of 101 entries, symmetric about 0 dB. */
extern const double rBandGainTable[4][101];

/** TE-2 dial numbers: the "LF Boost" family (0 .. 10.5) and the "Low Peak" family (0 .. 10). */
extern const double teLowTable[201];
extern const double teHighTable[201];
