// One rack bay at 48 kHz in 512-sample stereo blocks: the Compressor (and its FET, Opto
// and Vari-Mu variants) and the feedback limiters through the slot dispatch, the
// Saturation and the Multiband kinds. Reported per sample of one channel pair ("ns/sample" counter).

#include "dsp/rack/MultibandBay.h"
#include "dsp/rack/SaturationBay.h"
#include "dsp/rack/SlotDispatch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include "bench/dsp/rack/RackProgram.h"

#include <memory>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    using Program = rackbench::Program;

    void reportPerSample (benchmark::State& state)
    {
        state.SetItemsProcessed ((int64_t) state.iterations() * block);
        // Samples per nanosecond, inverted: nanoseconds per sample (of both channels).
        state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * block * 1.0e-9,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** Times one bay's process call on a fresh program block each time (the copy is a
        small part of the cost) and reports nanoseconds per stereo sample. */
    template <typename Process>
    void timeBlocks (benchmark::State& state, Process&& process)
    {
        const Program program;
        std::vector<float> l, r;
        for (auto _ : state)
        {
            program.refresh (l, r);
            float* channels[] { l.data(), r.data() };
            process (channels, program.ramp.data());
            benchmark::DoNotOptimize (l.data());
        }
        reportPerSample (state);
    }

    void compressorBay (benchmark::State& state)
    {
        const int kind = (int) state.range (0);
        auto slot = std::make_unique<RackSlotState>();
        slot->sampleRate = rate;
        RackSlotParams params;
        defaultSlotParams (params);
        params.engineType = moduleKindToDspType (kind);
        params.threshold = -24.0f;

        timeBlocks (state, [&] (float* const* channels, const float* ramp)
                    { runSlotEngine (*slot, channels, 2, block, params, ramp); });
    }

    /** The feedback limiters, each set to reduce the program by several dB. */
    void limiterBay (benchmark::State& state)
    {
        const int kind = (int) state.range (0);
        auto slot = std::make_unique<RackSlotState>();
        slot->sampleRate = rate;
        resetSlotEngines (*slot);
        RackSlotParams params;
        defaultSlotParams (params);
        params.engineType = moduleKindToDspType (kind);
        params.opto2a.o_pr = 80.0f;
        params.fet76.f_in = 0.8f;
        params.tl17.u_in = 0.9f;
        params.tl17.u_pos = 1;
        params.fc670.k_in = 1.0f;
        params.fc670.k_thr = 0.8f;

        timeBlocks (state, [&] (float* const* channels, const float* ramp)
                    { runSlotEngine (*slot, channels, 2, block, params, ramp); });
        state.counters["reduction dB"] = slot->gainReduction.load();
    }

    void saturationBay (benchmark::State& state)
    {
        auto slot = std::make_unique<SaturationSlotState>();
        prepareSaturationSlot (*slot, rate);
        SaturationChoiceParams params;
        params.shape = (int) state.range (0);
        params.driveDb = 18.0f;
        params.tone = 0.3f;

        timeBlocks (state, [&] (float* const* channels, const float* ramp)
                    { processSaturationChoice (*slot, channels, 2, block, params, ramp); });
    }

    void multibandBay (benchmark::State& state)
    {
        auto slot = std::make_unique<MultibandSlotState>();
        prepareMultibandSlot (*slot, rate);
        MultibandChoiceParams params;
        for (auto& b : params.band)
        {
            b.thresholdDb = -24.0f;
            b.ratio = 4.0f;
            b.bite = (float) state.range (0);
        }

        timeBlocks (state, [&] (float* const* channels, const float* ramp)
                    { processMultibandChoice (*slot, channels, 2, block, params, ramp); });
    }
}

// Kinds 1 (VCA), 4 (FET), 5 (Opto), 6 (Vari-Mu).
BENCHMARK (compressorBay)->Arg (1)->Arg (4)->Arg (5)->Arg (6);
// Kinds 8 (Opto 2A), 9 (FET 76), 14 (FC-670), 23 (TL-17).
BENCHMARK (limiterBay)->Arg (8)->Arg (9)->Arg (14)->Arg (23);
// Shapes 0 "Silk", 1 "Glow", 2 "Bite", 3 "Velvet".
BENCHMARK (saturationBay)->Arg (0)->Arg (1)->Arg (2)->Arg (3);
// Bite 1 (no stages) and 10 (nine stages).
BENCHMARK (multibandBay)->Arg (1)->Arg (10);
