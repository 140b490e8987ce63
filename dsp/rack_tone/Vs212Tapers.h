#pragma once

/** VS-212 gain dials as the front panel reads them, in tenths of a dB. */
extern const double vs212MicDialTable[201];    // 30.0 .. 65.0 dB
extern const double vs212LineDialTable[201];   // 0.0 .. 12.0 dB

/** Dial reading in dB of a gain knob (clamped to 0..1), from the mic or the line dial. */
double vs212GainToDb (bool isMic, double knob) noexcept;
