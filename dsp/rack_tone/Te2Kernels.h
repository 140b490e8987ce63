#pragma once

/** The TE-2's resampler kernels, both linear-phase and summing to 1: a 127-tap half-band
    at the doubled rate (centre tap 0.5 at index 63; flat within 0.1 dB to 0.235 of the
    doubled rate, 86 dB down from 0.2705 and 92 dB from 0.3) and a 27-tap low-pass at the
    quadrupled rate (centre index 13; flat within 0.1 dB to 0.11, 3 dB down at 0.16, 75 dB
    down from 0.3). Static storage, so the minimum-phase cache can key them. */
extern const double te2Kernel127[127];
extern const double te2Kernel27[27];
