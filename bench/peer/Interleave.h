#pragma once

// Timing contenders in turn: each round runs every contender once, so that a machine's
// load falls on all of them alike.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace interleaved
{
    using Contender = std::function<void (int blockIndex)>;

    /** Nanoseconds per sample of each contender: the median and the least of the rounds. */
    struct Figures
    {
        std::vector<double> median, best;
    };

    /** Runs the contenders in turn, `rounds` times, each for about `roundSeconds` a round. */
    inline Figures run (const std::vector<Contender>& contenders, int blockSize, int rounds, double roundSeconds)
    {
        using clock = std::chrono::steady_clock;
        std::vector<std::vector<double>> perRound (contenders.size());
        std::vector<int> blocksPerRound (contenders.size(), 0);

        for (size_t c = 0; c < contenders.size(); ++c)
        {
            // Warm up and size a round so that each takes about roundSeconds.
            const auto start = clock::now();
            int count = 0;
            while (std::chrono::duration<double> (clock::now() - start).count() < roundSeconds)
                contenders[c](count++);
            blocksPerRound[c] = std::max (4, count);
        }

        for (int r = 0; r < rounds; ++r)
            for (size_t c = 0; c < contenders.size(); ++c)
            {
                const auto start = clock::now();
                for (int i = 0; i < blocksPerRound[c]; ++i)
                    contenders[c](i);
                const double seconds = std::chrono::duration<double> (clock::now() - start).count();
                perRound[c].push_back (seconds * 1.0e9 / ((double) blocksPerRound[c] * blockSize));
            }

        Figures result;
        for (auto& figures : perRound)
        {
            std::sort (figures.begin(), figures.end());
            result.median.push_back (figures[figures.size() / 2]);
            result.best.push_back (figures.front());
        }
        return result;
    }
}
