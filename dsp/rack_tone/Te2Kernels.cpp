/*
 * Defines the two resampler kernels, their taps included from table files.
 */
#include "dsp/rack_tone/Te2Kernels.h"

const double te2Kernel127[127] {
#include "dsp/rack_tone/tables/Te2Kernel127.inc"
};

const double te2Kernel27[27] {
#include "dsp/rack_tone/tables/Te2Kernel27.inc"
};
