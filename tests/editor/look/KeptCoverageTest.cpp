// Fills from kept coverage against the renderer's own fillPath: the same bytes under
// plain, cutting and holed clips and scaled transforms, frame after frame, and a shape
// remade only when what it is made from or the transform changes.

#include "editor/look/KeptCoverage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
    struct Clip { const char* name; float scale; std::function<void (juce::Graphics&)> apply; };

    const Clip clips[] {
        { "no clip", 1.0f, [] (juce::Graphics&) {} },
        { "clip through the shapes", 1.0f, [] (juce::Graphics& g) { g.reduceClipRegion (30, 25, 90, 60); } },
        { "clip with a hole", 1.0f, [] (juce::Graphics& g) { g.excludeClipRegion ({ 60, 40, 30, 20 }); } },
        { "scaled", 1.5f, [] (juce::Graphics&) {} },
        { "scaled and cut", 2.0f, [] (juce::Graphics& g) { g.reduceClipRegion (10, 10, 70, 50); } },
    };

    /** The shapes of a frame, drawn either through Graphics or through kept fills. */
    void drawShapes (juce::Graphics& g, keptcoverage::KeptFills* kept, float shift)
    {
        g.setColour (juce::Colours::orange.withAlpha (0.7f));
        if (kept != nullptr)
            kept->line (g, { 10.0f + shift, 12.3f }, { 150.0f, 90.7f }, 1.25f);
        else
            g.drawLine (10.0f + shift, 12.3f, 150.0f, 90.7f, 1.25f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white, 70.0f, 50.0f, juce::Colours::transparentWhite, 100.0f, 50.0f, true));
        if (kept != nullptr)
            kept->ellipse (g, { 40.3f, 20.6f, 61.0f, 61.0f });
        else
            g.fillEllipse (40.3f, 20.6f, 61.0f, 61.0f);
        g.setColour (juce::Colours::skyblue);
        if (kept != nullptr)
            kept->ring (g, { 80.5f, 30.25f, 30.0f, 30.0f }, 1.6f);
        else
            g.drawEllipse (80.5f, 30.25f, 30.0f, 30.0f, 1.6f);

        // A stroked curve, as a generic kept fill keyed on its control point.
        juce::Path curve;
        curve.startNewSubPath (5.0f, 80.0f);
        curve.cubicTo (40.0f, 10.0f + shift, 90.0f, 100.0f, 155.0f, 20.0f);
        juce::Path outline;
        juce::PathStrokeType (3.0f).createStrokedPath (outline, curve);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        if (kept != nullptr)
        {
            const float key[] { 9.0f, shift };
            kept->fill (g, key, 2, [&] (juce::Path& p) { p = outline; });
        }
        else
        {
            g.fillPath (outline);
        }
    }

    juce::Image frame (const Clip& c, keptcoverage::KeptFills* kept, float shift)
    {
        juce::Image image (juce::Image::ARGB, (int) (160 * c.scale), (int) (100 * c.scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff202830));
        g.addTransform (juce::AffineTransform::scale (c.scale));
        c.apply (g);
        if (kept != nullptr)
            kept->begin();
        drawShapes (g, kept, shift);
        return image;
    }

    bool sameBytes (const juce::Image& a, const juce::Image& b)
    {
        juce::Image::BitmapData x (a, juce::Image::BitmapData::readOnly), y (b, juce::Image::BitmapData::readOnly);
        for (int row = 0; row < a.getHeight(); ++row)
            if (std::memcmp (x.getLinePointer (row), y.getLinePointer (row), (size_t) a.getWidth() * 4) != 0)
                return false;
        return true;
    }
}

TEST (KeptCoverage, KeptFillsDrawWhatGraphicsDrawsFrameAfterFrame)
{
    for (const auto& c : clips)
    {
        keptcoverage::KeptFills kept;
        const auto expected = frame (c, nullptr, 0.0f);
        EXPECT_TRUE (sameBytes (frame (c, &kept, 0.0f), expected)) << c.name << ", first frame";
        EXPECT_EQ (kept.remade, 4) << c.name;
        EXPECT_TRUE (sameBytes (frame (c, &kept, 0.0f), expected)) << c.name << ", from kept coverage";
        EXPECT_EQ (kept.remade, 4) << c.name;

        // A moved shape is remade; the ones that stayed are not.
        EXPECT_TRUE (sameBytes (frame (c, &kept, 3.0f), frame (c, nullptr, 3.0f))) << c.name << ", moved";
        EXPECT_EQ (kept.remade, 6) << c.name;
    }
}

TEST (KeptCoverage, ATransformChangeRemakesEveryShape)
{
    keptcoverage::KeptFills kept;
    frame (clips[0], &kept, 0.0f);
    EXPECT_TRUE (sameBytes (frame (clips[3], &kept, 0.0f), frame (clips[3], nullptr, 0.0f)));
    EXPECT_EQ (kept.remade, 8);
}

TEST (KeptCoverage, AShapeAcrossAClipsEdgeFollowsTheClip)
{
    // Shapes that stay put under clips of one rectangle cutting them, each clip in turn and
    // back: the coverage kept for one clip is not filled under another.
    const Clip cutting[] {
        { "cut on the left", 1.0f, [] (juce::Graphics& g) { g.reduceClipRegion (30, 25, 90, 60); } },
        { "cut lower", 1.0f, [] (juce::Graphics& g) { g.reduceClipRegion (20, 45, 120, 40); } },
        { "cut at 2x", 2.0f, [] (juce::Graphics& g) { g.reduceClipRegion (10, 10, 70, 50); } },
    };
    keptcoverage::KeptFills kept;
    for (int round = 0; round < 2; ++round)
        for (const auto& c : cutting)
            EXPECT_TRUE (sameBytes (frame (c, &kept, 0.0f), frame (c, nullptr, 0.0f))) << c.name << ", round " << round;
}
