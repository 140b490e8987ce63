// Pictures of pointer activities: a Shift box in progress and a group drag. The
// display's paint draws the box; the nodes are marked on the picture by the test (ring
// before, dot after), so the picture shows where the group went.

#include "InputTestSupport.h"

#include <cmath>

using namespace displaytest;

namespace
{
    void markNode (juce::Image& image, juce::Point<float> at, bool filled)
    {
        juce::Graphics g (image);
        g.setColour (juce::Colour (filled ? 0xffffffffu : 0x99ffffffu));
        if (filled)
            g.fillEllipse (at.x - 5.0f, at.y - 5.0f, 10.0f, 10.0f);
        else
            g.drawEllipse (at.x - 6.0f, at.y - 6.0f, 12.0f, 12.0f, 1.2f);
    }
}

TEST (InputScreenshots, BoxPickInProgress)
{
    InputRig rig;
    auto& d = rig.d();
    addBand (rig.p(), 0, 0, 300.0f, 6.0f, 1.0f);
    addBand (rig.p(), 1, 0, 900.0f, -4.0f, 1.0f);
    addBand (rig.p(), 2, 0, 6000.0f, 3.0f, 1.0f);
    settle (rig);
    const auto shift = left.withFlags (Mods::shiftModifier);
    const juce::Point<float> from { d.model().frequencyToX (200.0f), d.model().gainToY (12.0f, -1) };
    const juce::Point<float> to { d.model().frequencyToX (1500.0f), d.model().gainToY (-10.0f, -1) };
    rig.press (from, shift);
    rig.moveTo (to, shift);
    ASSERT_TRUE (d.input().boxActive);
    EXPECT_TRUE (d.model().picked[0] && d.model().picked[1]);
    EXPECT_FALSE (d.model().picked[2]);

    auto image = editortest::render (d);
    for (int b = 0; b < 3; ++b)
        markNode (image, d.model().nodePosition (b), d.model().picked[(size_t) b]);
    editortest::saveScreenshot (image, "box-pick.png");

    // The box outline is drawn on its left edge, its inside stays dark.
    const int midY = (int) ((from.y + to.y) / 2.0f);
    float edge = 0.0f;
    for (int x = (int) from.x - 1; x <= (int) from.x + 2; ++x)
        edge = std::max (edge, image.getPixelAt (x, midY).getBrightness());
    EXPECT_GT (edge, 0.3f);
    EXPECT_LT (image.getPixelAt ((int) from.x + 30, midY + 20).getBrightness(), 0.15f);

    rig.release (to, true, shift);
    EXPECT_FALSE (d.input().boxActive);
    EXPECT_EQ (d.countPickedBands(), 2);
}

TEST (InputScreenshots, GroupDrag)
{
    InputRig rig;
    auto& d = rig.d();
    addBand (rig.p(), 0, 0, 150.0f, 4.0f, 1.0f);
    addBand (rig.p(), 1, 1, 80.0f, -6.0f, 1.0f);
    addBand (rig.p(), 2, 2, 5000.0f, 2.0f, 1.0f);
    settle (rig);
    for (int b : { 0, 1, 2 })
        d.model().picked[(size_t) b] = true;
    std::array<juce::Point<float>, 3> before;
    for (int b = 0; b < 3; ++b)
        before[(size_t) b] = d.model().nodePosition (b);

    const auto from = d.model().nodePosition (0);
    rig.dragTo (from, from + juce::Point<float> (120.0f, -60.0f));
    settle (rig);

    auto image = editortest::render (d);
    for (int b = 0; b < 3; ++b)
    {
        markNode (image, before[(size_t) b], false);
        markNode (image, d.model().nodePosition (b), true);
        // Every node moved by the same step: frequency ratios and gain distances kept.
        EXPECT_NEAR (d.model().nodePosition (b).x - before[(size_t) b].x, 120.0f, 0.6f) << b;
        EXPECT_NEAR (d.model().nodePosition (b).y - before[(size_t) b].y, -60.0f, 0.6f) << b;
    }
    editortest::saveScreenshot (image, "group-drag.png");
}
