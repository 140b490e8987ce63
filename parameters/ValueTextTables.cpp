/*
 * Supplies the fixed readings that ValueTexts.cpp looks up by knob position; its functions
 * hard-code the segment counts, so a table's length and its reader must change together.
 */
#include "parameters/ValueTextTables.h"

// In tThrText, knob 0.01 gives p = 0.4 and reads "Off", while 0.015 gives 0.6 and reads "1.9 dB",
// unblended.
const float tThrTable[41] {
    -999.0f, 1.9f, 1.6f, 1.3f, 1.1f, 0.9f, 0.6f, 0.4f, 0.2f, -0.5f, -2.7f, -5.0f, -7.3f, -9.5f, -11.0f,
    -12.2f, -13.5f, -14.8f, -16.0f, -17.2f, -18.5f, -19.8f, -21.5f, -23.5f, -25.4f, -27.3f, -29.2f, -30.6f,
    -31.5f, -32.4f, -33.3f, -34.3f, -35.2f, -36.1f, -37.0f, -38.0f, -38.9f, -39.8f, -40.3f, -40.6f, -41.0f };

const float dInTable[21] {
    -12.4146f, -11.1678f, -9.90941f, -8.74617f, -7.47948f, -6.2074f, -4.9326f, -3.75176f, -2.47105f,
    -1.18661f, 0.0f, 1.18877f, 2.47825f, 3.76864f, 4.96114f, 6.15406f, 7.44766f, 8.74142f, 9.83525f,
    11.0273f, 12.2177f };

const float dOutTable[21] {
    -23.6041f, -21.4313f, -19.1812f, -16.8766f, -14.525f, -12.1371f, -9.72305f, -7.28729f, -4.83653f,
    -2.37313f, 0.0f, 2.37966f, 4.8637f, 7.35154f, 9.84253f, 12.3356f, 14.8306f, 17.3269f, 19.8239f,
    22.3219f, 24.8202f };

// vScFreqText shows anything under 20.5 Hz as "Off", including the 20 Hz bottom entry.
const float vScFreqTable[101] {
#include "parameters/tables/VScFrequency.inc"
};

const double hMidTable[201] {
#include "parameters/tables/HMidTable.inc"
};

// rBandGainText clamps its band to 0..3 before taking a row.
const double rBandGainTable[4][101] {
#include "parameters/tables/RBandGainTable.inc"
};

const double teLowTable[201] {
#include "parameters/tables/TeLowDial.inc"
};

const double teHighTable[201] {
#include "parameters/tables/TeHighDial.inc"
};
