// The widener stage's paths: when a chain of band wideners that starts from silence is
// first heard.

#include "dsp/eq/WidenerPaths.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr float chainGain = 0.01f;   // the chain takes 40 dB from its input

    /** A delay effect reading 40 ms back: the chain waits 1920 samples for its lines. */
    WidenerParams delayEffect()
    {
        WidenerParams p;
        p.fxOn = true;
        p.fxType = WidenerFx::delay;
        p.delayMs = 40.0f;
        return p;
    }
}   // namespace

TEST (WidenerPaths, AChainStartedOverSilenceIsHeardWhenSoundArrives)
{
    struct Case
    {
        const char* name;
        int silentBlocks;   // blocks of silence after the chain starts, before the sound
        bool heardAtOnce;   // the sound's first block comes out of the chain, not uncut
    };
    const Case cases[] {
        // Three blocks (1536 samples) are shorter than the chain's wait for its lines:
        // the silence has filled them all the same, and the chain has faded in unheard.
        { "silence first", 3, true },
        // Sound from the start: the lines miss what the chain reads back; the input
        // plays as it came until they hold it.
        { "sound first", 0, false },
    };

    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WidenerPaths paths;
        paths.prepare (rate, block);
        std::vector<float> left ((size_t) block), right ((size_t) block);
        for (int b = 0; b <= c.silentBlocks; ++b)
        {
            const bool sound = b == c.silentBlocks;
            for (int i = 0; i < block; ++i)
            {
                left[(size_t) i] = sound ? noise (rng) : 0.0f;
                right[(size_t) i] = sound ? noise (rng) : 0.0f;
            }
            const auto inLeft = left, inRight = right;

            ASSERT_TRUE (paths.beginChain (true));
            paths.keepInput (left.data(), right.data(), block, false);
            if (b == 0)
                paths.bandStarted (delayEffect());
            for (int i = 0; i < block; ++i)
            {
                left[(size_t) i] *= chainGain;
                right[(size_t) i] *= chainGain;
            }
            paths.endChain (left.data(), right.data(), block);

            if (! sound)
                continue;
            const float gain = c.heardAtOnce ? chainGain : 1.0f;
            for (int i = 0; i < block; ++i)
            {
                ASSERT_EQ (left[(size_t) i], inLeft[(size_t) i] * gain) << "sample " << i;
                ASSERT_EQ (right[(size_t) i], inRight[(size_t) i] * gain) << "sample " << i;
            }
        }
    }
}

TEST (WidenerPaths, AChainThatMakesNothingOfItsInputIsHeardBeforeItsLinesFill)
{
    // Sound from the start, a chain waiting 1920 samples for its lines. A chain that takes
    // more than 80 dB from what enters it fades in at once (20 ms, 960 samples) rather
    // than passing all it would take away; one nearer its input waits as before.
    struct Case
    {
        const char* name;
        float chainGain;
        bool heardInThirdBlock;   // samples 1024..1535: after the fade, inside the wait
    };
    const Case cases[] {
        { "100 dB below its input", 1.0e-5f, true },
        { "74 dB below its input", 2.0e-4f, false },
    };

    std::mt19937 rng (9);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WidenerPaths paths;
        paths.prepare (rate, block);
        std::vector<float> left ((size_t) block), right ((size_t) block);
        for (int b = 0; b < 3; ++b)
        {
            // Input far over full scale, as the saturations before the stage can make it.
            for (int i = 0; i < block; ++i)
            {
                left[(size_t) i] = 1000.0f * noise (rng);
                right[(size_t) i] = 1000.0f * noise (rng);
            }
            const auto inLeft = left, inRight = right;

            ASSERT_TRUE (paths.beginChain (true));
            paths.keepInput (left.data(), right.data(), block, false);
            if (b == 0)
                paths.bandStarted (delayEffect());
            for (int i = 0; i < block; ++i)
            {
                left[(size_t) i] *= c.chainGain;
                right[(size_t) i] *= c.chainGain;
            }
            paths.endChain (left.data(), right.data(), block);

            for (int i = 0; i < block; ++i)
            {
                // Every sample lies between the input and the chain's output.
                ASSERT_LE (std::abs (left[(size_t) i]), std::abs (inLeft[(size_t) i])) << "block " << b << " sample " << i;
                ASSERT_LE (std::abs (right[(size_t) i]), std::abs (inRight[(size_t) i])) << "block " << b << " sample " << i;
            }
            if (b < 2)
                continue;
            const float gain = c.heardInThirdBlock ? c.chainGain : 1.0f;
            for (int i = 0; i < block; ++i)
            {
                ASSERT_EQ (left[(size_t) i], inLeft[(size_t) i] * gain) << "sample " << i;
                ASSERT_EQ (right[(size_t) i], inRight[(size_t) i] * gain) << "sample " << i;
            }
        }
    }
}
