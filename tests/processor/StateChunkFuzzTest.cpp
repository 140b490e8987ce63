#include "platform/StrictText.h"
#include "processor/StateChunk.h"
#include "processor/StateChunkIo.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

#include <algorithm>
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

        switch (rng() % 7)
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
            case 5: // bytes that are not UTF-8 inside a parameter's value
            {
                const char* patterns[] { "\xa3\xa6", "\xa2", "\x80", "\xc0\xa2", "\xe0\x80\xbc", "\xed\xa0\x80",
                                         "\xe2\x82", "\xf4\x90\x80\x80", "\xfe", "\xff", "&#x" };
                const char* pattern = patterns[rng() % 11];
                const std::string text (reinterpret_cast<const char*> (bytes), size);
                const auto values = std::count_if (text.begin(), text.end(), [] (char c) { return c == '='; });
                auto at = text.find ("value=\"");
                for (auto skip = rng() % (size_t) std::max<std::ptrdiff_t> (1, values); skip > 0 && at != std::string::npos; --skip)
                    at = text.find ("value=\"", at + 1);
                if (at != std::string::npos)
                    block.insert (pattern, std::strlen (pattern), at + 7 + rng() % 3);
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

    // The damage fuzzing first found: bytes 0xA3 0xA6 inside a parameter's value, on which
    // JUCE's parser never returned. The chunk is refused and nothing changes.
    {
        const auto before = save (*target);
        std::string text (static_cast<const char*> (valid.getData()) + 8, valid.getSize() - 9);
        text.insert (text.find ("value=\"", text.find ("<PARAM")) + 7, "x>\xa3\xa6");
        juce::MemoryBlock bad;
        juce::MemoryOutputStream out (bad, false);
        out.writeInt ((int) statechunk::magic);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
        out.flush();
        ASSERT_FALSE (statetext::isSafeXmlText (static_cast<const char*> (bad.getData()) + 8, text.size(), statechunk::maxXmlDepth));
        target->setStateInformation (bad.getData(), (int) bad.getSize());
        EXPECT_EQ (save (*target), before);
    }

    // After all that, a good chunk still loads and comes back as it was saved.
    target->setStateInformation (valid.getData(), (int) valid.getSize());
    EXPECT_NEAR (target->parameters.getParameter ("b3_gain")->getValue(),
                 source->parameters.getParameter ("b3_gain")->getValue(), 1e-6f);
}
