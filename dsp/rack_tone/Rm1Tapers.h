#pragma once

/** RM-1 output knob: -60 dB at 0, 0 dB at the centre, +12.04 dB at 1. */
extern const double rm1OutputTaper[201];

/** Output level in dB for a knob position (clamped to 0..1). */
double rm1OutputToDb (double knob) noexcept;
