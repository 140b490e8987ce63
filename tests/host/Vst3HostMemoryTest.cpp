// What one more instance of the built bundle costs a host's process in resident memory,
// in its default state, made as a host makes it: loaded, prepared, one second of noise
// played. The first instance is made before the first reading, so what every instance
// shares (the library, tables built once per process) is not counted. Besides the
// processor's own memory (tests/realtime/InstanceMemoryTest reads that alone), this counts
// the VST3 layers on both sides, which keep objects for each of the 11,273 parameters.
#include "HostHelpers.h"
#include "../ResidentMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace host;

namespace
{
    using testmemory::residentBytes;

    enum class Song { defaultState, mixedBands, fullRack };

    /** Sets a parameter by its name as a host's automation would: a choice by its index,
        anything else by its normalised value. False when there is no such parameter. */
    bool setNormalised (juce::AudioPluginInstance& plugin, const juce::String& name, float value)
    {
        auto* p = findParameter (plugin, name);
        if (p == nullptr)
            return false;
        p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
        return true;
    }

    bool setChoice (juce::AudioPluginInstance& plugin, const juce::String& name, int index)
    {
        auto* p = findParameter (plugin, name);
        if (p == nullptr || p->getNumSteps() < 2)
            return false;
        p->setValueNotifyingHost ((float) index / (float) (p->getNumSteps() - 1));
        return true;
    }

    /** The songs of the processor's own memory test (tests/realtime/InstanceMemory.h),
        set through the host's parameters. */
    bool applySong (juce::AudioPluginInstance& plugin, Song song)
    {
        bool ok = true;
        if (song == Song::mixedBands)
        {
            ok = ok && setChoice (plugin, "Phase Mode", 2);
            for (int b = 0; b < 24; ++b)
            {
                static constexpr int types[] { 0, 0, 1, 2, 3, 4, 0, 7 };
                const juce::String band = "Band " + juce::String (b + 1) + " ";
                const double hz = 40.0 * std::pow (1.3, (double) b);
                ok = ok && setChoice (plugin, band + "Shape", types[b % 8]);
                ok = ok && setNormalised (plugin, band + "Frequency", (float) (std::log (hz / 10.0) / std::log (3000.0)));
                ok = ok && setNormalised (plugin, band + "Gain", ((b % 2 == 0 ? 4.0f : -3.0f) + 25.0f) / 50.0f);
                ok = ok && setNormalised (plugin, band + "Q", (float) (std::log (1.2 / 0.025) / std::log (1600.0)));
                ok = ok && setChoice (plugin, band + "Placement", b % 5 == 4 ? 3 : 2);
                ok = ok && setNormalised (plugin, band + "On", 1.0f);
                ok = ok && setNormalised (plugin, band + "Created", 1.0f);
            }
            auto* mode = findParameter (plugin, "Phase Mode");
            ok = ok && mode != nullptr && mode->getText (mode->getValue(), 64) == "Linear phase";
        }
        else if (song == Song::fullRack)
        {
            constexpr int kinds[8] { 27, 30, 26, 39, 35, 42, 41, 29 };
            for (int bay = 0; bay < 8; ++bay)
                ok = ok && setChoice (plugin, "Instance " + juce::String (bay + 1) + " Type", kinds[bay]);
            auto* type = findParameter (plugin, "Instance 1 Type");
            ok = ok && type != nullptr && type->getText (type->getValue(), 64) != "Empty";
        }
        return ok;
    }

    std::unique_ptr<juce::AudioPluginInstance> playingInstance (double rate, Song song = Song::defaultState)
    {
        constexpr int block = 512;
        auto plugin = loadPlugin (rate, block);
        if (plugin == nullptr)
            return nullptr;
        plugin->enableAllBuses();
        if (! applySong (*plugin, song))
            return nullptr;
        plugin->prepareToPlay (rate, block);
        processInCalls (*plugin, noise ((int) rate, 3), { block });
        return plugin;
    }

    /** Resident megabytes an added instance of a song costs at a rate, over four added;
        -1 when the bundle did not load or a parameter of the song is missing. */
    double addedInstanceMB (double rate, Song song = Song::defaultState)
    {
        constexpr int added = 4;
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
        instances.push_back (playingInstance (rate, song));
        if (instances.back() == nullptr)
            return -1.0;

        const auto before = residentBytes();
        for (int i = 0; i < added; ++i)
        {
            instances.push_back (playingInstance (rate, song));
            if (instances.back() == nullptr)
                return -1.0;
        }
        const auto after = residentBytes();

        static const char* names[] { "default state", "24 mixed bands, linear phase", "eight full bays" };
        const double perInstanceMB = ((double) after - (double) before) / added / (1024.0 * 1024.0);
        std::printf ("an added instance of the bundle, %s, %.0f Hz: %.1f MB\n", names[(int) song], rate, perInstanceMB);
        return perInstanceMB;
    }
}

TEST (Vst3HostMemory, AnAddedDefaultInstanceStaysWithinItsBoundAt48kHz)
{
    const double mb = addedInstanceMB (48000.0);
    ASSERT_GE (mb, 0.0) << "the bundle did not load";
    EXPECT_LE (mb, 50.0);
}

TEST (Vst3HostMemory, AnAddedDefaultInstanceStaysWithinItsBoundAt96kHz)
{
    // The buffers sized by the rate grow with it; the parameters' share does not.
    const double mb = addedInstanceMB (96000.0);
    ASSERT_GE (mb, 0.0) << "the bundle did not load";
    EXPECT_LE (mb, 50.0);
}

TEST (Vst3HostMemory, AnAddedInstanceOfAFullSongStaysWithinItsBound)
{
    // What the songs' bands, phase engine and units add to the parameters' share.
    struct Case { Song song; double rate; double boundMb; };
    for (const auto& c : { Case { Song::mixedBands, 48000.0, 55.0 }, Case { Song::mixedBands, 96000.0, 60.0 },
                           Case { Song::fullRack, 48000.0, 60.0 }, Case { Song::fullRack, 96000.0, 65.0 } })
    {
        const double mb = addedInstanceMB (c.rate, c.song);
        ASSERT_GE (mb, 0.0) << "the bundle did not load, or a parameter of the song is missing";
        EXPECT_LE (mb, c.boundMb) << (int) c.song << " at " << c.rate;
    }
}
