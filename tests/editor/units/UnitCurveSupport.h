#pragma once

// A bay's parameter values without a processor: every bay parameter at its layout
// default, settable by suffix, read through the same view the rack pass reads; and the
// engine measurements the curve tests compare against.

#include "dsp/rack/BayParamTable.h"
#include "dsp/rack/BayParamValues.h"
#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/RackSlotState.h"
#include "dsp/rack/SlotDispatch.h"
#include "editor/units/UnitCurves.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace unitcurvetest
{
    constexpr double pi = 3.14159265358979323846;

    struct FakeBay
    {
        std::unique_ptr<std::atomic<float>[]> store { new std::atomic<float>[bayParamSuffixCount] };
        BayParamValues view;
        int kind = 0;

        explicit FakeBay (int k = 0) : kind (k)
        {
            for (int i = 0; i < bayParamSuffixCount; ++i)
            {
                store[(size_t) i].store (0.0f);
                view.values[(size_t) i] = &store[(size_t) i];
            }
            for (int kk = 0; kk < moduleKindCount; ++kk)
            {
                const auto& t = baytable::kindTable (kk);
                for (int r = 0; r < t.count; ++r)
                    if ((t.rows[r].flags & baytable::sharedParameter) != 0)
                        continue;
                    else if (const int i = bayParamSuffixIndex (t.rows[r].suffix); i >= 0)
                        store[(size_t) i].store (t.rows[r].defaultValue);
            }
            set ("type", (float) k);
        }

        FakeBay& set (const std::string& suffix, float v)
        {
            const int i = bayParamSuffixIndex (suffix.c_str());
            if (i < 0)
                throw std::runtime_error ("no bay parameter " + suffix);
            store[(size_t) i].store (v);
            return *this;
        }

        unitcurves::Snapshot snapshot (double rate = 48000.0, double bayRate = 48000.0) const
        {
            return unitcurves::takeSnapshot (view, kind, rate, bayRate);
        }
    };

    /** The settled output level in dB (peak, 0 dB = full scale) of a
        1 kHz sine at inputDb through the bay's engine at 48 kHz, run through the slot
        dispatch with the parameter block the rack pass fills. */
    inline double engineLevelDb (const FakeBay& bay, double inputDb, double settleSeconds = 1.0)
    {
        constexpr double rate = 48000.0, hz = 1000.0;
        auto state = std::make_unique<RackSlotState>();
        state->sampleRate = rate;
        prepareSlotDelay (*state, rate);
        prepareSlotEngines (*state, rate);
        resetSlotEngines (*state);
        RackSlotParams params;
        defaultSlotParams (params);
        fillSlotParams (params, bay.kind, bay.view, false);

        const int block = 480, settle = (int) (settleSeconds * rate) / block * block, measure = 960;
        std::vector<float> l ((size_t) block), r ((size_t) block), ramp ((size_t) block, 1.0f);
        std::vector<float> tail;
        const double a = std::pow (10.0, inputDb / 20.0);
        for (int start = 0; start < settle + measure; start += block)
        {
            for (int n = 0; n < block; ++n)
                l[(size_t) n] = r[(size_t) n] = (float) (a * std::sin (2.0 * pi * hz * (start + n) / rate));
            float* ch[] { l.data(), r.data() };
            runSlotEngine (*state, ch, 2, block, params, ramp.data());
            if (start >= settle)
                tail.insert (tail.end(), l.begin(), l.end());
        }
        double peak = 0.0;
        for (float x : tail)
            peak = std::max (peak, (double) std::abs (x));
        return 20.0 * std::log10 (std::max (peak, 1.0e-12));
    }
}

namespace unitcurvetest
{
    /** The gain in dB at `hz` of the bay's engine at 48 kHz for a settled -60 dBFS sine:
        the output's component at that frequency over whole periods against the input's. */
    inline double engineGainDb (const FakeBay& bay, double hz)
    {
        constexpr double rate = 48000.0, amplitude = 0.001;
        auto state = std::make_unique<RackSlotState>();
        state->sampleRate = rate;
        prepareSlotDelay (*state, rate);
        prepareSlotEngines (*state, rate);
        resetSlotEngines (*state);
        RackSlotParams params;
        defaultSlotParams (params);
        fillSlotParams (params, bay.kind, bay.view, false);

        const int block = 480, settle = 14400, measure = 4800;   // 0.3 s, then 0.1 s of whole periods
        std::vector<float> l ((size_t) block), r ((size_t) block), ramp ((size_t) block, 1.0f);
        double re = 0.0, im = 0.0;
        for (int start = 0; start < settle + measure; start += block)
        {
            for (int n = 0; n < block; ++n)
                l[(size_t) n] = r[(size_t) n] = (float) (amplitude * std::sin (2.0 * pi * hz * (start + n) / rate));
            float* ch[] { l.data(), r.data() };
            runSlotEngine (*state, ch, 2, block, params, ramp.data());
            if (start >= settle)
                for (int n = 0; n < block; ++n)
                {
                    const double w = 2.0 * pi * hz * (start + n) / rate;
                    re += l[(size_t) n] * std::cos (w);
                    im += l[(size_t) n] * std::sin (w);
                }
        }
        const double a = 2.0 * std::sqrt (re * re + im * im) / measure;
        return 20.0 * std::log10 (std::max (a / amplitude, 1.0e-12));
    }
}
