// Band markers, the new-band preview and the readout card, seen in the pixels they leave.

#include "DisplayTestSupport.h"
#include "editor/support/EditorHarness.h"

#include <cmath>

using namespace displaytest;

namespace
{
    // Ticks the display until its animations come to rest: 200 frames of 16.7 advance the clock by
    // 3340.
    void settle (EqDisplay& d, int frames = 200)
    {
        // Static, so the clock keeps rising across calls and across the several rigs of one test;
        // no display sees time run backwards.
        static double t = 5000.0;
        for (int i = 0; i < frames; ++i)
            d.tick (t += 16.7);
    }

    // Counts the pixels of the area whose channel distance exceeds 3, so rounding differences
    // don't count. The area is clipped to the first image only, so pass two renders of equal size.
    int differing (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int n = 0;
        area = area.getIntersection (a.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += editortest::channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > 3 ? 1 : 0;
        return n;
    }
}

TEST (DisplayMarkers, NewNodesPopInAndFade)
{
    EXPECT_NEAR (DisplayPainter::markerPop (0.0f), 0.0f, 1e-6f);
    EXPECT_GT (DisplayPainter::markerPop (0.4f), 1.0f);            // a slight overshoot
    EXPECT_LT (DisplayPainter::markerPop (0.4f), 1.1f);
    EXPECT_FLOAT_EQ (DisplayPainter::markerPop (0.55f), 1.0f);
    EXPECT_FLOAT_EQ (DisplayPainter::markerPop (0.9f), 1.0f);

    // Alpha climbs six times as fast as the progress: 0.1 * 6 = 0.6, reaching 1 at 1/6.
    EXPECT_NEAR (DisplayPainter::markerAlpha (0.1f, true), 0.6f, 1e-6f);   // translucent until 1/6
    EXPECT_FLOAT_EQ (DisplayPainter::markerAlpha (1.0f / 6.0f, true), 1.0f);
    EXPECT_FLOAT_EQ (DisplayPainter::markerAlpha (1.0f, false), 0.4f);
}

TEST (DisplayMarkers, AnOffBandIsDrawnAtFortyPercent)
{
    Rig rig;
    auto& d = *rig.display;
    settle (d);
    const auto empty = editortest::render (d);
    addBand (*rig.processor, 0, 0, 1000.0f, 12.0f, 1.0f);
    setBand (*rig.processor, 0, "on", 0.0f);
    settle (d);
    const auto image = editortest::render (d);
    // The node's centre: 1 kHz lies at x 514, and 12 dB at about 8.28 px per dB lies 99 px above
    // the 0 dB line at y 231.
    const auto bg = empty.getPixelAt (514, 132);
    const auto want = bg.interpolatedWith (juce::Colours::white, 0.4f);
    EXPECT_LE (editortest::channelDistance (image.getPixelAt (514, 132), want), 3);
}

TEST (DisplayMarkers, StereoTagOnlyOnHoverAndTagsFlipAtTheEdges)
{
    Rig rig;
    auto& d = *rig.display;
    settle (d);
    const auto empty = editortest::render (d);

    // Zero gain keeps the curve flat, so near the node only a tag could change pixels.
    addBand (*rig.processor, 0, 0, 1000.0f, 0.0f, 1.0f);        // STEREO, at 0 dB
    settle (d);
    const auto plain = editortest::render (d);
    // Spans y 213 to 229, which stops short of the 0 dB line at 231.
    const juce::Rectangle<int> rightOfNode (514 + 9, 231 - 18, 40, 16);
    EXPECT_EQ (differing (plain, empty, rightOfNode), 0);
    // Set by hand and rendered without another tick, so the paint gets exactly this value.
    d.animation().placeFlash[0] = 1.0f;
    const auto hovered = editortest::render (d);
    EXPECT_GT (differing (hovered, empty, rightOfNode), 20);

    // A LEFT band at the right edge puts its tag on the left of its node.
    Rig edge;
    settle (*edge.display);
    const auto edgeEmpty = editortest::render (*edge.display);
    addBand (*edge.processor, 0, 0, 25000.0f, 0.0f, 1.0f, 0, 0);
    settle (*edge.display);
    const auto edgeImage = editortest::render (*edge.display);
    const int x = juce::roundToInt (edge.display->model().bandX (0));
    EXPECT_GT (differing (edgeImage, edgeEmpty, { x - 30, 231 - 18, 24, 16 }), 10);
    EXPECT_EQ (differing (edgeImage, edgeEmpty, { x + 9, 231 - 18, 20, 16 }), 0);

    // A SOLO band at the top puts its badge below its node.
    Rig top;
    settle (*top.display);
    const auto topEmpty = editortest::render (*top.display);
    // 25 dB puts the node at y 24, leaving too little room above it for the badge.
    addBand (*top.processor, 0, 0, 1000.0f, 25.0f, 1.0f);
    setBand (*top.processor, 0, "solo", 1.0f);
    settle (*top.display);
    const auto topImage = editortest::render (*top.display);
    editortest::saveScreenshot (topImage, "display-solo-top.png");
    EXPECT_GT (differing (topImage, topEmpty, { 514 - 40, 24 + 8, 34, 16 }), 40);
    EXPECT_EQ (differing (topImage, topEmpty, { 514 - 40, 0, 34, 10 }), 0);
}

TEST (DisplayMarkers, LowCutPreviewSitsOnZeroDb)
{
    Rig rig;
    auto& d = *rig.display;
    settle (d);
    // The pointer is placed before the first render, so the two images differ only by the preview
    // values set in between.
    d.input().pointerInside = true;
    d.input().pointerAt = { 60.0f, 100.0f };
    const auto without = editortest::render (d);
    d.animation().addHintRamp = d.animation().addHintVisibility = 1.0f;
    d.animation().typePreviewFade = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    const auto with = editortest::render (d);
    const int x = juce::roundToInt (d.model().frequencyToX (d.model().xToFrequency (60.0f)));
    // Ends at y 227, above the 0 dB line, so the count comes from the ring's upper part.
    EXPECT_GT (differing (with, without, { x - 8, 231 - 10, 17, 6 }), 3);       // the node ring on 0 dB
    EXPECT_EQ (differing (with, without, { x - 8, 100 - 9, 17, 18 }), 0);       // nothing at the pointer
}

TEST (DisplayReadout, CardOnlyWhenShownForABandInUse)
{
    Rig rig;
    auto& d = *rig.display;
    addBand (*rig.processor, 0, 0, 1000.0f, 6.0f, 1.0f);
    // Selected before settling, because the ticks are what bring the readout to this band.
    d.model().selectedBand = 0;
    settle (d);
    ASSERT_EQ (d.animation().readoutBand, 0);
    const auto card = editortest::render (d);
    juce::Rectangle<float> area;
    std::array<ReadoutCell, 4> cells;
    // Also fills the area that the pixel checks below rely on, hence the assert.
    ASSERT_EQ (d.model().buildBandReadout (0, area, cells), 3);      // frequency, gain, Q
    const auto box = area.toNearestInt();
    EXPECT_NEAR (card.getPixelAt (box.getX() + 2, box.getCentreY()).getBrightness(), 0.0f, 0.05f);   // the black card

    // No tick follows, so the switch must take effect in the very next paint.
    d.setShowReadouts (false);
    const auto hidden = editortest::render (d);
    EXPECT_GT (differing (card, hidden, box), 100);
    d.setShowReadouts (true);
    // A fade this close to zero must look the same as a hidden card.
    d.animation().readoutFade = 0.01f;
    EXPECT_EQ (differing (editortest::render (d), hidden, box), 0);
}
