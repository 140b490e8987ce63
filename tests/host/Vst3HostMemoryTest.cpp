// What one more instance of the built bundle costs a host's process in resident memory,
// in its default state, made as a host makes it: loaded, prepared, one second of noise
// played. The first instance is made before the first reading, so what every instance
// shares (the library, tables built once per process) is not counted. Besides the
// processor's own memory (tests/realtime/InstanceMemoryTest reads that alone), this counts
// the VST3 layers on both sides, which keep objects for each of the 11,154 parameters.
#include "HostHelpers.h"
#include "../ResidentMemory.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace host;

namespace
{
    using testmemory::residentBytes;

    std::unique_ptr<juce::AudioPluginInstance> playingInstance (double rate)
    {
        constexpr int block = 512;
        auto plugin = loadPlugin (rate, block);
        if (plugin == nullptr)
            return nullptr;
        plugin->enableAllBuses();
        plugin->prepareToPlay (rate, block);
        processInCalls (*plugin, noise ((int) rate, 3), { block });
        return plugin;
    }

    /** Resident megabytes an added default instance costs at a rate, over four added. */
    double addedDefaultInstanceMB (double rate)
    {
        constexpr int added = 4;
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
        instances.push_back (playingInstance (rate));
        if (instances.back() == nullptr)
            return -1.0;

        const auto before = residentBytes();
        for (int i = 0; i < added; ++i)
        {
            instances.push_back (playingInstance (rate));
            if (instances.back() == nullptr)
                return -1.0;
        }
        const auto after = residentBytes();

        const double perInstanceMB = ((double) after - (double) before) / added / (1024.0 * 1024.0);
        std::printf ("an added instance of the bundle, default state, %.0f Hz: %.1f MB\n", rate, perInstanceMB);
        return perInstanceMB;
    }
}

TEST (Vst3HostMemory, AnAddedDefaultInstanceStaysWithinItsBoundAt48kHz)
{
    const double mb = addedDefaultInstanceMB (48000.0);
    ASSERT_GE (mb, 0.0) << "the bundle did not load";
    EXPECT_LE (mb, 50.0);
}

TEST (Vst3HostMemory, AnAddedDefaultInstanceStaysWithinItsBoundAt96kHz)
{
    // The buffers sized by the rate grow with it; the parameters' share does not.
    const double mb = addedDefaultInstanceMB (96000.0);
    ASSERT_GE (mb, 0.0) << "the bundle did not load";
    EXPECT_LE (mb, 55.0);
}
