// What a host reads back after a restore: every parameter the normalised value the song
// holds, whatever raw value the host had left it at before. A host (or a validator) sets
// raw values between the steps of stepped and on/off parameters; the save keeps the
// stepped value, and the restore must not leave the raw one of the moment standing.
#include "parameters/ParameterLayout.h"
#include "processor/StateChunkIo.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

namespace
{
    struct KindRow
    {
        const char* kind;
        juce::String id;
        float saved, disturbed;   // raw normalised values a host sets
    };

    std::vector<KindRow> kindRows()
    {
        return {
            { "continuous", bandParamId (4, "gain"), 0.637f, 0.2f },
            { "continuous, skewed", bandParamId (4, "freq"), 0.4123f, 0.9f },
            { "stepped number", "out_gain", 0.51234f, 0.51236f },
            { "choice, same choice when disturbed", bandParamId (4, "type"), 0.318f, 0.33f },
            { "choice, another choice", bandParamId (4, "slope"), 0.318f, 0.9f },
            { "whole number", bandParamId (4, "adv_rep"), 0.41f, 0.43f },
            { "on/off, off both times", bandParamId (60, "used"), 0.318f, 0.2f },
            { "on/off, on both times", bandParamId (60, "on"), 0.7f, 0.93f },
            { "on/off, off then on", bandParamId (61, "dyn"), 0.318f, 0.8f },
            { "on/off, at a step", "bypass", 1.0f, 0.6f },
        };
    }

    /** The chunk a generic writer of the same tree would make (indented, several lines):
        not the saved form, so the load replaces the whole tree instead of taking it over
        in place. */
    juce::MemoryBlock inGenericForm (const juce::MemoryBlock& saved)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        juce::MemoryBlock out;
        if (xml == nullptr)
            return out;
        juce::MemoryOutputStream stream (out, false);
        stream.writeInt (0x21324356);
        stream.writeInt (0);
        xml->writeTo (stream);
        stream.writeByte (0);
        stream.flush();
        const auto length = (std::uint32_t) (out.getSize() - 9);
        auto* bytes = static_cast<std::uint8_t*> (out.getData());
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (std::uint8_t) ((length >> (8 * i)) & 0xff);
        return out;
    }
}

class StateRestoreReadBack : public ::testing::TestWithParam<bool> {};

TEST_P (StateRestoreReadBack, EveryKindReadsBackTheSavedNormalisedValue)
{
    const bool replaceTree = GetParam();
    TempAppData appData;
    auto p = std::make_unique<TAVIAudioProcessor>();
    const auto rows = kindRows();

    for (const auto& row : rows)
    {
        auto* param = p->parameters.getParameter (row.id);
        ASSERT_NE (param, nullptr) << row.id;
        param->setValueNotifyingHost (row.saved);
    }
    auto song = save (*p);
    if (replaceTree)
        song = inGenericForm (song);
    ASSERT_GT (song.getSize(), 8u);

    for (const auto& row : rows)
        p->parameters.getParameter (row.id)->setValueNotifyingHost (row.disturbed);

    load (*p, song);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.kind);
        auto* param = p->parameters.getParameter (row.id);
        // What the song holds for it: the plain value its raw value stood for.
        const float held = param->convertFrom0to1 (row.saved);
        EXPECT_EQ (param->getValue(), param->convertTo0to1 (held)) << row.id;
        EXPECT_EQ (p->parameters.getRawParameterValue (row.id)->load(), held) << row.id;
    }
}

INSTANTIATE_TEST_SUITE_P (LoadPaths, StateRestoreReadBack, ::testing::Bool(),
                          [] (const auto& info) { return std::string (info.param ? "TreeReplaced" : "TakenOverInPlace"); });
