// What an added instance costs a session in resident memory, per song and rate. A session
// holds dozens of instances, most of them in their default state: those must stay small,
// and a song pays for what it uses.

#include "InstanceMemory.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace instancememory;

namespace
{
    struct MemoryCase { Song song; double rate; double boundMb; };

    class InstanceMemory : public ::testing::TestWithParam<MemoryCase> {};

    std::string caseName (const ::testing::TestParamInfo<MemoryCase>& info)
    {
        static const char* songs[] { "Default", "MixedBands", "FullRack" };
        return std::string (songs[(int) info.param.song]) + "At" + std::to_string ((int) (info.param.rate / 1000.0)) + "k";
    }
}

TEST_P (InstanceMemory, AnAddedInstanceStaysWithinItsBound)
{
    const auto c = GetParam();
    const double bytes = bytesPerAddedInstanceAlone (c.song, c.rate);
    ASSERT_GT (bytes, -1.0) << "the measuring process failed";
    const double mb = bytes / (1024.0 * 1024.0);
    std::cout << songName (c.song) << " at " << c.rate << " Hz: " << mb << " MB per added instance\n";
    RecordProperty ("megabytes", std::to_string (mb));
    EXPECT_LE (mb, c.boundMb) << songName (c.song) << " at " << c.rate << " Hz";
}

INSTANTIATE_TEST_SUITE_P (Songs, InstanceMemory, ::testing::Values (
    // Most of a session: at most 25 MB an instance at 48 kHz.
    MemoryCase { Song::defaultState, 48000.0, 25.0 },
    MemoryCase { Song::defaultState, 96000.0, 32.0 },
    // What the songs' bands, phase engine and units take, with some room.
    MemoryCase { Song::mixedBands, 48000.0, 35.0 },
    MemoryCase { Song::mixedBands, 96000.0, 45.0 },
    MemoryCase { Song::fullRack, 48000.0, 40.0 },
    MemoryCase { Song::fullRack, 96000.0, 55.0 }), caseName);
