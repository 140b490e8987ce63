// The SOLO chip: its timeline, its texts, when it shows and what it draws.

#include "DisplayTestSupport.h"
#include "editor/eq_display/SoloChip.h"
#include "editor/support/EditorHarness.h"

#include <cmath>

using namespace displaytest;

namespace
{
    double soloClock = 2000.0;

    void settle (EqDisplay& d, int frames)
    {
        for (int i = 0; i < frames; ++i)
            d.tick (soloClock += 16.7);
    }

    bool drawsChip (EqDisplay& d)
    {
        std::vector<juce::String> names;
        d.painter().paintTrace = &names;
        editortest::render (d);
        d.painter().paintTrace = nullptr;
        return std::find (names.begin(), names.end(), "soloChip") != names.end();
    }

    /** The brightest rise over the chip-less picture in an area. */
    int brightestRise (const juce::Image& with, const juce::Image& without, juce::Rectangle<int> area)
    {
        int best = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = std::max (best, (int) with.getPixelAt (x, y).getGreen() - (int) without.getPixelAt (x, y).getGreen());
        return best;
    }
}

TEST (SoloChip, Timeline)
{
    struct Case { float t; bool visible; float scale, offset, opacity; };
    const Case cases[] = { { -0.01f, false, 1.0f, 0.0f, 0.0f }, { 0.0f, true, 0.86f, -10.0f, 0.0f },
                           { 0.16f, true, 1.0123f, -2.5f, 0.8f }, { 0.32f, true, 1.0f, 0.0f, 1.0f },
                           { 1.0f, true, 1.0f, 0.0f, 1.0f },     { 1.82f, true, 1.0f, 0.0f, 1.0f },
                           { 2.095f, true, 0.975f, -4.0f, 0.5f }, { 2.371f, false, 1.0f, 0.0f, 0.0f } };
    for (auto c : cases)
    {
        const auto p = solochip::poseAt (c.t);
        EXPECT_EQ (p.visible, c.visible) << c.t;
        if (! c.visible)
            continue;
        EXPECT_NEAR (p.scale, c.scale, 5.0e-4f) << c.t;
        EXPECT_NEAR (p.offset, c.offset, 1.0e-3f) << c.t;
        EXPECT_NEAR (p.opacity, c.opacity, 1.0e-3f) << c.t;
    }
    // Fading starts at 1.82 s: just after it the chip is dimmer than held.
    EXPECT_LT (solochip::poseAt (1.9f).opacity, 1.0f);
}

TEST (SoloChip, TextsByMode)
{
    const char* expected[5][2] = { { "SOLO  OFF", "back to the full mix" },
                                   { "SOLO  MID", "only the centre of the stereo image" },
                                   { "SOLO  SIDE", "only the stereo difference" },
                                   { "SOLO  LEFT", "the left channel, on both speakers" },
                                   { "SOLO  RIGHT", "the right channel, on both speakers" } };
    for (int mode = 0; mode < 5; ++mode)
    {
        EXPECT_EQ (solochip::title (mode), expected[mode][0]);
        EXPECT_EQ (solochip::subtitle (mode), expected[mode][1]);
    }
}

TEST (SoloChip, ShowsAfterASoloChangeAndRestartsOnTheNext)
{
    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    settle (d, 10);
    EXPECT_FALSE (drawsChip (d));   // none at start-up
    const auto without = editortest::render (d);

    p.listenMid = true;
    settle (d, 30);   // held
    EXPECT_EQ (d.animation().soloMode, 1);
    ASSERT_TRUE (drawsChip (d));
    const auto mid = editortest::render (d);
    EXPECT_NE (mid.getPixelAt (490, 76), without.getPixelAt (490, 76));

    // MID -> SIDE restarts the timeline with the new texts.
    const float before = d.animation().soloChipTimer;
    p.listenMid = false;
    p.listenSide = true;
    settle (d, 1);
    EXPECT_EQ (d.animation().soloMode, 2);
    EXPECT_LT (d.animation().soloChipTimer, before);
    EXPECT_LT (d.animation().soloChipTimer, 0.02f);

    // Ending the solo shows OFF with a dimmer title.
    p.listenSide = false;
    settle (d, 30);
    EXPECT_EQ (d.animation().soloMode, 0);
    ASSERT_TRUE (drawsChip (d));
    const auto off = editortest::render (d);
    // Titles sit at y 60..82, centred; the ratio of their brightest rise is 0.6 / 0.95.
    const juce::Rectangle<int> titleArea (440, 62, 100, 16);
    const float ratio = (float) brightestRise (off, without, titleArea) / (float) brightestRise (mid, without, titleArea);
    EXPECT_NEAR (ratio, 0.6f / 0.95f, 0.08f);

    // The outline at the chip's left end, on its centre line: 0.12 for OFF against 0.22
    // (the fill under it lifts both a little).
    auto outlineRise = [&without] (const juce::Image& with)
    {
        for (int x = 300; x < 490; ++x)
            if (with.getPixelAt (x, 76) != without.getPixelAt (x, 76))
                return brightestRise (with, without, { x, 75, 3, 3 });
        return 0;
    };
    const float outlineRatio = (float) outlineRise (off) / (float) outlineRise (mid);
    EXPECT_NEAR (outlineRatio, 0.6f, 0.15f);
    EXPECT_GT (outlineRise (mid), 20);

    settle (d, 160);   // past 2.4 s
    EXPECT_EQ (d.animation().soloChipTimer, -1.0f);
    EXPECT_FALSE (drawsChip (d));
}
