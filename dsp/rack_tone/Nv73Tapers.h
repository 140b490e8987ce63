#pragma once

/** NV-73 knob tapers: the level knob and the three band-gain knobs. */

/** Level in dB at knob 0.025, 0.05, ..., 1. */
extern const double nv73LevelTaper[40];

/** Band gains in dB at knob 0, 0.005, ..., 1 (0 dB at the centre). */
extern const double nv73GainTaperHfTable[201];   // -22 .. +19.6 dB
extern const double nv73GainTaperMfTable[201];   // -19 .. +19.4 dB
extern const double nv73GainTaperLfTable[201];   // -16.7 .. +14.8 dB

/** Level in dB: -200 at or below 0, a log fade below the first table point, the table
    from 0.025 to 1, and the top value above 1. */
double nv73LevelToDb (double knob) noexcept;

/** Band gain in dB for a knob position (clamped to 0..1). */
double nv73GainTaperHf (double knob) noexcept;
double nv73GainTaperMf (double knob) noexcept;
double nv73GainTaperLf (double knob) noexcept;
