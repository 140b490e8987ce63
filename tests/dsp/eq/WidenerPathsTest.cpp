// The widener stage's paths: when a chain of band wideners that starts from silence is
// first heard, and how it hands over to the global widener and back.

#include "dsp/eq/WidenerPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

    /** Band wideners on bands whose region is the whole signal, and the paths they run in. */
    template<typename Bands>
    void prepareWholeSignalChain (Bands& bands, WidenerPaths& paths)
    {
        for (auto& band : bands)
        {
            band.prepare (rate);
            band.setFilter (0, 1000.0, 1.0);
        }
        paths.prepare (rate, block);
    }
}   // namespace

TEST (WidenerPaths, AChainStartedOverSilenceIsHeardWhenSoundArrives)
{
    struct Case
    {
        const char* name;
        int silentBlocks;   // blocks of silence after the chain starts, before the sound
        float chainGain;
        bool heardAtOnce;   // the sound's first block comes out of the chain, not uncut
    };
    const Case cases[] {
        // Three blocks (1536 samples) are shorter than the chain's wait for its lines:
        // the silence has filled them all the same, and the chain has faded in unheard.
        { "silence first", 3, chainGain, true },
        // Sound from the start, a chain louder than its input: the lines miss what the
        // chain reads back; the input plays as it came until they hold it.
        { "sound first", 0, 1.0f / chainGain, false },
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
                left[(size_t) i] *= c.chainGain;
                right[(size_t) i] *= c.chainGain;
            }
            paths.endChain (left.data(), right.data(), block);

            if (! sound)
                continue;
            const float gain = c.heardAtOnce ? c.chainGain : 1.0f;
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
    // Sound from the start, a chain waiting 1920 samples for its lines, beside a global
    // widener that is playing (its image is not the chain's input, so the chain is not
    // measured against that). A chain that takes more than 80 dB from what enters it
    // fades in at once (20 ms, 960 samples) rather than passing all it would take away;
    // one nearer its input waits as before.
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
            paths.keepInput (left.data(), right.data(), block, true);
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

TEST (WidenerPaths, AChainQuieterThanItsInputIsHeardFromItsFirstBlock)
{
    // A chain of two band wideners started under loud sound, with no global widener
    // playing: a 40 ms delay effect (a wait of 1920 samples for its lines), then a level.
    // A chain that comes out quieter than its input, lines unfilled or not, fades in from
    // its first block: the input played uncut through the wait was a burst of all the
    // chain takes from it (+24 dB over the chain's held level for a -24 dB level). One
    // that comes out louder than its input still waits, the input passing as it came.
    struct Case
    {
        const char* name;
        float levelDb;   // the second band widener's level
        bool waits;
    };
    const Case cases[] {
        { "chain 24 dB under its input", -24.0f, false },
        { "chain 10 dB under its input", -10.0f, false },
        { "chain 12 dB over its input", 12.0f, true },
    };

    constexpr int blocks = 40;   // the held level from block 20 on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WidenerBand bands[2];
        WidenerParams params[2];
        params[0] = delayEffect();
        params[1].level = std::pow (10.0f, c.levelDb / 20.0f);
        WidenerPaths paths;
        prepareWholeSignalChain (bands, paths);
        std::vector<float> scratch ((size_t) (4 * block));

        std::mt19937 rng (11);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> left ((size_t) block), right ((size_t) block);
        float peaks[blocks] {};
        for (int b = 0; b < blocks; ++b)
        {
            // Far over full scale, as the saturations before the stage can make it.
            for (int i = 0; i < block; ++i)
            {
                left[(size_t) i] = 1000.0f * noise (rng);
                right[(size_t) i] = 1000.0f * noise (rng);
            }
            const auto inLeft = left, inRight = right;

            ASSERT_TRUE (paths.beginChain (true));
            paths.keepInput (left.data(), right.data(), block, false);
            for (int k = 0; k < 2; ++k)
            {
                if (b == 0)
                {
                    bands[k].start (! paths.chainAtFull());
                    paths.bandStarted (params[k]);
                }
                bands[k].process (left.data(), right.data(), block, params[k], 1.0f, scratch.data());
            }
            paths.endChain (left.data(), right.data(), block);

            for (int i = 0; i < block; ++i)
            {
                ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]));
                peaks[b] = std::max ({ peaks[b], std::abs (left[(size_t) i]), std::abs (right[(size_t) i]) });
            }
            if (c.waits && b < 3)
                for (int i = 0; i < block; ++i)
                {
                    ASSERT_EQ (left[(size_t) i], inLeft[(size_t) i]) << "block " << b << " sample " << i;
                    ASSERT_EQ (right[(size_t) i], inRight[(size_t) i]) << "block " << b << " sample " << i;
                }
        }

        const float held = *std::max_element (peaks + 20, peaks + blocks);
        if (c.waits)
        {
            EXPECT_GT (held, 2.0f * peaks[1]);
            continue;
        }
        // From the end of the 20 ms fade on (block 2), inside what was the wait (blocks 2
        // and 3), the chain plays near its held level, not the input's ~1000.
        for (int b = 2; b < blocks; ++b)
            EXPECT_LE (peaks[b], 1.5f * held) << "block " << b;
    }
}

TEST (WidenerPaths, AChainOfDelaysInSeriesIsHeardOnlyOnceItsLaterLinesHoldTheEarlierOnesFilledOutput)
{
    // n band wideners each delaying the right channel by 40 ms, then a width of 290 % and
    // two levels of +13.9 dB; mono input, a 100 Hz sine whose period divides 40 ms. Once
    // every line holds what it reads back, the right channel is the left one again: the
    // side is 0 and the chain plays the mid at 0.1 x 4.955^2. Until then the right is
    // silent, and the side's weight of 3 makes the chain some 24 dB louder. Each delay
    // band's line fills with the output of the one before it, which holds the sound only
    // after its own 40 ms: the last delay's output settles after n x 40 ms, and the chain
    // must not be heard before (with a wait of the longest single fill it was, for
    // another 40 ms per band).
    struct Case
    {
        const char* name;
        int delays;
    };
    const Case cases[] { { "one delay", 1 }, { "two delays in series", 2 }, { "three delays in series", 3 } };

    constexpr int blocks = 40;    // the held level from block 20 on
    constexpr int period = 480;   // 100 Hz at 48 kHz; 40 ms is four periods
    constexpr float amplitude = 0.5f;
    const double levelGain = std::pow (10.0, 13.9 / 20.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<WidenerBand> bands ((size_t) c.delays + 2);
        std::vector<WidenerParams> params ((size_t) c.delays + 2);
        for (int k = 0; k < c.delays; ++k)
        {
            params[(size_t) k] = delayEffect();
            params[(size_t) k].fxMix = 1.0f;
        }
        params[(size_t) c.delays].width = 2.9f;
        params[(size_t) c.delays].level = (float) levelGain;
        params[(size_t) c.delays + 1].level = (float) levelGain;
        WidenerPaths paths;
        prepareWholeSignalChain (bands, paths);
        std::vector<float> scratch ((size_t) (4 * block));

        std::vector<float> left ((size_t) block), right ((size_t) block);
        float peaks[blocks] {};
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                const int phase = (b * block + i) % period;
                left[(size_t) i] = right[(size_t) i]
                    = amplitude * (float) std::sin (2.0 * 3.14159265358979323846 * phase / period);
            }

            ASSERT_TRUE (paths.beginChain (true));
            paths.keepInput (left.data(), right.data(), block, false);
            for (size_t k = 0; k < bands.size(); ++k)
            {
                if (b == 0)
                {
                    bands[k].start (! paths.chainAtFull());
                    paths.bandStarted (params[k]);
                }
                paths.bandRuns (params[k]);
                bands[k].process (left.data(), right.data(), block, params[k], 1.0f, scratch.data());
            }
            paths.endChain (left.data(), right.data(), block);
            for (int i = 0; i < block; ++i)
                peaks[b] = std::max ({ peaks[b], std::abs (left[(size_t) i]), std::abs (right[(size_t) i]) });
        }

        // The held level is the mid's: the chain is heard, at what its settings give.
        const float held = *std::max_element (peaks + 20, peaks + blocks);
        EXPECT_NEAR (held, 0.1 * levelGain * levelGain * amplitude, 0.01 * held);
        // While it waits the input plays as it came; no block plays more than either.
        for (int b = 0; b < blocks; ++b)
            EXPECT_LE (peaks[b], 1.05f * std::max (held, amplitude))
                << "block " << b << ": " << 20.0 * std::log10 (peaks[b] / held) << " dB over the held level";
    }
}

namespace
{
    /** The widener stage's two paths in the order the stage runs them in each block: the
        chain of band wideners (every band wanted while the chain is), then the global
        widener, started from rest when its mode is switched on and kept on while the chain
        that replaces it fills its lines. */
    struct SwitchedPaths
    {
        std::vector<WidenerBand> bands;
        std::vector<WidenerParams> bandParams;
        Widener global;
        WidenerParams globalParams;
        WidenerPaths paths;
        bool globalActive = false;
        std::vector<float> scratch;

        void prepare()
        {
            prepareWholeSignalChain (bands, paths);
            global.prepare (rate);
            global.fade = 0.0;
            globalActive = false;
            scratch.assign ((size_t) (4 * block), 0.0f);
        }

        void process (float* left, float* right, bool bandsMode)
        {
            const bool chainRuns = paths.beginChain (bandsMode);
            if (! bandsMode && ! globalActive)
            {
                global.reset();
                globalActive = true;
            }
            paths.keepInput (left, right, block, globalActive);
            for (size_t k = 0; k < bands.size() && chainRuns; ++k)
            {
                if (! bands[k].active)
                {
                    bands[k].start (! paths.chainAtFull());
                    bands[k].active = true;
                    paths.bandStarted (bandParams[k]);
                }
                paths.bandRuns (bandParams[k]);
                bands[k].process (left, right, block, bandParams[k], 1.0f, scratch.data());
            }
            if (chainRuns)
                paths.endChain (left, right, block);
            if (! chainRuns || paths.chainSilent())
                for (auto& band : bands)
                    band.active = false;
            if (globalActive)
            {
                const bool sounds = ! bandsMode || paths.holdsGlobal();
                paths.runGlobal (global, left, right, block, globalParams, sounds ? 1.0f : 0.0f);
                globalActive = sounds || global.tailLength() > 0;
            }
        }

        /** From a prepare, loud noise through blocks in these modes (true: bands): the peak of
            each 10 ms. */
        std::vector<float> windowPeaks (const std::vector<bool>& modes)
        {
            prepare();
            std::mt19937 rng (21);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            std::vector<float> left ((size_t) block), right ((size_t) block), peaks;
            constexpr int window = 480;
            float peak = 0.0f;
            int filled = 0;
            for (const bool bandsMode : modes)
            {
                for (int i = 0; i < block; ++i)
                {
                    left[(size_t) i] = noise (rng);
                    right[(size_t) i] = noise (rng);
                }
                process (left.data(), right.data(), bandsMode);
                for (int i = 0; i < block; ++i)
                {
                    peak = std::max ({ peak, std::abs (left[(size_t) i]), std::abs (right[(size_t) i]) });
                    if (++filled == window)
                    {
                        peaks.push_back (peak);
                        peak = 0.0f;
                        filled = 0;
                    }
                }
            }
            return peaks;
        }
    };
}   // namespace

TEST (WidenerPaths, AChainSwitchedToTheGlobalWidenerAndBackCrossfadesBetweenTheirImages)
{
    // Loud noise; one second in bands mode, one in global mode, then bands again. Switched
    // to global, the chain fades out while the global widener fades in from rest; switched
    // back, the global widener plays on while the chain fills its lines unheard, and the
    // two cross over once they hold what they read back. No 10 ms window stands more than
    // 6 dB over the larger steady level of the two modes: the input as it came, far louder
    // than both images here, is never part of the crossfade.
    struct Case
    {
        const char* name;
        int bandEffect;      // every band's effect
        float bandSizeMs;    // the delay or the expander size
        float bandLevelDb;   // the last band's level
        int globalEffect;
        float globalLevelDb;
    };
    const Case cases[] {
        { "delay bands, delay global", WidenerFx::delay, 40.0f, -24.0f, WidenerFx::delay, -24.0f },
        { "expander bands, shifting global", WidenerFx::expander, 60.0f, -18.0f, WidenerFx::shift, -20.0f },
        { "shifting bands, expander global", WidenerFx::shift, 10.0f, -20.0f, WidenerFx::expander, -18.0f },
    };

    constexpr int second = 94;   // blocks
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SwitchedPaths rig;
        rig.bands.resize (3);
        rig.bandParams.resize (3);
        for (size_t k = 0; k < rig.bands.size(); ++k)
        {
            auto& p = rig.bandParams[k];
            p.fxOn = true;
            p.fxType = c.bandEffect;
            p.fxMix = 0.6f;
            p.delayMs = c.bandSizeMs;
            p.sizeMs = c.bandSizeMs;
            p.width = 1.2f;
            p.rotation = 0.2f * (float) k - 0.2f;
        }
        rig.bandParams.back().level = std::pow (10.0f, c.bandLevelDb / 20.0f);
        rig.globalParams.fxOn = true;
        rig.globalParams.fxType = c.globalEffect;
        rig.globalParams.fxMix = 0.7f;
        rig.globalParams.delayMs = -30.0f;
        rig.globalParams.sizeMs = 45.0f;
        rig.globalParams.width = 0.6f;
        rig.globalParams.level = std::pow (10.0f, c.globalLevelDb / 20.0f);

        // Steady levels: the loudest 10 ms of the last of three seconds in one mode.
        auto steady = [&] (bool bandsMode)
        {
            const auto peaks = rig.windowPeaks (std::vector<bool> ((size_t) (3 * second), bandsMode));
            return *std::max_element (peaks.end() - 100, peaks.end());
        };
        const float bandsLevel = steady (true), globalLevel = steady (false);
        const float larger = std::max (bandsLevel, globalLevel);

        std::vector<bool> modes ((size_t) (3.5 * second), true);
        std::fill (modes.begin() + second, modes.begin() + 2 * second, false);
        const auto peaks = rig.windowPeaks (modes);
        for (size_t w = 100; w < peaks.size(); ++w)
            EXPECT_LE (peaks[w], 2.0f * larger)
                << "10 ms window " << w << ": " << 20.0 * std::log10 (peaks[w] / larger)
                << " dB over the larger steady level (bands " << bandsLevel << ", global " << globalLevel << ")";
    }
}

TEST (WidenerPaths, AChainFillingBesideAPlayingGlobalWidenerIsHeardOnlyWhereQuieterThanItsImage)
{
    // A global widener at -6 dB plays; the chain that replaces it waits 200 ms (some 19
    // blocks) for its lines. A chain's output while its lines fill is not what it settles
    // at: missing reads can leave it far quieter at first and then swell it far over both
    // images as the later lines fill with the earlier ones' unsettled output. While it
    // waits, the stage plays the global widener's image, or the chain where the chain
    // comes out quieter than that image (its settings take more away), and never more
    // than the louder of the two images; the chain then takes over from what was heard.
    struct Case
    {
        const char* name;
        float firstGain;   // the chain's gain over its first blocks
        float fillGain;    // from block 2 until the swell ends
        int swellEnds;
        float settledGain;
        bool followsChain;   // heard at the chain's level from block 2 on
    };
    const Case cases[] {
        { "quiet at first, then swelling as its lines fill", 1.0e-3f, 100.0f, 12, 0.25f, false },
        { "quieter than the global image all through its fill", 0.05f, 0.05f, 12, 0.05f, true },
    };

    constexpr float globalGain = 0.5f;
    constexpr int blocks = 40;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WidenerPaths paths;
        paths.prepare (rate, block);
        Widener global;
        global.prepare (rate);
        global.fade = 1.0;
        WidenerParams globalParams;
        globalParams.level = globalGain;
        WidenerParams longDelay = delayEffect();
        longDelay.delayMs = 200.0f;

        std::mt19937 rng (31);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> left ((size_t) block), right ((size_t) block);
        for (int b = -8; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                left[(size_t) i] = noise (rng);
                right[(size_t) i] = noise (rng);
            }
            float inputPeak = 0.0f;
            for (int i = 0; i < block; ++i)
                inputPeak = std::max ({ inputPeak, std::abs (left[(size_t) i]), std::abs (right[(size_t) i]) });

            const bool chainWanted = b >= 0;
            const bool chainRuns = paths.beginChain (chainWanted);
            paths.keepInput (left.data(), right.data(), block, true);
            if (chainRuns)
            {
                if (b == 0)
                    paths.bandStarted (longDelay);
                paths.bandRuns (longDelay);
                const float gain = b < 2 ? c.firstGain : b < c.swellEnds ? c.fillGain : c.settledGain;
                for (int i = 0; i < block; ++i)
                {
                    left[(size_t) i] *= gain;
                    right[(size_t) i] *= gain;
                }
                paths.endChain (left.data(), right.data(), block);
            }
            const bool globalSounds = ! chainWanted || paths.holdsGlobal();
            paths.runGlobal (global, left.data(), right.data(), block, globalParams, globalSounds ? 1.0f : 0.0f);
            if (b < 0)
                continue;

            float peak = 0.0f;
            for (int i = 0; i < block; ++i)
            {
                ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]));
                peak = std::max ({ peak, std::abs (left[(size_t) i]), std::abs (right[(size_t) i]) });
            }
            const float gainHeard = peak / inputPeak;
            EXPECT_LE (gainHeard, 1.05f * std::max (globalGain, c.settledGain))
                << "block " << b << ": " << 20.0 * std::log10 (gainHeard / std::max (globalGain, c.settledGain))
                << " dB over the louder image";
            if (c.followsChain && b >= 2)
            {
                EXPECT_LE (gainHeard, 1.05f * c.settledGain)
                    << "block " << b << ": " << 20.0 * std::log10 (gainHeard / c.settledGain) << " dB over the chain's image";
            }
        }
    }
}
