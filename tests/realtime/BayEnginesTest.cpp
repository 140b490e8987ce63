// A bay's engines exist only for the kind it holds. A kind that a host automates into a
// bay while audio runs gets its engines from the message thread (the timer); until then
// the bay passes its input, on the kind's latency, and the audio thread allocates
// nothing at any point. A song loaded before prepareToPlay sounds from its first block.

#include "CountedPlay.h"

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack/RackSlotParams.h"
#include "processor/TapeResponses.h"
#include "processor/TimerTables.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using namespace render;
using countedplay::stereoNoise;

namespace
{
    constexpr int block = 512;

    Signal playCounted (TAVIAudioProcessor& p, const Signal& input, long& allocations)
    {
        return countedplay::playCounted (p, input, allocations, block);
    }

    double rms (const Signal& s, size_t from)
    {
        double sum = 0.0;
        size_t count = 0;
        for (const auto& c : s)
            for (size_t i = from; i < c.size(); ++i, ++count)
                sum += (double) c[i] * c[i];
        return std::sqrt (sum / (double) std::max<size_t> (count, 1));
    }

    struct KindCase { int kind; double rate; bool zeroDelay = false; };

    class KindByAutomation : public ::testing::TestWithParam<KindCase> {};

    std::string kindCaseName (const ::testing::TestParamInfo<KindCase>& info)
    {
        std::string name = moduleKindModelCode (info.param.kind);
        if (name.empty())
            name = moduleKindChoiceText (info.param.kind);
        std::string clean;
        for (char c : name)
            if (std::isalnum ((unsigned char) c))
                clean += c;
        return "Kind" + std::to_string (info.param.kind) + clean + "At" + std::to_string ((int) (info.param.rate / 1000.0)) + "k"
             + (info.param.zeroDelay ? "ZeroDelay" : "");
    }

    std::vector<KindCase> everyDispatchedKind()
    {
        std::vector<KindCase> cases;
        for (double rate : { 48000.0, 192000.0 })
            for (int kind = 1; kind <= lastModuleKind; ++kind)
                if (isDispatchedKind (kind))
                    cases.push_back ({ kind, rate });
        for (int kind = 1; kind <= lastModuleKind; ++kind)
            if (isDispatchedKind (kind) && isLatencyKind (kind))
                cases.push_back ({ kind, 48000.0, true });   // "Rack Zero Delay" on
        return cases;
    }
}

TEST_P (KindByAutomation, PassesItsInputUntilReadyThenSoundsWithoutAllocating)
{
    const auto c = GetParam();
    auto p = makeProcessor (c.rate, block);   // every bay empty: no engine holds a buffer
    set (*p, "rack_zero", c.zeroDelay ? 1.0f : 0.0f);
    long allocations = 0;
    playCounted (*p, stereoNoise (8 * block, 1), allocations);

    // The host automates the kind into bay 0 between two blocks of its audio thread.
    set (*p, bayParamId (0, "type"), (float) c.kind);
    EXPECT_FALSE (p->rack.bayEnginesReady (0));

    // Until the timer brings the engines, the bay plays its input on the kind's latency.
    const auto waitingIn = stereoNoise (6 * block, 2);
    const auto waitingOut = playCounted (*p, waitingIn, allocations);
    const int delay = p->rack.latencySamples();   // what the host is told the bay adds
    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = (size_t) delay; i < waitingOut[(size_t) ch].size(); ++i)
            ASSERT_EQ (waitingOut[(size_t) ch][i], waitingIn[(size_t) ch][i - (size_t) delay]) << "channel " << ch << " sample " << i;

    runTimerTick (*p);
    tapeResponses::waitUntilMade();   // what that tick started in the background (zero-delay tape responses)
    ASSERT_TRUE (p->rack.bayEnginesReady (0));

    // Then the unit sounds: as a bay that held the kind from prepareToPlay does, once its
    // fade in from silence is over.
    const int length = (int) (0.75 * c.rate) / block * block;
    const auto in = stereoNoise (length, 3);
    const auto out = playCounted (*p, in, allocations);
    EXPECT_EQ (allocations, 0) << "allocations on the audio thread";

    auto reference = makeProcessor (c.rate, block);
    set (*reference, "rack_zero", c.zeroDelay ? 1.0f : 0.0f);
    set (*reference, bayParamId (0, "type"), (float) c.kind);
    reference->prepareToPlay (c.rate, block);
    runTimerTick (*reference);   // what the timer builds for zero-delay units, as it did for p
    long referenceAllocations = 0;
    playCounted (*reference, stereoNoise (14 * block, 1), referenceAllocations);
    const auto expected = playCounted (*reference, in, referenceAllocations);

    const size_t settled = (size_t) length / 2;
    for (const auto& ch : out)
        for (float v : ch)
            ASSERT_TRUE (std::isfinite (v));
    const double level = rms (out, settled), expectedLevel = rms (expected, settled);
    EXPECT_NEAR (20.0 * std::log10 (level / expectedLevel), 0.0, 1.0)
        << "level " << level << " against " << expectedLevel << " from a bay prepared with the kind";
}

INSTANTIATE_TEST_SUITE_P (Kinds, KindByAutomation, ::testing::ValuesIn (everyDispatchedKind()), kindCaseName);

namespace
{
    float peakOf (const Signal& s)
    {
        float peak = 0.0f;
        for (const auto& c : s)
            for (float v : c)
                peak = std::max (peak, std::abs (v));
        return peak;
    }
}

// The stand-in's delay line keeps what it last passed. A bay that stands in again for a
// kind of the same latency must start from silence, not play the program of the earlier
// wait once more, late.
TEST (BayEngines, AStandInStartsFromSilenceNotFromAnEarlierWait)
{
    constexpr auto kind = ModuleKind::ds1;
    const int delay = rackKindLatencySamples ((int) kind, 48000.0, Sx1Params {});
    ASSERT_GT (delay, 0);
    auto p = makeProcessor (48000.0, block);
    long allocations = 0;
    set (*p, bayParamId (0, "type"), (float) kind);
    playCounted (*p, stereoNoise (6 * block, 1), allocations);   // the first wait, on noise
    set (*p, bayParamId (0, "type"), 0.0f);                      // emptied before the timer came
    const Signal silence (2, std::vector<float> ((size_t) (delay + 12 * block), 0.0f));
    playCounted (*p, silence, allocations);

    set (*p, bayParamId (0, "type"), (float) kind);   // back, and waiting again
    ASSERT_FALSE (p->rack.bayEnginesReady (0));
    const auto out = playCounted (*p, silence, allocations);
    EXPECT_EQ (peakOf (out), 0.0f) << "silence in, yet the bay played earlier program";
    EXPECT_EQ (allocations, 0);
}

TEST (BayEngines, ASongLoadedBeforePrepareSoundsFromItsFirstBlock)
{
    constexpr double fs = 48000.0;
    constexpr int kinds[8] { 27, 30, 26, 39, 35, 42, 41, 29 };

    auto reference = std::make_unique<TAVIAudioProcessor>();
    for (int bay = 0; bay < 8; ++bay)
        set (*reference, bayParamId (bay, "type"), (float) kinds[bay]);
    juce::MemoryBlock song;
    reference->getStateInformation (song);
    reference->prepareToPlay (fs, block);

    auto loaded = std::make_unique<TAVIAudioProcessor>();
    loaded->setStateInformation (song.getData(), (int) song.getSize());
    loaded->prepareToPlay (fs, block);
    for (int bay = 0; bay < 8; ++bay)
        EXPECT_TRUE (loaded->rack.bayEnginesReady (bay)) << bay;

    const auto in = stereoNoise (block, 4);
    long allocations = 0;
    const auto expected = playCounted (*reference, in, allocations);
    const auto first = playCounted (*loaded, in, allocations);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (first, expected);
}

TEST (BayEngines, ASongLoadedWhilePlayingHasItsEnginesAtOnce)
{
    auto p = makeProcessor (48000.0, block);
    auto source = std::make_unique<TAVIAudioProcessor>();
    for (int bay = 0; bay < 8; ++bay)
        set (*source, bayParamId (bay, "type"), (float) (bay % 2 == 0 ? ModuleKind::dl88 : ModuleKind::cx3));
    juce::MemoryBlock song;
    source->getStateInformation (song);

    p->setStateInformation (song.getData(), (int) song.getSize());
    for (int bay = 0; bay < 8; ++bay)
        EXPECT_TRUE (p->rack.bayEnginesReady (bay)) << bay;

    // Emptied again, the bays give their engines back at the next tick.
    for (int bay = 0; bay < 8; ++bay)
        set (*p, bayParamId (bay, "type"), 0.0f);
    runTimerTick (*p);
    for (int bay = 0; bay < 8; ++bay)
        EXPECT_TRUE (p->rack.bayEnginesReady (bay)) << bay;
    EXPECT_FALSE (p->rack.rackSlots[0].tone);   // the DL-88's engines and their convolver are gone
}

TEST (BandWideners, LinesAreTakenWhenBandsModeIsSwitchedOnAndGivenBackAfterItGoesOff)
{
    auto p = makeProcessor (48000.0, block);
    EXPECT_TRUE (ProcessorTestHook::widenerBands (*p)[0].widener.delayL.empty());   // bands mode is off by default

    addBand (*p, 0, 0, 1000.0f, 3.0f, 1.0f);
    setBand (*p, 0, "width", 180.0f);
    set (*p, "wd_on", 1.0f);
    set (*p, "wd_mode", 1.0f);
    long allocations = 0;
    const auto in = stereoNoise (4 * block, 5);
    playCounted (*p, in, allocations);
    EXPECT_EQ (allocations, 0);
    EXPECT_FALSE (ProcessorTestHook::bandWidenersReady (*p).load());

    runTimerTick (*p);
    EXPECT_TRUE (ProcessorTestHook::bandWidenersReady (*p).load());
    EXPECT_FALSE (ProcessorTestHook::widenerBands (*p)[0].widener.delayL.empty());
    const auto widened = playCounted (*p, stereoNoise (48 * block, 6), allocations);
    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (ProcessorTestHook::widenerBands (*p)[0].active);

    set (*p, "wd_mode", 0.0f);
    for (int tick = 0; tick < 12; ++tick)
    {
        playCounted (*p, stereoNoise (3 * block, 7 + tick), allocations);
        runTimerTick (*p);
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_FALSE (ProcessorTestHook::bandWidenersReady (*p).load());
    EXPECT_TRUE (ProcessorTestHook::widenerBands (*p)[0].widener.delayL.empty());
}

TEST (BayEngines, KindsExchangedWhileTheAudioThreadPlaysNeverMeetIt)
{
    // The host's audio thread plays on while the message thread's timer exchanges the
    // bays' engines for kinds that change under it: the audio thread allocates nothing,
    // plays only finite samples, and every exchange completes once the kinds hold still.
    constexpr int smallBlock = 64;
    auto p = makeProcessor (48000.0, smallBlock);
    countedplay::NoiseAudioThread audio (*p, smallBlock);

    constexpr int kinds[] { ModuleKind::dl88, ModuleKind::ox15, ModuleKind::sx1, ModuleKind::empty,
                            ModuleKind::compressor, ModuleKind::cx3, ModuleKind::mg4, ModuleKind::hg2 };
    for (int round = 0; round < 40; ++round)
    {
        for (int bay = 0; bay < 4; ++bay)
            set (*p, bayParamId (bay, "type"), (float) kinds[(round + 3 * bay) % 8]);
        audio.waitBlocks (2);   // let the audio thread meet the new kinds
        runTimerTick (*p);
    }
    for (int tries = 0; tries < 100; ++tries)
    {
        runTimerTick (*p);
        bool ready = true;
        for (int bay = 0; bay < 8; ++bay)
            ready = ready && p->rack.bayEnginesReady (bay);
        if (ready)
            break;
        std::this_thread::yield();
    }
    audio.finish();

    EXPECT_EQ (audio.allocations.load(), 0);
    EXPECT_TRUE (audio.finite.load());
    for (int bay = 0; bay < 8; ++bay)
        EXPECT_TRUE (p->rack.bayEnginesReady (bay)) << bay;
}
