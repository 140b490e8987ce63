#pragma once

/** AX-102 record- and repro-level knob tapers. */

constexpr int ax102RecKnotCount = 1000;
constexpr int ax102ReproKnotCount = 999;

/** Record level in dB at knobs 0.001, 0.002, ..., 1. */
extern const double ax102RecTaper[ax102RecKnotCount];

/** Repro level in dB at 999 knobs evenly spaced from 0.001 to 1. */
extern const double ax102ReproTaper[ax102ReproKnotCount];

double ax102RecKnot (int k) noexcept;
double ax102ReproKnot (int k) noexcept;

/** Record level in dB: -200 at or below 0.001, 9.5 at or above 1, else the table. */
double ax102RecLevelToDb (double knob) noexcept;

/** Repro level in dB: -200 at or below 0.001, 9.3 at or above 1, else the table. */
double ax102ReproLevelToDb (double knob) noexcept;
