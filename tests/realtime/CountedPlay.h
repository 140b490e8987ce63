#pragma once

// What the real-time tests play through a processor: stereo noise, block by block as the
// audio thread does, counting what processBlock allocates.

#include "AllocationCounter.h"
#include "../processor/RenderHelpers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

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

    /** A real audio thread: stereo noise through the processor in blocks of `block` samples
        until `finish()`, counting blocks, what processBlock allocates and any output that is
        not finite. */
    class NoiseAudioThread
    {
    public:
        NoiseAudioThread (TAVIAudioProcessor& p, int block) : thread ([this, &p, block] { run (p, block); }) {}
        ~NoiseAudioThread() { finish(); }

        void finish()
        {
            stop = true;
            if (thread.joinable())
                thread.join();
        }

        /** Waits until the audio thread has played `count` more blocks. */
        void waitBlocks (long count) const
        {
            const long seen = blocks.load();
            while (blocks.load() < seen + count)
                std::this_thread::yield();
        }

        std::atomic<long> allocations { 0 }, blocks { 0 };
        std::atomic<bool> finite { true };

    private:
        void run (TAVIAudioProcessor& p, int block)
        {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            juce::Random random (11);
            while (! stop.load())
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (c, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
                allocationcount::start();
                p.processBlock (buffer, midi);
                allocations += allocationcount::stop();
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        if (! std::isfinite (buffer.getSample (c, i)))
                            finite = false;
                ++blocks;
            }
        }

        std::atomic<bool> stop { false };
        std::thread thread;   // last: it starts once the counters exist
    };
}
