// Locks taken on the audio thread, counted by interposing pthread_mutex_lock in this
// program (every JUCE CriticalSection and std::mutex ends there). The thread that plays
// the role of the host's audio thread turns the count on for itself only.

#include "processor/TAVIAudioProcessor.h"
#include "parameters/ParameterLayout.h"
#include "StubProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <thread>

// glibc's own entry point under its versioned name, so that the counter can forward.
extern "C" int glibcMutexLock (pthread_mutex_t*);
__asm__ (".symver glibcMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

namespace
{
    thread_local bool counting = false;
    thread_local long lockCalls = 0;
}

// Not under AddressSanitizer, whose own pthread_mutex_lock must stay in place for the
// libraries it starts before main (this suite's counts then read 0 there).
#if ! defined (__SANITIZE_ADDRESS__)
extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (counting)
        ++lockCalls;
    return glibcMutexLock (mutex);
}
#endif

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;

    struct Counted
    {
        long writes = 0, blocks = 0;     // lock calls during parameter writes / processBlock
    };

    /** Plays `blocks` blocks on a thread of its own, as a host's audio thread does with
        automation: before each block the host's changes of this block reach the
        parameters (setValueNotifyingHost, as JUCE's VST3 client delivers them). */
    template <typename WriteChanges, typename Process>
    Counted playOnAudioThread (int blocks, WriteChanges&& write, Process&& process)
    {
        Counted result;
        std::thread audio ([&]
        {
            for (int b = 0; b < blocks; ++b)
            {
                const bool measured = b >= 8;   // the first blocks may set up what they use
                lockCalls = 0;
                counting = measured;
                write (b);
                counting = false;
                const long afterWrites = lockCalls;

                lockCalls = 0;
                counting = measured;
                process();
                counting = false;
                if (measured)
                {
                    result.writes += afterWrites;
                    result.blocks += lockCalls;
                }
            }
        });
        audio.join();
        return result;
    }
}

TEST (AudioThreadLocks, TheCounterSeesALockTakenOnTheCountingThread)
{
    juce::CriticalSection section;
    const auto counted = playOnAudioThread (10, [] (int) {}, [&] { const juce::ScopedLock lock (section); });
    EXPECT_EQ (counted.blocks, 2);
}

TEST (AudioThreadLocks, AutomatedBlocksTakeNoLockBeyondJucesParameterListeners)
{
    auto p = std::make_unique<TAVIAudioProcessor>();
    p->prepareToPlay (fs, block);
    // A few bands playing, among them a dynamic one.
    for (const auto& [id, value] : { std::pair<const char*, float> { "b1_used", 1.0f }, { "b1_gain", 0.7f },
                                     { "b2_used", 1.0f }, { "b2_type", 0.4f }, { "b3_used", 1.0f }, { "b3_dyn", 1.0f } })
        p->parameters.getParameter (id)->setValueNotifyingHost (value);

    // The host automates 32 parameters (bands, globals, bays) in every block.
    const auto& params = p->getParameters();
    std::vector<juce::AudioProcessorParameter*> automated;
    for (int i = 0; i < params.size() && automated.size() < 32; i += params.size() / 32)
        automated.push_back (params[i]);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    juce::Random rng (42);
    constexpr int blocks = 108;
    const auto counted = playOnAudioThread (blocks,
        [&] (int) { for (auto* param : automated) param->setValueNotifyingHost (rng.nextFloat()); },
        [&]
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, 0.1f * (2.0f * rng.nextFloat() - 1.0f));
            p->processBlock (buffer, midi);
        });

    // JUCE's own share of the same writes: its parameter listener list, its processor
    // listener list and the value tree state's parameter adapters are each behind a
    // lock. The same layout in a value tree state of a processor with no listeners of
    // its own shows that share.
    StubProcessor stub;
    juce::AudioProcessorValueTreeState juceState (stub, nullptr, "STATE", createParameterLayout());
    std::vector<juce::AudioProcessorParameter*> sameParameters;
    for (auto* param : automated)
        sameParameters.push_back (stub.getParameters()[param->getParameterIndex()]);
    juce::Random sameRng (42);
    const auto juceOnly = playOnAudioThread (blocks,
        [&] (int) { for (auto* param : sameParameters) param->setValueNotifyingHost (sameRng.nextFloat()); },
        [&]
        {
            for (int i = 0; i < 2 * block; ++i)
                sameRng.nextFloat();   // the noise draws of the processor's run, to keep the values the same
        });

    const double measuredBlocks = blocks - 8;
    std::printf ("lock calls per block on the audio thread: processBlock %.2f, 32 parameter writes %.2f "
                 "(JUCE's listener locks alone %.2f)\n",
                 counted.blocks / measuredBlocks, counted.writes / measuredBlocks, juceOnly.writes / measuredBlocks);

    EXPECT_EQ (counted.blocks, 0) << "processBlock takes locks";
    EXPECT_EQ (counted.writes, juceOnly.writes) << "the processor's parameter listeners take locks";
    EXPECT_GT (juceOnly.writes, 0);
}
