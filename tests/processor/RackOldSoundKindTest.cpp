// A phase-mode switch fades the road out, and the rack keeps the settings it played until
// the old road's sound has passed the delays of the bays up to each bay's output. A bay
// whose engines the timer exchanges for a new kind in that time cannot play its old kind
// any more: it passes the old road's sound at the level its old kind held it at and starts
// the new kind in the switch's silence. Here a switched-out MM-1 (which still delays its
// input by its latency, some eight blocks) carries the old sound to a compressor bay that
// becomes a Multiband lifting its input some 50 dB (its bands' dynamics off). Played in the
// new kind, the old program came out 50 dB over either side's level.

#include "processor/RackStage.h"

#include "dsp/rack/ModuleKinds.h"
#include "tests/processor/RackStageFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    constexpr int delayingBay = 0, changingBay = 1;

    class RackOldSoundKind : public RackStageFixture
    {
    protected:
        juce::Random random { 465 };

        /** The Multiband at its loudest static gain: input, bands and output all raised,
            the bands' dynamics off. */
        void becomeLoudMultiband()
        {
            setBay (changingBay, "type", (float) ModuleKind::multiband);
            setBay (changingBay, "m_in", 20.0f);
            setBay (changingBay, "m_out", 12.0f);
            for (const char* band : { "m1", "m2", "m3", "m4" })
            {
                setBay (changingBay, (juce::String (band) + "_gain").toRawUTF8(), 20.0f);
                setBay (changingBay, (juce::String (band) + "_on").toRawUTF8(), 0.0f);
            }
        }

        /** One stereo block of noise at `level` (faded out over the block when `fadeOut`),
            run through the rack; its output's peak. */
        float play (float level, bool keepSettings = false, bool fadeOut = false)
        {
            std::vector<float> left ((size_t) block), right ((size_t) block);
            for (int i = 0; i < block; ++i)
            {
                const float fade = fadeOut ? 1.0f - (float) (i + 1) / (float) block : 1.0f;
                left[(size_t) i] = fade * level * (2.0f * random.nextFloat() - 1.0f);
                right[(size_t) i] = fade * level * (2.0f * random.nextFloat() - 1.0f);
            }
            float* channels[] { left.data(), right.data() };
            stage->process (channels, 2, block, -1, keepSettings);
            float peak = 0.0f;
            for (int i = 0; i < block; ++i)
                peak = std::max ({ peak, std::abs (left[(size_t) i]), std::abs (right[(size_t) i]) });
            return peak;
        }
    };

    struct Exchange
    {
        const char* name;
        bool duringFadeOut;   // the kind changes (and the timer exchanges the engines) in the fade-out's block
    };

    const Exchange exchanges[] {
        { "exchanged while the road fades out", true },
        { "exchanged in the silence, the old sound still in the delaying bay", false },
    };
}

TEST_F (RackOldSoundKind, AnExchangedBayPassesTheOldRoadsSoundAtItsOldLevel)
{
    for (const auto& e : exchanges)
    {
        SCOPED_TRACE (e.name);
        SetUp();
        setBay (delayingBay, "type", (float) ModuleKind::mm1);
        setBay (delayingBay, "on", 0.0f);
        setBay (changingBay, "type", (float) ModuleKind::compressor);
        setBay (changingBay, "c_thr", 0.0f);
        setBay (changingBay, "c_makeup", 0.0f);
        stage->prepare (fs, block);
        ASSERT_GT (stage->bayDelaySamples (delayingBay, false), 4 * block);

        float before = 0.0f;
        for (int b = 0; b < 40; ++b)
            before = std::max (before, play (0.1f));

        // The road fades out, then is silent for longer than the delaying bay's latency.
        if (e.duringFadeOut)
        {
            becomeLoudMultiband();
            stage->serviceBays();   // an unpaced host: the timer's tick comes before the block
        }
        float during = play (0.1f, true, true);
        for (int b = 0; b < 16; ++b)
        {
            if (! e.duringFadeOut && b == 2)
            {
                becomeLoudMultiband();
                stage->serviceBays();
            }
            during = std::max (during, play (0.0f));
        }

        // The program comes back quiet: the new kind is heard at its own gain.
        float after = 0.0f;
        for (int b = 0; b < 60; ++b)
        {
            const float out = play (0.001f);
            if (b >= 40)
                after = std::max (after, out);
        }
        ASSERT_GT (after, 0.05f) << "the Multiband is not heard at its gain";
        EXPECT_LE (during, 2.0f * std::max (before, after)) << "before " << before << ", after " << after;
    }
}
