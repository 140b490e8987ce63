// The module strip's painting: the backdrop rendered again only on a new 1/15 s step,
// origin, picture or scale; the OFF shading, the add slot's hover, the drop target and
// the edge shade at named pixels; screenshots of the strip in its states.

#include "StripRig.h"

#include "editor/eq_display/BackdropTint.h"

#include <gtest/gtest.h>

using editortest::StripRig;

namespace
{
    juce::Image paintStrip (DevicePanel& s, float scale = 1.0f) { return editortest::renderEntire (s, scale); }

    // How far a pixel went from a reference towards white, as a fraction.
    float whiteFraction (juce::Colour got, juce::Colour reference)
    {
        const float r = (float) reference.getGreen();
        return ((float) got.getGreen() - r) / (255.0f - r);
    }
}

TEST (DevicePanelPaint, BackdropRendersOncePerStepOriginPictureAndScale)
{
    StripRig rig;
    auto& s = rig.strip;
    BackdropTint tint;
    s.backdrop = &tint;

    rig.clock.ms = 100000.0;   // step 1500 of 1/15 s
    paintStrip (s);
    EXPECT_EQ (s.backgroundRenders, 1);
    rig.clock.ms = 100066.0;   // still step 1500
    paintStrip (s);
    EXPECT_EQ (s.backgroundRenders, 1);
    rig.clock.ms = 100067.0;   // step 1501
    paintStrip (s);
    EXPECT_EQ (s.backgroundRenders, 2);

    s.backdropOriginY = 40.0f;
    paintStrip (s);
    EXPECT_EQ (s.backgroundRenders, 3);
    s.backdropOriginX = 12.0f;
    paintStrip (s);
    EXPECT_EQ (s.backgroundRenders, 4);
    ++tint.changeCount;   // a new picture
    paintStrip (s);
    EXPECT_EQ (s.backgroundRenders, 5);
    paintStrip (s, 2.0f);   // another pixel scale
    EXPECT_EQ (s.backgroundRenders, 6);
    paintStrip (s, 2.0f);
    EXPECT_EQ (s.backgroundRenders, 6);

    // Fifteen renders a second at most, however often it paints.
    const int before = s.backgroundRenders;
    for (int i = 0; i < 120; ++i)
    {
        rig.clock.advance (1000.0 / 120.0);
        paintStrip (s, 2.0f);
    }
    EXPECT_LE (s.backgroundRenders - before, 16);
    EXPECT_GE (s.backgroundRenders - before, 14);
}

TEST (DevicePanelPaint, OffShadingSlotHoverDropTargetAndEdgeShade)
{
    StripRig rig ("11,12,0,15,1,2");
    auto& s = rig.strip;
    s.scrollTo (0.0f, false);

    // An OFF card keeps 140/255 of its body's light below the header.
    const juce::Point<int> body { 15, 8 + 125 };
    const auto plain = paintStrip (s).getPixelAt (body.x, body.y);
    s.moduleStatus = [] (int id) { return id == 11 ? 2 : 0; };
    const auto off = paintStrip (s).getPixelAt (body.x, body.y);
    for (auto [got, was] : { std::pair { off.getRed(), plain.getRed() }, std::pair { off.getGreen(), plain.getGreen() },
                             std::pair { off.getBlue(), plain.getBlue() } })
        EXPECT_NEAR ((int) got, (int) was * 140 / 255, 1);
    // Its header is not shaded, and its badge reads OFF.
    const juce::Point<int> header { 15, 8 + 10 };
    s.moduleStatus = {};
    const auto headerPlain = paintStrip (s).getPixelAt (header.x, header.y);
    s.moduleStatus = [] (int id) { return id == 11 ? 2 : 0; };
    EXPECT_LE (editortest::channelDistance (paintStrip (s).getPixelAt (header.x, header.y), headerPlain), 1);
    s.moduleStatus = {};

    // The add slot: 0.06 of white hovered, 0.025 otherwise (against the gap beside it).
    s.scrollTo (s.maxScroll(), false);
    const int slotX = juce::roundToInt (s.addSlotX - s.drawnScroll);
    const juce::Point<int> inSlot { slotX + 20, 8 + 20 }, gap { slotX - 5, 8 + 20 };
    auto image = paintStrip (s);
    EXPECT_NEAR (whiteFraction (image.getPixelAt (inSlot.x, inSlot.y), image.getPixelAt (gap.x, gap.y)), 0.025f, 0.01f);
    s.setAddSlotHovered (true);
    image = paintStrip (s);
    EXPECT_NEAR (whiteFraction (image.getPixelAt (inSlot.x, inSlot.y), image.getPixelAt (gap.x, gap.y)), 0.06f, 0.01f);
    s.setAddSlotHovered (false);

    // The drop target while TARGET is dragged 40 px right of its slot: 0.045 of white.
    s.scrollTo (0.0f, false);
    const auto grab = rig.headerPoint (12, 50.0f);
    s.mouseDown (editortest::mouseEvent (s, grab));
    editortest::Click moving;
    moving.dragged = true;
    s.mouseDrag (editortest::mouseEvent (s, grab + juce::Point<float> (40.0f, 0.0f), moving, grab));
    image = paintStrip (s);
    editortest::saveScreenshot (image, "strip-dragging.png");
    EXPECT_NEAR (whiteFraction (image.getPixelAt (285, 8 + 70), image.getPixelAt (265, 8 + 70)), 0.045f, 0.012f);
    s.mouseUp (editortest::mouseEvent (s, grab + juce::Point<float> (40.0f, 0.0f)));

    // The left edge shade: full at a scroll of 40, none at 0 (the row's over-paint off
    // shows what lies below it).
    auto edgeAt = [&] (float scroll, bool shades) {
        s.scrollTo (scroll, false);
        auto keep = s.row.paintOver;
        if (! shades)
            s.row.paintOver = nullptr;
        const auto px = paintStrip (s).getPixelAt (0, 8 + 70);
        s.row.paintOver = keep;
        return px;
    };
    EXPECT_EQ (edgeAt (0.0f, true), edgeAt (0.0f, false));
    const auto shaded = edgeAt (40.0f, true);
    EXPECT_NE (shaded, edgeAt (40.0f, false));
    // The shade's colour at that height, from 0x171719 at the top to 0x09090a at the bottom.
    const float f = (8.0f + 70.0f) / 158.0f;
    EXPECT_NEAR ((int) shaded.getRed(), juce::roundToInt (0x17 + (0x09 - 0x17) * f), 2);
}

TEST (DevicePanelPaint, Screenshots)
{
    {
        StripRig rig;
        rig.clock.ms = 123456.0;
        editortest::saveScreenshot (paintStrip (rig.strip), "strip-default.png");
    }
    {
        StripRig rig ("11,12,0,15,1,14,10");
        rig.strip.scrollTo (rig.strip.maxScroll(), false);
        rig.strip.barAlpha = 1.0f;
        editortest::saveScreenshot (paintStrip (rig.strip), "strip-scrolled-end.png");
    }
    {
        StripRig rig ("11,12,0,15,1,9,13");
        rig.strip.moduleStatus = [] (int id) { return id == 9 ? 2 : (id == 13 ? 1 : 0); };
        rig.strip.scrollTo (rig.strip.maxScroll(), false);
        editortest::saveScreenshot (paintStrip (rig.strip), "strip-status-off.png");
    }
}
