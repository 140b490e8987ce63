#pragma once

// What the dynamics engine tests share: a stereo block that runs through the slot
// dispatch, test signals, the magnitude of a section at a frequency, and a probe that
// counts the allocations and mutex locks of the calling thread.

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/RackSlotState.h"
#include "dsp/rack/SlotDispatch.h"

#include "dsp/eq/BiquadTypes.h"

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <vector>

namespace enginetest
{
    constexpr double pi = 3.14159265358979323846;

    struct Block
    {
        std::vector<float> left, right, ramp;

        explicit Block (int n, float value = 0.0f) : left ((size_t) n, value), right ((size_t) n, value), ramp ((size_t) n, 1.0f) {}

        void run (RackSlotState& state, const RackSlotParams& params, int channels = 2)
        {
            float* ch[] { left.data(), right.data() };
            runSlotEngine (state, ch, channels, (int) left.size(), params, ramp.data());
        }
    };

    inline RackSlotParams paramsFor (int kind)
    {
        RackSlotParams p;
        defaultSlotParams (p);
        p.engineType = moduleKindToDspType (kind);
        return p;
    }

    /** A bay prepared at a rate as the processor's prepare does it. */
    inline std::unique_ptr<RackSlotState> preparedBay (double rate)
    {
        auto s = std::make_unique<RackSlotState>();
        s->sampleRate = rate;
        prepareSlotDelay (*s, rate);
        resetSlotEngines (*s);
        return s;
    }

    inline void fillSine (std::vector<float>& v, double amplitude, double hz, double rate, size_t start = 0)
    {
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = (float) (amplitude * std::sin (2.0 * pi * hz * (double) (start + i) / rate));
    }

    inline double peakOf (const std::vector<float>& v, size_t from = 0)
    {
        double p = 0.0;
        for (size_t i = from; i < v.size(); ++i)
            p = std::max (p, (double) std::abs (v[i]));
        return p;
    }

    inline size_t peakIndex (const std::vector<float>& v)
    {
        size_t best = 0;
        for (size_t i = 1; i < v.size(); ++i)
            if (std::abs (v[i]) > std::abs (v[best]))
                best = i;
        return best;
    }

    inline bool allFinite (const std::vector<float>& v)
    {
        for (float x : v)
            if (! std::isfinite (x) || (x != 0.0f && std::abs (x) < std::numeric_limits<float>::min()))
                return false;
        return true;
    }

    inline std::complex<double> sectionResponse (const BiquadCoeffs& c, double hz, double rate)
    {
        const auto z1 = std::polar (1.0, -2.0 * pi * hz / rate);
        const auto z2 = z1 * z1;
        return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
    }

    inline double db (double gain) { return 20.0 * std::log10 (gain); }

    /** Extreme samples, one of each per four. */
    inline void fillExtremes (std::vector<float>& v)
    {
        const float extremes[] { 1.0e30f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 0.5f };
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = extremes[i % 4];
    }

    /** Counts what the calling thread allocates and locks between start and stop. */
    struct RealTimeProbe
    {
        static void start() noexcept;
        static void stop() noexcept;
        static long allocations() noexcept;
        static long locks() noexcept;
    };
}
