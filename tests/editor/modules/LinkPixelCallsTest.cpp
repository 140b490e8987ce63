// The kept pixel operations of the overlay's fills: a fill drawn again from them writes the
// bytes the software renderer's own fill of the same shape writes, on both kinds of window
// image, over a picture already there, alone and as a pair drawn in one pass.

#include "editor/modules/LinkPixelCalls.h"

#include <gtest/gtest.h>

namespace
{
    /** A picture with every channel and alpha level about, premultiplied as the renderer keeps it. */
    juce::Image backdrop (juce::Image::PixelFormat format, int w, int h)
    {
        juce::Image image (format, w, h, true);
        // The fixed seed gives the same picture on every run of one build, so a failing case can
        // be repeated.
        juce::Random random (7);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                      (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256)));
        return image;
    }

    // Counts the bytes that differ over the pixels of each row, leaving out any padding after the
    // last pixel. The size and stride come from the first image, so both must have the same format
    // and dimensions, as two copies of one backdrop do.
    int differingBytes (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int i = 0; i < a.getWidth() * da.pixelStride; ++i)
                n += da.getLinePointer (y)[i] != db.getLinePointer (y)[i] ? 1 : 0;
        return n;
    }

    juce::Path strokeOf (const juce::Path& p, float width)
    {
        juce::Path outline;
        juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, p);
        return outline;
    }

    // The table spans the outline's bounds rounded out to whole pixels plus one pixel on each
    // side: bounds of 3.2 to 12.2 become 3 to 13, then 2 to 14. No transform is applied, so the
    // outline must already be in image coordinates.
    juce::EdgeTable coverageOf (const juce::Path& outline)
    {
        return juce::EdgeTable (outline.getBounds().getSmallestIntegerContainer().expanded (1), outline, {});
    }

    // One case to draw: the first shape goes down before the second, which matters where they
    // overlap, as a line does on its shadow.
    struct Shapes
    {
        const char* name;
        juce::Path first, second;   // second empty: a single fill
    };

    std::vector<Shapes> shapes()
    {
        juce::Path sag;   // a long, nearly level cable: long part-covered rows and runs
        sag.startNewSubPath (6.3f, 9.7f);
        sag.cubicTo (60.0f, 57.2f, 150.0f, 57.2f, 203.6f, 14.1f);
        juce::Path steep;   // nearly upright: many single part-covered pixels
        steep.startNewSubPath (30.2f, 4.4f);
        steep.cubicTo (33.0f, 40.0f, 36.0f, 50.0f, 40.7f, 70.3f);
        juce::Path disc;
        disc.addEllipse (100.3f, 20.6f, 9.2f, 9.2f);
        // Outer diameter 8.5 and inner 5.9 leave a band 1.3 px wide. The even-odd rule cuts the
        // hole; with non-zero winding the two ellipses would fill as one solid disc.
        juce::Path ring;
        ring.addEllipse (juce::Rectangle<float> (150.15f, 30.4f, 7.2f, 7.2f).expanded (0.65f));
        ring.addEllipse (juce::Rectangle<float> (150.15f, 30.4f, 7.2f, 7.2f).reduced (0.65f));
        ring.setUsingNonZeroWinding (false);
        juce::Path big;   // fully covered rows: the renderer's whole runs
        big.addEllipse (20.5f, 10.25f, 60.0f, 50.0f);

        return { { "cable shadow and line", strokeOf (sag, 3.8f), strokeOf (sag, 1.5f) },
                 { "steep shadow and line", strokeOf (steep, 3.8f), strokeOf (steep, 1.5f) },
                 { "a disc and a ring apart", disc, ring },
                 { "a large disc and a small one apart", big, disc },
                 { "a ring", ring, {} },
                 { "a large disc", big, {} } };
    }
}

TEST (LinkPixelCalls, AReplayedFillWritesTheBytesTheRenderersFillWrites)
{
    struct Colours { juce::Colour a, b; };
    // In the third pair the second colour has alpha 1 of 255, so rounding decides nearly
    // everything. In the last it is fully transparent, so the second fill must leave the picture
    // as the first left it.
    const Colours colours[] {
        { juce::Colour (0x99000000u), juce::Colours::white.withAlpha (0.7f) },    // a shadow and a line
        { juce::Colour (0xffd03010u), juce::Colour (0xff20e0c0u) },               // opaque: replaced where fully covered
        { juce::Colour (0x0d0d0d0du).withAlpha (1.0f), juce::Colour (0x01ffffffu) },
        { juce::Colour (0x80ff8000u), juce::Colours::transparentBlack },
    };

    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (const auto& shape : shapes())
            for (const auto& c : colours)
            {
                const bool pair = ! shape.second.isEmpty();
                const auto start = backdrop (format, 220, 80);

                // Copying a juce::Image only shares its pixels, so both results need createCopy;
                // otherwise the two ways of drawing would write into one picture and always
                // compare equal.
                auto want = start.createCopy();
                {
                    juce::Graphics g (want);
                    g.setColour (c.a);
                    g.fillPath (shape.first);
                    if (pair)
                    {
                        g.setColour (c.b);
                        g.fillPath (shape.second);
                    }
                }

                const auto a = coverageOf (shape.first);
                // For a single shape this empty table is only a placeholder; record gets a null
                // pointer instead.
                const auto b = pair ? coverageOf (shape.second) : juce::EdgeTable (juce::Rectangle<int>());
                // Only coverage is recorded here. The colours are handed over at replay, as
                // premultiplied pixels.
                const auto calls = links::PixelCalls::record (a, pair ? &b : nullptr);
                ASSERT_NE (calls, nullptr);
                auto got = start.createCopy();
                {
                    const juce::Image::BitmapData data (got, juce::Image::BitmapData::readWrite);
                    ASSERT_TRUE (calls->replay (data, c.a.getPixelARGB(), c.b.getPixelARGB())) << shape.name;
                }
                EXPECT_EQ (differingBytes (want, got), 0)
                    << shape.name << ", " << (format == juce::Image::ARGB ? "ARGB" : "RGB") << ", colours "
                    << c.a.toString() << " " << c.b.toString();

                // Drawn again over its own result: the same as the renderer filling twice.
                {
                    // This goes over the first result, not a new backdrop, so translucent colours
                    // build up: the shadow's alpha 0x99 is 0.6, and two full layers cover 1 - 0.4
                    // * 0.4 = 0.84. Replaying the same calls object also shows that the first
                    // replay did not use it up.
                    juce::Graphics g (want);
                    g.setColour (c.a);
                    g.fillPath (shape.first);
                    if (pair)
                    {
                        g.setColour (c.b);
                        g.fillPath (shape.second);
                    }
                }
                calls->replay (juce::Image::BitmapData (got, juce::Image::BitmapData::readWrite), c.a.getPixelARGB(), c.b.getPixelARGB());
                EXPECT_EQ (differingBytes (want, got), 0) << shape.name << " drawn twice";
            }
}

TEST (LinkPixelCalls, NothingIsDrawnIntoAnImageOfAnotherKind)
{
    juce::Path disc;
    disc.addEllipse (3.2f, 2.7f, 9.0f, 9.0f);
    const auto calls = links::PixelCalls::record (coverageOf (disc), nullptr);
    juce::Image alpha (juce::Image::SingleChannel, 20, 20, true);
    EXPECT_FALSE (calls->replay (juce::Image::BitmapData (alpha, juce::Image::BitmapData::readWrite), juce::Colours::white.getPixelARGB(), {}));
    // The disc is centred at (7.7, 7.2) with radius 4.5, so this pixel is well inside it and would
    // show any drawing; the image started out cleared.
    EXPECT_TRUE (alpha.getPixelAt (7, 7).isTransparent());
}
