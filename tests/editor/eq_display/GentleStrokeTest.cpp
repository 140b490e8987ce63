// A thin stroke along a gentle graph drawn a column at a time: within a few levels of the
// true coverage at the widths the width strands use, the renderer's colours where a pixel is
// whole, nothing outside the clip, and every other shape or context left to the renderer.

#include "editor/eq_display/DirectRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
    using Points = std::vector<juce::Point<float>>;

    // Samples y at x0, x0 + step and so on up to x1; step must be above zero or the loop never
    // ends. The 1e-3 of slack keeps the last point when float steps add up to slightly more than
    // x1. From 10 to 190 in steps of 3 this gives 61 points.
    Points graph (float x0, float x1, float step, std::function<float (float)> y)
    {
        Points p;
        for (float x = x0; x <= x1 + 1.0e-3f; x += step)
            p.push_back ({ x, y (x) });
        return p;
    }

    /** Strands as the width glow draws them (points 3 px apart), finer and steeper ones. */
    std::vector<std::pair<const char*, Points>> graphs()
    {
        // The tests below pick entries by index as well as looping over them: [1] must stay the
        // strand and [2] the fine wave. The x values rise strictly within each graph, which
        // insideBand needs for its search and its division.
        return {
            { "flat", { { 12.3f, 40.4f }, { 180.7f, 40.4f } } },
            { "strand", graph (10.0f, 190.0f, 3.0f, [] (float x) { return 60.0f + 4.0f * std::sin (x * 0.09f) + 1.0f * std::sin (x * 0.31f); }) },
            { "fine wave", graph (10.0f, 190.0f, 1.0f, [] (float x) { return 60.0f + 20.0f * std::sin (x * 0.04f); }) },
            { "steep line", { { 20.0f, 10.0f }, { 120.0f, 105.0f } } },
        };
    }

    /** A white gradient lying flat, so that a pixel's alpha is its coverage. */
    juce::ColourGradient white() { return { juce::Colours::white, 0.0f, 0.0f, juce::Colours::white, 200.0f, 0.0f, false }; }

    /** How far a point lies inside the band of half height r x sqrt (1 + slope^2) around the
        graph, between its first and last points (negative: outside). */
    float insideBand (const Points& p, float r, juce::Point<float> q)
    {
        // Beyond either end the smaller of the two differences is the negative one, so the result
        // is minus the horizontal distance to the nearer end. The band therefore ends in upright
        // cuts, without caps.
        if (q.x < p.front().x || q.x > p.back().x)
            return std::min (q.x - p.front().x, p.back().x - q.x);
        // Finds the segment under q.x, stopping at the last one; p must hold at least two points.
        // An x that falls exactly on an inner point belongs to the segment on its left.
        size_t k = 0;
        while (k + 2 < p.size() && p[k + 1].x < q.x)
            ++k;
        const float slope = (p[k + 1].y - p[k].y) / (p[k + 1].x - p[k].x);
        const float y = p[k].y + slope * (q.x - p[k].x);
        // The vertical gap to the band's edge, divided by sqrt (1 + slope^2) to make it a distance
        // square to the segment. With slope 0.95 the root is about 1.379: for r = 1.7 the half
        // height is 2.345, and a point 1 px below the line lies (2.345 - 1) / 1.379 = 0.975
        // inside.
        const float depth = (r * std::sqrt (1.0f + slope * slope) - std::abs (q.y - y)) / std::sqrt (1.0f + slope * slope);
        return std::min ({ depth, q.x - p.front().x, p.back().x - q.x });
    }

    /** The true coverage of each pixel from a 64 x 64 grid of points inside it; a pixel whose
        centre lies over a pixel inside or outside is whole or empty. */
    juce::Image trueCoverage (std::function<float (juce::Point<float>)> inside)
    {
        juce::Image image (juce::Image::ARGB, 200, 130, true, juce::SoftwareImageType());
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // A pixel's corners are about 0.71 px from its centre, so a depth beyond 1 either
                // way settles the pixel without sampling. Only the pixels near an edge pay for the
                // 4096 calls.
                const float depth = inside ({ (float) x + 0.5f, (float) y + 0.5f });
                int level = depth > 1.0f ? 255 : 0;
                if (std::abs (depth) <= 1.0f)
                {
                    int count = 0;
                    for (int i = 0; i < 64; ++i)
                        for (int j = 0; j < 64; ++j)
                            count += inside ({ (float) x + ((float) i + 0.5f) / 64.0f, (float) y + ((float) j + 0.5f) / 64.0f }) >= 0.0f;
                    // Scales 0..4096 hits to 0..255, the 2048 rounding to the nearest level: half
                    // the points give (2048 * 255 + 2048) / 4096 = 128, and all of them give 255.
                    level = (count * 255 + 2048) / 4096;
                }
                image.setPixelAt (x, y, juce::Colours::white.withAlpha ((juce::uint8) level));
            }
        return image;
    }

    // The same size and format as the image from trueCoverage, and fully transparent, so an alpha
    // read back after a white stroke comes from that stroke alone.
    juce::Image clear() { return juce::Image (juce::Image::ARGB, 200, 130, true, juce::SoftwareImageType()); }
}

// Compares the alpha of a white stroke with the sampled truth in three ways: the worst pixel, the
// mean error and the total ink. The last catches a stroke that is slightly too heavy or too light
// everywhere, which the per-pixel limits would let through.
TEST (GentleStroke, CoversWhatTheBandAroundTheGraphCovers)
{
    directraster::GradientScratch scratch;
    for (const auto& [name, points] : graphs())
        for (float width : { 0.9f, 1.3f, 3.4f, 4.0f })
        {
            SCOPED_TRACE (juce::String (name) + ", width " + juce::String (width));
            auto ours = clear();
            {
                juce::Graphics g (ours);
                ASSERT_TRUE (directraster::strokeGentleGraph (g, points.data(), (int) points.size(), width, white(), scratch));
            }
            // The points are captured under a new name because C++17 does not let a lambda capture
            // a structured binding directly. insideBand takes half the stroke's width as its r.
            const auto truth = trueCoverage ([&, &p = points] (juce::Point<float> q) { return insideBand (p, 0.5f * width, q); });
            int largest = 0, touched = 0;
            double sum = 0.0, inkOurs = 0.0, inkTrue = 0.0;
            for (int y = 0; y < 130; ++y)
                for (int x = 0; x < 200; ++x)
                {
                    const int a = ours.getPixelAt (x, y).getAlpha(), b = truth.getPixelAt (x, y).getAlpha();
                    largest = std::max (largest, std::abs (a - b));
                    // Only pixels inked in either image enter the mean. Counting all 26,000 would
                    // let the empty ones hide an error along the stroke.
                    if (a > 0 || b > 0)
                    {
                        ++touched;
                        sum += std::abs (a - b);
                    }
                    inkOurs += a;
                    inkTrue += b;
                }
            // The band's sides are exact but where a column holds a point, whose next segment's
            // slope goes unseen for part of it (seen: at most 3 levels off, 1.1 on average,
            // the renderer's blend of a level taking up to 1 % less in all).
            EXPECT_LE (largest, 6);
            EXPECT_LE (sum / touched, 1.5);
            EXPECT_NEAR (inkOurs / inkTrue, 1.0, 0.015);
        }
}

TEST (GentleStroke, WholePixelsTakeTheGradientsColumnColourAsTheRendererFillsIt)
{
    // One scratch serves the coloured stroke, then the white one, then the coloured one again for
    // the second format. Colours left over from the previous call would show up as differing
    // pixels.
    directraster::GradientScratch scratch;
    juce::ColourGradient gradient (juce::Colour (0x6040ff80), 15.0f, 0.0f, juce::Colour (0xf0ffffff), 185.0f, 0.0f, false);
    // Adds 39 inner stops from 0.025 to 0.975 whose alpha cycles through 0.5, 0.75, 1 and 0.25, so
    // both colour and opacity change every few columns and a column shifted by one is likely to
    // show.
    for (int stop = 1; stop < 40; ++stop)
        gradient.addColour (stop / 40.0, juce::Colour::fromHSV ((float) stop / 40.0f, 0.5f, 1.0f, (float) (stop % 4 + 1) / 4.0f));
    const auto points = graphs()[1].second;
    for (auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        juce::Image ours (format, 200, 130, true, juce::SoftwareImageType()), theirs (format, 200, 130, true, juce::SoftwareImageType());
        for (auto* image : { &ours, &theirs })
            image->clear (image->getBounds(), juce::Colour (0xff203040));
        // The coloured gradient is mostly translucent, so its result can't tell which pixels are
        // fully covered. The same stroke in white, at the same origin, gives that as alpha 255.
        auto cover = clear();
        {
            juce::Graphics g (ours);
            g.setOrigin ({ 3, -2 });
            ASSERT_TRUE (directraster::strokeGentleGraph (g, points.data(), (int) points.size(), 3.4f, gradient, scratch));
            juce::Graphics c (cover);
            c.setOrigin ({ 3, -2 });
            ASSERT_TRUE (directraster::strokeGentleGraph (c, points.data(), (int) points.size(), 3.4f, white(), scratch));
            juce::Graphics t (theirs);
            t.setOrigin ({ 3, -2 });
            t.setGradientFill (gradient);
            // The fill is in coordinates moved by the origin, so the bounds are moved back: (-3,
            // 2) plus the origin (3, -2) is the image's corner (0, 0). The gradient itself moves
            // with the origin in all three contexts.
            t.fillRect (theirs.getBounds().translated (-3, 2));
        }
        int whole = 0, differing = 0;
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 200; ++x)
                if (cover.getPixelAt (x, y).getAlpha() == 255)
                {
                    ++whole;
                    differing += ours.getPixelAt (x, y) != theirs.getPixelAt (x, y) ? 1 : 0;
                }
        // Without a minimum of whole pixels the comparison below would also pass if nothing had
        // been compared.
        EXPECT_GT (whole, 300) << format;
        EXPECT_EQ (differing, 0) << format;
    }
}

TEST (GentleStroke, DrawsOnlyInsideTheClipAsItDrawsWithoutOne)
{
    directraster::GradientScratch scratch;
    const auto points = graphs()[2].second;
    // Two separate rectangles, in image pixels: columns 0 to 59 at full height, and columns 100 to
    // 139 in rows 30 to 89. The fine wave crosses both and the gap between them.
    juce::RectangleList<int> clip ({ 0, 0, 60, 130 });
    clip.add ({ 100, 30, 40, 60 });
    auto clipped = clear(), whole = clear();
    {
        juce::Graphics g (clipped);
        // The clip is set before the origin moves, so it stays in image pixels and can be tested
        // with containsPoint on the same x and y below. Set after setOrigin it would be shifted by
        // (7, 4).
        g.reduceClipRegion (clip);
        g.setOrigin ({ 7, 4 });
        ASSERT_TRUE (directraster::strokeGentleGraph (g, points.data(), (int) points.size(), 1.3f, white(), scratch));
        juce::Graphics w (whole);
        w.setOrigin ({ 7, 4 });
        ASSERT_TRUE (directraster::strokeGentleGraph (w, points.data(), (int) points.size(), 1.3f, white(), scratch));
    }
    int inside = 0;
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const auto p = clipped.getPixelAt (x, y);
            if (clip.containsPoint ({ x, y }))
            {
                // Equality is exact: clipping may drop pixels but must not change the level of one
                // that remains, even in the columns next to a clip edge.
                ASSERT_EQ (p, whole.getPixelAt (x, y)) << x << ", " << y;
                inside += p.getAlpha() > 0 ? 1 : 0;
            }
            else
                ASSERT_EQ (p.getAlpha(), 0) << x << ", " << y;
        }
    EXPECT_GT (inside, 100);
}

TEST (GentleStroke, OtherGraphsGradientsAndContextsAreLeftToTheRenderer)
{
    directraster::GradientScratch scratch;
    // The base shape, with slopes 0.5 and -0.25, is accepted at the end of the test. Each list
    // after it breaks one condition: a slope of 2, points only 0.5 px apart in x, and an x that
    // turns back from 50 to 40.
    const Points gentle { { 10, 10 }, { 50, 30 }, { 90, 20 } };
    const Points steep { { 10, 10 }, { 20, 30 }, { 90, 20 } };
    const Points close { { 10, 10 }, { 10.5f, 10.2f }, { 90, 20 } };
    const Points backwards { { 10, 10 }, { 50, 30 }, { 40, 20 } };
    const juce::ColourGradient upright (juce::Colours::white, 0, 0, juce::Colours::black, 0, 100, false);
    const juce::ColourGradient round (juce::Colours::white, 50, 50, juce::Colours::black, 90, 50, true);
    auto image = clear();
    {
        juce::Graphics g (image);
        EXPECT_FALSE (directraster::strokeGentleGraph (g, steep.data(), 3, 1.0f, white(), scratch));
        EXPECT_FALSE (directraster::strokeGentleGraph (g, close.data(), 3, 1.0f, white(), scratch));
        EXPECT_FALSE (directraster::strokeGentleGraph (g, backwards.data(), 3, 1.0f, white(), scratch));
        // The remaining refusals keep the gentle points and change one argument each: a single
        // point, a width of 4.5 where 4.0 is drawn in the first test, a gradient running down the
        // rows, and a radial one.
        EXPECT_FALSE (directraster::strokeGentleGraph (g, gentle.data(), 1, 1.0f, white(), scratch));
        EXPECT_FALSE (directraster::strokeGentleGraph (g, gentle.data(), 3, 4.5f, white(), scratch));
        EXPECT_FALSE (directraster::strokeGentleGraph (g, gentle.data(), 3, 1.0f, upright, scratch));
        EXPECT_FALSE (directraster::strokeGentleGraph (g, gentle.data(), 3, 1.0f, round, scratch));
    }
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        EXPECT_FALSE (directraster::strokeGentleGraph (g, gentle.data(), 3, 1.0f, white(), scratch));
    }
    {
        juce::Graphics g (image);
        juce::Path ellipse;
        ellipse.addEllipse (0, 0, 100, 100);
        g.reduceClipRegion (ellipse);
        EXPECT_FALSE (directraster::strokeGentleGraph (g, gentle.data(), 3, 1.0f, white(), scratch));
    }
    // The pixel lies just under the point (50, 30), where an unscaled stroke of the gentle graph
    // would leave ink. It must be read before the accepted stroke below goes into the same image.
    EXPECT_TRUE (image.getPixelAt (50, 30).isTransparent());       // nothing was drawn
    juce::Graphics g (image);
    EXPECT_TRUE (directraster::strokeGentleGraph (g, gentle.data(), 3, 1.0f, white(), scratch));
    // At x = 50.5 the graph is at y = 29.875 and the band's top at about 29.36, so some 0.64 of
    // this pixel is covered, an alpha near 163.
    EXPECT_GT (image.getPixelAt (50, 29).getAlpha(), 100);
}

// A stroke's levels made ahead (on another thread in the paint) and blended later: the same
// bytes as the stroke drawn at once, over a backdrop, in ARGB and RGB targets, through a clip
// of several rectangles at an offset; levels made for another clip or offset draw nothing
// and leave the stroke to be made again.
TEST (GentleStroke, LevelsMadeAheadBlendAsTheStrokeDrawnAtOnce)
{
    const juce::ColourGradient grey (juce::Colour (0xb0c3c6cc), 5.0f, 0.0f, juce::Colour (0x40ffffff), 190.0f, 0.0f, false);
    juce::RectangleList<int> clip ({ 0, 0, 70, 130 });
    clip.add ({ 100, 25, 45, 70 });
    auto backdrop = [] (juce::Image::PixelFormat format)
    {
        juce::Image image (format, 200, 130, true, juce::SoftwareImageType());
        // The alpha runs from 90 to 249 and never reaches 255, so in the ARGB target the blend has
        // to handle a translucent destination. The colours vary along both axes, so a misplaced
        // pixel would show.
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 200; ++x)
                image.setPixelAt (x, y,
                                  juce::Colour ((juce::uint8) (x * 7 + y), (juce::uint8) (y * 3), (juce::uint8) (x ^ y),
                                                (juce::uint8) (90 + x % 160)));
        return image;
    };
    int compared = 0;
    for (auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (bool clipped : { false, true })
            for (const auto& [name, points] : graphs())
                for (float width : { 0.9f, 1.3f, 3.4f })
                {
                    directraster::GradientScratch scratch;
                    // createCopy gives the second image its own pixels; drawing into one must not
                    // reach the other.
                    auto atOnce = backdrop (format), ahead = atOnce.createCopy();
                    bool drawn = false;
                    {
                        juce::Graphics g (atOnce);
                        if (clipped)
                            g.reduceClipRegion (clip);
                        g.setOrigin ({ 7, 4 });
                        drawn = directraster::strokeGentleGraph (g, points.data(), (int) points.size(), width, grey, scratch);
                    }
                    juce::Graphics g (ahead);
                    if (clipped)
                        g.reduceClipRegion (clip);
                    g.setOrigin ({ 7, 4 });
                    juce::Rectangle<int> bounds;
                    juce::Point<int> offset;
                    // Reads the clip bounds and origin the levels have to be made for, so it must
                    // follow the clip and origin calls above.
                    ASSERT_TRUE (directraster::gentleFrame (g, bounds, offset));
                    directraster::GentleCoverage made;
                    // Building takes no graphics context, only plain values. It has to decline
                    // exactly the strokes that strokeGentleGraph declines, and drawing from a
                    // declined build must then report false as well.
                    EXPECT_EQ (directraster::buildGentleStroke (points.data(), (int) points.size(), width, bounds, offset, made),
                               drawn)
                        << name << " " << width;
                    EXPECT_EQ (directraster::drawGentleStroke (g, made, grey, scratch), drawn) << name << " " << width;
                    const juce::Image::BitmapData a (atOnce, juce::Image::BitmapData::readOnly),
                        b (ahead, juce::Image::BitmapData::readOnly);
                    int differing = 0;
                    for (int y = 0; y < 130; ++y)
                        differing
                            += std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (200 * a.pixelStride)) != 0;
                    EXPECT_EQ (differing, 0) << name << " " << width << (clipped ? " clipped" : "") << " format " << (int) format;
                    // Counts the combinations really drawn, out of 2 x 2 x 4 x 3 = 48, so that the
                    // test can't pass by declining everything.
                    compared += drawn;
                }
    EXPECT_GE (compared, 18);   // the steep line is left to the renderer

    // Made for the whole image, drawn under a clip or a shifted origin: nothing drawn.
    const auto points = graphs()[1].second;
    directraster::GentleCoverage made;
    ASSERT_TRUE (directraster::buildGentleStroke (points.data(), (int) points.size(), 1.3f, { 0, 0, 200, 130 }, {}, made));
    directraster::GradientScratch scratch;
    auto image = clear();
    {
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        EXPECT_FALSE (directraster::drawGentleStroke (g, made, white(), scratch));
    }
    {
        juce::Graphics g (image);
        // One pixel of shift is enough for the levels to be refused.
        g.setOrigin ({ 1, 0 });
        EXPECT_FALSE (directraster::drawGentleStroke (g, made, white(), scratch));
    }
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (data.getPixelColour (x, y).getAlpha(), 0) << x << ", " << y;
    {
        juce::Graphics g (image);
        // The same levels still draw once the context matches their bounds and zero offset, so the
        // two refusals must leave them usable.
        EXPECT_TRUE (directraster::drawGentleStroke (g, made, white(), scratch));
    }
    int covered = 0;
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 200; ++x)
            covered += image.getPixelAt (x, y).getAlpha() > 0;
    // The strand spans 180 columns, so this asks for more than one inked pixel a column on
    // average.
    EXPECT_GT (covered, 180);
}
