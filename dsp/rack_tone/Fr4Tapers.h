#pragma once

/** FR-4 output knob: -6.02 dB (half level) at 0, 0 dB at the centre, +6.02 dB at 1. */
extern const double fr4OutputTaper[201];

/** Output gain in dB for a knob position (clamped to 0..1). */
double fr4OutputToDb (double knob) noexcept;
