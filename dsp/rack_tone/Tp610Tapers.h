#pragma once

/** TP-610 level and output knob tables, one pair per model, 201 entries over the knob. */
extern const double tp610LevelTableA[201];    // 610-A: -51.252 .. 29.208 dB, 0 dB at 0.380585
extern const double tp610LevelTableB[201];    // 610-B: -300 (silence) .. 21.029 dB, 0 dB at 0.604889
extern const double tp610OutputTableA[201];   // silent (-300) up to 0.055, then -26.633 .. 12.051 dB
extern const double tp610OutputTableB[201];   // as A, rising to 12.01 dB

/** The level knob's reference position per model, where the level reads 0 dB. */
constexpr double tp610LevelReferenceA = 0.380585;
constexpr double tp610LevelReferenceB = 0.604889;

/** Reads one of the tables at a knob position (clamped to 0..1), in dB. */
double tp610TableDb (const double* table, double knob) noexcept;
