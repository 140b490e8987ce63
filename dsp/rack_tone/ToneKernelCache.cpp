#include "dsp/rack_tone/ToneKernelCache.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/Nv73Tables.h"
#include "dsp/rack_tone/Pq1aEngine.h"
#include "dsp/rack_tone/ToneFrame.h"

#include <mutex>

void prepareToneKernels()
{
    static std::once_flag once;
    std::call_once (once, [] {
        minPhaseKernelFor (resamplerKernel87, 87);
        minPhaseKernelFor (resamplerKernel17, 17);
        minPhaseKernelFor (nv73ClassKernel0, 48);
        minPhaseKernelFor (nv73ClassKernel1, 48);
        minPhaseKernelFor (nv73ClassKernel2, 128);
        minPhaseKernelFor (nv73ClassKernel3, 128);
        for (int rateClass = 0; rateClass < 4; ++rateClass)
            pq1aFirSet (rateClass, true);
    });
}
