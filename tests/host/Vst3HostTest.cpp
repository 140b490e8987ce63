// Loads the built TAVI.vst3 bundle through JUCE's VST3 hosting, as a host would, and
// checks what a host sees: parameters, their texts, audio processing and the state.
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include "HostHelpers.h"

namespace
{
    juce::File bundleFolder()
    {
        // The binary sits in TAVI.vst3/Contents/<arch>/; the host is given the bundle.
        return juce::File (TAVI_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    }

    // Null means either that the scan found no type in the bundle or that the instance could not
    // be created, so a caller checks the result before using it. The first description found is
    // the one instantiated.
    std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate, int block)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundleFolder().getFullPathName());
        if (found.isEmpty())
            return nullptr;

        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], rate, block, error);
        return instance;
    }
}

TEST (Vst3Host, BundleIsFoundAndNamed)
{
    ASSERT_TRUE (bundleFolder().isDirectory()) << bundleFolder().getFullPathName();
    EXPECT_EQ (bundleFolder().getFileName(), juce::String ("TAVI.vst3"));

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundleFolder().getFullPathName());
    // Stops the test here on an empty scan, since the next line reads the first entry.
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, juce::String ("TAVI"));
}

TEST (Vst3Host, ProcessesAudioAtSeveralRatesAndBlockSizes)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        for (int block : { 1, 64, 512 })
        {
            auto plugin = loadPlugin (rate, block);
            ASSERT_NE (plugin, nullptr);
            plugin->enableAllBuses();
            plugin->prepareToPlay (rate, block);

            // The loops below write and read channels 0 and 1 directly, so the buffer has two
            // channels even if the plug-in reports fewer inputs.
            juce::AudioBuffer<float> buffer (juce::jmax (2, plugin->getTotalNumInputChannels()), block);
            juce::MidiBuffer midi;
            const int total = (int) rate;
            // Kept outside the block loop so that the sine runs on across block borders;
            // restarting it for each block would put a step into the input.
            double phase = 0.0;
            bool finite = true;
            float peak = 0.0f;
            // Plays whole blocks until at least one second is covered: at 44100 Hz with blocks of
            // 512 that is 87 blocks, or 44544 samples.
            for (int done = 0; done < total; done += block)
            {
                // processBlock writes its output into the same buffer, so the last block's output
                // must go before the new input is written. Channels past the first two stay
                // silent.
                buffer.clear();
                for (int i = 0; i < block; ++i)
                {
                    const auto s = (float) (0.25 * std::sin (phase));
                    phase += juce::MathConstants<double>::twoPi * 1000.0 / rate;
                    buffer.setSample (0, i, s);
                    buffer.setSample (1, i, s);
                }
                plugin->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < block; ++i)
                    {
                        const auto v = buffer.getSample (ch, i);
                        // Once false it stays false. The peak alone would miss a NaN, because a
                        // comparison with NaN is false and jmax then keeps the old peak.
                        finite = finite && std::isfinite (v);
                        peak = juce::jmax (peak, std::abs (v));
                    }
            }
            plugin->releaseResources();
            EXPECT_TRUE (finite) << rate << " Hz, block " << block;
            // The input peaks at 0.25, so the bound allows a gain of just under eight.
            EXPECT_LT (peak, 2.0f) << rate << " Hz, block " << block;
        }
    }
}

namespace
{
    // Returns the first parameter whose name matches exactly, or null. The plug-in owns the
    // parameter, so the pointer is good only while the instance lives.
    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (256) == name)
                return p;
        return nullptr;
    }
}

TEST (Vst3Host, SeesEveryParameterInLayoutOrder)
{
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    const auto& params = plugin->getParameters();
    // The layout's own parameters and nothing else: the host's bypass is TAVI's own
    // "Bypass", so JUCE's VST3 client adds no second one.
    const int expected = TAVI_TEST_EDITION == 1 ? 11273 : 11073;
    EXPECT_EQ (params.size(), expected);
    // The indexes counted back from the end below need this.
    ASSERT_GT (params.size(), 2);

    // Spot checks of the order: a parameter inserted ahead of index 2200 would push "Output" off
    // its place even if the total were kept by removing one further on.
    EXPECT_EQ (params[0]->getName (256), juce::String ("Band 1 Frequency"));
    EXPECT_EQ (params[22 * 100]->getName (256), juce::String ("Output"));
    EXPECT_EQ (params[params.size() - 2]->getName (256), juce::String ("Linear Phase Resolution"));
    EXPECT_EQ (params[params.size() - 1]->getName (256), juce::String ("Rack Zero Delay"));

    int bypasses = 0, automatable = 0;
    for (auto* p : params)
    {
        bypasses += p->getName (256) == "Bypass" ? 1 : 0;
        automatable += p->isAutomatable() ? 1 : 0;
    }
    EXPECT_EQ (bypasses, 1);
    // Of the 11273 parameters in this edition, 120 are not automatable.
    if (TAVI_TEST_EDITION == 1)
        EXPECT_EQ (automatable, 11153);
}

TEST (Vst3Host, DefaultTextsAsTheHostShowsThem)
{
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    struct Row { const char* name; const char* text; };
    const Row rows[] {
        { "Band 1 Frequency", "28.00 Hz" },
        { "Band 3 Frequency", "1.000 kHz" },
        { "Output", "+0.00 dB" },
        { "Phase Mode", "Zero latency" },
        { "Instance 1 Type", "Empty" },
    };
    for (const auto& row : rows)
    {
        auto* p = findParameter (*plugin, row.name);
        ASSERT_NE (p, nullptr) << row.name;
        // Formats the default value rather than the current one, so the check does not depend on
        // the state the instance starts in.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 256), juce::String (row.text)) << row.name;
    }
}

TEST (Vst3Host, StateRoundTripsThroughTheHostInterface)
{
    auto first = loadPlugin (48000.0, 512);
    ASSERT_NE (first, nullptr);

    // A float, a choice and a switch of the bands, and a bay's module selector.
    const std::pair<const char*, float> edits[] {
        { "Band 2 Frequency", 0.625f },
        { "Band 7 Gain", 0.8f },
        { "Band 3 Shape", 1.0f },
        { "Instance 4 On", 0.0f },
    };
    for (const auto& [name, value] : edits)
    {
        auto* p = findParameter (*first, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost (value);
    }

    juce::MemoryBlock chunk;
    first->getStateInformation (chunk);
    ASSERT_GT (chunk.getSize(), 8u);

    // A new instance has seen none of the edits, so it can only get them from the chunk.
    auto second = loadPlugin (48000.0, 512);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (chunk.getData(), (int) chunk.getSize());

    for (const auto& [name, value] : edits)
    {
        auto* before = findParameter (*first, name);
        auto* after = findParameter (*second, name);
        ASSERT_NE (after, nullptr) << name;
        // Compares what the host shows, not the raw floats, so a difference too small to change
        // the text passes.
        EXPECT_EQ (after->getText (after->getValue(), 256), before->getText (before->getValue(), 256)) << name;
        // Without this, an edit that shows the same text as the default would pass even if the
        // restore did nothing.
        EXPECT_NE (after->getText (after->getValue(), 256), after->getText (after->getDefaultValue(), 256)) << name;
    }
}

//==============================================================================
// A rack bay holding a latency-bearing tone unit: the host is told exactly the delay it hears.

TEST (Vst3Host, ToneBayDelayEqualsTheReportedLatency)
{
    // Latencies are in samples, one for rates below 60 kHz and one for those above, so NV-73 is
    // expected to report 59 at 44100 Hz and 107 at 96000 Hz.
    struct Unit { const char* name; int kind; int latencyBelow60k, latencyAbove; };
    for (const Unit unit : { Unit { "NV-73", 17, 59, 107 }, Unit { "OX-15", 30, 207, 191 } })
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (unit.name);
        constexpr int block = 512;
        auto plugin = loadPlugin (rate, block);
        ASSERT_NE (plugin, nullptr);
        plugin->enableAllBuses();

        auto* type = findParameter (*plugin, "Instance 1 Type");
        ASSERT_NE (type, nullptr);
        plugin->prepareToPlay (rate, block);
        // A choice is set as its index over the last index, here 43: kind 17 becomes about 0.395.
        // The divisor has to follow the number of choices in the selector.
        type->setValueNotifyingHost ((float) unit.kind / 43.0f);
        // The unit is chosen after prepareToPlay, so the latency is read only once this call has
        // returned.
        host::settleLatency (*plugin, rate, block);
        const int latency = plugin->getLatencySamples();
        EXPECT_EQ (latency, rate < 60000.0 ? unit.latencyBelow60k : unit.latencyAbove) << rate;

        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin->getTotalNumInputChannels()), block);
        juce::MidiBuffer midi;
        // Starts at -1 so that a silent output cannot match a latency.
        int peakAt = -1;
        float peak = 0.0f;
        // Eight blocks are 4096 samples, far more than the longest expected delay of 207.
        for (int start = 0; start < 8 * block; start += block)
        {
            buffer.clear();
            // The impulse is the very first sample, so the position of the output's peak is the
            // delay itself.
            if (start == 0)
            {
                buffer.setSample (0, 0, 0.5f);
                buffer.setSample (1, 0, 0.5f);
            }
            plugin->processBlock (buffer, midi);
            for (int i = 0; i < block; ++i)
                if (std::abs (buffer.getSample (0, i)) > peak)
                {
                    peak = std::abs (buffer.getSample (0, i));
                    peakAt = start + i;
                }
        }
        plugin->releaseResources();
        // Makes sure the peak comes from the 0.5 impulse and not from some faint residue, whose
        // position would mean nothing.
        EXPECT_GT (peak, 0.1f) << rate;
        EXPECT_EQ (peakAt, latency) << rate;
    }
}
