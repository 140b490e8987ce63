#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// A host hands the plug-in whatever bytes it stored, and those bytes may have been cut,
// corrupted or written by something else. Random mutations of a real chunk must each
// either be refused or applied, never crash, and never leave a parameter outside its
// range or a non-finite value behind.
namespace
{
    juce::MemoryBlock mutate (const juce::MemoryBlock& original, std::mt19937& rng)
    {
        juce::MemoryBlock block (original);
        auto* bytes = static_cast<std::uint8_t*> (block.getData());
        const auto size = block.getSize();
        std::uniform_int_distribution<size_t> anyByte (0, size - 1);

        switch (rng() % 6)
        {
            case 0: // flip a few bits anywhere, header included
                for (int i = 0, n = 1 + (int) (rng() % 8); i < n; ++i)
                    bytes[anyByte (rng)] ^= (std::uint8_t) (1u << (rng() % 8));
                break;
            case 1: // cut the chunk short
                block.setSize (anyByte (rng));
                break;
            case 2: // overwrite a run with noise
            {
                const auto start = anyByte (rng);
                for (size_t i = start; i < std::min (size, start + 1 + rng() % 64); ++i)
                    bytes[i] = (std::uint8_t) rng();
                break;
            }
            case 3: // a number turned into text a parser must not trust
            {
                const char* words[] { "nan", "inf", "-inf", "1e999", "-0", "\"", "<", "&#0;" };
                const char* word = words[rng() % 8];
                block.insert (word, std::strlen (word), 8 + anyByte (rng) % (size - 8));
                break;
            }
            case 4: // the length field says anything
            {
                const auto length = (std::uint32_t) rng();
                std::memcpy (bytes + 4, &length, 4);
                break;
            }
            default: // duplicate a slice, giving repeated children or broken nesting
            {
                const auto start = 8 + anyByte (rng) % (size - 8);
                const auto len = std::min<size_t> (size - start, 1 + rng() % 200);
                juce::MemoryBlock slice (bytes + start, len);
                block.insert (slice.getData(), slice.getSize(), start);
                break;
            }
        }
        return block;
    }

    bool everyParameterIsSane (TAVIAudioProcessor& p)
    {
        for (auto* param : p.getParameters())
        {
            const float v = param->getValue();
            if (! std::isfinite (v) || v < 0.0f || v > 1.0f)
                return false;
        }
        return true;
    }
}

TEST (StateChunkFuzz, RandomMutationsAreRefusedOrAppliedSafely)
{
    TempAppData appData;
    auto source = std::make_unique<TAVIAudioProcessor>();
    for (int b = 0; b < 6; ++b)
    {
        auto* gain = source->parameters.getParameter ("b" + juce::String (b + 1) + "_gain");
        ASSERT_NE (gain, nullptr);
        gain->setValueNotifyingHost (0.2f + 0.1f * (float) b);
    }
    juce::MemoryBlock valid;
    source->getStateInformation (valid);
    ASSERT_GT (valid.getSize(), 64u);

    auto target = std::make_unique<TAVIAudioProcessor>();
    std::mt19937 rng (20261221);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    target->prepareToPlay (48000.0, 64);

    for (int round = 0; round < 300; ++round)
    {
        const auto chunk = mutate (valid, rng);
        target->setStateInformation (chunk.getData(), (int) chunk.getSize());
        ASSERT_TRUE (everyParameterIsSane (*target)) << "round " << round;

        // Whatever was applied must still play.
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        target->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "round " << round;
    }

    // After all that, a good chunk still loads and comes back as it was saved.
    target->setStateInformation (valid.getData(), (int) valid.getSize());
    EXPECT_NEAR (target->parameters.getParameter ("b3_gain")->getValue(),
                 source->parameters.getParameter ("b3_gain")->getValue(), 1e-6f);
}
