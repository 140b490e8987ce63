#pragma once

#include "dsp/eq/CorrectionKernel.h"
#include "dsp/eq/PhaseKernelBands.h"

#include <vector>

/** What the natural-phase correction is built from: every used, switched-on band that
    the correction must know about, in band order (bands left to the linear-phase kernel
    and bands whose placement is muted are not listed), and the number of channel sets. */
struct NaturalCorrectionRequest
{
    double sampleRate = 48000.0;
    int sets = 1;    // 2 when the corrected bands mix Left/Right with Mid/Side on a stereo bus
    std::vector<PhaseKernelBand> bands;
};

/** The natural-phase correction: per channel group, the product over its corrected
    bands of (analog reference response / designed digital response) on a 257-bin grid,
    each factor limited to 10^0.8 in magnitude, turned into 512-tap kernels centred at
    sample 256 (`buildCorrectionKernel`).

    One set: kernels of 576 samples (64 zeros, then the kernel; delay 320), mono, stereo
    or true stereo by the groups in use. Two sets (Left/Right and Mid/Side groups both in
    use): four true-stereo kernels of 1152 samples (delay 640), whose cross paths also
    carry the ratio of the right and left bands' digital responses, since those bands
    run after the correction on one channel each.

    Bands not corrected (not in Natural phase, time-varying, creative or drawn, a
    "96 dB/oct" cut, stereo depth) still count when placed Left or Right, for that ratio.
    Returns false only for an unusable rate. Allocates; message thread. */
bool buildNaturalPhaseKernels (const NaturalCorrectionRequest& request, const CorrectionKernelGrid& grid,
                               PhaseKernelSet& out);

/** Magnitude limit of one band's correction factor. */
inline constexpr double naturalCorrectionCap = 6.3095734448019324;   // 10^0.8
