// Stretching the strip's quarter-size glow layer: laid straight over an opaque ground it
// gives exactly the pixels that filling with the ground and drawing the stretched layer
// over it gives, at the sizes and scales the strip uses.

#include "editor/modules/StretchImage.h"

#include <gtest/gtest.h>

namespace
{
    /** A see-through layer with soft and hard edges: radial glows and a half-clear band. */
    juce::Image glowLayer (int w, int h)
    {
        juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        juce::ColourGradient glow (juce::Colours::white.withAlpha (0.4f), (float) w * 0.3f, (float) h * 0.5f,
                                   juce::Colours::white.withAlpha (0.0f), (float) w * 0.7f, (float) h * 0.5f, true);
        glow.addColour (0.45, juce::Colours::white.withAlpha (0.18f));
        g.setGradientFill (glow);
        g.fillEllipse (0.0f, 0.0f, (float) w, (float) h);
        g.setColour (juce::Colours::orange.withAlpha (0.5f));
        g.fillRect (w / 2, 0, w / 5, h / 2);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRect (0, h - h / 4, w, h / 4);
        return image;
    }
}

TEST (StretchImage, OverAGroundMatchesFillThenDraw)
{
    struct Case { int smallW, smallH, bigW, bigH; juce::uint32 ground; };
    for (const auto& c : { Case { 245, 40, 980, 158, 0xff050505u },    // the strip at 1x
                           Case { 245, 40, 1960, 316, 0xff050505u },   // and at 2x
                           Case { 7, 3, 29, 11, 0xff203040u },         // sizes that do not divide
                           Case { 10, 4, 37, 13, 0xff000000u } })      // a black ground
    {
        const auto small = glowLayer (c.smallW, c.smallH);

        juce::Image stretched (juce::Image::ARGB, c.bigW, c.bigH, true, juce::SoftwareImageType());
        upscaleBilinear (small, stretched);
        juce::Image expected (juce::Image::ARGB, c.bigW, c.bigH, false, juce::SoftwareImageType());
        {
            juce::Graphics g (expected);
            g.fillAll (juce::Colour (c.ground));
            g.drawImageAt (stretched, 0, 0);
        }

        juce::Image fused (juce::Image::ARGB, c.bigW, c.bigH, false, juce::SoftwareImageType());
        const auto ground = juce::Colour (c.ground).getPixelARGB();
        upscaleBilinear (small, fused, &ground);

        int differing = 0;
        for (int y = 0; y < c.bigH; ++y)
            for (int x = 0; x < c.bigW; ++x)
                differing += fused.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << c.bigW << " x " << c.bigH;
        // The layer showed: the fused picture is not the bare ground.
        EXPECT_NE (fused.getPixelAt (c.bigW / 2, c.bigH / 3), juce::Colour (c.ground)) << c.bigW << " x " << c.bigH;
    }
}
