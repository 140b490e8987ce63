/*
 * Requests the minimum-phase kernels of the tone engines ahead of use, going through the shared
 * resampler tables first and then each engine's own tables. The results are dropped here, so the
 * calls matter only for what the called functions keep.
 */
#include "dsp/rack_tone/ToneKernelCache.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/Ar4Tables.h"
#include "dsp/rack_tone/Hx69Tables.h"
#include "dsp/rack_tone/Mg4Tables.h"
#include "dsp/rack_tone/Nv73Tables.h"
#include "dsp/rack_tone/Ox15Engine.h"
#include "dsp/rack_tone/Pq1aEngine.h"
#include "dsp/rack_tone/Rm1Tables.h"
#include "dsp/rack_tone/Tb252Tables.h"
#include "dsp/rack_tone/Te2Engine.h"
#include "dsp/rack_tone/Tp610Tables.h"
#include "dsp/rack_tone/ToneFrame.h"
#include "dsp/rack_tone/Vs212Tables.h"

#include <mutex>

// May be called repeatedly and from several threads: one call does the work while concurrent
// callers wait for it to finish. If the work throws, the flag stays unset and the next call starts
// again from the top.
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
        // 24 requests, four kernels at each of six rates; the length depends on the rate alone.
        for (int rate = 0; rate < 6; ++rate)
            for (int k = 0; k < 4; ++k)
                minPhaseKernelFor (rm1CorrectionKernel (rate, k), rm1CorrectionKernelLength (rate));
        minPhaseKernelFor (mg4OutputKernel, 48);
        // Each of the four classes is requested with mic off and on, both at the same length.
        for (int rateClass = 0; rateClass < 4; ++rateClass)
            for (bool mic : { false, true })
                minPhaseKernelFor (hx69CorrectionKernel (rateClass, mic), hx69CorrectionLength (rateClass));
        for (int model = 0; model < 2; ++model)
            for (int rate = 0; rate < 6; ++rate)
                minPhaseKernelFor (tp610Kernels[model][rate], tp610KernelLengths[rate]);
        // These two tables go through the float variant of the call, unlike the others here.
        minPhaseKernelForFloat (tb252UpKernel, 75);
        minPhaseKernelForFloat (tb252DownKernel, 51);
        for (int rate = 0; rate < 4; ++rate)
            for (int k = 0; k < 2; ++k)
                minPhaseKernelFor (vs212Kernels[rate][k], vs212KernelLengths[rate]);
        te2FirSet (false);
        te2FirSet (true);   // the minimum-phase 127- and 27-tap kernels
        for (int rateClass = 0; rateClass < 4; ++rateClass)
            minPhaseKernelFor (ar4InterpolationKernel (rateClass), ar4KernelTaps (rateClass));
        // The OX-15's are not made here: its tape responses (up to 32768 samples each) take
        // seconds, so the timer makes them the first time "Rack Zero Delay" meets an OX-15.
    });
}
