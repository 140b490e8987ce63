// What a plug-in validator does to an instance, through the host interface: random values
// on every parameter, a save, other random values, the restore and every parameter read
// back; the editor opened and closed; the instance destroyed. And the host's bypass, which
// must keep the reported latency like TAVI's own "Bypass" does.
#include "HostHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <dlfcn.h>

using namespace host;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;


    void setAllRandomly (juce::AudioPluginInstance& plugin, juce::Random& random)
    {
        for (auto* p : plugin.getParameters())
            p->setValueNotifyingHost (random.nextFloat());
    }

    void openAndCloseEditor (juce::AudioPluginInstance& plugin)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        tolerateXErrors();
        editor->addToDesktop (0);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        EXPECT_TRUE (editor->isOnDesktop());
        EXPECT_GT (editor->getWidth(), 0);
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }
}

/** The validator's state-restoration sequence. What each parameter must read back is
    what a fresh instance reads after loading the same song; its text must also be the
    text it showed when the song was saved. */
TEST (Vst3HostValidation, RandomValuesSavedDisturbedRestoredAndReadBack)
{
    const bool withEditor = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    auto plugin = loadPlugin (rate, block);
    ASSERT_NE (plugin, nullptr);
    plugin->enableAllBuses();
    plugin->prepareToPlay (rate, block);
    if (withEditor)
        openAndCloseEditor (*plugin);

    juce::Random random (20240611);
    setAllRandomly (*plugin, random);
    const auto& params = plugin->getParameters();
    juce::StringArray textsSaved;
    for (auto* p : params)
        textsSaved.add (p->getText (p->getValue(), 256));
    juce::MemoryBlock song;
    plugin->getStateInformation (song);
    ASSERT_GT (song.getSize(), 8u);

    setAllRandomly (*plugin, random);
    plugin->setStateInformation (song.getData(), (int) song.getSize());

    auto fresh = loadPlugin (rate, block);
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (song.getData(), (int) song.getSize());
    const auto& freshParams = fresh->getParameters();
    ASSERT_EQ (freshParams.size(), params.size());

    int wrongValues = 0, wrongTexts = 0;
    for (int i = 0; i < params.size(); ++i)
    {
        auto* p = params[i];
        const float expected = freshParams[i]->getValue();
        if (p->getValue() != expected && ++wrongValues <= 10)
            ADD_FAILURE() << p->getName (256) << ": reads back " << p->getValue() << ", the song holds " << expected;
        const auto text = p->getText (p->getValue(), 256);
        if (text != textsSaved[i] && ++wrongTexts <= 10)
            ADD_FAILURE() << p->getName (256) << ": shows \"" << text << "\", saved as \"" << textsSaved[i] << "\"";
    }
    EXPECT_EQ (wrongValues, 0);
    EXPECT_EQ (wrongTexts, 0);

    // The restored instance plays, shows its editor again and goes away cleanly.
    const auto out = processInCalls (*plugin, noise (8 * block), { block });
    bool finite = true;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            finite = finite && std::isfinite (out.getSample (c, i));
    EXPECT_TRUE (finite);
    if (withEditor)
        openAndCloseEditor (*plugin);
    plugin->releaseResources();
    plugin.reset();
    fresh.reset();
}

//==============================================================================
namespace
{
    struct Bypassed
    {
        juce::AudioBuffer<float> out;
        int latency = -1;
    };

    enum class BypassBy { tavisOwnParameter, hostsBypassCall };

    /** A second of noise through an instance in the given phase mode, bypassed one way
        or the other; the latency is the one reported for that mode. */
    Bypassed playBypassed (float phaseModeValue, BypassBy by, const juce::AudioBuffer<float>& signal)
    {
        Bypassed result;
        auto plugin = loadPlugin (rate, block);
        if (plugin == nullptr)
            return result;
        plugin->enableAllBuses();
        auto* mode = findParameter (*plugin, "Phase Mode");
        auto* bypass = findParameter (*plugin, "Bypass");
        if (mode == nullptr || bypass == nullptr)
            return result;
        mode->setValueNotifyingHost (phaseModeValue);
        if (by == BypassBy::tavisOwnParameter)
            bypass->setValueNotifyingHost (1.0f);
        plugin->prepareToPlay (rate, block);
        host::settleLatency (*plugin, rate, block);
        result.latency = plugin->getLatencySamples();

        const int channels = juce::jmax (2, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        juce::MidiBuffer midi;
        auto play = [&] (juce::AudioBuffer<float>& part)
        {
            if (by == BypassBy::hostsBypassCall)
                plugin->processBlockBypassed (part, midi);
            else
                plugin->processBlock (part, midi);
        };
        {
            // The phase engines' kernels are built and loaded by the plug-in's timer on its
            // own message thread, in wall-clock time: silence is played at about the pace
            // of real time until they are in.
            juce::AudioBuffer<float> silence (channels, block);
            for (int b = 0; b < 100; ++b)
            {
                silence.clear();
                play (silence);
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        }

        // Whole blocks only: what is left over at the end is not played.
        result.out.setSize (2, signal.getNumSamples() / block * block);
        result.out.clear();
        for (int start = 0; start < result.out.getNumSamples(); start += block)
        {
            juce::AudioBuffer<float> part (channels, block);
            part.clear();
            for (int c = 0; c < 2; ++c)
                part.copyFrom (c, 0, signal, c, start, block);
            play (part);
            for (int c = 0; c < 2; ++c)
                result.out.copyFrom (c, start, part, c, 0, block);
        }
        plugin->releaseResources();
        return result;
    }
}

TEST (Vst3HostValidation, HostsBypassKeepsTheLatencyInEveryPhaseMode)
{
    struct Mode { const char* name; float value; };
    const auto signal = noise ((int) rate, 3);
    // Past the bypass's fade and the phase engines' start.
    const int settled = (int) (0.25 * rate);

    for (const Mode mode : { Mode { "Zero latency", 0.0f }, Mode { "Natural phase", 0.5f }, Mode { "Linear phase", 1.0f } })
    {
        SCOPED_TRACE (mode.name);
        const auto own = playBypassed (mode.value, BypassBy::tavisOwnParameter, signal);
        const auto host = playBypassed (mode.value, BypassBy::hostsBypassCall, signal);
        ASSERT_GE (own.latency, 0);
        ASSERT_EQ (host.latency, own.latency);
        if (mode.value > 0.0f)
            EXPECT_GT (own.latency, 0);

        // Both are the input delayed by the reported latency.
        float ownError = 0.0f, hostError = 0.0f, ownAgainstHost = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = settled; i < own.out.getNumSamples(); ++i)
            {
                const float in = signal.getSample (c, i - own.latency);
                ownError = juce::jmax (ownError, std::abs (own.out.getSample (c, i) - in));
                hostError = juce::jmax (hostError, std::abs (host.out.getSample (c, i) - in));
                ownAgainstHost = juce::jmax (ownAgainstHost, std::abs (own.out.getSample (c, i) - host.out.getSample (c, i)));
            }
        EXPECT_LT (ownError, 1.0e-5f) << "latency " << own.latency;
        EXPECT_LT (hostError, 1.0e-5f) << "latency " << own.latency;
        EXPECT_LT (ownAgainstHost, 1.0e-6f);
    }
}
