#pragma once

#include "dsp/eq/CreativeFilterSpec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/** One band as a phase-mode kernel sees it: its design inputs, already clamped the way
    the band stage designs it, and the channel group it acts on. A plain value taken from
    the parameters on the message thread, so a kernel can be built from a snapshot on
    any thread while the parameters move on. */
struct PhaseKernelBand
{
    int band = 0;             // 0..99, the key of the builders' per-band caches
    int placement = 2;        // 0 Left, 1 Right, 2 Stereo, 3 Mid, 4 Side (Stereo on a mono bus)
    bool muted = false;       // its placement's channel is switched off: adds nothing
    int shape = 0;            // band shape code: 0..9, 100 + creative model, 160 drawn filter
    double frequency = 1000.0;  // Hz, 10..30000
    double gainDb = 0.0;      // 0 for shapes that take no gain
    double q = 1.0;           // at least 0.025
    int slope = 1;            // the slope index for the cuts (3, 4), else 1
    bool corrected = true;    // natural phase only: the band's phase is corrected
    CreativeFilterSpec spec {};   // read for shapes 100 and above
};

/** The channel groups of a phase-mode kernel, indexed by band placement. */
enum PhaseKernelGroup { groupLeft = 0, groupRight = 1, groupStereo = 2, groupMid = 3, groupSide = 4 };

/** The impulse responses a phase-mode engine is loaded with: 1 (routing 0, mono),
    2 (routing 1, stereo) or 4 (routing 2, true stereo: left to left, right to left, left
    to right, right to right) kernels of `length` samples each. */
struct PhaseKernelSet
{
    int routing = 0;
    int length = 0;
    int count = 0;
    std::array<std::vector<float>, 4> kernels;

    /** The kernel pointers in path order for `ConvolutionEngine::loadImpulseResponse`,
        null for paths the routing does not use. */
    std::array<const float*, 4> paths() const noexcept
    {
        std::array<const float*, 4> p {};
        for (int i = 0; i < count && i < 4; ++i)
            p[(size_t) i] = kernels[(size_t) i].data();
        return p;
    }
};
