// A render that starts right after prepareToPlay (an offline bounce, a host running
// faster than real time) meets the processor before its timer has ticked. The first
// blocks then play as they do once the timer has run: the rack's bays, the band
// wideners and the creative bands get from the preparation what the first tick would
// hand over. A song loaded while audio runs is handed over the same way by its load:
// the blocks between the load and the timer's next tick (up to a second while the
// editor rests) play it as they do after that tick.

#include "RenderHelpers.h"

#include "dsp/rack/ModuleKinds.h"
#include "parameters/ParameterLayout.h"
#include "processor/TapeResponses.h"
#include "processor/TimerTables.h"
#include "tests/processor/ProcessorTestHook.h"
#include "tests/processor/StateChunkIo.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace render;

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    constexpr int firstBlocks = 48;   // half a second

    void setBay (TAVIAudioProcessor& p, int bay, const juce::String& suffix, float value)
    {
        set (p, bayParamId (bay, suffix), value);
    }

    // A de-esser on split bands whose high-pass is away from its default, a maximiser
    // pushed into its limiter and a tape recorder.
    void rackBays (TAVIAudioProcessor& p)
    {
        setBay (p, 0, "type", (float) ModuleKind::ds1);
        setBay (p, 0, "ds_band", 1.0f);
        setBay (p, 0, "ds_hp", 3000.0f);
        setBay (p, 0, "ds_thr", -60.0f);
        setBay (p, 0, "ds_range", 18.0f);
        setBay (p, 2, "type", (float) ModuleKind::mm1);
        setBay (p, 2, "mm_amount", 90.0f);
        setBay (p, 2, "mm_lgain", 12.0f);
        setBay (p, 5, "type", (float) ModuleKind::ox15);
    }

    void rackBaysWithoutDelay (TAVIAudioProcessor& p)
    {
        rackBays (p);
        set (p, "rack_zero", 1.0f);
    }

    void bandWideners (TAVIAudioProcessor& p)
    {
        addBand (p, 0, 0, 300.0f, 4.0f, 0.8f);
        addBand (p, 1, 0, 3000.0f, -3.0f, 1.2f);
        setBand (p, 0, "width", 250.0f);
        setBand (p, 1, "width", 30.0f);
        set (p, "wd_on", 1.0f);
        set (p, "wd_mode", 1.0f);
    }

    // Stateful creative models: two combs that run on delay lines, a ladder.
    void creativeBands (TAVIAudioProcessor& p)
    {
        constexpr struct
        {
            int model;
            float freq, q;
        } models[] { { 26, 400.0f, 1.0f }, { 28, 600.0f, 2.0f }, { 3, 900.0f, 2.0f } };
        int band = 0;
        for (const auto& m : models)
        {
            addBand (p, band, 0, m.freq, 3.0f, m.q);
            setBand (p, band, "adv", (float) m.model);
            ++band;
        }
    }

    void wholeSong (TAVIAudioProcessor& p)
    {
        rackBaysWithoutDelay (p);
        bandWideners (p);
        for (int b = 0; b < 3; ++b)
            setBand (p, b, "used", 0.0f);   // the wideners' bands make way for the creative ones
        creativeBands (p);
    }

    struct Song
    {
        const char* name;
        std::function<void (TAVIAudioProcessor&)> build;
    };

    const Song songs[] { { "RackBays", rackBays },
                         { "RackBaysWithoutDelay", rackBaysWithoutDelay },
                         { "BandWideners", bandWideners },
                         { "CreativeBands", creativeBands },
                         { "WholeSong", wholeSong } };

    void PrintTo (const Song& song, std::ostream* os)
    {
        *os << song.name;
    }

    Signal playFirstBlocks (const Song& song, bool tickFirst)
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        ProcessorTestHook::kernelTables (*p).linearWorker.setBackground (false);
        song.build (*p);
        p->prepareToPlay (fs, block);
        if (tickFirst)
        {
            runTimerTick (*p);
            tapeResponses::waitUntilMade();
        }
        return process (*p, noise (2, firstBlocks * block, 7), block);
    }

    class FirstBlocks : public ::testing::TestWithParam<Song>
    {
    };

    /** A processor that has played an empty song for a while adopts the song's saved
        state and plays on; with tickAfter its timer ticks right after the load. */
    Signal playAfterLoad (const Song& song, bool tickAfter)
    {
        TAVIAudioProcessor saved;
        song.build (saved);
        const auto chunk = save (saved);

        auto p = std::make_unique<TAVIAudioProcessor>();
        ProcessorTestHook::kernelTables (*p).linearWorker.setBackground (false);
        p->prepareToPlay (fs, block);
        runTimerTick (*p);
        process (*p, noise (2, 16 * block, 3), block);

        load (*p, chunk);
        if (tickAfter)
        {
            runTimerTick (*p);
            tapeResponses::waitUntilMade();
        }
        return process (*p, noise (2, firstBlocks * block, 7), block);
    }

    class SongLoadedWhilePlaying : public ::testing::TestWithParam<Song>
    {
    };

    void expectSamePlay (const Signal& untouched, const Signal& ticked)
    {
        float level = 0.0f, worst = 0.0f;
        size_t worstAt = 0;
        for (size_t c = 0; c < ticked.size(); ++c)
            for (size_t i = 0; i < ticked[c].size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (untouched[c][i])) << "channel " << c << " sample " << i;
                level = std::max (level, std::abs (ticked[c][i]));
                const float d = std::abs (untouched[c][i] - ticked[c][i]);
                if (d > worst)
                {
                    worst = d;
                    worstAt = i;
                }
            }
        ASSERT_GT (level, 1.0e-3f);
        EXPECT_LE (worst, 1.0e-5f * level) << "largest difference " << worst << " at sample " << worstAt << " (block "
                                           << worstAt / block << "), output peak " << level;
    }
}

TEST_P (FirstBlocks, PlayBeforeTheFirstTickAsAfterIt)
{
    // The untouched processor plays first: nothing the other one's tick makes for the
    // whole process (the tape recorder's zero-delay responses) is there for it yet.
    const auto untouched = playFirstBlocks (GetParam(), false);
    const auto ticked = playFirstBlocks (GetParam(), true);
    expectSamePlay (untouched, ticked);
}

INSTANTIATE_TEST_SUITE_P (Songs, FirstBlocks, ::testing::ValuesIn (songs),
                          [] (const ::testing::TestParamInfo<Song>& info) { return std::string (info.param.name); });

TEST_P (SongLoadedWhilePlaying, PlaysBeforeTheNextTickAsAfterIt)
{
    // As above, the processor without the tick plays first.
    const auto untouched = playAfterLoad (GetParam(), false);
    const auto ticked = playAfterLoad (GetParam(), true);
    expectSamePlay (untouched, ticked);
}

INSTANTIATE_TEST_SUITE_P (Songs, SongLoadedWhilePlaying, ::testing::ValuesIn (songs),
                          [] (const ::testing::TestParamInfo<Song>& info) { return std::string (info.param.name); });
