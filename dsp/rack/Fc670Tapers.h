#pragma once

/** FC-670 side-chain high-pass frequency in Hz at knob 0, 0.01, ..., 1: off (0) at the
    bottom, then 20 to 500 Hz on a log scale. The filter acts only above 20 Hz. */
extern const float fc670SidechainFrequency[101];

/** The side-chain frequency read at a knob position (clamped to 0..1), in Hz. */
float fc670SidechainFrequencyAt (float knob) noexcept;
