// An AUTOMATION card's on / off lane heard through processBlock: while the song lies in
// the card's off range, the band the module-band table names stops moving, and only that
// band; before and after the range it moves again.

#include "RenderHelpers.h"

#include <gtest/gtest.h>

using namespace render;

namespace
{
    struct SongHead : juce::AudioPlayHead
    {
        double ppq = 0.0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setPpqPosition (ppq);
            info.setIsPlaying (true);
            info.setTimeSignature (TimeSignature { 4, 4 });
            return info;
        }
    };
}

TEST (ModAutoBandsAudio, OffRangeStopsOnlyTheTableBandsMovement)
{
    constexpr double fs = 48000.0;
    constexpr int block = 1024;
    auto p = makeProcessor (fs, block);
    for (int band : { 4, 5 })
    {
        addBand (*p, band, 0, band == 4 ? 500.0f : 3000.0f, 6.0f, 1.0f);
        setBand (*p, band, "lfo", 1.0f);
        setBand (*p, band, "lfo_sync", 0.0f);
        setBand (*p, band, "lfo_rate", 4.0f);
        setBand (*p, band, "lfo_depth", 100.0f);
    }
    p->prepareToPlay (fs, block);
    {
        modautolock::ScopedLock hold (p->modAutoLock);
        auto& lane = p->modAutoLanes[6];
        lane.enabled = true;
        lane.setRange (4.0, 8.0, true);
    }
    p->modAutoBands[6].store (4);

    SongHead head;
    p->setPlayHead (&head);
    const double beatsPerBlock = block / fs * 2.0;
    // The largest movement of each band in three stretches of the song: before the range,
    // its second half (past any fade), after it.
    float moved[3][2] {};
    for (int i = 0; head.ppq < 12.0; ++i)
    {
        head.ppq = i * beatsPerBlock;
        process (*p, noise (2, block, i), block);
        const int part = head.ppq < 4.0 ? 0 : head.ppq < 8.0 ? (head.ppq >= 6.0 ? 1 : -1) : (head.ppq >= 9.0 ? 2 : -1);
        if (part < 0 || (part == 0 && head.ppq < 1.0))
            continue;
        for (int b = 0; b < 2; ++b)
            moved[part][b] = std::max (moved[part][b], std::abs (p->analysis.bands[(size_t) (4 + b)].modFreqOct.load()));
    }
    p->setPlayHead (nullptr);

    EXPECT_GT (moved[0][0], 1.0f) << "band 4 moves before the range";
    EXPECT_LT (moved[1][0], 1.0e-3f) << "and stands still inside it";
    EXPECT_GT (moved[2][0], 1.0f) << "and moves again after it";
    for (int part = 0; part < 3; ++part)
        EXPECT_GT (moved[part][1], 1.0f) << "band 5 is not the card's band: it keeps moving, part " << part;
}
