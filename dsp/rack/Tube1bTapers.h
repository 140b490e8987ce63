#pragma once

/** Tube 1B knob tapers: threshold and output gain. */

/** Threshold values at knob 0.125, 0.15, ..., 1 before the fixed offset. */
extern const float tube1bThresholdTable[36];

/** Output gain in dB at knob 0, 1/80, ..., 1; entries below -250 are Off positions. */
extern const float tube1bGainTable[81];

/** Threshold in dB; 400 (never compresses) below the first knob point. */
float tube1bThresholdFromKnob (float knob) noexcept;

/** Output gain in dB; a result below -250 means Off (silence). Off entries are never
    blended with their neighbours: the nearer entry wins. */
float tube1bGainFromKnob (float knob) noexcept;
