/*
 * Hands out the RM-1's correction kernels and their lengths by rate index; both lookups clamp that
 * index alike, so a kernel and its length stay paired.
 */
#include "dsp/rack_tone/Rm1Tables.h"

#include <algorithm>

#include "dsp/rack_tone/tables/Rm1Curves.inc"
#include "dsp/rack_tone/tables/Rm1Kernels.inc"

const double* rm1CorrectionKernel (int rateIndex, int kernel) noexcept
{
    static const double* const kernels[6][4] {
        { rm1Kernel0_0, rm1Kernel0_1, rm1Kernel0_2, rm1Kernel0_3 },
        { rm1Kernel1_0, rm1Kernel1_1, rm1Kernel1_2, rm1Kernel1_3 },
        { rm1Kernel2_0, rm1Kernel2_1, rm1Kernel2_2, rm1Kernel2_3 },
        { rm1Kernel3_0, rm1Kernel3_1, rm1Kernel3_2, rm1Kernel3_3 },
        { rm1Kernel4_0, rm1Kernel4_1, rm1Kernel4_2, rm1Kernel4_3 },
        { rm1Kernel5_0, rm1Kernel5_1, rm1Kernel5_2, rm1Kernel5_3 },
    };
    return kernels[std::clamp (rateIndex, 0, 5)][std::clamp (kernel, 0, 3)];
}

int rm1CorrectionKernelLength (int rateIndex) noexcept
{
    // The longest, 288, exactly fills Rm1Engine's reversed kernel buffers, so a longer kernel
    // needs those enlarged too.
    static constexpr int lengths[6] { 64, 64, 160, 160, 288, 288 };
    return lengths[std::clamp (rateIndex, 0, 5)];
}
