// A component kept in a KeptLayer paints, through its parent, the very pixels it paints
// buffered to an image the usual way: over RGB and ARGB targets, at 1x and 2x, at full and
// half alpha, through a whole and a cut clip, and again after it repainted a changed part.
// A layer told when its picture follows the clock paints the component again then.

#include "editor/modules/KeptLayer.h"
#include "tests/editor/support/ImageCompare.h"

#include <gtest/gtest.h>

using editortest::differingPixels;

namespace
{
    /** Sparse, translucent drawing: a soft pill, a thin line and a dot that moves. */
    struct Sparse : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setColour (juce::Colours::white.withAlpha (0.3f));
            g.fillRoundedRectangle (4.5f, 3.5f, 60.0f, 14.0f, 7.0f);
            g.setColour (juce::Colours::orange.withAlpha (0.8f));
            g.drawLine (2.0f, 26.0f, (float) getWidth() - 3.0f, 23.5f, 1.3f);
            g.setColour (juce::Colours::cyan.withAlpha (0.6f));
            g.fillEllipse (dotX, 9.0f, 7.0f, 7.0f);
        }
        float dotX = 80.0f;
    };

    /** A gradient ground with the sparse component on it. */
    struct Ground : juce::Component
    {
        Ground()
        {
            setSize (200, 60);
            child.setBounds (17, 11, 150, 30);
            addAndMakeVisible (child);
        }
        void paint (juce::Graphics& g) override
        {
            g.setGradientFill (
                juce::ColourGradient (juce::Colour (0xff203050), 0.0f, 0.0f, juce::Colour (0xff801040), 200.0f, 60.0f, false));
            g.fillAll();
        }
        Sparse child;
    };

    juce::Image paintGround (Ground& ground, juce::Image::PixelFormat format, float scale, bool cutClip)
    {
        juce::Image image (format, juce::roundToInt (200 * scale), juce::roundToInt (60 * scale), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        if (cutClip)
        {
            juce::RectangleList<int> clip ({ 0, 0, 60, 60 });
            clip.add ({ 90, 15, 110, 20 });
            g.reduceClipRegion (clip);
        }
        ground.paintEntireComponent (g, true);
        return image;
    }
}

TEST (KeptLayer, PaintsWhatABufferedComponentPaints)
{
    struct Case
    {
        const char* what;
        juce::Image::PixelFormat format;
        float scale, alpha;
        bool cutClip;
    };
    const Case cases[] = {
        { "window image (RGB), 1x", juce::Image::RGB, 1.0f, 1.0f, false }, { "ARGB, 1x", juce::Image::ARGB, 1.0f, 1.0f, false },
        { "RGB, 1x, cut clip", juce::Image::RGB, 1.0f, 1.0f, true },       { "RGB, 2x", juce::Image::RGB, 2.0f, 1.0f, false },
        { "RGB, 1x, half alpha", juce::Image::RGB, 1.0f, 0.5f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Ground kept, buffered;
        kept.child.setCachedComponentImage (new KeptLayer (kept.child));
        buffered.child.setBufferedToImage (true);
        for (auto* ground : { &kept, &buffered })
            ground->child.setAlpha (c.alpha);

        EXPECT_EQ (differingPixels (paintGround (kept, c.format, c.scale, c.cutClip),
                                    paintGround (buffered, c.format, c.scale, c.cutClip)),
                   0);
        // Painted again from the kept image: the same.
        const auto again = paintGround (kept, c.format, c.scale, c.cutClip);
        EXPECT_EQ (differingPixels (again, paintGround (buffered, c.format, c.scale, c.cutClip)), 0);

        // The dot moves into squares that were clear: only the part repainted is painted
        // again, and what it adds is laid too.
        for (auto* ground : { &kept, &buffered })
        {
            ground->child.dotX = 130.0f;
            ground->child.repaint (70, 0, 80, 30);
        }
        const auto moved = paintGround (kept, c.format, c.scale, c.cutClip);
        EXPECT_EQ (differingPixels (moved, paintGround (buffered, c.format, c.scale, c.cutClip)), 0);
        EXPECT_GT (differingPixels (moved, again), 0) << "the moved dot shows";
    }
}

TEST (KeptLayer, PaintsAgainWhenItsPictureWentStaleWithoutARepaint)
{
    // The dot follows a value the component never asks to repaint for (as a drawing that
    // follows the clock): the layer asks whether the picture drawn is still the one.
    Ground kept, fresh;   // fresh: buffered the usual way, repainted on each change
    fresh.child.setBufferedToImage (true);
    float drawnAt = -1.0f;
    int staleAsked = 0;
    kept.child.setCachedComponentImage (new KeptLayer (kept.child,
                                                       [&]
                                                       {
                                                           ++staleAsked;
                                                           return drawnAt != kept.child.dotX;
                                                       }));
    auto paintKept = [&]
    {
        const bool stale = drawnAt != kept.child.dotX;
        auto image = paintGround (kept, juce::Image::RGB, 1.0f, false);
        if (stale)
            drawnAt = kept.child.dotX;
        return image;
    };
    const auto first = paintKept();
    EXPECT_EQ (differingPixels (first, paintGround (fresh, juce::Image::RGB, 1.0f, false)), 0);
    for (const float x : { 110.0f, 20.0f, 130.0f })
    {
        kept.child.dotX = fresh.child.dotX = x;
        fresh.child.repaint();
        const auto moved = paintKept();
        EXPECT_EQ (differingPixels (moved, paintGround (fresh, juce::Image::RGB, 1.0f, false)), 0) << x;
        EXPECT_GT (differingPixels (moved, first), 0) << x;
    }
    EXPECT_GT (staleAsked, 0);
}

TEST (KeptLayer, KeepsAPictureOfEachLookAndLaysItWhenTheLookComesBack)
{
    // The dot's place stands for a look that comes back (a sheen's level). While the layer
    // keeps looks, each look is painted once and laid again from its picture when it comes
    // back, with the very pixels a component buffered the usual way paints; a repaint the
    // component asks for itself lets the pictures go, and so does an end to keeping.
    Ground kept, fresh;
    fresh.child.setBufferedToImage (true);
    auto* layer = new KeptLayer (kept.child);
    kept.child.setCachedComponentImage (layer);
    int shown = -1;
    layer->lookNow = [&] { return juce::roundToInt (kept.child.dotX); };
    layer->lookShown = [&] (int look) { shown = look; };
    layer->keepLooks (true);

    auto showLook = [&] (float x)
    {
        kept.child.dotX = fresh.child.dotX = x;
        layer->repaintForLook();
        fresh.child.repaint();
        return differingPixels (paintGround (kept, juce::Image::RGB, 1.0f, false),
                                paintGround (fresh, juce::Image::RGB, 1.0f, false));
    };
    for (const float x : { 80.0f, 110.0f, 20.0f })
        EXPECT_EQ (showLook (x), 0) << x;
    EXPECT_EQ (layer->paints, 3);
    EXPECT_EQ (layer->keptLooks(), 3u);
    for (const float x : { 110.0f, 80.0f, 20.0f, 110.0f })
    {
        EXPECT_EQ (showLook (x), 0) << x;
        EXPECT_EQ (shown, juce::roundToInt (x)) << "the component is told which look shows";
    }
    EXPECT_EQ (layer->paints, 3) << "every look came back from its picture";

    // The component's own repaint (its state changed): every look is painted afresh.
    kept.child.repaint();
    fresh.child.repaint();
    EXPECT_EQ (
        differingPixels (paintGround (kept, juce::Image::RGB, 1.0f, false), paintGround (fresh, juce::Image::RGB, 1.0f, false)),
        0);
    EXPECT_EQ (layer->paints, 4);
    EXPECT_EQ (showLook (80.0f), 0);
    EXPECT_EQ (layer->paints, 5);

    layer->keepLooks (false);
    EXPECT_EQ (layer->keptLooks(), 0u);
    EXPECT_EQ (showLook (110.0f), 0);
    EXPECT_EQ (layer->paints, 6);
}
