#pragma once

/** CX-3 component amounts: -60 dB at 0, 0 dB at the centre, +12 dB at 1. The module and
    its texts treat an amount of 0.0005 or less as off. */
extern const float cx3AmountTable[101];

/** Amount in dB for an amount position (clamped to 0..1). */
float cx3AmountToDb (float amount) noexcept;
