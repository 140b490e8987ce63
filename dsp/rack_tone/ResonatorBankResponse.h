#pragma once

#include "dsp/rack_tone/ToneFrame.h"

#include <complex>

/** The complex response of a resonator bank with the given 2 count + 1 weights at z,
    where z stands for e^(-jwT): w[0] + sum of w[2i+1] LP_i (z) + w[2i+2] BP_i (z). */
std::complex<double> resonatorBankResponse (const ResonatorBank& bank, const double* weights, std::complex<double> z) noexcept;
