// A render that starts right after prepareToPlay (an offline bounce, a host running
// faster than real time) meets the processor before its timer has ticked. The first
// blocks then play as they do once the timer has run: the rack's bays, the band
// wideners and the creative bands get from the preparation what the first tick would
// hand over. A song loaded while audio runs is handed over the same way by its load:
// the blocks between the load and the timer's next tick (up to a second while the
// editor rests) play it as they do after that tick. So are a preset applied and a bay
// operation made while audio runs.

#include "RenderHelpers.h"

#include "dsp/rack/ModuleKinds.h"
#include "parameters/ParameterLayout.h"
#include "processor/PresetApply.h"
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

    // The preset of a song's bands, as the preset menu applies it.
    PresetEntry presetOf (const std::function<void (TAVIAudioProcessor&)>& build)
    {
        TAVIAudioProcessor source;
        build (source);
        PresetEntry entry;
        entry.name = "Bands";
        entry.values = writePresetBands (source.parameters);
        return entry;
    }

    // A ladder where the preset puts a comb, and a plain band where it puts another.
    void otherCreativeBands (TAVIAudioProcessor& p)
    {
        addBand (p, 0, 0, 700.0f, 3.0f, 2.0f);
        setBand (p, 0, "adv", 3.0f);
        addBand (p, 1, 0, 2000.0f, -4.0f, 1.0f);
    }

    // Modules of kinds with engines and service work of their own next to each other:
    // the split de-esser, a saturation, a compressor and a maximiser.
    void rackModules (TAVIAudioProcessor& p)
    {
        setBay (p, 0, "type", (float) ModuleKind::ds1);
        setBay (p, 0, "ds_band", 1.0f);
        setBay (p, 0, "ds_hp", 3000.0f);
        setBay (p, 0, "ds_thr", -60.0f);
        setBay (p, 0, "ds_range", 18.0f);
        setBay (p, 1, "type", (float) ModuleKind::saturation);
        setBay (p, 1, "s_drive", 21.0f);
        setBay (p, 2, "type", (float) ModuleKind::fetCompressor);
        setBay (p, 2, "c_thr", -30.0f);
        setBay (p, 2, "c_ratio", 8.0f);
        setBay (p, 4, "type", (float) ModuleKind::mm1);
        setBay (p, 4, "mm_amount", 90.0f);
        setBay (p, 4, "mm_lgain", 12.0f);
    }

    void rackModulesWithoutDelay (TAVIAudioProcessor& p)
    {
        rackModules (p);
        set (p, "rack_zero", 1.0f);
    }

    /** What runs on the message thread while the processor plays: true when it did what
        it was asked. */
    struct Change
    {
        const char* name;
        std::function<void (TAVIAudioProcessor&)> before;
        std::function<bool (TAVIAudioProcessor&)> change;
    };

    bool applyPreset (TAVIAudioProcessor& p, const std::function<void (TAVIAudioProcessor&)>& bands)
    {
        applyPresetValues (p.parameters, presetOf (bands));
        return true;
    }

    const Change presetChanges[] {
        { "CreativeBandsOverNone", nullptr, [] (TAVIAudioProcessor& p) { return applyPreset (p, creativeBands); } },
        { "CreativeBandsOverOthers", otherCreativeBands, [] (TAVIAudioProcessor& p) { return applyPreset (p, creativeBands); } },
    };

    const Change bayChanges[] {
        { "SwapDeEsserAndSaturation", rackModules,
          [] (TAVIAudioProcessor& p)
          {
              p.bayOperations.swapBays (0, 1);
              return true;
          } },
        { "MoveMaximiserToFreeBay", rackModules, [] (TAVIAudioProcessor& p) { return p.bayOperations.moveModuleToBay (4, 6); } },
        { "MoveCompressorOntoMaximiser", rackModules,
          [] (TAVIAudioProcessor& p) { return p.bayOperations.moveModuleToBay (2, 4); } },
        { "CopyDeEsserIntoFreeBay", rackModules,
          [] (TAVIAudioProcessor& p)
          {
              auto& ops = p.bayOperations;
              if (ops.insertModuleWithDefaults (5, ModuleKind::ds1) != 5)
                  return false;
              ops.applyBayValues (5, { { "ds_band", 1.0f }, { "ds_hp", 3000.0f }, { "ds_thr", -60.0f }, { "ds_range", 18.0f } });
              return true;
          } },
        { "PlaceMaximiserOverSaturation", rackModules,
          [] (TAVIAudioProcessor& p)
          {
              auto& ops = p.bayOperations;
              if (ops.placeModuleInBay (1, ModuleKind::mm1) != 1)
                  return false;
              ops.applyBayValues (1, { { "mm_amount", 90.0f }, { "mm_lgain", 12.0f } });
              return true;
          } },
        { "RemoveFirstInstance", rackModules,
          [] (TAVIAudioProcessor& p)
          {
              p.bayOperations.removeInstance (0);
              return true;
          } },
        { "MoveMaximiserWithoutDelay", rackModulesWithoutDelay,
          [] (TAVIAudioProcessor& p) { return p.bayOperations.moveModuleToBay (4, 6); } },
        { "InsertTapeWithoutDelay", rackModulesWithoutDelay,
          [] (TAVIAudioProcessor& p) { return p.bayOperations.insertModuleWithDefaults (6, ModuleKind::ox15) == 6; } },
    };

    void PrintTo (const Change& change, std::ostream* os)
    {
        *os << change.name;
    }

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

    /** A processor set up by `before` plays for a while, then `change` runs on the
        message thread and it plays on; with tickAfter its timer ticks right after the
        change. */
    Signal playAfterChange (const std::function<void (TAVIAudioProcessor&)>& before,
                            const std::function<void (TAVIAudioProcessor&)>& change, bool tickAfter)
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        ProcessorTestHook::kernelTables (*p).linearWorker.setBackground (false);
        if (before)
            before (*p);
        p->prepareToPlay (fs, block);
        runTimerTick (*p);
        process (*p, noise (2, 16 * block, 3), block);

        change (*p);
        if (tickAfter)
        {
            runTimerTick (*p);
            tapeResponses::waitUntilMade();
        }
        return process (*p, noise (2, firstBlocks * block, 7), block);
    }

    /** A processor that has played an empty song for a while adopts the song's saved
        state and plays on; with tickAfter its timer ticks right after the load. */
    Signal playAfterLoad (const Song& song, bool tickAfter)
    {
        TAVIAudioProcessor saved;
        song.build (saved);
        const auto chunk = save (saved);
        const auto loadSong = [&chunk] (TAVIAudioProcessor& p) { load (p, chunk); };
        return playAfterChange (nullptr, loadSong, tickAfter);
    }

    class SongLoadedWhilePlaying : public ::testing::TestWithParam<Song>
    {
    };

    class PresetAppliedWhilePlaying : public ::testing::TestWithParam<Change>
    {
    };

    class BayOperationWhilePlaying : public ::testing::TestWithParam<Change>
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

namespace
{
    /** The processor without the tick plays first, as above. */
    void expectChangePlaysAsTicked (const Change& c)
    {
        bool done = false;
        const auto change = [&] (TAVIAudioProcessor& p) { done = c.change (p); };
        const auto untouched = playAfterChange (c.before, change, false);
        ASSERT_TRUE (done);
        const auto ticked = playAfterChange (c.before, change, true);
        expectSamePlay (untouched, ticked);
    }

    std::string changeName (const ::testing::TestParamInfo<Change>& info)
    {
        return info.param.name;
    }
}

TEST_P (PresetAppliedWhilePlaying, PlaysBeforeTheNextTickAsAfterIt)
{
    expectChangePlaysAsTicked (GetParam());
}

INSTANTIATE_TEST_SUITE_P (Presets, PresetAppliedWhilePlaying, ::testing::ValuesIn (presetChanges), changeName);

TEST_P (BayOperationWhilePlaying, PlaysBeforeTheNextTickAsAfterIt)
{
    expectChangePlaysAsTicked (GetParam());
}

INSTANTIATE_TEST_SUITE_P (Operations, BayOperationWhilePlaying, ::testing::ValuesIn (bayChanges), changeName);
