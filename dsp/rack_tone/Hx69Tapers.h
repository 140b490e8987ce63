#pragma once

/** HX-69 level knob taper. */

constexpr int hx69LevelKnotCount = 999;

/** Level in dB at the knots 0.001, 0.002, ..., 0.778, 0.780, ..., 1 (no knot at 0.779). */
extern const double hx69LevelTaper[hx69LevelKnotCount];

/** Knob position of knot k. */
double hx69LevelKnot (int k) noexcept;

/** Level in dB: -400 at or below 0, a log fade below 0.001, the table up to 1, 10 above. */
double hx69LevelToDb (double knob) noexcept;
