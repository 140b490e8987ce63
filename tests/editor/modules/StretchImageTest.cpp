// Stretching the strip's quarter-size glow layer: laid straight over an opaque ground it
// gives exactly the pixels that filling with the ground and drawing the stretched layer
// over it gives, at the sizes and scales the strip uses.

#include "editor/modules/StretchImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>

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

namespace
{
    struct Tap { int i0, i1, w; };

    /** One output pixel's neighbours and weight along one side, as the stretch defines it:
        the pixel centre mapped into the small image, clamped, its two neighbours and the
        fraction in 1/256 steps. */
    Tap tapAt (int d, int size, int sourceSize)
    {
        const float f = juce::jlimit (0.0f, (float) (sourceSize - 1), ((float) d + 0.5f) * (float) sourceSize / (float) size - 0.5f);
        const int i0 = (int) f;
        return { i0, juce::jmin (i0 + 1, sourceSize - 1), juce::roundToInt ((f - (float) i0) * 256.0f) };
    }

    /** The stretch worked out one pixel at a time: the exact integer sum of the four
        neighbours, rounded once, laid over the ground when there is one. */
    juce::uint32 referencePixel (const juce::Image& small, int x, int y, int bigW, int bigH, const juce::PixelARGB* ground)
    {
        const auto cx = tapAt (x, bigW, small.getWidth()), cy = tapAt (y, bigH, small.getHeight());
        auto channel = [&] (int shift) {
            const juce::Image::BitmapData data (small, juce::Image::BitmapData::readOnly);
            auto at = [&] (int i, int j) {
                return (int) ((reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (i, j))->getNativeARGB() >> shift) & 0xff);
            };
            const int top = at (cx.i0, cy.i0) * (256 - cx.w) + at (cx.i1, cy.i0) * cx.w;
            const int bottom = at (cx.i0, cy.i1) * (256 - cx.w) + at (cx.i1, cy.i1) * cx.w;
            return (top * (256 - cy.w) + bottom * cy.w + 32768) >> 16;
        };
        int c[4] = { channel (24), channel (16), channel (8), channel (0) };
        if (ground != nullptr)
        {
            const int g[4] = { ground->getAlpha(), ground->getRed(), ground->getGreen(), ground->getBlue() };
            const int rest = 256 - c[0];
            for (int k = 0; k < 4; ++k)
                c[k] = juce::jmin (c[k] + ((g[k] * rest) >> 8), 255);
        }
        return ((juce::uint32) c[0] << 24) | ((juce::uint32) c[1] << 16) | ((juce::uint32) c[2] << 8) | (juce::uint32) c[3];
    }
}

TEST (StretchImage, EveryPixelIsTheRoundedSumOfItsFourNeighbours)
{
    // Random see-through sources (premultiplied, every level), stretched at widths that
    // leave every remainder of a run of pixels done together, with and without a ground.
    juce::Random random (45);
    struct Case { int smallW, smallH, bigW, bigH; };
    for (const auto& c : { Case { 245, 40, 980, 158 }, Case { 9, 5, 35, 17 }, Case { 13, 6, 61, 9 },
                           Case { 4, 3, 17, 7 }, Case { 3, 2, 1, 1 }, Case { 1, 1, 23, 5 } })
    {
        juce::Image small (juce::Image::ARGB, c.smallW, c.smallH, true, juce::SoftwareImageType());
        for (int y = 0; y < c.smallH; ++y)
            for (int x = 0; x < c.smallW; ++x)
            {
                const auto a = (juce::uint8) random.nextInt (256);
                juce::PixelARGB p (a, (juce::uint8) random.nextInt (a + 1), (juce::uint8) random.nextInt (a + 1), (juce::uint8) random.nextInt (a + 1));
                *reinterpret_cast<juce::PixelARGB*> (juce::Image::BitmapData (small, x, y, 1, 1, juce::Image::BitmapData::writeOnly).getPixelPointer (0, 0)) = p;
            }
        const auto ground = juce::Colour (0xff203848u).getPixelARGB();
        for (const auto* over : { (const juce::PixelARGB*) nullptr, &ground })
        {
            juce::Image big (juce::Image::ARGB, c.bigW, c.bigH, true, juce::SoftwareImageType());
            upscaleBilinear (small, big, over);
            const juce::Image::BitmapData data (big, juce::Image::BitmapData::readOnly);
            int differing = 0;
            for (int y = 0; y < c.bigH; ++y)
                for (int x = 0; x < c.bigW; ++x)
                    differing += reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getNativeARGB()
                                         != referencePixel (small, x, y, c.bigW, c.bigH, over) ? 1 : 0;
            EXPECT_EQ (differing, 0) << c.bigW << " x " << c.bigH << (over != nullptr ? " over a ground" : "");
        }
    }
}

TEST (StretchImage, AnOpaqueImageCopiedOutGivesTheDrawnPixels)
{
    // Over a target holding anything (every level, see-through pixels too), through clips of
    // several rectangles and whole-pixel offsets, into ARGB and RGB targets: the copy writes
    // exactly what drawing the image writes, and nothing outside the clip.
    juce::Random random (145);
    juce::Image opaque (juce::Image::ARGB, 90, 40, false, juce::SoftwareImageType());
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 90; ++x)
            opaque.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));

    struct Case { juce::Image::PixelFormat format; juce::Point<int> origin; bool cut; };
    for (const auto& c : { Case { juce::Image::ARGB, { 0, 0 }, false }, Case { juce::Image::ARGB, { 13, -7 }, true },
                           Case { juce::Image::RGB, { 5, 9 }, true }, Case { juce::Image::ARGB, { 70, 30 }, true } })
    {
        juce::Image under (c.format, 120, 70, false, juce::SoftwareImageType());
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 120; ++x)
            {
                const auto a = (juce::uint8) random.nextInt (256);
                under.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256), a));
            }
        auto drawn = under.createCopy(), copied = under.createCopy();
        auto prepare = [&c] (juce::Graphics& g) {
            g.setOrigin (c.origin);
            if (c.cut)
            {
                g.reduceClipRegion (juce::Rectangle<int> (4, 3, 70, 33));
                g.excludeClipRegion (juce::Rectangle<int> (20, 10, 17, 9));
            }
        };
        {
            juce::Graphics g (drawn);
            prepare (g);
            g.drawImageAt (opaque, 0, 0);
        }
        {
            juce::Graphics g (copied);
            prepare (g);
            ASSERT_TRUE (copyOpaqueImage (g, opaque));
        }
        const juce::Image::BitmapData a (drawn, juce::Image::BitmapData::readOnly), b (copied, juce::Image::BitmapData::readOnly);
        int differing = 0;
        for (int y = 0; y < 70; ++y)
            differing += std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (120 * a.pixelStride)) != 0 ? 1 : 0;
        EXPECT_EQ (differing, 0) << "origin " << c.origin.x << ", " << c.origin.y;
    }

    // Where the blend would keep something of what lies under it, nothing is copied.
    juce::Image target (juce::Image::ARGB, 120, 70, true, juce::SoftwareImageType());
    juce::Graphics g (target);
    {
        juce::Graphics::ScopedSaveState save (g);
        g.setOpacity (0.5f);
        EXPECT_FALSE (copyOpaqueImage (g, opaque));
    }
    {
        juce::Graphics::ScopedSaveState save (g);
        g.addTransform (juce::AffineTransform::translation (0.5f, 0.0f));
        EXPECT_FALSE (copyOpaqueImage (g, opaque));
    }
    {
        juce::Graphics::ScopedSaveState save (g);
        juce::Path round;
        round.addEllipse (0.0f, 0.0f, 50.0f, 30.0f);
        g.reduceClipRegion (round);
        EXPECT_FALSE (copyOpaqueImage (g, opaque));
    }
    EXPECT_EQ (target.getPixelAt (10, 10).getAlpha(), 0);
}

TEST (StretchImage, AnAreaGetsTheWholeStretchsPixelsAndTheRestIsLeft)
{
    // The resting strip renders its backdrop again only in the squares that moved: there
    // the pixels must be those of the whole stretch, and around them what was there.
    const auto small = glowLayer (245, 40);
    const auto ground = juce::Colour (0xff050505u).getPixelARGB();
    for (const auto* over : { (const juce::PixelARGB*) nullptr, &ground })
    {
        juce::Image whole (juce::Image::ARGB, 980, 158, true, juce::SoftwareImageType());
        upscaleBilinear (small, whole, over);
        const auto marker = juce::Colour (0xff123456u);
        juce::Image part (juce::Image::ARGB, 980, 158, false, juce::SoftwareImageType());
        part.clear (part.getBounds(), marker);
        const juce::Rectangle<int> areas[] = { { 0, 0, 36, 36 }, { 317, 61, 45, 97 }, { 950, 130, 60, 40 } };
        for (const auto& a : areas)
            upscaleBilinearIn (small, part, a, over);

        int wrongInside = 0, touchedOutside = 0;
        for (int y = 0; y < 158; ++y)
            for (int x = 0; x < 980; ++x)
            {
                const bool inside = std::any_of (std::begin (areas), std::end (areas), [x, y] (auto a) { return a.contains (x, y); });
                const auto got = part.getPixelAt (x, y);
                if (inside)
                    wrongInside += got != whole.getPixelAt (x, y) ? 1 : 0;
                else
                    touchedOutside += got != marker ? 1 : 0;
            }
        EXPECT_EQ (wrongInside, 0) << (over != nullptr ? "over a ground" : "see-through");
        EXPECT_EQ (touchedOutside, 0) << (over != nullptr ? "over a ground" : "see-through");
    }
}

TEST (StretchImage, FourTimesAsWideAreasOfEveryStartAndWidthGetTheRoundedSums)
{
    // At four times the width (the strip's soft layers) the columns are stretched eight at
    // a time from where a pixel's four columns start: areas starting at every column of a
    // run of four and ending at every remainder of eight, at both edges of the row and in
    // between, get the rounded sums of their four neighbours, with and without a ground.
    juce::Random random (7);
    juce::Image small (juce::Image::ARGB, 245, 40, true, juce::SoftwareImageType());
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 245; ++x)
        {
            const auto a = (juce::uint8) random.nextInt (256);
            small.setPixelAt (
                x, y,
                juce::Colour (juce::PixelARGB (a, (juce::uint8) random.nextInt (a + 1), (juce::uint8) random.nextInt (a + 1),
                                               (juce::uint8) random.nextInt (a + 1))));
        }
    const auto ground = juce::Colour (0xff203848u).getPixelARGB();
    for (const auto* over : { (const juce::PixelARGB*) nullptr, &ground })
    {
        juce::Image big (juce::Image::ARGB, 980, 158, true, juce::SoftwareImageType());
        int differing = 0, checked = 0;
        for (const int left : { 0, 1, 2, 3, 4, 5, 317, 318, 319, 320, 940, 955, 960, 961 })
            for (const int width : { 1, 3, 8, 9, 15, 16, 17, 33, 40 })
            {
                const auto area
                    = juce::Rectangle<int> (left, (left * 7 + width) % 120, width, 30).getIntersection (big.getBounds());
                upscaleBilinearIn (small, big, area, over);
                const juce::Image::BitmapData data (big, juce::Image::BitmapData::readOnly);
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x, ++checked)
                        differing += reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getNativeARGB()
                                             != referencePixel (small, x, y, 980, 158, over)
                                         ? 1
                                         : 0;
            }
        EXPECT_EQ (differing, 0) << (over != nullptr ? "over a ground" : "see-through");
        EXPECT_GT (checked, 10000);
    }
}
