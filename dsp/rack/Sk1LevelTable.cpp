#include "dsp/rack/Sk1LevelTable.h"

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/RackSlotState.h"
#include "dsp/rack/Sk1Engine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr double rate = 48000.0, toneHz = 1000.0, pi = 3.14159265358979323846;
    constexpr int settleSamples = 4800, measureSamples = 480;   // 100 ms, then 10 whole periods

    /** Two levels at once, one per channel (the channels run apart): the settled output
        peaks in dB of sines at inputDb[0] on the left and inputDb[1] on the right. */
    void measurePair (RackSlotState& bay, double saturation, const double (&inputDb)[2], double (&outDb)[2])
    {
        bay.sk1.reset();
        bay.sampleRate = rate;
        bay.zeroLatencyMode.store (false, std::memory_order_relaxed);
        RackSlotParams params;
        defaultSlotParams (params);
        params.engineType = EngineType::sk1;
        params.sk1.n_sat = (float) saturation;

        const int total = settleSamples + measureSamples;
        const double a0 = std::pow (10.0, inputDb[0] / 20.0), a1 = std::pow (10.0, inputDb[1] / 20.0);
        std::vector<float> left ((size_t) total), right ((size_t) total), ramp ((size_t) total, 1.0f);
        for (int n = 0; n < total; ++n)
        {
            const double s = std::sin (2.0 * pi * toneHz * n / rate);
            left[(size_t) n] = (float) (a0 * s);
            right[(size_t) n] = (float) (a1 * s);
        }
        float* channels[] { left.data(), right.data() };
        Sk1Engine::process (bay.sk1, bay, channels, 2, total, params, ramp.data());

        // The settled peak over whole periods, as a level meter reads the output.
        double p0 = 0.0, p1 = 0.0;
        for (int n = settleSamples; n < total; ++n)
        {
            p0 = std::max (p0, (double) std::abs (left[(size_t) n]));
            p1 = std::max (p1, (double) std::abs (right[(size_t) n]));
        }
        outDb[0] = 20.0 * std::log10 (std::max (p0, 1.0e-12));
        outDb[1] = 20.0 * std::log10 (std::max (p1, 1.0e-12));
    }
}

double sk1MeasuredLevelDb (double saturation, double inputDb)
{
    auto bay = std::make_unique<RackSlotState>();
    double out[2];
    measurePair (*bay, saturation, { inputDb, inputDb }, out);
    return out[0];
}

const Sk1LevelTable& sk1LevelTable()
{
    static constexpr Sk1LevelTable table { {
#include "dsp/rack/tables/Sk1LevelTable.inc"
    } };
    return table;
}
