// A host that writes a switch's normalised value may send any raw value that stands for
// the state the switch already has (0.3 and 0.1 are both "Off"; a choice's value anywhere
// within half a step of its index). Such a write changes nothing a user can hear: two
// processors driven alike, one of them also given same-state writes of every switch in
// the middle of play, give the same output, sample for sample.

#include "processor/TAVIAudioProcessor.h"
#include "processor/TimerTables.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    constexpr int blocksPerSecond = 93;
    constexpr int changesPerBlock = 256;

    /** The switches: the parameters with a few named states (on/off, a choice). */
    bool isSwitch (juce::AudioProcessorParameter* p)
    {
        return dynamic_cast<juce::AudioParameterBool*> (p) != nullptr || dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr;
    }

    /** A normalised value other than the present raw one that stands for the same state. */
    float sameStateValue (juce::AudioProcessorParameter* p, float fraction)
    {
        if (auto* b = dynamic_cast<juce::AudioParameterBool*> (p))
            return b->get() ? 0.5f + 0.49f * fraction : 0.49f * fraction;
        auto* c = dynamic_cast<juce::AudioParameterChoice*> (p);
        const int steps = juce::jmax (1, c->choices.size() - 1);
        const float centre = (float) c->getIndex() / (float) steps;
        return juce::jlimit (0.0f, 1.0f, centre + (fraction - 0.5f) * 0.9f / (float) steps);
    }

    /** A processor at the outside pace: every parameter set at random once a second and
        `changesPerBlock` random ones in every other block, noise in, the timer's steps
        every third block. Two of them built with the same seed play alike. */
    class PacedProcessor
    {
    public:
        explicit PacedProcessor (int seed)
            : rng ((std::uint64_t) seed),
              noise (seed + 1),
              buffer (2, block)
        {
            ProcessorTestHook::kernelTables (p).linearWorker.setBackground (false);
            p.prepareToPlay (fs, block);
            for (auto* param : p.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                {
                    const auto id = ranged->getParameterID();
                    if (id != "bypass" && ! id.endsWith ("_lfo") && ! id.endsWith ("_solo"))
                        all.push_back (param);
                }
        }

        void change()
        {
            if (blocks % blocksPerSecond == 0)
                for (auto* param : all)
                    param->setValueNotifyingHost (u());
            else
                for (int i = 0; i < changesPerBlock; ++i)
                {
                    auto* param = all[(size_t) (rng() % all.size())];
                    param->setValueNotifyingHost (u());
                }
        }

        const juce::AudioBuffer<float>& play()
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
            return buffer;
        }

        TAVIAudioProcessor p;
        std::vector<juce::AudioProcessorParameter*> all;

    private:
        float u() { return (float) ((double) (rng() >> 11) * (1.0 / 9007199254740992.0)); }

        std::mt19937_64 rng;
        juce::Random noise;
        juce::AudioBuffer<float> buffer;
        int blocks = 0;
    };

    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float d = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
            {
                const float x = a.getSample (c, i), y = b.getSample (c, i);
                if (std::isnan (x) != std::isnan (y))
                    return std::numeric_limits<float>::infinity();
                if (! std::isnan (x))
                    d = std::max (d, std::abs (x - y));
            }
        return d;
    }

    struct SameStateCase
    {
        int seed, atBlock;
        bool withBlockChanges;   // the block's own random changes made first, in both
    };

    std::string caseName (const ::testing::TestParamInfo<SameStateCase>& info)
    {
        return "seed" + std::to_string (info.param.seed) + "_block" + std::to_string (info.param.atBlock)
               + (info.param.withBlockChanges ? "_withItsChanges" : "");
    }
}

class SameStateWrites : public ::testing::TestWithParam<SameStateCase>
{
};

TEST_P (SameStateWrites, ChangeNothingInTheOutput)
{
    const auto c = GetParam();
    auto written = std::make_unique<PacedProcessor> (c.seed);
    auto twin = std::make_unique<PacedProcessor> (c.seed);
    const int settle = 12;
    for (int b = 0; b <= c.atBlock + settle; ++b)
    {
        if (b < c.atBlock || (b == c.atBlock && c.withBlockChanges))
        {
            written->change();
            twin->change();
        }
        if (b == c.atBlock)
        {
            // Only the written one hears its switches again, each with a raw value of its own.
            juce::Random fractions (c.seed);
            int writes = 0;
            for (auto* param : written->all)
                if (isSwitch (param))
                {
                    param->setValueNotifyingHost (sameStateValue (param, fractions.nextFloat()));
                    ++writes;
                }
            ASSERT_GT (writes, 0);
        }
        const auto& a = written->play();
        const auto& t = twin->play();
        ASSERT_EQ (largestDifference (a, t), 0.0f) << "block " << b << " (the switches written at block " << c.atBlock << ")";
    }
}

INSTANTIATE_TEST_SUITE_P (PacedRuns, SameStateWrites,
                          ::testing::Values (SameStateCase { 20, 93, true }, SameStateCase { 50, 166, true },
                                             SameStateCase { 7, 120, false }),
                          caseName);
