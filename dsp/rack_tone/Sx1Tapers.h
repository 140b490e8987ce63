#pragma once

/** SX-1 knob tapers, 201 entries over the knob each. */
extern const float sx1LevelTaper[201];       // dB; -200 (silence) at 0, 0 dB at 0.7, +12 dB at 1
extern const float sx1WindowTaper[201];      // ms: 2 + 18 t^2
extern const float sx1CrossfadeTaper[201];   // ms: 0.1 + 99.9 t^2
extern const float sx1BrightTaper[201];      // 100 t
extern const float sx1LoudTaper[201];        // dB: -100 + 100 t
extern const float sx1NoiseTaper[201];       // 100 t
extern const float sx1SMaxTaper[201];        // dB: -80 + 86 t
extern const float sx1SMinTaper[201];        // dB: -80 + 86 t

/** Reads a taper at a knob position (clamped to 0..1). */
float sx1TaperValue (const float* taper, float knob) noexcept;
