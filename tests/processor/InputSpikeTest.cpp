// One absurd input sample (1e30) in the middle of a signal, through every band shape and
// cut slope, the creative models with their feedback up, a dynamic band and a mix of two
// dozen bands: the sample is heard as silence, and 100 ms later the output is back at the
// level of the same signal without the spike. A band state that did run away is cleared
// instead of ringing on.

#include "RenderHelpers.h"

#include "dsp/eq/BandTypes.h"
#include "processor/BandStage.h"
#include "processor/InputBound.h"
#include "processor/OutputBound.h"
#include "processor/TimerTables.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

using namespace render;

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    constexpr int spikeAt = 9600;                     // 200 ms in
    constexpr int length = spikeAt + 19200;           // 400 ms after it
    constexpr int window = 480;                       // 10 ms

    struct BandCase
    {
        const char* name;
        int type, slope, model;
        float freq, gain, q;
    };

    std::unique_ptr<TAVIAudioProcessor> processorWith (const std::vector<BandCase>& bands)
    {
        auto p = makeProcessor (fs, block);
        int index = 0;
        for (const auto& b : bands)
        {
            addBand (*p, index, b.type, b.freq, b.gain, b.q, 2, b.slope);
            if (b.model > 0)
            {
                setBand (*p, index, "adv", (float) b.model);
                setBand (*p, index, "adv_fb", 90.0f);
            }
            ++index;
        }
        // The comb models' delay lines come from the timer.
        for (int i = 0; i < 3; ++i)
            runTimerTick (*p);
        return p;
    }

    /** Milliseconds after the spike from which on every 10 ms window of `spiked` peaks at
        most twice as high as the same window of `reference` (plus a floor far below the
        signal); -1 when it never gets there. */
    double recoveryMs (const Signal& spiked, const Signal& reference)
    {
        const int windows = (length - spikeAt) / window;
        int firstGood = -1;
        for (int w = 0; w < windows; ++w)
        {
            bool good = true;
            for (size_t c = 0; c < spiked.size(); ++c)
            {
                const size_t from = (size_t) (spikeAt + w * window), to = from + window;
                float ps = 0.0f;
                for (size_t i = from; i < to; ++i)
                    ps = std::isfinite (spiked[c][i]) ? std::max (ps, std::abs (spiked[c][i])) : 1.0e30f;
                good = good && ps <= 2.0f * peak (reference[c], from, to) + 1.0e-4f;
            }
            if (! good)
                firstGood = -1;
            else if (firstGood < 0)
                firstGood = w;
        }
        return firstGood < 0 ? -1.0 : firstGood * window * 1000.0 / fs;
    }

    std::vector<BandCase> everyBandCase()
    {
        std::vector<BandCase> cases {
            { "Bell", BandShape::bell, 3, 0, 1000.0f, 18.0f, 8.0f },
            { "Low shelf", BandShape::lowShelf, 3, 0, 120.0f, 18.0f, 2.0f },
            { "High shelf", BandShape::highShelf, 3, 0, 6000.0f, -18.0f, 2.0f },
            { "Notch", BandShape::notch, 3, 0, 50.0f, 0.0f, 40.0f },
            { "Band pass", BandShape::bandPass, 3, 0, 40.0f, 0.0f, 20.0f },
            { "Tilt shelf", BandShape::tiltShelf, 3, 0, 800.0f, 12.0f, 1.0f },
            { "Flat tilt", BandShape::flatTilt, 3, 0, 800.0f, -12.0f, 1.0f },
            { "All pass", BandShape::allPass, 3, 0, 30.0f, 0.0f, 20.0f },
        };
        for (int slope = 0; slope < cutSlopeCount; ++slope)
        {
            cases.push_back ({ "Low cut", BandShape::lowCut, slope, 0, 39.0f, 0.0f, 3.1f });
            cases.push_back ({ "High cut", BandShape::highCut, slope, 0, 2000.0f, 0.0f, 3.1f });
        }
        // Ladders, the Sallen Key, the branch banks and the combs, feedback at 90 %.
        for (int model : { 3, 4, 7, 20, 21, 24, 25, 26, 27, 28, 29, 30, 31, 32, 34 })
            cases.push_back ({ "Creative", BandShape::bell, 3, model, 150.0f, 12.0f, 12.0f });
        return cases;
    }
}

namespace
{
    /** Every band case by itself, then two dozen mixed bands at once, the brickwall cut
        among them. */
    std::vector<std::vector<BandCase>> spikeRuns()
    {
        std::vector<std::vector<BandCase>> runs;
        for (const auto& c : everyBandCase())
            runs.push_back ({ c });
        std::vector<BandCase> mixed;
        const auto all = everyBandCase();
        for (size_t i = 0; i < all.size() && mixed.size() < 24; i += all.size() / 24)
            mixed.push_back (all[i]);
        mixed.push_back ({ "Low cut", BandShape::lowCut, brickwallSlopeIndex, 0, 39.0f, 0.0f, 3.1f });
        runs.push_back (mixed);
        return runs;
    }

    // The runs in six tests (every sixth run each), so that they run side by side; fewer
    // than one a run, as each test program builds its tables once.
    constexpr size_t spikeShards = 6;
    class InputSpikeRecovery : public testing::TestWithParam<size_t> {};
}

INSTANTIATE_TEST_SUITE_P (EveryBandCase, InputSpikeRecovery, testing::Range<size_t> (0, spikeShards));

TEST_P (InputSpikeRecovery, EveryBandIsBackToTheSignalLevelWithin100Ms)
{
    auto input = noise (2, length, 11, 0.1f);
    auto withSpike = input;
    for (auto& c : withSpike)
        c[(size_t) spikeAt] = 1.0e30f;
    // The spike is heard as silence: the reference carries a 0 where the spike was.
    for (auto& c : input)
        c[(size_t) spikeAt] = 0.0f;

    double slowest = 0.0;
    const auto runs = spikeRuns();
    for (size_t run = GetParam(); run < runs.size(); run += spikeShards)
    {
        const auto& bands = runs[run];
        SCOPED_TRACE (testing::Message() << bands.size() << " band(s), first " << bands[0].name
                                         << " slope " << bands[0].slope << " model " << bands[0].model);
        auto spikedProcessor = processorWith (bands);
        auto referenceProcessor = processorWith (bands);
        const auto spiked = process (*spikedProcessor, withSpike, block);
        const auto reference = process (*referenceProcessor, input, block);

        const double ms = recoveryMs (spiked, reference);
        ASSERT_GE (ms, 0.0) << "never back at the signal's level";
        EXPECT_LE (ms, 100.0);
        slowest = std::max (slowest, ms);
    }
    std::printf ("slowest recovery after a 1e30 spike: %.0f ms\n", slowest);
}

TEST (InputSpike, SamplesBeyondTheBoundAreSilenceAndWithinItArePlayed)
{
    // What passes the input's bound reaches the output as long as it is below the
    // output's own, lower one.
    auto p = makeProcessor (fs, block);
    auto x = silence (2, 64);
    x[0][3] = maxOutputMagnitude;
    x[0][5] = -2.0f * maxInputMagnitude;
    x[1][7] = 1.0e30f;
    x[1][9] = 100.0f;
    const auto y = process (*p, x, 64);
    EXPECT_EQ (y[0][3], maxOutputMagnitude);
    EXPECT_EQ (y[0][5], 0.0f);
    EXPECT_EQ (y[1][7], 0.0f);
    EXPECT_EQ (y[1][9], 100.0f);
}

TEST (InputSpike, ABandStateThatRanAwayIsClearedNotRungOut)
{
    // A state far beyond anything an accepted input can build, finite all the same: the
    // band clears it at once instead of ringing it out over seconds.
    const std::vector<BandCase> bands { { "Low cut", BandShape::lowCut, brickwallSlopeIndex, 0, 39.0f, 0.0f, 3.1f } };
    auto runaway = processorWith (bands);
    auto reference = processorWith (bands);
    const auto input = noise (2, length, 4, 0.1f);
    auto first = silence (2, spikeAt), second = silence (2, length - spikeAt);
    for (size_t c = 0; c < 2; ++c)
    {
        std::copy (input[c].begin(), input[c].begin() + spikeAt, first[c].begin());
        std::copy (input[c].begin() + spikeAt, input[c].end(), second[c].begin());
    }
    process (*runaway, first, block);
    process (*reference, first, block);
    for (auto& channel : ProcessorTestHook::bandStage (*runaway).records[0].cascadeStates)
        channel[0].s1 = 1.0e25;

    const auto after = process (*runaway, second, block);
    const auto expected = process (*reference, second, block);
    float late = 0.0f, level = 0.0f;
    for (size_t c = 0; c < 2; ++c)
    {
        late = std::max (late, peak (after[c], 4800, after[c].size()));   // from 100 ms on
        level = std::max (level, peak (expected[c], 4800, expected[c].size()));
    }
    EXPECT_LT (late, 2.0f * level);
}

TEST (InputSpike, ABellStateThatRanAwayPassesItsSubBlockAndTheBandGoesOnFromRest)
{
    // A Bell standing (filtered in long runs with the other idle bands) and a dynamic Bell
    // (filtered by itself each sub-block): the sub-block whose state ran away passes its
    // input unchanged, and the band goes on from rest, soon as the untouched one plays.
    for (bool dynamic : { false, true })
    {
        SCOPED_TRACE (dynamic ? "dynamic Bell" : "standing Bell");
        const std::vector<BandCase> bands { { "Bell", BandShape::bell, 0, 0, 1000.0f, 6.0f, 1.0f } };
        auto runaway = processorWith (bands);
        auto reference = processorWith (bands);
        if (dynamic)
            for (auto* p : { runaway.get(), reference.get() })
            {
                setBand (*p, 0, "dyn", 1.0f);
                setBand (*p, 0, "dyn_thr", -30.0f);
            }
        const auto input = noise (2, length, 6, 0.1f);
        auto first = silence (2, spikeAt), second = silence (2, length - spikeAt);
        for (size_t c = 0; c < 2; ++c)
        {
            std::copy (input[c].begin(), input[c].begin() + spikeAt, first[c].begin());
            std::copy (input[c].begin() + spikeAt, input[c].end(), second[c].begin());
        }
        process (*runaway, first, block);
        process (*reference, first, block);
        for (auto& channel : ProcessorTestHook::bandStage (*runaway).records[0].cascadeStates)
            channel[0].s1 = 1.0e25;

        const auto after = process (*runaway, second, block);
        const auto expected = process (*reference, second, block);
        for (size_t c = 0; c < 2; ++c)
        {
            for (size_t i = 0; i < (size_t) BandRecord::subBlock; ++i)
                ASSERT_EQ (after[c][i], second[c][i]) << c << " " << i;
            EXPECT_NE (after[c][BandRecord::subBlock], second[c][BandRecord::subBlock]);
            float worst = 0.0f;
            for (size_t i = 4800; i < after[c].size(); ++i)
                worst = std::max (worst, std::abs (after[c][i] - expected[c][i]));
            EXPECT_LT (worst, 1.0e-4f);
        }
        for (const auto& channel : ProcessorTestHook::bandStage (*runaway).records[0].cascadeStates)
            EXPECT_LE (std::abs (channel[0].s1), 1.0e3);
    }
}
