// A band's creative states (about 34 KB) exist only while it runs a stateful creative
// model: a song without one holds none, a band switched to one while audio plays takes a
// pair the timer keeps ready, and the pair goes back once the band no longer runs it.
// The audio thread allocates nothing at any point, and a song saved with creative bands
// comes back sample for sample.

#include "CountedPlay.h"

#include "dsp/eq/CreativeModels.h"
#include "processor/TimerTables.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace render;
using countedplay::stereoNoise;

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 256;
    constexpr int spares = BandStageState::spareCreativeStates;

    Signal playCounted (TAVIAudioProcessor& p, const Signal& input, long& allocations)
    {
        return countedplay::playCounted (p, input, allocations, block);
    }

    int bandsHoldingStates (const TAVIAudioProcessor& p)
    {
        int n = 0;
        for (const auto& r : ProcessorTestHook::bandStage (p).records)
            n += r.creative != nullptr ? 1 : 0;
        return n;
    }

    bool allFinite (const Signal& s)
    {
        for (const auto& c : s)
            for (float v : c)
                if (! std::isfinite (v))
                    return false;
        return true;
    }

    double maxDifference (const Signal& a, const Signal& b)
    {
        double d = 0.0;
        for (size_t c = 0; c < a.size(); ++c)
            for (size_t i = 0; i < a[c].size(); ++i)
                d = std::max (d, (double) std::abs (a[c][i] - b[c][i]));
        return d;
    }

    // Stateful models of each runtime: ladder, Sallen-Key, branch bank, comb.
    struct ModelCase { int model; float freq; float q; };
    constexpr ModelCase statefulModels[] { { 3, 900.0f, 2.0f }, { 4, 1500.0f, 3.0f }, { 20, 700.0f, 4.0f }, { 26, 400.0f, 1.0f },
                                           { 28, 600.0f, 2.0f }, { 21, 2500.0f, 1.5f } };

    void addCreativeBand (TAVIAudioProcessor& p, int band, const ModelCase& c)
    {
        addBand (p, band, 0, c.freq, 3.0f, c.q);
        setBand (p, band, "adv", (float) c.model);
    }
}

TEST (CreativeStates, TheModelsTestedHereRunOnStates)
{
    for (const auto& c : statefulModels)
        EXPECT_TRUE (isStatefulCreativeModel (c.model)) << c.model;
}

TEST (CreativeStates, ASongWithoutStatefulModelsHoldsNone)
{
    auto p = makeProcessor (fs, block);
    addBand (*p, 0, 0, 1000.0f, 6.0f, 1.0f);   // a plain bell
    addBand (*p, 1, 2, 80.0f, 0.0f, 0.7f);
    long allocations = 0;
    for (int tick = 0; tick < 4; ++tick)
    {
        playCounted (*p, stereoNoise (8 * block, tick), allocations);
        runTimerTick (*p);
    }
    EXPECT_EQ (bandsHoldingStates (*p), 0);
    EXPECT_EQ (ProcessorTestHook::bandStage (*p).creativeStates.madeCount(), spares);   // only the spares exist
    EXPECT_EQ (ProcessorTestHook::bandStage (*p).creativeStates.readyCount(), spares);
}

TEST (CreativeStates, BandsSwitchedWhileAudioPlaysTakeStatesAndGiveThemBack)
{
    // More bands switch in one block than the timer keeps spare: the first take the spares
    // and run at once, the others keep their filter until the next tick makes theirs.
    auto p = makeProcessor (fs, block);
    constexpr int switched = spares + 2;
    for (int b = 0; b < switched; ++b)
        addBand (*p, b, 0, 500.0f * (float) (b + 1), 0.0f, 1.0f);
    long allocations = 0;
    playCounted (*p, stereoNoise (8 * block, 1), allocations);
    runTimerTick (*p);

    for (int b = 0; b < switched; ++b)
        addCreativeBand (*p, b, statefulModels[(size_t) b]);
    auto out = playCounted (*p, stereoNoise (block, 2), allocations);
    EXPECT_EQ (bandsHoldingStates (*p), spares);
    for (int b = 0; b < spares; ++b)
        EXPECT_EQ (ProcessorTestHook::bandStage (*p).records[(size_t) b].creative->current.model,
                   statefulModels[(size_t) b].model)
            << b;

    runTimerTick (*p);
    out = playCounted (*p, stereoNoise (block, 3), allocations);
    EXPECT_EQ (bandsHoldingStates (*p), switched);
    for (int b = 0; b < switched; ++b)
        EXPECT_EQ (ProcessorTestHook::bandStage (*p).records[(size_t) b].creative->current.model,
                   statefulModels[(size_t) b].model)
            << b;
    runTimerTick (*p);
    EXPECT_EQ (ProcessorTestHook::bandStage (*p).creativeStates.readyCount(), spares);   // the spares are there again

    // The models really run, and stay finite.
    out = playCounted (*p, stereoNoise (48 * block, 4), allocations);
    EXPECT_TRUE (allFinite (out));

    // Back to plain bells: once their crossfades are over the bands put their states back,
    // and the timer frees all but the spares.
    for (int b = 0; b < switched; ++b)
        setBand (*p, b, "adv", 0.0f);
    for (int tick = 0; tick < 4; ++tick)
    {
        out = playCounted (*p, stereoNoise (16 * block, 5 + tick), allocations);
        EXPECT_TRUE (allFinite (out));
        runTimerTick (*p);
    }
    EXPECT_EQ (bandsHoldingStates (*p), 0);
    EXPECT_EQ (ProcessorTestHook::bandStage (*p).creativeStates.madeCount(), spares);
    EXPECT_EQ (allocations, 0) << "allocations on the audio thread";
}

TEST (CreativeStates, ABandDeletedWhileRunningAModelGivesItsStatesBack)
{
    auto p = makeProcessor (fs, block);
    addCreativeBand (*p, 0, statefulModels[3]);   // a comb with delay lines
    runTimerTick (*p);
    long allocations = 0;
    playCounted (*p, stereoNoise (16 * block, 1), allocations);
    ASSERT_EQ (bandsHoldingStates (*p), 1);

    setBand (*p, 0, "on", 0.0f);
    setBand (*p, 0, "used", 0.0f);
    playCounted (*p, stereoNoise (16 * block, 2), allocations);   // its fade out, then it stops
    runTimerTick (*p);
    EXPECT_EQ (bandsHoldingStates (*p), 0);
    EXPECT_EQ (ProcessorTestHook::bandStage (*p).creativeStates.madeCount(), spares);

    // Switched on again it starts afresh, on clean lines: silence in, silence out.
    setBand (*p, 0, "used", 1.0f);
    setBand (*p, 0, "on", 1.0f);
    const auto out = playCounted (*p, silence (2, 16 * block), allocations);
    EXPECT_EQ (maxDifference (out, silence (2, 16 * block)), 0.0);
    EXPECT_EQ (bandsHoldingStates (*p), 1);
    EXPECT_EQ (allocations, 0);
}

TEST (CreativeStates, SwitchingBandsToModelsAndBackWhileARealAudioThreadPlays)
{
    // The host's audio thread plays on while the bands switch between stateful models and
    // plain bells under it and the message thread's timer makes and frees states: the
    // audio thread allocates nothing and plays only finite samples, and once the bands hold
    // still on plain bells every state is back and freed but the spares.
    constexpr int smallBlock = 64;
    constexpr int bands = 6;
    auto p = makeProcessor (fs, smallBlock);
    for (int b = 0; b < bands; ++b)
        addBand (*p, b, 0, 300.0f * (float) (b + 1), 4.0f, 1.5f);
    countedplay::NoiseAudioThread audio (*p, smallBlock);
    const auto waitBlocks = [&audio] (long count) { audio.waitBlocks (count); };

    for (int round = 0; round < 60; ++round)
    {
        for (int b = 0; b < bands; ++b)
        {
            const int pick = (round + 2 * b) % 8;
            setBand (*p, b, "adv", pick < 6 ? (float) statefulModels[(size_t) pick].model : 0.0f);
        }
        waitBlocks (1 + round % 5);
        runTimerTick (*p);
        waitBlocks (round % 3);
    }
    for (int b = 0; b < bands; ++b)
        setBand (*p, b, "adv", 0.0f);
    // Every crossfade ends within 0.6 s; a tick after it the states are freed.
    waitBlocks ((long) (0.8 * fs) / smallBlock);
    runTimerTick (*p);
    waitBlocks (4);
    audio.finish();
    runTimerTick (*p);

    EXPECT_EQ (audio.allocations.load(), 0) << "allocations on the audio thread";
    EXPECT_TRUE (audio.finite.load());
    EXPECT_EQ (bandsHoldingStates (*p), 0);
    EXPECT_EQ (ProcessorTestHook::bandStage (*p).creativeStates.madeCount(), spares);
}

TEST (CreativeStates, ASongWithCreativeBandsComesBackExactly)
{
    // Saved, loaded into another instance and prepared, a song with stateful creative
    // bands sounds sample for sample as the original does, from its first block, and
    // saves the same again.
    auto original = std::make_unique<TAVIAudioProcessor>();
    for (int b = 0; b < 6; ++b)
        addCreativeBand (*original, 10 + b, statefulModels[(size_t) b]);
    setBand (*original, 12, "adv_slope", 2.0f);
    juce::MemoryBlock song;
    original->getStateInformation (song);
    original->prepareToPlay (fs, block);

    auto loaded = std::make_unique<TAVIAudioProcessor>();
    loaded->setStateInformation (song.getData(), (int) song.getSize());
    loaded->prepareToPlay (fs, block);
    EXPECT_EQ (ProcessorTestHook::bandStage (*loaded).creativeStates.readyCount(), 6 + spares);   // ready before the first block

    juce::MemoryBlock again;
    loaded->getStateInformation (again);
    EXPECT_EQ (again, song);

    const auto in = stereoNoise (24 * block, 8);
    long allocations = 0;
    const auto expected = playCounted (*original, in, allocations);
    const auto out = playCounted (*loaded, in, allocations);
    EXPECT_EQ (allocations, 0);
    EXPECT_GT (maxDifference (out, in), 1.0e-3);   // the bands act on the signal
    EXPECT_EQ (out, expected);
    EXPECT_EQ (bandsHoldingStates (*loaded), 6);

    // Loaded into an instance that is already playing, the song takes its states at the
    // load and sounds as in a fresh instance once the old song's bands have faded.
    auto playing = makeProcessor (fs, block);
    playCounted (*playing, stereoNoise (8 * block, 9), allocations);
    playing->setStateInformation (song.getData(), (int) song.getSize());
    EXPECT_GE (ProcessorTestHook::bandStage (*playing).creativeStates.readyCount(), 6);
    playCounted (*playing, stereoNoise (4 * block, 10), allocations);
    EXPECT_EQ (bandsHoldingStates (*playing), 6);
    EXPECT_EQ (allocations, 0);
}
