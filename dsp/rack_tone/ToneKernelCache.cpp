#include "dsp/rack_tone/ToneKernelCache.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/Mg4Tables.h"
#include "dsp/rack_tone/Nv73Tables.h"
#include "dsp/rack_tone/Ox15Engine.h"
#include "dsp/rack_tone/Pq1aEngine.h"
#include "dsp/rack_tone/Rm1Tables.h"
#include "dsp/rack_tone/Tp610Tables.h"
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
        for (int rate = 0; rate < 6; ++rate)
            for (int k = 0; k < 4; ++k)
                minPhaseKernelFor (rm1CorrectionKernel (rate, k), rm1CorrectionKernelLength (rate));
        minPhaseKernelFor (mg4OutputKernel, 48);
        for (int model = 0; model < 2; ++model)
            for (int rate = 0; rate < 6; ++rate)
                minPhaseKernelFor (tp610Kernels[model][rate], tp610KernelLengths[rate]);

        // The tape recorder's resampling kernels and every tape response of every rate set:
        // the long ones (up to 32768 samples) are the bulk of this first prepare.
        ox15PublishMinimumPhase();
    });
}
