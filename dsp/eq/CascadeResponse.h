#pragma once

#include "dsp/eq/BiquadTypes.h"

#include <complex>

/** Magnitude in dB of a cascade at the digital frequency w whose unit phasors
    z1 = e^-jw and z2 = e^-2jw the caller passes (precomputed per frequency point).
    Each section contributes at least -180 dB; a count of 0 or less gives 0. */
double cascadeMagnitudeDb (const BiquadCascade& cascade, std::complex<double> z1, std::complex<double> z2) noexcept;

/** Convenience: the same at a frequency in Hz. */
double cascadeMagnitudeDbAt (const BiquadCascade& cascade, double frequencyHz, double sampleRate) noexcept;

/** Sum over sections of the complex logarithm of each section's response at f: real
    part ln of the magnitude, imaginary part the sum of the section phases. */
std::complex<double> cascadeLogResponse (double frequencyHz, const BiquadCascade& cascade, double sampleRate) noexcept;

/** Complex response of a cascade at a frequency in Hz. */
std::complex<double> cascadeResponseAt (const BiquadCascade& cascade, double frequencyHz, double sampleRate) noexcept;
