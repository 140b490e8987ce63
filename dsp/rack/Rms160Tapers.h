#pragma once

/** RMS 160 Compression knob: the fraction of the detector overshoot that is removed
    (compAmount, 0..1) and the equivalent ratio shown to the user. */

/** compAmount at knob 0, 0.05, ..., 1. */
extern const float rms160CompTable[21];

/** compAmount for a knob position (clamped to 0..1). */
float rms160CompAmount (float knob) noexcept;

/** Equivalent ratio 1 / (1 - compAmount); 1e9 once the amount reaches 0.9999. */
float rms160RatioFromComp (float knob) noexcept;
