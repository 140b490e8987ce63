#include "LayoutHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

// VST3 hosts address parameters by a 32-bit number that the plug-in wrapper derives
// from each ID's hash with the top bit cleared. Two IDs with one number would make a
// host silently lose one of them, and an ID that lands on the wrapper's own Bypass,
// program or MIDI-controller numbers would be shadowed by them.
TEST (HostParameterIds, EveryIdGetsItsOwnVst3Number)
{
    constexpr std::uint32_t wrapperPreset = 0x70727374, wrapperBypass = 0x62797073;
    constexpr std::uint32_t midiControllerFirst = 0x6d636d00, midiControllerCount = 16 * 130;

    for (int edition : { 1, 0 })
    {
        auto& host = layoutTest::LayoutHost::forEdition (edition);
        std::map<std::uint32_t, juce::String> seen;
        for (int i = 0; i < host.count(); ++i)
        {
            const auto id = host.at (i)->getParameterID();
            const auto number = (std::uint32_t) id.hashCode() & 0x7fffffffu;

            const auto [where, inserted] = seen.emplace (number, id);
            EXPECT_TRUE (inserted) << id << " and " << where->second << " share VST3 number " << number;
            EXPECT_NE (number, wrapperPreset) << id;
            EXPECT_NE (number, wrapperBypass) << id;
            EXPECT_FALSE (number >= midiControllerFirst && number < midiControllerFirst + midiControllerCount) << id;
        }
        EXPECT_EQ ((int) seen.size(), host.count());
    }
}
