// A host automating the plug-in at random, as a stress test does: every 2 s, 256
// parameters (taken in turn from a shuffled list of all of them) jump to random values
// in one block, while noise plays; ten jumps, 20 s of audio a seed. The peak of the half
// second after each jump stays within 6 dB of the larger steady level of the settings
// before and after it (each setting's level is the peak of its last half second), and no
// sample is ever non-finite. Settings can be loud (a hundred bands of +25 dB stack): only
// the ratio counts. Below -80 dB full scale nothing is heard and nothing is compared.
// Each seed is a test of its own, so that they run side by side; TAVI_AUTOMATION_SEED
// and TAVI_AUTOMATION_PRINT replay and print one.
//
// The second suite drives the plug-in at an outside host's pace: every parameter set at
// random once a second and 256 random ones in every other block. Such a run has no
// setting that holds; the level of the settings of one block is measured by running the
// seed again to that block and holding everything still (as the host would measure it,
// freezing its automation). The loudest block of the second from 1 s to 2 s stays within
// 6 dB of the larger steady level of the settings before and after its change (and of
// those of the blocks whose input it carries, under a phase mode's latency); failing
// that, of the loudest of all the settings it may carry through the chain's delays.

#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TimerTables.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    constexpr int changesPerJump = 256;
    constexpr int blocksPerJump = 188;        // 2 s held after each jump: releases and tails settle
    constexpr int transitionBlocks = 47;      // the half second after a jump
    constexpr int steadyBlocks = 47;          // the last half second, the setting's steady level
    constexpr float overshootBound = 2.0f;    // 6 dB
    constexpr float silenceFloor = 1.0e-4f;   // -80 dB full scale: below it a jump is not heard

    int envInt (const char* name, int fallback)
    {
        const auto* v = std::getenv (name);
        return v != nullptr ? std::atoi (v) : fallback;
    }

    /** Parameters held at their defaults. A level measured over half a second cannot
        follow a band's LFO, which swings it for seconds at its slowest rates. A band's
        solo moves what is heard from one band's region to another's, and while the band
        it follows is itself created or reshaped in the same jump what is heard in between
        is neither setting; the solo's own switches are measured on their own
        (AutomationBurstsTest). */
    bool heldStill (const juce::String& id)
    {
        return id.endsWith ("_lfo") || id.endsWith ("_solo");
    }

    struct Jump
    {
        std::vector<std::pair<juce::AudioProcessorParameter*, float>> changes;
    };

    std::vector<Jump> makeJumps (TAVIAudioProcessor& p, int seed, int count)
    {
        std::vector<juce::AudioProcessorParameter*> all;
        for (auto* param : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                if (! heldStill (ranged->getParameterID()))
                    all.push_back (param);

        juce::Random rng (seed);
        for (size_t i = all.size(); i > 1; --i)
            std::swap (all[i - 1], all[(size_t) rng.nextInt ((int) i)]);

        std::vector<Jump> jumps ((size_t) count);
        size_t next = 0;
        for (auto& j : jumps)
            for (int k = 0; k < changesPerJump; ++k, ++next)
                j.changes.emplace_back (all[next % all.size()], rng.nextFloat());
        return jumps;
    }

    /** Noise on both channels, each its own; the timer's steps about as often as its 30 Hz. */
    class Player
    {
    public:
        Player (TAVIAudioProcessor& processor, int seed) : p (processor), noise (seed), buffer (2, block) {}

        /** One block; its peak, or a huge number for a non-finite sample. */
        float play()
        {
            if (blocks++ % 3 == 0)
            {
                runTimerTick (p);
                ProcessorTestHook::kernelTables (p).linearWorker.waitUntilIdle();
            }
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, 0.1f * (2.0f * noise.nextFloat() - 1.0f));
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            float peak = 0.0f;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                {
                    const float v = buffer.getSample (c, i);
                    if (! std::isfinite (v))
                        return std::numeric_limits<float>::infinity();
                    peak = std::max (peak, std::abs (v));
                }
            return peak;
        }

    private:
        TAVIAudioProcessor& p;
        juce::Random noise;
        juce::AudioBuffer<float> buffer;
        int blocks = 0;
    };

    struct Jumped
    {
        float transition = 0.0f, steady = 0.0f;
    };

    std::vector<Jumped> automate (int seed, int jumpCount)
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        ProcessorTestHook::kernelTables (*p).linearWorker.setBackground (false);   // the same run every time
        p->prepareToPlay (fs, block);
        const auto jumps = makeJumps (*p, seed, jumpCount);
        Player player (*p, seed + 1);

        std::vector<Jumped> result ((size_t) jumpCount + 1);
        for (int b = 0; b < blocksPerJump; ++b)
        {
            const float peak = player.play();
            if (b >= blocksPerJump - steadyBlocks)
                result[0].steady = std::max (result[0].steady, peak);
        }

        for (int s = 0; s < jumpCount; ++s)
        {
            for (const auto& [param, value] : jumps[(size_t) s].changes)
                param->setValueNotifyingHost (value);
            auto& r = result[(size_t) s + 1];
            for (int b = 0; b < blocksPerJump; ++b)
            {
                const float peak = player.play();
                if (b < transitionBlocks)
                    r.transition = std::max (r.transition, peak);
                else if (b >= blocksPerJump - steadyBlocks)
                    r.steady = std::max (r.steady, peak);
            }
        }
        return result;
    }
}

class RandomAutomation : public ::testing::TestWithParam<int> {};

TEST_P (RandomAutomation, EachJumpStaysNearTheLevelsAroundItAndEverySampleIsFinite)
{
    const int seed = envInt ("TAVI_AUTOMATION_SEED", GetParam());
    const int jumpCount = envInt ("TAVI_AUTOMATION_JUMPS", 10);   // 20 s of audio
    const auto result = automate (seed, jumpCount);

    for (int s = 1; s <= jumpCount; ++s)
    {
        const auto& before = result[(size_t) s - 1];
        const auto& now = result[(size_t) s];
        ASSERT_TRUE (std::isfinite (now.transition) && std::isfinite (now.steady)) << "jump " << s;
        const float around = std::max (before.steady, now.steady);
        if (envInt ("TAVI_AUTOMATION_PRINT", 0) != 0)
            std::printf ("jump %d: steady before %.3g, jump %.3g, steady after %.3g (%.1f dB)\n", s, before.steady,
                         now.transition, now.steady, 20.0 * std::log10 (std::max (now.transition, 1e-30f) / std::max (around, 0.5f * silenceFloor)));
        EXPECT_LE (now.transition, overshootBound * around + silenceFloor)
            << "jump " << s << ": steady before " << before.steady << ", after " << now.steady;
    }
}

INSTANTIATE_TEST_SUITE_P (Seeds, RandomAutomation, ::testing::Values (1, 2, 3, 4, 5, 6, 7, 8));

// Seeds whose jumps once burst: a band moved between the Left/Right/Stereo and the
// Mid/Side bands (25, 43), a restarted creative model ringing (27), the tape machine's
// record level (34), the tube saturator's drive (84) and the preamplifier's input (148),
// a band saturation under the bypass switch (86), the split filters of a band saturation
// (113) and of a band widener (151) under a frequency jump; and a few more.
INSTANTIATE_TEST_SUITE_P (BurstSeeds, RandomAutomation, ::testing::Values (25, 27, 34, 43, 84, 86, 113, 144, 148, 151));
INSTANTIATE_TEST_SUITE_P (MoreSeeds, RandomAutomation, ::testing::Values (12, 19, 38, 57));

namespace
{
    constexpr int blocksPerSecond = 93;   // as a host counts seconds of 512-sample blocks at 48 kHz
    constexpr int changesPerBlock = 256;
    constexpr int frozenBlocks = 141;     // 1.5 s held still; the last half second is the steady level

    struct PacedRun
    {
        std::vector<float> peaks;   // each block's peak, the paced blocks then the held ones
        std::vector<int> latency;   // the latency reported after each block
    };

    /** `paced` blocks at the outside pace, then `held` blocks with nothing moving, and
        as many more as the latency reported while held, so that the last of them carry
        only input that the held settings took in. The settings held are those of the last
        paced block. */
    PacedRun outsidePace (int seed, int paced, int held)
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        ProcessorTestHook::kernelTables (*p).linearWorker.setBackground (false);
        p->prepareToPlay (fs, block);
        std::vector<juce::AudioProcessorParameter*> all;
        for (auto* param : p->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                if (! heldStill (ranged->getParameterID()) && ranged->getParameterID() != "bypass")
                    all.push_back (param);

        std::mt19937_64 rng ((std::uint64_t) seed);
        auto u = [&rng] { return (float) ((double) (rng() >> 11) * (1.0 / 9007199254740992.0)); };
        Player player (*p, seed + 1);
        PacedRun run;
        int end = paced + held;
        for (int b = 0; b < end; ++b)
        {
            if (b < paced && b % blocksPerSecond == 0)
                for (auto* param : all)
                    param->setValueNotifyingHost (u());
            else if (b < paced)
                for (int i = 0; i < changesPerBlock; ++i)
                {
                    auto* param = all[(size_t) (rng() % all.size())];
                    param->setValueNotifyingHost (u());
                }
            run.peaks.push_back (player.play());
            run.latency.push_back (p->getLatencySamples());
            if (b >= paced)
                end = std::max (end, paced + held + (run.latency.back() + block - 1) / block);
        }
        return run;
    }

    /** The steady level of the settings of paced block `last`, held still. */
    float heldLevel (int seed, int last)
    {
        const auto run = outsidePace (seed, last + 1, frozenBlocks);
        return *std::max_element (run.peaks.end() - steadyBlocks, run.peaks.end());
    }

    /** The last block whose changes reach block b of the paced run (looked for back to
        `most` blocks before b): the latest block k such that the run with nothing changed
        from block k on plays block b differently, to the last bit; b itself when its own
        changes do. While a stage holds its settings (a phase-mode switch keeps the old ones
        until its silence) a block plays the settings of some blocks before it. */
    int lastChangeHeard (int seed, int b, float peak, int most)
    {
        int heard = b;
        while (heard > std::max (0, b - most) && outsidePace (seed, heard, b + 1 - heard).peaks[(size_t) b] == peak)
            --heard;
        return heard;
    }

    /** The blocks whose settings a burst in block `b` is measured against: the block
        before (whose settings the change of block b leaves), block b itself (the settings
        it goes to), the block two before (a stage's fade or glide takes 20 ms, about two
        blocks, so block b still carries the settings of b - 2 as that hand-over ends; a
        longer one is still a burst), the same three around the last block whose changes
        block b hears (when those after it do not reach it at all) and, while a phase mode
        delays the sound, the blocks whose input block b carries out. */
    std::vector<int> settingsAround (int b, int heard, int latency)
    {
        std::vector<int> blocks { b - 2, b - 1, b };
        for (int k : { heard - 2, heard - 1, heard })
            if (k >= 0)
                blocks.push_back (k);
        if (latency > 0)
            for (int back : { latency / block, (latency + block - 1) / block })
                if (b - back >= 0)   // before the first block the input was silence
                    blocks.push_back (b - back);
        std::sort (blocks.begin(), blocks.end());
        blocks.erase (std::unique (blocks.begin(), blocks.end()), blocks.end());
        return blocks;
    }

    /** The most blocks back that the wider comparison looks: just over the half second
        that a steady level is measured over. The phase modes of the seeds compared run at
        7 to 37 blocks of latency; a longer one (a seed has run at 144) would set a burst
        against nearly every setting of the second, which judges nothing, and each block
        compared costs a run of the seed again. */
    constexpr int mostBlocksCarried = 48;

    /** The blocks whose settings block b may carry through a chain of delays: the phase
        mode's latency in front of stages that keep their own (a bay switched out still
        delays its input by its latency, a bay's dry line is aligned with its wet one), so
        that b plays input taken in under one block's settings through stages set by any
        later one. These are the blocks from b - L to b, L being the largest latency that
        b hears through, in blocks rounded up, plus one for a hand-over within a block; at
        most `mostBlocksCarried`. Block b hears through a latency (held over a run of
        blocks) when the input it delivers to b, b less the latency in whole blocks either
        way, was taken in during that run: a new phase mode's delay line holds nothing from
        before it was reported, the old one playing on meanwhile, and an old one empties a
        latency after its last block. */
    std::vector<int> settingsCarried (int b, const std::vector<int>& latency)
    {
        int reach = 1;
        for (int first = 0, last = 0; first <= b; first = last + 1)
        {
            const int samples = latency[(size_t) first];
            for (last = first; last < b && latency[(size_t) last + 1] == samples;)
                ++last;
            for (int back : { samples / block, (samples + block - 1) / block })
                if (b - back >= first && b - back <= last)
                    reach = std::max (reach, std::min (mostBlocksCarried, (samples + block - 1) / block + 1));
        }
        std::vector<int> blocks;
        for (int k = std::max (0, b - reach); k <= b; ++k)
            blocks.push_back (k);
        return blocks;
    }
}

class OutsidePaceAutomation : public ::testing::TestWithParam<int> {};

// The second from 1 s to 2 s passes through 93 settings, each held for one block. Its
// loudest block is measured against the settings either side of that block's change
// (and of the last change it hears, when the later ones do not reach it at all, and those
// of the input it carries), each held still, and when it fails those, against every
// setting back to the latency it hears through: a burst is a transition's, and
// the settings at the second's two ends are two of the 93 with no more to do with it than
// the rest (a loud setting in the middle of the second passed a check against them only
// when an end was as loud by chance, and a quiet one at both ends failed a burst that
// its own block's settings made).
TEST_P (OutsidePaceAutomation, TheLoudestBlockStaysNearTheSettingsEitherSideOfIt)
{
    const int seed = envInt ("TAVI_AUTOMATION_SEED", GetParam());
    const auto run = outsidePace (seed, 2 * blocksPerSecond, 0);
    for (float v : run.peaks)
        ASSERT_TRUE (std::isfinite (v));
    const auto loudest = std::max_element (run.peaks.begin() + blocksPerSecond, run.peaks.end());
    const int b = (int) std::distance (run.peaks.begin(), loudest);
    const float during = *loudest;

    float around = 0.0f;
    std::string levels;
    const int heard = lastChangeHeard (seed, b, during, 16);
    const auto compared = settingsAround (b, heard, run.latency[(size_t) b]);
    for (int held : compared)
    {
        const float level = heldLevel (seed, held);
        around = std::max (around, level);
        levels += " block " + std::to_string (held) + ": " + std::to_string (level) + ";";
    }
    const bool print = envInt ("TAVI_AUTOMATION_PRINT", 0) != 0;
    auto overBy = [during] (float level)
    { return 20.0 * std::log10 (std::max (during, 1e-30f) / std::max (level, 0.5f * silenceFloor)); };
    if (print)
        std::printf ("seed %d: loudest block %d %.3g, latency %d, hears changes to block %d, held%s (%.1f dB)\n", seed, b, during,
                     run.latency[(size_t) b], heard, levels.c_str(), overBy (around));
    auto within = [during] (float level) { return during <= overshootBound * level + silenceFloor; };

    // Only a block that fails the comparison above is set against every block whose
    // settings it may carry; it passes if it stays near the loudest of them. Each is a
    // run of the seed again, so the search stops at the first that clears it (a replay
    // that prints measures them all).
    if (! within (around))
    {
        const auto carried = settingsCarried (b, run.latency);
        float widest = around;
        int loudestCarried = -1;
        std::string carriedLevels;
        for (auto k = carried.begin(); k != carried.end() && (print || ! within (widest)); ++k)
        {
            if (std::find (compared.begin(), compared.end(), *k) != compared.end())
                continue;
            const float level = heldLevel (seed, *k);
            carriedLevels += " block " + std::to_string (*k) + ": " + std::to_string (level) + ";";
            if (level > widest)
            {
                widest = level;
                loudestCarried = *k;
            }
        }
        levels += " carried from blocks " + std::to_string (carried.front()) + " to " + std::to_string (b) + ":" + carriedLevels;
        if (print)
            std::printf ("seed %d: carries blocks %d to %d, held%s loudest %.3g at block %d (%.1f dB)\n", seed, carried.front(),
                         b, carriedLevels.c_str(), widest, loudestCarried, overBy (widest));
        around = widest;
    }
    EXPECT_LE (during, overshootBound * around + silenceFloor) << "loudest block " << b << ", held" << levels;
}

namespace
{
    /** Seeds 1 to 50 whose loudest block went above the settings either side of it and
        those it carries, each with that block and its level over the larger held level; all
        fifty run now.
        - No longer bursting: 38 (block 139, 2.92 over 1.25 held, +7.3 dB): the band
          wideners' chain. In that block band 57's widener level was set from some x5 to
          -6.6 dB, which it follows on its 15 ms glide in decibels (x2.6, 1.9, 1.1, 1.0 over
          blocks 139 to 142), while the wideners of bands 58 and 84, cuts of x0.09, left as
          their bands went off, over the on/off fade's straight 20 ms: the cuts were gone with
          the boost still there, and the chain played 36 to 64 times its input against 14 to
          20 held either side. A band widener switched on or off now moves its level on the
          level's own glide: block 139 plays 1.21, and the loudest block, 170, 2.83 under the
          7.35 held at block 169 (-8.3 dB).
          17 (block 94, 0.584 over 0.280 held, +6.4 dB; once 3.59, +22.2 dB:
          block 93 switched the phase mode and the widener in bands mode off together, and while
          the bands and their saturations played their old settings through the switch's fade-out
          the band wideners' chain faded out over its own 20 ms and let the old saturations
          through uncut; the widener stage now keeps its settings until the switch's silence too,
          which took the block to 0.342). Band 84 came back from a muted placement at block 40 as
          a Comb Band Pass Multi Resonant of another structure (137 Hz, Q 11.85, its slowest
          resonance falling by e in 6.9 s), which came in from rest after a shape's 50 ms
          warm-up, ringing; its Q jump of block 43 waited for that crossfade and then for its own
          ring (0.5 s from block 49), so the ringing design played on into the rack's new gains of
          block 93, whose fourth bay (a Multiband, +23.2 dB in, +14.2 dB out) took the rack's input
          of 0.0019 in the switch's silence to 0.30 (band 84's restart given a shape's warm-up
          instead: 0.324). A new structure now rings out unheard as new settings of the same one
          do: block 94 0.090, 9.8 dB under the 0.279 held at block 93.
          42 (block 173, 0.104 over 0.0086 held, +21.6 dB; against the blocks it carries, 154 to
          173, 0.0237 held at block 158, +12.8 dB; once 0.131, once block 172, +57 dB): bay 5's
          MM-1 and bay 8's DS-1, switched out, carry the rack's input of blocks 163 to 165 into
          block 173 through bay 6's CL-13, and the equaliser played 0.53 to 0.61 there (0.005 its
          settings held). The phase-mode switch's silence of blocks 149 to 158 left the bands at
          rest; band 74 took a Phaser Tilt Resonant at block 152, whose hand-over ran on through
          the silence to block 162, and a Phaser Band Pass Multi Resonant at block 155 (its
          deep cut, ringing for 59 s, kept unheard for half a second), which waited for that
          hand-over: the superseded phaser tilt played on from the signal's return at block 159
          for some half a second, leaving band 1's Comb Tilt EQ (32.5 Hz, +24.8 dB, started from rest
          with the signal and from the first sound no louder than it is held: 0.2 alone) uncut.
          A change that meets a running crossfade with every state at rest now takes its
          hand-over at once, since neither filter of the fade has heard anything: the
          equaliser plays 1e-6 at blocks 160 to 165, and the loudest block, 153, is 0.0236
          under 0.874 held (-31.4 dB).
          3 (block 114, 6.38 over 2.31 held, +8.8 dB): bay 0's MM-1 is switched out (its IN fade at 0 from block 73 on) and plays its
          input 4028 samples late, as a bay of its kind does to keep its latency, so block
          114 carries the rack's input of block 106 (16.85, after near-silence from block
          94 to 104). That sound is the settings of blocks 103 to 105: run with nothing
          changed from block 104 on, block 114 plays 15.4, from block 105 on 19.4, from block
          106 on 9.1, and those settings held bring 19.4, 24.3 and 10.8; the changes of
          blocks 106 to 113 take it on from 9.1 to 6.4. The settings compared are those
          around block 113 (the last whose changes reach block 114) and blocks 94 and 95
          (whose input it carries). It passes against the blocks it carries: it hears
          through the 9949 samples of latency reported over blocks 93 to 98 and through the
          15508 of blocks 81 to 83, emptying a latency after them, so carries blocks 82 to
          114; held, the settings of block 83 bring 24.8 and those of blocks 103 to 105 the
          19.4, 24.3 and 10.8 above, the block 11.8 dB under the loudest. 27 (block 156,
          +9.8 dB; once +15 dB: blocks 153 to 155 each multiply it (0.36, 1.2, 5.8, 11), all
          in the band saturations (their output over their input 20, 110, 290); band 66
          switched on at block 155 (its saturation at +21.4 dB out) alone takes it from
          5.8 to 15.6) passes against the settings either side, by which change not
          bisected: block 156 is 0.316 now, and the loudest block 184, 0.741 over 0.644
          held at block 183 (+1.2 dB). 50 (block 156, 0.0095 over 0.0028 held at block
          154, +10.8 dB; block 146 before, +18 dB, once +34 dB; once block 171, +67 dB,
          where band 38's changes from block 140, its saturation switched on with its
          output at +22 dB, took block 169 from under 0.02 to 0.08 alone) passes against
          the blocks it carries: it hears through the 4416 samples of latency reported
          over blocks 147 to 149, which deliver it the input of blocks 147 and 148, and so
          carries blocks 146 to 156; block 148's settings held bring 0.208 (block 149's
          0.059), 22 times the block (26.8 dB under). 20 (block 169, +39 dB; once +57 dB, 26 over 0.036 held, under a
          latency of 73815 samples): the block is the sound of the settings of blocks 153
          to 156, carried out through the rack and the phase mode of then; it hears no
          change after block 156, and is measured against those settings now (772 held at
          block 154). 23 (block 185, +7.5 dB; once +21 dB): band 62's move from its drawn
          filter with nothing drawn to Phaser Band Pass Resonant (block 184) played the
          drawn filter, which passes its input, alone for the new shape's 50 ms warm-up and
          then faded for 50 ms, under the later settings of the other bands; such a move
          now comes in over the band's 20 ms fade, as the band switched on would (block
          179, 29.7 under 59.4 held at block 178). 31 (block 142, +29 dB; once block 146,
          +28 dB, Band 26 Created On -> Off at block 144 taking it from 5.9 to 1630 under
          the band saturations) passes with the same change, not bisected further (block
          142 now 4.1; block 147, 12.3 under 57.8 held at block 146). 5 (block 117, +44 dB: the tonal/transient split ran ahead of
          the phase mode's latency, so its curves of blocks 96 to 98 met the band
          saturations of blocks 116 to 118; the split now acts on what the latency
          delivers), 13 (block 115, +16 dB: under linear phase the automatic gain's
          prediction turned from a boost to a cut while the curve heard still boosted; it
          passes with the split after the convolutions and a falling automatic gain
          following the fade of the band that brings it down, which of the two not
          bisected), 33 (block 134, +62 dB, rack bay 3's kind change from a Multiband,
          since handed over at the old kind's gain; then block 176, +10 dB, bay 8's AX-102
          switching its Auto Gain on, which passes with the same two changes, and block
          365, a Phaser Notch Resonant series of 15 notches boosting +192 dB where their
          edges overlap, since bounded to two notches' boost), 36 (block 96, +7.0 dB: the global widener's delay read back the
          old phase mode's last sound; with the split moved after the convolutions it
          passes), 12 (block 145, 123 over 104 held at block 134, which the
          latency carries; once block 115, +83 dB, Rack Zero Delay switched on restarting
          bay 4's FC-670 and bay 6's Compressor from rest, and block 141, +14 dB, growth in
          the program reaching the rack), 14 (block 179, 0.17 under 0.22 held; once block
          181, +26 dB: band 22's Comb Tilt Resonant kept +23.7 dB until block 188 for a
          gain set at block 173, and band 11's Xpander 3.9 kHz until block 189 for 155 Hz
          set at block 172, each change waiting for a running crossfade and then a
          warm-up), 9 (block 113, 5.36 over 5.25 held; once 17.4: rack bay 7's Multiband
          switching the polarity of its left channel at once, under a program carried
          through the 18.6-block latency; the switch now crosses over through silence)
          41 (block 130, at the output bound, 9982 held at block 129; once
          block 116: band 4's Phaser Extended, 14 repeats at 73.4 % feedback lifting DC
          and Nyquist by 63.7 dB, played on through two crossfades waiting on each other).
          A shape change meeting a running crossfade still waits for it; letting it take
          the unheard new design's place, or end the crossfade within 20 ms, brings it
          some 50 to 100 ms sooner but took seeds among 4, 7, 14, 22, 32, 39, 41, 48 and
          49 over the bound (passing seeds carry bursts that a louder block hides: seed
          7's block 178 is 106 over 4.6 held, under block 161's 145 over 952).
          And 12 once more (block 106, 9.48 over 0.216 held, +32.8 dB; once 75.9, +44.4 dB): after the
          phase-mode switch of block 93 (silent over blocks 94 to 104) every compressor in the rack
          was at rest when the program came back, and met it at its set attack (bay 3's FC-670
          took 7.3 to 10.3, held 7.8 to 5.5). The detectors now take deeper reduction at once
          until the restarted engines deliver the program at its level: block 106 plays 1.05
          (9.48 with that rise taken out), and the loudest block, 140, is 3.97 over 2.94 held at
          block 138 (+2.6 dB). Two leads met on the way, neither this seed's loudest block: a new
          instance at block 106's settings after 3 s of silence plays 362 with the automatic gain
          off and 9876, the output's bound, with it on (its prediction at its +36 dB bound, the
          ceiling's half second of watching spent in the silence); and held still and fed silence
          after the program, the equaliser at these settings keeps 0.001 to 0.007 (band 97's
          Phaser Notch Multi Resonant, 13 repeats, its drive at 91), which bands among 1 to 50
          lift to 2 to 10.
        - No longer bursting: 25 (block 175, 3.30 over 1.70 held at block 173, +5.8 dB, within the bound by 0.2 dB
          for no change found to its cause, and so kept here; the detectors' rise after a switch
          plays no part in it; once 3.78, +7.0 dB, heard since a band on a
          switched-off channel no longer saturates, which took the held level of block 164 from 4.05
          to 1.31). Of block 172's changes one alone takes block 175 from 0.677 to 3.9: it exchanges
          bay 3's (Instance 4) TL-17 (it passed the program 0.33 times) for a GB-4K (+11.8 dB
          make-up, 2.8 to 3.5 times), which fades in over the bay's 20 ms from the old kind's level:
          a step of some 20 dB. The bays after it meet the step at their set attacks: bay 4's GB-4K
          (30 ms attack, 4:1 at -15 dB) passes 0.66 times where held it passes 0.26 times, bay 6's
          Vari-Mu Compressor 1.95 (1.84) and bay 7's Dual Comp, its input rising from 0.05 at block
          173 to 0.59, 6.4 times where held 1.4: its side path, "Comp 1" at attack step 8 (a 57 ms
          attack) with +6 dB in and +18 dB out, hears the step from block 174 on (0.05, 0.36, 0.59
          at blocks 173 to 175), so the two blocks are its first 21 ms, well inside its attack (with
          bay 4's attack set to 0.1 ms from block 171 on, block 175 plays 1.23, under the 1.38 held
          at block 173). Started from rest with the program, the settings of blocks 172 to 175 play
          at most 0.78 to 1.67 in their first half second (a new instance at block 175's values,
          with the noise from its first block, 1.25): the overshoot is the step's, not the new
          kind's. A plain step in its place shows the same: with the kind kept and the TL-17's
          output taken from -14 dB to 0 dB at block 172 instead, block 175 plays 1.77 over 0.96 held
          at blocks 173 and 175, for a step 6 dB smaller. A step of the program at the input does
          not: at block 175's values held, noise raised 20 dB after 2 s reaches the rack over some
          0.1 s and plays at most 0.59 in the first 0.2 s, under the 0.66 to 0.75 it plays from
          0.5 s on. The bound leaves such a step less than 6 dB over the settings; this one is
          7.0 dB over them. A bay's new kind is now heard together with the other bays' changes
          made meanwhile, the rack silent while they wait for its engines: the loudest block, 182,
          plays 0.197 (-15.4 dB under the settings either side).
        Under a chain of delays a burst may carry the sound of any setting back to the
        latency it hears through, and is compared with all of them when the settings
        either side fail it; an unbisected burst that fails those too is a lead, not yet
        a fault.
        Most bursts that reach the output bound at this pace are the band saturations'
        output levels, moved every block (32 of them in series on bells of up to +24 dB
        give 2e4 to 4e4 from noise at 0.25, with no state growing): held still, such a
        block's settings are that loud themselves, and those seeds pass. */
    std::vector<int> outsidePaceSeeds()
    {
        std::vector<int> seeds;
        for (int s = 1; s <= 50; ++s)
            seeds.push_back (s);
        return seeds;
    }

    std::string seedName (const ::testing::TestParamInfo<int>& info)
    {
        return "seed" + std::to_string (info.param);
    }
}

// Short seeds, each a test of its own so that ctest runs them side by side.
INSTANTIATE_TEST_SUITE_P (Seeds, OutsidePaceAutomation, ::testing::ValuesIn (outsidePaceSeeds()), seedName);
