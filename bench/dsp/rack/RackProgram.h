#pragma once

#include <cmath>
#include <initializer_list>
#include <vector>

namespace rackbench
{
    /** One sine of a benchmark program: its peak level and frequency. */
    struct Tone
    {
        float level;
        double hz;
    };

    /** A stereo program for the rack engines' benchmarks in 512-sample blocks: by default
        a low tone and a high one at about -4 dBFS peak at 48 kHz, loud enough to keep the
        compressors working; the right channel is the left at 0.8. */
    struct Program
    {
        static constexpr double rate = 48000.0;
        static constexpr int block = 512;

        std::vector<float> left, right, ramp;
        Program() : Program ({ { 0.5f, 220.0 }, { 0.2f, 3100.0 } }) {}
        explicit Program (std::initializer_list<Tone> tones, double sampleRate = rate)
            : left (block), right (block), ramp (block, 1.0f)
        {
            for (int i = 0; i < block; ++i)
            {
                float x = 0.0f;
                for (const auto& tone : tones)
                    x += tone.level * (float) std::sin (2.0 * M_PI * tone.hz * i / sampleRate);
                left[(size_t) i] = x;
                right[(size_t) i] = 0.8f * x;
            }
        }
        void refresh (std::vector<float>& l, std::vector<float>& r) const { l = left; r = right; }
    };
}
