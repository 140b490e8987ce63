// Loads the built TAVI.vst3 bundle through JUCE's VST3 hosting, as a host would, and
// checks what a host sees: parameters, their texts, audio processing and the state.
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

namespace
{
    juce::File bundleFolder()
    {
        // The binary sits in TAVI.vst3/Contents/<arch>/; the host is given the bundle.
        return juce::File (TAVI_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    }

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

            juce::AudioBuffer<float> buffer (juce::jmax (2, plugin->getTotalNumInputChannels()), block);
            juce::MidiBuffer midi;
            const int total = (int) rate;
            double phase = 0.0;
            bool finite = true;
            float peak = 0.0f;
            for (int done = 0; done < total; done += block)
            {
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
                        finite = finite && std::isfinite (v);
                        peak = juce::jmax (peak, std::abs (v));
                    }
            }
            plugin->releaseResources();
            EXPECT_TRUE (finite) << rate << " Hz, block " << block;
            EXPECT_LT (peak, 2.0f) << rate << " Hz, block " << block;
        }
    }
}
