#pragma once

// What one more processor instance costs a session in resident memory: instances are
// made one after another as a host makes them (constructed, set to a song, prepared,
// one second of noise played with the timer running beside it), and the process's
// resident set is read from /proc/self/statm before and after the added ones. The first
// instance of the process is made before the first reading, so what every instance
// shares (tables built once per process, the library itself) is not counted.

#include "../ResidentMemory.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TimerTables.h"
#include "tests/processor/ProcessorTestHook.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace instancememory
{
    enum class Song
    {
        defaultState,   // no band, no bay: what most instances of a session are
        mixedBands,     // 24 bands of mixed shapes and placements, in linear phase
        fullRack        // all eight bays holding the heaviest kinds
    };

    inline const char* songName (Song s)
    {
        switch (s)
        {
            case Song::defaultState: return "default state";
            case Song::mixedBands:   return "24 mixed bands, linear phase";
            case Song::fullRack:     return "eight full bays";
        }
        return "?";
    }

    /** The kinds the full rack holds, one per bay: the tape, plate and room engines with
        their long responses, the vocal and mastering units with their own buffers. */
    inline constexpr int fullRackKinds[8] { 27, 30, 26, 39, 35, 42, 41, 29 };

    using testmemory::residentBytes;

    inline void set (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        if (param == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    inline void applySong (TAVIAudioProcessor& p, Song song)
    {
        if (song == Song::mixedBands)
        {
            set (p, "phase_mode", 2.0f);
            for (int b = 0; b < 24; ++b)
            {
                // Bells, shelves and cuts across the spectrum, some on one side or in mid/side.
                static constexpr int types[] { 0, 0, 1, 2, 3, 4, 0, 7 };
                set (p, bandParamId (b, "type"), (float) types[b % 8]);
                set (p, bandParamId (b, "freq"), 40.0f * std::pow (1.3f, (float) b));
                set (p, bandParamId (b, "gain"), (b % 2 == 0 ? 4.0f : -3.0f));
                set (p, bandParamId (b, "q"), 1.2f);
                set (p, bandParamId (b, "place"), (float) (b % 5 == 4 ? 3 : 2));
                set (p, bandParamId (b, "on"), 1.0f);
                set (p, bandParamId (b, "used"), 1.0f);
            }
        }
        else if (song == Song::fullRack)
        {
            for (int bay = 0; bay < 8; ++bay)
            {
                set (p, bayParamId (bay, "type"), (float) fullRackKinds[bay]);
                set (p, bayParamId (bay, "on"), 1.0f);
            }
        }
    }

    /** A processor as a host leaves it after its first `seconds` of playing a song. */
    inline std::unique_ptr<TAVIAudioProcessor> makePlayingInstance (Song song, double rate, double seconds = 1.0, int block = 512)
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        applySong (*p, song);
        p->prepareToPlay (rate, block);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        juce::Random random (7);
        const int blocks = (int) std::ceil (seconds * rate / block);
        const int blocksPerTick = juce::jmax (1, (int) std::lround (rate / block / 30.0));
        for (int i = 0; i < blocks; ++i)
        {
            if (i % blocksPerTick == 0)
            {
                runTimerTick (*p);
                ProcessorTestHook::kernelTables (*p).linearWorker.waitUntilIdle();
            }
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < block; ++n)
                    buffer.setSample (c, n, 0.25f * (2.0f * random.nextFloat() - 1.0f));
            p->processBlock (buffer, midi);
        }
        runTimerTick (*p);
        return p;
    }

    /** Resident bytes per added instance of a song at a rate, over `added` instances. */
    inline double bytesPerAddedInstance (Song song, double rate, double seconds = 1.0, int added = 3)
    {
        std::vector<std::unique_ptr<TAVIAudioProcessor>> instances;
        instances.push_back (makePlayingInstance (song, rate, seconds));
        const auto before = residentBytes();
        for (int i = 0; i < added; ++i)
            instances.push_back (makePlayingInstance (song, rate, seconds));
        const auto after = residentBytes();
        return ((double) after - (double) before) / added;
    }

    /** The same, measured in a child process of its own, so what earlier work left in this
        process's heap cannot hide or inflate the figure. -1 when the child failed. */
    inline double bytesPerAddedInstanceAlone (Song song, double rate, double seconds = 1.0, int added = 3)
    {
        int fds[2];
        if (pipe (fds) != 0)
            return -1.0;
        const pid_t child = fork();
        if (child == 0)
        {
            close (fds[0]);
            const double bytes = bytesPerAddedInstance (song, rate, seconds, added);
            const auto written = write (fds[1], &bytes, sizeof (bytes));
            _exit (written == (ssize_t) sizeof (bytes) ? 0 : 1);
        }
        close (fds[1]);
        double bytes = -1.0;
        if (child < 0 || read (fds[0], &bytes, sizeof (bytes)) != (ssize_t) sizeof (bytes))
            bytes = -1.0;
        close (fds[0]);
        int status = 0;
        if (child > 0)
            waitpid (child, &status, 0);
        return bytes;
    }
}
