// Every parameter of a dozen bands automated to random values while audio runs, with
// the timer building tables and the state saved four times a second. Held still, each
// setting settles at its own level and does not grow; switching to it rings no higher
// than a bounded overshoot; switched between the settings every block, the output
// stays within the same bound of the loudest of them.

#include "RenderHelpers.h"

#include "processor/TimerTables.h"

#include <gtest/gtest.h>

using namespace render;

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    constexpr int bandsAutomated = 12;
    constexpr int settingCount = 8;
    constexpr int holdBlocks = 150;        // 1.6 s held still
    constexpr int switchingBlocks = 470;   // 5 s of a new setting every block
    // An overshoot of 40 dB over the levels on either side of a move. A filter or
    // feedback path that goes unstable while its coefficients move exceeds it by orders
    // of magnitude.
    constexpr float overshootBound = 100.0f;

    using Setting = std::vector<std::pair<juce::AudioProcessorParameter*, float>>;

    void apply (const Setting& setting)
    {
        for (const auto& [param, value] : setting)
            param->setValueNotifyingHost (value);
    }

    std::vector<juce::AudioProcessorParameter*> bandParameters (TAVIAudioProcessor& p)
    {
        std::vector<juce::AudioProcessorParameter*> out;
        for (int band = 1; band <= bandsAutomated; ++band)
        {
            const auto prefix = "b" + juce::String (band) + "_";
            for (auto* param : p.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                    if (ranged->getParameterID().startsWith (prefix))
                        out.push_back (param);
        }
        return out;
    }

    /** Plays noise at 0.1 block by block, with the timer's table building every third
        block (about its rate on the message thread) and a state save every 24th. */
    class Player
    {
    public:
        explicit Player (TAVIAudioProcessor& processor) : p (processor), buffer (2, block) {}

        float playBlock()
        {
            if (blocks % 3 == 0)
                runTimerTick (p);
            if (blocks % 24 == 0)
            {
                juce::MemoryBlock saved;
                p.getStateInformation (saved);
            }
            ++blocks;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, 0.1f * (2.0f * noise.nextFloat() - 1.0f));
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            float peakValue = 0.0f;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                {
                    const float v = buffer.getSample (c, i);
                    peakValue = std::isfinite (v) ? std::max (peakValue, std::abs (v)) : 1.0e30f;
                }
            return peakValue;
        }

    private:
        TAVIAudioProcessor& p;
        juce::AudioBuffer<float> buffer;
        juce::Random noise { 5 };
        int blocks = 0;
    };
}

// One test a seed, so that the seeds run side by side.
class RandomAutomation : public testing::TestWithParam<int> {};

// Seeds whose settings include swept resonant combs and dynamic bands on designs that
// regroup their sections with the gain.
INSTANTIATE_TEST_SUITE_P (Seeds, RandomAutomation, testing::Values (0x7a1, 3, 5, 6));

TEST_P (RandomAutomation, HeldSettingsSettleAndMovesStayBounded)
{
    {
        const int seed = GetParam();
        SCOPED_TRACE (seed);
        auto p = makeProcessor (fs, block);
        const auto params = bandParameters (*p);
        ASSERT_GT (params.size(), (size_t) bandsAutomated * 60);

        juce::Random rng (seed);
        std::vector<Setting> settings (settingCount);
        for (auto& s : settings)
            for (auto* param : params)
                s.emplace_back (param, rng.nextFloat());

        // Held: the last quarter's peak is the setting's own level.
        Player player (*p);
        float loudest = 0.0f, previous = 0.0f;
        for (int k = 0; k < settingCount; ++k)
        {
            apply (settings[(size_t) k]);
            float quarter[4] {};
            for (int b = 0; b < holdBlocks; ++b)
            {
                auto& q = quarter[b * 4 / holdBlocks];
                q = std::max (q, player.playBlock());
            }
            EXPECT_LT (quarter[3], 2.0f * quarter[1] + 1.0e-3f) << "setting " << k << " grows while held";
            EXPECT_LT (quarter[0], overshootBound * std::max (previous, quarter[3]) + 1.0e-3f)
                << "setting " << k << " rings far above the levels around the move";
            previous = quarter[3];
            loudest = std::max (loudest, quarter[3]);
        }

        float moving = 0.0f;
        for (int b = 0; b < switchingBlocks; ++b)
        {
            apply (settings[(size_t) rng.nextInt (settingCount)]);
            moving = std::max (moving, player.playBlock());
        }
        EXPECT_LT (moving, overshootBound * loudest) << "loudest held " << loudest;
    }
}
