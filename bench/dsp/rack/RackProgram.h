#pragma once

#include <cmath>
#include <vector>

namespace rackbench
{
    /** A stereo program for the rack engines' benchmarks at 48 kHz in 512-sample blocks:
        a low tone and a high one at about -4 dBFS peak, loud enough to keep the
        compressors working. */
    struct Program
    {
        static constexpr double rate = 48000.0;
        static constexpr int block = 512;

        std::vector<float> left, right, ramp;
        Program() : left (block), right (block), ramp (block, 1.0f)
        {
            for (int i = 0; i < block; ++i)
            {
                left[(size_t) i] = 0.5f * (float) std::sin (2.0 * M_PI * 220.0 * i / rate) + 0.2f * (float) std::sin (2.0 * M_PI * 3100.0 * i / rate);
                right[(size_t) i] = 0.8f * left[(size_t) i];
            }
        }
        void refresh (std::vector<float>& l, std::vector<float>& r) const { l = left; r = right; }
    };
}
