// What processBlock leaves for the editor: analyser rings with their counts, scopes and
// meters, and the guard that keeps non-finite values out of all of them.

#include "RenderHelpers.h"

#include "processor/AnalysisData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace render;

namespace
{
    constexpr double fs = 48000.0;
}

TEST (AnalysisData, RingsCountWhatTheyReceive)
{
    auto p = makeProcessor (fs, 512);
    auto& a = p->analysis;
    a.analyserReaders.raise();

    a.analyserOn.store (false);
    process (*p, noise (2, 1024), 512);
    for (const auto& ring : a.postRings)
        EXPECT_EQ (ring.written.load(), 0);

    a.analyserOn.store (true);
    process (*p, noise (2, 300), 300);
    for (const auto& ring : a.postRings)
        EXPECT_EQ (ring.written.load(), 300);
    EXPECT_EQ (a.preRings[0].written.load(), 0);

    // Switching to the pre-equaliser set clears it before the first push.
    a.preRings[2].samples[5000] = 3.0f;
    a.analyserPre.store (true);
    process (*p, noise (2, 100), 100);
    EXPECT_EQ (a.preRings[2].samples[5000], 0.0f);
    EXPECT_EQ (a.preRings[2].written.load(), 100);
    EXPECT_EQ (a.postRings[2].written.load(), 300);
}

TEST (AnalysisData, RingPushesMeanSideAndChannels)
{
    AnalysisRing ring;
    const float left[3] { 1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN() };
    const float right[3] { 0.0f, -0.5f, 0.0f };
    const float* both[2] { left, right };
    const ChannelView stereo { both, 2, 3 };
    const ChannelView mono { both, 1, 3 };

    ringPushMean (ring, stereo);
    EXPECT_FLOAT_EQ (ring.samples[0], 0.5f);
    EXPECT_FLOAT_EQ (ring.samples[1], 0.0f);
    EXPECT_FLOAT_EQ (ring.samples[2], 0.0f);   // non-finite is stored as silence
    ringPushSide (ring, stereo);
    EXPECT_FLOAT_EQ (ring.samples[3], 0.5f);
    ringPushSide (ring, mono);
    EXPECT_FLOAT_EQ (ring.samples[6], 0.0f);
    ringPushChannel (ring, mono, 1);           // a missing channel reads channel 0
    EXPECT_FLOAT_EQ (ring.samples[9], 1.0f);
    EXPECT_EQ (ring.writeIndex, 12);
    EXPECT_EQ (ring.written.load(), 12);

    // The index wraps at the ring's end; the count keeps growing.
    ring.writeIndex = AnalysisRing::size - 1;
    ringPush (ring, left, 2);
    EXPECT_EQ (ring.writeIndex, 1);
    EXPECT_EQ (ring.written.load(), 14);
}

TEST (AnalysisData, AnalyserSetHoldsWhatItsFourPushesHold)
{
    // The post-rack write of the analyser set against the four single pushes, on rings
    // that wrap within the block, that stand at different indexes, and on one channel.
    struct Case { int startIndex, strayIndex, channels, length; };
    const Case cases[] { { 0, -1, 2, 300 }, { AnalysisRing::size - 5, -1, 2, 300 }, { 17, 40, 2, 64 }, { 3, -1, 1, 100 } };
    std::vector<float> left (300), right (300);
    for (int i = 0; i < 300; ++i)
    {
        left[(size_t) i] = std::sin (0.1f * (float) i);
        right[(size_t) i] = 0.5f * std::cos (0.37f * (float) i);
    }
    left[9] = std::numeric_limits<float>::quiet_NaN();
    right[150] = std::numeric_limits<float>::infinity();
    const float* both[2] { left.data(), right.data() };

    for (const auto& c : cases)
    {
        auto set = std::make_unique<AnalysisData>();   // megabytes of rings: never on the stack
        auto single = std::make_unique<AnalysisData>();
        set->analyserReaders.raise();
        for (auto* data : { set.get(), single.get() })
            for (int r = 0; r < 4; ++r)
            {
                auto& ring = data->postRings[(size_t) r];
                ring.writeIndex = r == 2 && c.strayIndex >= 0 ? c.strayIndex : c.startIndex;
                ring.samples.fill (7.0f);
            }

        const ChannelView view { both, c.channels, c.length };
        set->writePostRack (view);
        ringPushMean (single->postRings[0], view);
        ringPushSide (single->postRings[1], view);
        ringPushChannel (single->postRings[2], view, 0);
        ringPushChannel (single->postRings[3], view, 1);

        for (size_t r = 0; r < 4; ++r)
        {
            const auto& a = set->postRings[r];
            const auto& b = single->postRings[r];
            EXPECT_EQ (a.writeIndex, b.writeIndex) << "ring " << r;
            EXPECT_EQ (a.written.load(), c.length) << "ring " << r;
            EXPECT_EQ (std::memcmp (a.samples.data(), b.samples.data(), sizeof (float) * AnalysisRing::size), 0)
                << "ring " << r << " from index " << c.startIndex;
        }
        const int leftStart = c.strayIndex >= 0 ? c.strayIndex : c.startIndex;
        EXPECT_EQ (set->postRings[2].samples[(size_t) ((leftStart + 9) & AnalysisRing::mask)], 0.0f);   // the NaN
    }
}

TEST (AnalysisData, MetersOfOppositePolarity)
{
    auto p = makeProcessor (fs, 512);
    auto x = silence (2, 512);
    for (int i = 0; i < 512; ++i)
    {
        x[0][(size_t) i] = (i % 2) ? 1.0f : -1.0f;
        x[1][(size_t) i] = -x[0][(size_t) i];
    }
    process (*p, x, 512);
    auto& a = p->analysis;
    EXPECT_FLOAT_EQ (a.peakMid.exchange (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (a.peakSide.exchange (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (a.peakLeft.exchange (0.0f), 1.0f);
    EXPECT_NEAR (a.energyLeft.load(), 512.0, 1.0e-9);
    EXPECT_NEAR (a.energySide.load(), 512.0, 1.0e-9);
    EXPECT_NEAR (a.energyMid.load(), 0.0, 1.0e-9);
    EXPECT_EQ (a.energySamples.load(), 512);
}

TEST (AnalysisData, ScopesAdvanceAndWrap)
{
    auto p = makeProcessor (fs, 512);
    p->widthScopeReaders.raise();
    p->analysis.monoScopeReaders.raise();
    process (*p, noise (2, 300), 300);
    EXPECT_EQ (p->widthScopeWritePos.load(), 300);
    EXPECT_EQ (p->analysis.monoScopeWritePos.load(), 300);
    for (int i = 0; i < 8; ++i)
        process (*p, noise (2, 300, i), 300);
    EXPECT_EQ (p->widthScopeWritePos.load(), 2700);   // pairs wrap at 2048, the position keeps counting

    // A NaN after the rack is stored as 0 in the mono scope.
    WidthScopeRing ring {};
    std::atomic<std::uint32_t> pos { 0 };
    const float bad[2] { std::numeric_limits<float>::infinity(), 0.25f };
    writeWidthScope (ring, pos, bad, bad, 2);
    EXPECT_EQ (ring[0], 0.0f);
    EXPECT_EQ (ring[3], 0.25f);
    EXPECT_EQ (pos.load(), 2u);

    auto data = std::make_unique<AnalysisData>();   // megabytes of rings: never on the stack
    data->monoScopeReaders.raise();
    const float* channels[1] { bad };
    data->writePostRack ({ channels, 1, 2 });
    EXPECT_EQ (data->monoScopeRing[0].load(), 0.0f);
    EXPECT_EQ (data->monoScopeRing[1].load(), 0.25f);
}

TEST (AnalysisData, RingsAndScopesFedOnlyWhileAViewReadsThem)
{
    auto p = makeProcessor (fs, 512);
    auto& a = p->analysis;
    ASSERT_TRUE (a.analyserOn.load());

    // No view reads: the switches alone feed nothing.
    process (*p, noise (2, 512), 512);
    EXPECT_EQ (a.postRings[2].written.load(), 0);
    EXPECT_EQ (a.monoScopeWritePos.load(), 0);
    EXPECT_EQ (p->widthScopeWritePos.load(), 0u);

    // Each view's hold feeds its own ring; a second hold on the same count and the release
    // of one leave it read.
    {
        ReaderHold analyser (a.analyserReaders), width (p->widthScopeReaders), width2 (p->widthScopeReaders);
        process (*p, noise (2, 256, 1), 256);
        EXPECT_EQ (a.postRings[2].written.load(), 256);
        EXPECT_EQ (a.monoScopeWritePos.load(), 0);
        EXPECT_EQ (p->widthScopeWritePos.load(), 256u);
        width2.hold (nullptr);
        process (*p, noise (2, 256, 2), 256);
        EXPECT_EQ (p->widthScopeWritePos.load(), 512u);
    }

    // Every view gone: the rings stand where they were.
    process (*p, noise (2, 256, 3), 256);
    EXPECT_EQ (a.postRings[2].written.load(), 512);
    EXPECT_EQ (p->widthScopeWritePos.load(), 512u);

    // A view that reads again finds its set cleared before the first new push.
    a.postRings[2].samples[7000] = 3.0f;
    ReaderHold again (a.analyserReaders);
    process (*p, noise (2, 128, 4), 128);
    EXPECT_EQ (a.postRings[2].samples[7000], 0.0f);
    EXPECT_EQ (a.postRings[2].written.load(), 640);
}

TEST (AnalysisData, SaturationCaptureOnlyWhileABandSaturates)
{
    auto p = makeProcessor (fs, 512);
    p->analysis.satViewOn.store (true);
    process (*p, noise (2, 512), 512);
    EXPECT_EQ (p->analysis.satRings[0].written.load(), 0);

    addBand (*p, 0, 0, 1000.0f, 0.0f, 1.0f);
    setBand (*p, 0, "sat_on", 1.0f);
    process (*p, noise (2, 512), 512);
    for (const auto& ring : p->analysis.satRings)
        EXPECT_EQ (ring.written.load(), 512);
}

TEST (AnalysisData, ScopeCounterWrapsAtTwoToTheThirtyTwo)
{
    // The frame counter runs for days of audio: it wraps, and the frames it counts keep
    // their places in the ring.
    WidthScopeRing ring {};
    std::atomic<std::uint32_t> pos { 0xffffffffu - 2u };
    const float left[6] = { 1, 2, 3, 4, 5, 6 }, right[6] = { -1, -2, -3, -4, -5, -6 };
    writeWidthScope (ring, pos, left, right, 6);
    EXPECT_EQ (pos.load(), 3u);
    for (std::uint32_t k = 0; k < 6; ++k)
    {
        const auto frame = (size_t) ((0xffffffffu - 2u + k) & 2047u);
        EXPECT_EQ (ring[2 * frame].load(), left[k]) << k;
        EXPECT_EQ (ring[2 * frame + 1].load(), right[k]) << k;
    }
}
