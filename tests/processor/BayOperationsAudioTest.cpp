/*
 * Checks that audio blocks falling between the single writes of a bay swap go on running the
 * modules as they were before it. A parameter listener calls processBlock from inside each value
 * change while it is armed, so the blocks interleave with the swap on one thread and in a fixed
 * order. After each block it notes what the rack holds, and the test compares those notes with the
 * state read before the swap.
 */
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    /** Runs one audio block after every value a bay operation writes, as a host's audio
        thread could between two of them, and notes what the rack ran on. */
    struct BlockAfterEveryWrite : juce::AudioProcessorParameter::Listener
    {
        explicit BlockAfterEveryWrite (TAVIAudioProcessor& p) : processor (p), buffer (2, 64)
        {
            // Listens on all the processor's parameters, so no write of the swap goes by without a
            // block.
            for (auto* param : processor.getParameters())
                param->addListener (this);
        }
        ~BlockAfterEveryWrite() override
        {
            for (auto* param : processor.getParameters())
                param->removeListener (this);
        }

        void block()
        {
            buffer.clear();
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
        }

        void parameterValueChanged (int, float) override
        {
            // Unarmed, a write runs no block; the test arms the listener just around the swap.
            if (! armed)
                return;
            block();
            // Read after the block, so this is what that block ran on.
            const auto& held = *processor.rack.held;
            seen.push_back ({ held[0].kind, held[1].kind, held[1].saturation.driveDb, held[0].saturation.driveDb });
        }
        void parameterGestureChanged (int, bool) override {}

        struct Seen { int kind0, kind1; float drive1, drive0; };
        TAVIAudioProcessor& processor;
        juce::AudioBuffer<float> buffer;
        std::vector<Seen> seen;
        bool armed = false;
    };
}

TEST (BayOperationsAudio, ABlockAfterEveryWriteHearsWholeModules)
{
    auto p = std::make_unique<TAVIAudioProcessor>();
    p->prepareToPlay (48000.0, 64);
    auto& ops = p->bayOperations;
    ASSERT_EQ (ops.insertModuleWithDefaults (0, ModuleKind::rms160Compressor), 0);
    ASSERT_EQ (ops.insertModuleWithDefaults (1, ModuleKind::saturation), 1);
    auto* drive = p->parameters.getParameter (bayParamId (1, "s_drive"));
    drive->setValueNotifyingHost (drive->convertTo0to1 (21.0f));

    // Declared after the processor and so destroyed before it: the destructor still needs the
    // parameters to take the listener off.
    BlockAfterEveryWrite audio (*p);
    audio.block();
    ASSERT_EQ ((*p->rack.held)[1].kind, (int) ModuleKind::saturation);
    const float before = (*p->rack.held)[1].saturation.driveDb;
    EXPECT_NEAR (before, 21.0f, 0.5f);

    audio.armed = true;
    ops.swapBays (0, 1);
    audio.armed = false;
    // Without a few blocks between the writes the loop below would prove nothing.
    ASSERT_GT (audio.seen.size(), 2u);
    for (const auto& s : audio.seen)
    {
        EXPECT_EQ (s.kind0, (int) ModuleKind::rms160Compressor);
        EXPECT_EQ (s.kind1, (int) ModuleKind::saturation);
        EXPECT_EQ (s.drive1, before);
    }

    // Once the operation has ended, the next block runs the moved modules whole.
    audio.block();
    EXPECT_EQ ((*p->rack.held)[0].kind, (int) ModuleKind::saturation);
    EXPECT_EQ ((*p->rack.held)[1].kind, (int) ModuleKind::rms160Compressor);
    EXPECT_EQ ((*p->rack.held)[0].saturation.driveDb, before);
    // An even generation means that no operation is in the middle of its writes.
    EXPECT_EQ (ops.writeGeneration.load() & 1u, 0u);
}
