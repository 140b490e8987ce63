#pragma once

// What the real-time tests play through a processor: stereo noise, block by block as the
// audio thread does, counting what processBlock allocates.

#include "AllocationCounter.h"
#include "../processor/RenderHelpers.h"

#include <algorithm>

namespace countedplay
{
    /** Stereo noise at a quarter of full scale, its own on each channel. */
    inline render::Signal stereoNoise (int length, int seed)
    {
        juce::Random random (seed);
        render::Signal s (2, std::vector<float> ((size_t) length));
        for (auto& c : s)
            for (auto& v : c)
                v = 0.25f * (2.0f * random.nextFloat() - 1.0f);
        return s;
    }

    /** Plays `input` in blocks of `block` samples, adding what processBlock allocated to
        `allocations`. */
    inline render::Signal playCounted (TAVIAudioProcessor& p, const render::Signal& input, long& allocations, int block)
    {
        render::Signal output = input;
        juce::MidiBuffer midi;
        for (size_t start = 0; start < output[0].size(); start += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, output[0].size() - start);
            float* pointers[2] { output[0].data() + start, output[1].data() + start };
            juce::AudioBuffer<float> buffer (pointers, 2, n);
            allocationcount::start();
            p.processBlock (buffer, midi);
            allocations += allocationcount::stop();
        }
        return output;
    }
}
