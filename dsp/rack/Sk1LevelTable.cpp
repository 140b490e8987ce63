#include "dsp/rack/Sk1LevelTable.h"

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/RackSlotState.h"
#include "dsp/rack/Sk1Engine.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr double rate = 48000.0, toneHz = 1000.0, pi = 3.14159265358979323846;
    constexpr int settleSamples = 9600, measureSamples = 960;   // 200 ms, then 20 whole periods

    double measure (RackSlotState& bay, double saturation, double inputDb)
    {
        bay.sk1.reset();
        bay.sampleRate = rate;
        bay.zeroLatencyMode = false;
        RackSlotParams params;
        defaultSlotParams (params);
        params.engineType = EngineType::sk1;
        params.sk1.n_sat = (float) saturation;

        const int total = settleSamples + measureSamples;
        const double amplitude = std::pow (10.0, inputDb / 20.0);
        std::vector<float> left ((size_t) total), right ((size_t) total), ramp ((size_t) total, 1.0f);
        for (int n = 0; n < total; ++n)
            left[(size_t) n] = right[(size_t) n] = (float) (amplitude * std::sin (2.0 * pi * toneHz * n / rate));
        float* channels[] { left.data(), right.data() };
        Sk1Engine::process (bay, channels, 2, total, params, ramp.data());

        // The settled peak over whole periods, as a level meter reads the output.
        double a = 0.0;
        for (int n = settleSamples; n < total; ++n)
            a = std::max (a, (double) std::abs (left[(size_t) n]));
        return 20.0 * std::log10 (std::max (a, 1.0e-12));
    }
}

double sk1MeasuredLevelDb (double saturation, double inputDb)
{
    auto bay = std::make_unique<RackSlotState>();
    return measure (*bay, saturation, inputDb);
}

const Sk1LevelTable& sk1LevelTable()
{
    static const Sk1LevelTable table = []
    {
        Sk1LevelTable t;
        auto bay = std::make_unique<RackSlotState>();
        for (int i = 0; i < Sk1LevelTable::rows; ++i)
            for (int j = 0; j < Sk1LevelTable::columns; ++j)
                t.levelDb[i][j] = measure (*bay, 0.05 * i, Sk1LevelTable::firstLevelDb + Sk1LevelTable::levelStepDb * j);
        return t;
    }();
    return table;
}
