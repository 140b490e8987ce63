// What a host can do to the plug-in that the VST3 contract forbids or that only a real
// host does: calls longer than the prepared block, automation from another thread while
// audio runs, its own byte-exact state round trip, a damaged song handed back, and the
// editor opened and closed while audio runs.
#include "AudioThreadLockCounter.h"
#include "HostHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include <dlfcn.h>

using namespace host;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int prepared = 512;

    /** A plug-in prepared for 512 samples with a band that boosts 1 kHz by 6 dB, so that
        its output differs from its input. */
    std::unique_ptr<juce::AudioPluginInstance> preparedWithABand()
    {
        auto plugin = loadPlugin (rate, prepared);
        if (plugin == nullptr)
            return nullptr;
        plugin->enableAllBuses();
        for (const auto& [name, text] : { std::pair<const char*, const char*> { "Band 3 Created", "On" },
                                          { "Band 3 Gain", "+6.00 dB" } })
            if (auto* p = findParameter (*plugin, name))
                p->setValueNotifyingHost (p->getValueForText (text));
        plugin->prepareToPlay (rate, prepared);
        return plugin;
    }
}

TEST (Vst3HostHardening, CallsLongerThanPreparedSoundAsInPreparedCalls)
{
    const auto signal = noise ((int) rate);
    auto reference = preparedWithABand();
    ASSERT_NE (reference, nullptr);
    const auto expected = processInCalls (*reference, signal, { prepared });
    // The band is heard: the output is not the input.
    ASSERT_GT (largestDifference (expected, signal), 0.01f);

    for (const std::vector<int>& sizes : { std::vector<int> { 513 }, { 2048 }, { 8192 }, { 8192, 513, 2048, 100 } })
    {
        SCOPED_TRACE (sizes[0]);
        auto plugin = preparedWithABand();
        ASSERT_NE (plugin, nullptr);
        const auto got = processInCalls (*plugin, signal, sizes);
        EXPECT_LT (largestDifference (got, expected), 1.0e-5f);
    }
}

TEST (Vst3HostHardening, StateRoundTripIsByteIdentical)
{
    auto first = preparedWithABand();
    ASSERT_NE (first, nullptr);
    juce::Random rng (99);
    for (const char* name : { "Band 2 Frequency", "Band 7 Gain", "Band 3 Shape", "Output", "Phase Mode", "Instance 4 On" })
        if (auto* p = findParameter (*first, name))
            p->setValueNotifyingHost (rng.nextFloat());

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 8u);

    auto second = loadPlugin (rate, prepared);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_TRUE (again == saved) << saved.getSize() << " bytes saved, " << again.getSize() << " after the round trip";
}

// A host's stored song whose text holds bytes that are not UTF-8 inside a parameter's
// value (JUCE's XML parser never returns on such text). Through the real bundle, the host's
// load returns, refuses the song and leaves the plug-in exactly as it was.
TEST (Vst3HostHardening, DamagedSongIsRefusedWithoutHangingTheHost)
{
    auto plugin = preparedWithABand();
    ASSERT_NE (plugin, nullptr);
    juce::MemoryBlock before;
    plugin->getStateInformation (before);

    // The host's chunk is its own XML around the component's bytes: the plug-in's chunk
    // (magic, text length, text, a zero) followed by the client's private data.
    auto outer = juce::AudioProcessor::getXmlFromBinary (before.getData(), (int) before.getSize());
    ASSERT_NE (outer, nullptr);
    auto* component = outer->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (bytes.fromBase64Encoding (component->getAllSubText()));
    ASSERT_GT (bytes.getSize(), 8u);

    std::string raw (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const auto length = (std::uint32_t) juce::ByteOrder::littleEndianInt (raw.data() + 4);
    ASSERT_LT ((size_t) length + 8, raw.size());
    const auto param = raw.find ("<PARAM", 8);
    ASSERT_NE (param, std::string::npos);
    const auto value = raw.find ("value=\"", param);
    ASSERT_LT (value, (size_t) length + 8);
    const std::string damage ("x>\xa3\xa6");
    raw.insert (value + 7, damage);
    const auto newLength = juce::ByteOrder::swapIfBigEndian ((std::uint32_t) (length + damage.size()));
    std::memcpy (raw.data() + 4, &newLength, 4);

    component->deleteAllTextElements();
    component->addTextElement (juce::MemoryBlock (raw.data(), raw.size()).toBase64Encoding());
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*outer, damaged);

    // The host loads on its message thread (this one). A watchdog ends the run with a
    // clear failure should the load never return, instead of holding the whole suite
    // until its time-out.
    std::promise<void> loaded;
    std::thread watchdog ([done = loaded.get_future()]
    {
        if (done.wait_for (std::chrono::seconds (60)) != std::future_status::ready)
        {
            std::fprintf (stderr, "the host's load of a damaged song never returned\n");
            std::_Exit (1);
        }
    });
    plugin->setStateInformation (damaged.getData(), (int) damaged.getSize());
    loaded.set_value();
    watchdog.join();

    juce::MemoryBlock after;
    plugin->getStateInformation (after);
    EXPECT_TRUE (after == before) << "a refused song changed the plug-in";

    // And the plug-in still plays what it played before.
    juce::AudioBuffer<float> buffer (2, prepared);
    juce::MidiBuffer midi;
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    plugin->processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < prepared; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}

TEST (Vst3HostHardening, ParametersSetFromAnotherThreadWhileAudioRuns)
{
    auto plugin = preparedWithABand();
    ASSERT_NE (plugin, nullptr);

    // Every 37th parameter (bands, globals and bays alike) gets random values from a
    // second thread for as long as the audio thread plays 200 blocks; the state is
    // saved on the way. Bounded work, no sleeping: the writer stops when the audio does.
    const auto& params = plugin->getParameters();
    std::atomic<bool> audioDone { false };
    std::atomic<int> writes { 0 };
    std::thread writer ([&]
    {
        juce::Random rng (1234);
        while (! audioDone.load())
        {
            for (int i = 0; i < params.size() && ! audioDone.load(); i += 37)
                params[i]->setValueNotifyingHost (rng.nextFloat());
            ++writes;
        }
    });

    juce::AudioBuffer<float> buffer (juce::jmax (2, plugin->getTotalNumInputChannels()), prepared);
    juce::MidiBuffer midi;
    juce::Random noiseRng (3);
    bool finite = true;
    for (int b = 0; b < 200; ++b)
    {
        buffer.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < prepared; ++i)
                buffer.setSample (c, i, 0.1f * (2.0f * noiseRng.nextFloat() - 1.0f));
        plugin->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < prepared; ++i)
                finite = finite && std::isfinite (buffer.getSample (c, i));
        if (b % 24 == 0)
        {
            juce::MemoryBlock saved;
            plugin->getStateInformation (saved);
        }
    }
    audioDone = true;
    writer.join();

    EXPECT_TRUE (finite);
    EXPECT_GT (writes.load(), 0);
}

TEST (Vst3HostHardening, EditorOpensAndClosesRepeatedlyWhileAudioRuns)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (the suite runs under a virtual one)";

    constexpr int blocks = 400;
    const auto signal = noise (blocks * prepared, 8);

    // What the audio must sound like: the same plug-in settings and input, no editor.
    auto reference = preparedWithABand();
    ASSERT_NE (reference, nullptr);
    const auto expected = processInCalls (*reference, signal, { prepared });

    auto plugin = preparedWithABand();
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (plugin->hasEditor());

    juce::AudioBuffer<float> played (2, signal.getNumSamples());
    std::atomic<int> blocksDone { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> part (juce::jmax (2, plugin->getTotalNumInputChannels()), prepared);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            part.clear();
            for (int c = 0; c < 2; ++c)
                part.copyFrom (c, 0, signal, c, b * prepared, prepared);
            plugin->processBlock (part, midi);
            for (int c = 0; c < 2; ++c)
                played.copyFrom (c, b * prepared, part, c, 0, prepared);
            blocksDone.store (b + 1);
        }
    });

    // Each round opens the editor on the desktop, lets the message loop run while the
    // audio thread plays on for a few blocks, and closes it again.
    auto pumpUntil = [&] (int target)
    {
        while (blocksDone.load() < juce::jmin (target, blocks))
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    };
    constexpr int rounds = 8;
    int opened = 0;
    for (int round = 0; round < rounds; ++round)
    {
        pumpUntil (blocksDone.load() + 10);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "round " << round;
        tolerateXErrors();
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpUntil (blocksDone.load() + 10);
        EXPECT_GT (editor->getWidth(), 0) << "round " << round;
        EXPECT_GT (editor->getHeight(), 0) << "round " << round;
        opened += editor->isOnDesktop() ? 1 : 0;
        editor.reset();
    }
    audio.join();

    EXPECT_EQ (opened, rounds);
    EXPECT_LT (blocksDone.load(), blocks + 1);
    // Opening and closing the editor changes nothing in the sound.
    EXPECT_LT (largestDifference (played, expected), 1.0e-6f);
}

TEST (Vst3HostHardening, AutomatedBlocksTakeOnlyTheWrappersLocksAndAllocationsOnTheAudioThread)
{
    if (! lockcount::available())
        GTEST_SKIP() << "the sanitizer's runtime owns the allocator in this build";
    auto plugin = preparedWithABand();
    ASSERT_NE (plugin, nullptr);

    // The host automates 32 parameters in every block from its audio thread; the
    // changes reach the plug-in in that block's process call.
    const auto& params = plugin->getParameters();
    std::vector<juce::AudioProcessorParameter*> automated;
    for (int i = 0; i < params.size() - 1 && automated.size() < 32; i += (params.size() - 1) / 32)
        automated.push_back (params[i]);

    constexpr int blocks = 108, warmUp = 8;
    lockcount::Counts inProcess, inWrites;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin->getTotalNumInputChannels()), prepared);
        juce::MidiBuffer midi;
        juce::Random rng (42);
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < prepared; ++i)
                    buffer.setSample (c, i, 0.1f * (2.0f * rng.nextFloat() - 1.0f));
            const bool measured = b >= warmUp;
            if (measured)
                lockcount::startCountingOnThisThread();
            for (auto* p : automated)
                p->setValue (rng.nextFloat());
            const auto writes = lockcount::stopCountingOnThisThread();
            if (measured)
                lockcount::startCountingOnThisThread();
            plugin->processBlock (buffer, midi);
            const auto process = lockcount::stopCountingOnThisThread();
            if (measured)
            {
                inWrites.locks += writes.locks;
                inProcess.locks += process.locks;
                inProcess.allocations += process.allocations;
            }
        }
    });
    audio.join();

    const double n = blocks - warmUp;
    const double locksPerBlock = (double) inProcess.locks / n, allocationsPerBlock = (double) inProcess.allocations / n;
    std::printf ("per automated block (32 changes) on the audio thread: %.2f locks and %.2f allocations in process, "
                 "%.2f locks in the host's own writes\n", locksPerBlock, allocationsPerBlock, (double) inWrites.locks / n);

    // JUCE's share, per block: the hosting side's three locks (its process and event
    // list code) and the VST3 client's callback lock; per change, in the plug-in, the
    // parameter's and the value tree state adapter's listener locks. One more lock per
    // change in the plug-in's own listeners exceeds it.
    EXPECT_GT (locksPerBlock, 0.0) << "the counter does not see the plug-in's locks";
    EXPECT_LE (locksPerBlock, 4.0 + 2.0 * (double) automated.size());
    // JUCE's VST3 client copies one channel mapping (with its vector) per input bus
    // when it maps the host's buffers: two with the side chain. Nothing more.
    EXPECT_LE (allocationsPerBlock, (double) plugin->getBusCount (true));
}
