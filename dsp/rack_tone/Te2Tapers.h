#pragma once

/** TE-2 output level tapers in dB over the knob (201 entries). Each module section adds
    its own offset so that both read -10 dB at 0, 0 dB at the centre and +10 dB at 1. */
extern const double te2PeOutputTaper[201];   // program equaliser output
extern const double te2MeOutputTaper[201];   // mid-range equaliser output

constexpr double te2PeOutputOffsetDb = 0.37872656547131145;
constexpr double te2MeOutputOffsetDb = -0.1812575303204875;

/** Reads an output taper at a knob position (clamped to 0..1), in dB before the offset. */
double te2OutputTaperDb (const double* taper, double knob) noexcept;
