// A song loaded into a new instance, and the instance destroyed, as a host does when it
// opens a session and closes it again: no audio in between. The plug-in's timers run on
// its own message thread meanwhile (a Linux host that has not attached its run loop),
// so the load from the host's thread meets them. The two songs are state chunks that
// random automation reached; they live outside the repository, beside it.
#include "HostHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <tuple>
#include <thread>

using namespace host;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;

    juce::File songFile (const char* name)
    {
        return juce::File (TAVI_SONGS_DIR).getChildFile (name);
    }

    /** How many times each song is loaded and destroyed: the sanitizer runs ask for many
        (TAVI_SONG_ROUNDS), an ordinary run for a few. */
    int rounds()
    {
        if (const char* text = std::getenv ("TAVI_SONG_ROUNDS"))
            return juce::jmax (1, juce::String (text).getIntValue());
        return 8;
    }

    bool readSong (const char* name, juce::MemoryBlock& song)
    {
        const auto file = songFile (name);
        return file.existsAsFile() && file.loadFileAsData (song) && song.getSize() > 8;
    }
}

/** The rounds of one song are split into parts, each a test of its own, so that a slow
    (instrumented) run spreads them over several processes. */
constexpr int songParts = 4;

class Vst3HostSongRounds : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P (Vst3HostSongRounds, LoadAndDestroyManyTimes)
{
    const char* name = std::get<0> (GetParam());
    const int part = std::get<1> (GetParam());
    juce::MemoryBlock song;
    if (! readSong (name, song))
        GTEST_SKIP() << "no song at " << songFile (name).getFullPathName() << " (the shared data folder is not beside the repository)";

    // This part's share of the song's rounds.
    const int total = rounds();
    const int n = total / songParts + (part < total % songParts ? 1 : 0);
    for (int round = 0; round < n; ++round)
    {
        auto plugin = loadPlugin (rate, block);
        ASSERT_NE (plugin, nullptr);
        plugin->setStateInformation (song.getData(), (int) song.getSize());
        // A host reads the loaded state back before it closes the session.
        juce::MemoryBlock again;
        plugin->getStateInformation (again);
        ASSERT_GT (again.getSize(), 8u) << "round " << round;
        plugin.reset();
    }
}

INSTANTIATE_TEST_SUITE_P (Songs, Vst3HostSongRounds,
                          ::testing::Combine (::testing::Values ("random-song-a.bin", "random-song-b.bin"), ::testing::Range (0, songParts)),
                          [] (const auto& info)
                          {
                              return std::string (std::get<0> (info.param)[12] == 'a' ? "SongA" : "SongB")
                                     + "Part" + std::to_string (std::get<1> (info.param) + 1);
                          });

class Vst3HostSongLifetime : public ::testing::TestWithParam<const char*> {};

/** The load on a thread of its own, the host's, while the plug-in's timers run on its
    message thread: the instance stays up a while before and after, so that the timers
    tick beside the load, and is destroyed with them running. */
TEST_P (Vst3HostSongLifetime, LoadOnItsOwnThreadWhileTimersRun)
{
    juce::MemoryBlock song;
    if (! readSong (GetParam(), song))
        GTEST_SKIP() << "no song at " << songFile (GetParam()).getFullPathName() << " (the shared data folder is not beside the repository)";

    for (int round = 0; round < 3; ++round)
    {
        auto plugin = loadPlugin (rate, block);
        ASSERT_NE (plugin, nullptr);
        auto* messages = juce::MessageManager::getInstance();
        // Let the timers start ticking before the song comes in.
        messages->runDispatchLoopUntil (100);

        // JUCE's hosting takes this program's message lock for the load, so the message
        // loop here runs on while the loading thread waits for it.
        std::atomic<bool> loaded { false };
        std::thread host ([&]
        {
            plugin->setStateInformation (song.getData(), (int) song.getSize());
            loaded = true;
        });
        while (! loaded.load())
            messages->runDispatchLoopUntil (5);
        host.join();

        // The timers pick up the new song (the tree copying its values, kernels, bays).
        messages->runDispatchLoopUntil (200);
        plugin.reset();
    }
}

INSTANTIATE_TEST_SUITE_P (Songs, Vst3HostSongLifetime, ::testing::Values ("random-song-a.bin", "random-song-b.bin"),
                          [] (const auto& info) { return std::string (info.param[12] == 'a' ? "SongA" : "SongB"); });
