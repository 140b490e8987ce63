// Drawing straight into the software renderer's pixels: a composited layer has the
// renderer's bytes, the area under a trace is the renderer's within a level or two, other
// contexts are left to the renderer, and the display's 2D paint looks as it did.

#include "DisplayTestSupport.h"
#include "editor/eq_display/DirectRaster.h"
#include "editor/support/EditorHarness.h"

#include <cmath>
#include <random>

using namespace displaytest;

namespace
{
    /** Turns the direct drawing off for its lifetime. */
    struct ThroughTheRenderer
    {
        ThroughTheRenderer() { directraster::enabled = false; }
        ~ThroughTheRenderer() { directraster::enabled = true; }
    };

    juce::Image noise (juce::Image::PixelFormat format, int w, int h, std::mt19937& gen, bool withClear)
    {
        juce::Image image (format, w, h, true, juce::SoftwareImageType());
        std::uniform_int_distribution<int> byte (0, 255), kind (0, 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int k = kind (gen);
                const auto alpha = (juce::uint8) (withClear && k == 0 ? 0 : k == 1 ? 255 : byte (gen));
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) byte (gen), (juce::uint8) byte (gen), (juce::uint8) byte (gen), alpha));
            }
        return image;
    }

    /** The largest difference of any stored byte (premultiplied channels) between two
        images of one size and format. */
    int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        int most = 0;
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            for (int i = 0; i < a.getWidth() * da.pixelStride; ++i)
                most = std::max (most, std::abs ((int) da.getLinePointer (y)[i] - (int) db.getLinePointer (y)[i]));
        return most;
    }

    bool sameBytes (const juce::Image& a, const juce::Image& b) { return largestDifference (a, b) == 0; }

    /** A context's state the tests draw under: an origin and a clip of rectangles. */
    struct Setting
    {
        juce::Point<int> origin;
        juce::RectangleList<int> clip;
    };

    std::vector<Setting> settings()
    {
        juce::RectangleList<int> two ({ 0, 0, 70, 90 });
        two.add ({ 90, 20, 60, 50 });
        juce::RectangleList<int> holed ({ 0, 0, 200, 140 });
        holed.subtract ({ 40, 30, 25, 60 });
        return { { { 0, 0 }, { { -50, -50, 400, 400 } } }, { { 13, -7 }, two }, { { -3, 5 }, holed } };
    }

    void applySetting (juce::Graphics& g, const Setting& s)
    {
        g.reduceClipRegion (s.clip);
        g.setOrigin (s.origin);
    }

    juce::ColourGradient haze (juce::Colour c, float top, float bottom)
    {
        juce::ColourGradient gradient (c.withAlpha (0.36f), 0.0f, top, c.withAlpha (0.0f), 0.0f, bottom, false);
        gradient.addColour (0.35, c.withAlpha (0.36f * 0.12f));
        return gradient;
    }

    /** A trace every 2 px with steep and flat parts, some points under the bottom. */
    std::vector<juce::Point<float>> trace (std::mt19937& gen, float x0, float x1, float bottom)
    {
        std::uniform_real_distribution<float> jump (-30.0f, 30.0f), small (-1.5f, 1.5f), coin (0.0f, 1.0f);
        std::vector<juce::Point<float>> points;
        float y = bottom - 60.0f;
        for (float x = x0; x <= x1; x += 2.0f)
        {
            y += coin (gen) < 0.2f ? jump (gen) : small (gen);
            y = juce::jlimit (2.0f, bottom + 4.0f, y);
            points.push_back ({ x, y });
        }
        return points;
    }

    juce::Path outlineOf (const std::vector<juce::Point<float>>& points, float bottom)
    {
        juce::Path p;
        p.startNewSubPath (points.front().x, bottom);
        for (auto& q : points)
            p.lineTo (q.x, std::min (q.y, bottom));
        p.lineTo (points.back().x, bottom);
        p.closeSubPath();
        return p;
    }
}

TEST (DirectRaster, ABlendedLayerHasTheRenderersBytes)
{
    std::mt19937 gen (11);
    const juce::Rectangle<int> areas[] = { { 0, 0, 160, 120 }, { 7, 3, 41, 77 }, { 150, 100, 30, 30 } };
    for (auto destFormat : { juce::Image::ARGB, juce::Image::RGB })
        for (auto sourceFormat : { juce::Image::ARGB, juce::Image::RGB })
            for (const auto& s : settings())
                for (const auto& area : areas)
                {
                    SCOPED_TRACE (juce::String (destFormat) + " " + juce::String (sourceFormat) + " " + s.origin.toString() + " " + area.toString());
                    const auto source = noise (sourceFormat, 160, 120, gen, true);
                    const auto backdrop = noise (destFormat, 200, 140, gen, false);
                    auto expected = backdrop.createCopy(), actual = backdrop.createCopy();
                    {
                        juce::Graphics g (expected);
                        applySetting (g, s);
                        g.drawImageAt (source.getClippedImage (area), area.getX(), area.getY());
                    }
                    {
                        juce::Graphics g (actual);
                        applySetting (g, s);
                        ASSERT_TRUE (directraster::blendImage (g, source, area));
                    }
                    EXPECT_TRUE (sameBytes (expected, actual));
                }
}

TEST (DirectRaster, ALinearGradientFillHasTheRenderersBytes)
{
    std::mt19937 gen (5);
    auto cases = settings();
    juce::Path round;
    round.addEllipse (20.0f, 10.0f, 150.0f, 110.0f);
    for (auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (size_t k = 0; k <= cases.size(); ++k)
            for (float bottom : { 120.0f, 97.4f })
            {
                SCOPED_TRACE (juce::String (format) + " case " + juce::String ((int) k) + " " + juce::String (bottom));
                const auto points = trace (gen, 10.0f, 176.0f, bottom);
                const auto outline = outlineOf (points, bottom);
                // The haze under a trace, and a gradient lying the other way up past the shape.
                juce::ColourGradient upwards (juce::Colours::white.withAlpha (0.0f), 0.0f, bottom + 20.0f,
                                              juce::Colour (0xc0ff8020), 0.0f, 30.0f, false);
                // Along x with many stops (a width strand's), and slanted.
                juce::ColourGradient along (juce::Colour (0x3080ff80), 12.5f, 0.0f, juce::Colour (0xe0ffffff), 171.0f, 0.0f, false);
                for (int stop = 1; stop < 40; ++stop)
                    along.addColour (stop / 40.0, juce::Colour::fromHSV ((float) stop / 40.0f, 0.5f, 1.0f, (float) (stop % 4 + 1) / 4.0f));
                const juce::ColourGradient slanted (juce::Colour (0xa0ff2040), 20.0f, 10.0f, juce::Colour (0x2020ffff), 150.0f, 120.0f, false);
                for (const auto& gradient : { haze (juce::Colour (0xff40c8f0), 10.0f, bottom), upwards, along, slanted })
                {
                    const auto backdrop = noise (format, 200, 140, gen, false);
                    auto expected = backdrop.createCopy(), actual = backdrop.createCopy();
                    auto prepare = [&] (juce::Graphics& g)
                    {
                        if (k < cases.size())
                            applySetting (g, cases[k]);
                        else
                            g.reduceClipRegion (round);       // a clip that is not rectangles
                    };
                    {
                        juce::Graphics g (expected);
                        prepare (g);
                        g.setGradientFill (gradient);
                        g.fillPath (outline);
                    }
                    {
                        juce::Graphics g (actual);
                        prepare (g);
                        g.setOpacity (0.3f);                  // the fill's own opacity is full
                        directraster::GradientScratch scratch;
                        ASSERT_TRUE (directraster::fillWithGradient (g, outline, gradient, scratch));
                    }
                    EXPECT_TRUE (sameBytes (expected, actual));
                }
            }
}

// A gradient lying flat takes each column's colour from the renderer's table without the
// table being made in full: its runs worked out stop by stop must give the same entries where
// stops share a position, where there are more stops than entries (runs of no entries), where
// the gradient runs right to left, and where it reaches far past the image.
TEST (DirectRaster, AFlatGradientsColumnsAreTheRenderersTableEntries)
{
    std::mt19937 gen (17);
    const auto points = trace (gen, 4.0f, 196.0f, 120.0f);
    const auto outline = outlineOf (points, 120.0f);
    auto stopped = [] (juce::ColourGradient gradient, std::initializer_list<double> at)
    {
        int n = 0;
        for (double p : at)
            gradient.addColour (p, juce::Colour::fromHSV ((float) (++n) / 7.0f, 0.7f, 1.0f, (float) (n % 3 + 1) / 3.0f));
        return gradient;
    };
    const juce::Colour a (0x40ff2080), b (0xf020ffc0);
    juce::ColourGradient crowded (a, 60.0f, 0.0f, b, 62.0f, 0.0f, false);   // 2 px: few entries for many stops
    for (int stop = 1; stop < 30; ++stop)
        crowded.addColour (stop / 30.0, juce::Colour::fromHSV ((float) stop / 30.0f, 0.6f, 1.0f, 0.8f));
    const juce::ColourGradient cases[] = {
        stopped (juce::ColourGradient (a, 10.0f, 0.0f, b, 190.0f, 0.0f, false), { 0.25, 0.25, 0.5, 0.5, 0.75 }),
        stopped (juce::ColourGradient (a, 185.0f, 0.0f, b, 15.0f, 0.0f, false), { 0.1, 0.6, 0.6, 0.9 }),   // right to left
        stopped (juce::ColourGradient (a, -900.0f, 0.0f, b, 1300.0f, 0.0f, false), { 0.45, 0.5, 0.55 }),   // far past the image
        crowded,
        juce::ColourGradient (a, 70.3f, 0.0f, b, 130.8f, 0.0f, false),   // two stops
    };
    for (auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (size_t c = 0; c < std::size (cases); ++c)
        {
            SCOPED_TRACE (juce::String (format) + " gradient " + juce::String ((int) c));
            const auto backdrop = noise (format, 200, 140, gen, false);
            auto expected = backdrop.createCopy(), actual = backdrop.createCopy();
            {
                juce::Graphics g (expected);
                g.setGradientFill (cases[c]);
                g.fillPath (outline);
            }
            {
                juce::Graphics g (actual);
                directraster::GradientScratch scratch;
                ASSERT_TRUE (directraster::fillWithGradient (g, outline, cases[c], scratch));
            }
            EXPECT_TRUE (sameBytes (expected, actual));
        }
}

// A coverage made ahead (on another thread, for the clip the fill was expected to meet) is
// taken only where the fill meets that clip and offset; anywhere else the fill builds its
// own and keeps the renderer's bytes. A coverage of another shape shows which one was used.
TEST (DirectRaster, ACoverageMadeAheadIsTakenOnlyUnderItsClip)
{
    std::mt19937 gen (29);
    const auto points = trace (gen, 10.0f, 176.0f, 120.0f);
    const auto outline = outlineOf (points, 120.0f);
    const auto other = []
    {
        juce::Path p;
        p.addEllipse (30.0f, 20.0f, 120.0f, 90.0f);
        return p;
    }();
    const auto gradient = haze (juce::Colour (0xff40c8f0), 10.0f, 120.0f);
    const juce::Rectangle<int> madeClip (0, 0, 190, 130);
    struct Case
    {
        const char* name;
        juce::Rectangle<int> clip;
        juce::Point<int> origin;
        bool takesMade;
    };
    const Case cases[] = {
        { "the clip it was made for", madeClip, { 0, 0 }, true },
        { "a narrower clip", { 0, 0, 120, 130 }, { 0, 0 }, false },
        { "a lower clip", { 0, 10, 190, 120 }, { 0, 0 }, false },
        { "another origin", madeClip, { 3, 2 }, false },
    };
    for (auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (const auto& c : cases)
            for (const auto* madeOf : { &outline, &other })
            {
                SCOPED_TRACE (juce::String (format) + " " + c.name + (madeOf == &other ? " (made of another shape)" : ""));
                const auto backdrop = noise (format, 200, 140, gen, false);
                PathCoverage made;
                {
                    juce::Image scratchImage (format, 200, 140, true);
                    juce::Graphics g (scratchImage);
                    g.reduceClipRegion (madeClip);
                    juce::Rectangle<int> bounds;
                    juce::Point<int> offset;
                    ASSERT_TRUE (directraster::coverageFrame (g, bounds, offset));
                    made.build (bounds, *madeOf, juce::AffineTransform::translation (offset));
                }
                auto expected = backdrop.createCopy(), actual = backdrop.createCopy();
                auto prepare = [&] (juce::Graphics& g)
                {
                    g.reduceClipRegion (c.clip);
                    g.setOrigin (c.origin);
                };
                {
                    juce::Graphics g (expected);
                    prepare (g);
                    g.setGradientFill (gradient);
                    g.fillPath (c.takesMade ? *madeOf : outline);
                }
                {
                    juce::Graphics g (actual);
                    prepare (g);
                    directraster::GradientScratch scratch;
                    ASSERT_TRUE (directraster::fillWithGradient (g, outline, gradient, scratch, &made));
                }
                EXPECT_TRUE (sameBytes (expected, actual));
            }
}

TEST (DirectRaster, OtherContextsAreLeftToTheRenderer)
{
    std::mt19937 gen (3);
    const auto source = noise (juce::Image::ARGB, 60, 40, gen, true);
    const auto outline = outlineOf (trace (gen, 10.0f, 50.0f, 38.0f), 38.0f);
    const auto gradient = haze (juce::Colours::orange, 0.0f, 38.0f);
    const juce::ColourGradient round (juce::Colours::red, 30.0f, 20.0f, juce::Colours::blue, 60.0f, 20.0f, true);
    directraster::GradientScratch scratch;

    struct Case
    {
        const char* name;
        void (*prepare) (juce::Graphics&);
        bool blends, fills;
    };
    const Case cases[] = {
        { "scaled", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (2.0f)); }, false, false },
        { "rounded clip", [] (juce::Graphics& g) { juce::Path p; p.addEllipse (0, 0, 60, 40); g.reduceClipRegion (p); }, false, true },
        { "half opacity", [] (juce::Graphics& g) { g.setOpacity (0.5f); }, false, true },
        { "plain", [] (juce::Graphics&) {}, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto blank = noise (juce::Image::ARGB, 60, 40, gen, false);
        auto image = blank.createCopy();
        juce::Graphics g (image);
        c.prepare (g);
        EXPECT_EQ (directraster::blendImage (g, source, source.getBounds()), c.blends);
        EXPECT_FALSE (directraster::fillWithGradient (g, outline, round, scratch));
        if (! c.blends)
        {
            EXPECT_TRUE (sameBytes (image, blank));
        }
        EXPECT_EQ (directraster::fillWithGradient (g, outline, gradient, scratch), c.fills);
    }
    // Turned off, nothing is drawn directly.
    ThroughTheRenderer off;
    juce::Image image (juce::Image::ARGB, 60, 40, true);
    juce::Graphics g (image);
    EXPECT_FALSE (directraster::blendImage (g, source, source.getBounds()));
    EXPECT_FALSE (directraster::fillWithGradient (g, outline, gradient, scratch));
}

// The 2D paint at 980 x 460 in the Mid / Side view with a moving spectrum in both lanes,
// 24 bands and a selected band: drawn directly (and the filled spectrum four columns at a
// time) and through the renderer one pixel at a time, every frame has the same bytes.
TEST (DirectRaster, TheDisplaysPaintLooksAsThroughTheRenderer)
{
    Rig rig (48000.0);
    rig.processor->specColA.store (0xff3fa7e0u);      // a colour whose channels all differ
    auto& d = *rig.display;
    d.setView (1);
    for (int b = 0; b < 24; ++b)
        addBand (*rig.processor, b, b % 6 == 5 ? 3 : b % 5, 40.0f * std::pow (1.3f, (float) b), (float) (b % 7) - 3.0f,
                 0.7f + 0.1f * (float) b, 1, b % 2 == 0 ? 3 : 4);
    d.model().selectedBand = 4;
    double t = 1000.0;
    for (int i = 0; i < 100; ++i)
        d.tick (t += 16.7);

    int most = 0;
    for (int frame = 0; frame < 6; ++frame)
    {
        for (int lane = 0; lane < 2; ++lane)
        {
            auto& level = d.analyser().levelDb[(size_t) lane];
            for (size_t k = 0; k < level.size(); ++k)
                level[k] = -45.0f - 4.5f * std::log2 (std::max ((float) k, 1.0f) / 40.0f)
                           + 6.0f * (float) std::sin ((double) k * 0.05 + 0.7 * frame + lane);
            d.analyser().peakDb[(size_t) lane] = level;
            for (auto& v : d.analyser().peakDb[(size_t) lane])
                v += 4.0f;
        }
        d.analyser().laneSilent = { false, false };
        const auto direct = editortest::renderEntire (d);
        juce::Image through;
        {
            ThroughTheRenderer off;
            through = editortest::renderEntire (d);
        }
        const int difference = largestDifference (direct, through);
        EXPECT_EQ (difference, 0) << "frame " << frame;
        most = std::max (most, difference);
    }
    RecordProperty ("largestDifference", most);
}

// The live lines' glow strokes are outlined and covered on a pool thread while the shapes
// under them are drawn: every frame of a moving spectrum in both lanes has the bytes of the
// strokes made in the paint itself (none is a frame behind).
TEST (DirectRaster, GlowStrokesMadeOnThePoolLookAsMadeInThePaint)
{
    Rig rig (48000.0);
    auto& d = *rig.display;
    d.setView (1);
    for (int b = 0; b < 6; ++b)
        addBand (*rig.processor, b, b % 5, 60.0f * std::pow (2.0f, (float) b), (float) (b % 3) - 1.0f, 1.0f, 1,
                 b % 2 == 0 ? 3 : 4);
    double t = 1000.0;
    for (int i = 0; i < 60; ++i)
        d.tick (t += 16.7);
    for (int frame = 0; frame < 4; ++frame)
    {
        for (int lane = 0; lane < 2; ++lane)
        {
            auto& level = d.analyser().levelDb[(size_t) lane];
            for (size_t k = 0; k < level.size(); ++k)
                level[k] = -40.0f - 4.0f * std::log2 (std::max ((float) k, 1.0f) / 40.0f)
                           + 9.0f * (float) std::sin ((double) k * 0.07 + 1.3 * frame + lane);
            d.analyser().peakDb[(size_t) lane] = level;
        }
        d.analyser().laneSilent = { false, false };
        d.painter().glowStrokesOnPool = true;
        const auto onPool = editortest::renderEntire (d);
        d.painter().glowStrokesOnPool = false;
        const auto inPaint = editortest::renderEntire (d);
        EXPECT_EQ (largestDifference (onPool, inPaint), 0) << "frame " << frame;
    }
    d.painter().glowStrokesOnPool = true;
}

// The held peaks' fills are covered on the pool with the glow strokes: with peaks that move
// apart from the live level, every frame has the bytes of fills covered in the paint itself,
// the whole display and a part of it (a clip of its own).
TEST (DirectRaster, PeakFillsCoveredOnThePoolLookAsCoveredInThePaint)
{
    Rig rig (48000.0);
    auto& d = *rig.display;
    d.setView (1);
    for (int b = 0; b < 4; ++b)
        addBand (*rig.processor, b, b % 5, 90.0f * std::pow (2.5f, (float) b), (float) (b % 3) - 1.0f, 1.0f, 1, 3);
    double t = 1000.0;
    for (int i = 0; i < 60; ++i)
        d.tick (t += 16.7);
    auto renderPart = [&d]
    {
        juce::Image image (juce::Image::ARGB, d.getWidth(), d.getHeight(), true);
        juce::Graphics g (image);
        g.reduceClipRegion (d.getWidth() / 5, d.getHeight() / 6, d.getWidth() / 2, d.getHeight() / 2);
        d.paintEntireComponent (g, true);
        return image;
    };
    for (int frame = 0; frame < 4; ++frame)
    {
        for (int lane = 0; lane < 2; ++lane)
        {
            auto& level = d.analyser().levelDb[(size_t) lane];
            auto& peak = d.analyser().peakDb[(size_t) lane];
            for (size_t k = 0; k < level.size(); ++k)
            {
                const float tilt = -40.0f - 4.0f * std::log2 (std::max ((float) k, 1.0f) / 40.0f);
                level[k] = tilt + 9.0f * (float) std::sin ((double) k * 0.07 + 1.3 * frame + lane);
                peak[k] = tilt + 10.0f + 6.0f * (float) std::sin ((double) k * 0.031 - 0.7 * frame + lane);
            }
        }
        d.analyser().laneSilent = { false, false };
        for (bool part : { false, true })
        {
            d.painter().glowStrokesOnPool = true;
            const auto onPool = part ? renderPart() : editortest::renderEntire (d);
            d.painter().glowStrokesOnPool = false;
            const auto inPaint = part ? renderPart() : editortest::renderEntire (d);
            EXPECT_EQ (largestDifference (onPool, inPaint), 0) << "frame " << frame << (part ? " part" : "");
        }
    }
    d.painter().glowStrokesOnPool = true;
}

// The filled spectrum is drawn into the analyser layer on the pool while the backdrop is
// drawn, each lane of the Mid / Side view in a job of its own: with a spectrum that moves
// from frame to frame, in both views, at both pixel scales, the whole display and a part
// of it, every paint has the bytes of the shapes drawn in the paint itself (none is a frame
// behind, and each paint clears what the one before drew).
TEST (DirectRaster, SpectrumShapesDrawnOnThePoolLookAsDrawnInThePaint)
{
    struct Case
    {
        int view;
        float scale;
        bool part;
    };
    const Case cases[] = { { 1, 1.0f, false }, { 1, 1.0f, true }, { 1, 2.0f, false }, { 0, 1.0f, false }, { 0, 2.0f, true } };
    for (const auto& c : cases)
    {
        Rig rig (48000.0);
        auto& d = *rig.display;
        d.setView (c.view);
        for (int b = 0; b < 4; ++b)
            addBand (*rig.processor, b, b % 5, 90.0f * std::pow (2.5f, (float) b), (float) (b % 3) - 1.0f, 1.0f, 1,
                     b % 2 == 0 ? 3 : 4);
        d.model().selectedBand = 2;
        double t = 1000.0;
        for (int i = 0; i < 60; ++i)
            d.tick (t += 16.7);
        auto render = [&d, &c]
        {
            if (! c.part)
                return editortest::renderEntire (d, c.scale);
            juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) d.getWidth() * c.scale),
                               juce::roundToInt ((float) d.getHeight() * c.scale), true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            g.reduceClipRegion (d.getWidth() / 5, d.getHeight() / 6, d.getWidth() / 2, d.getHeight() / 2);
            d.paintEntireComponent (g, true);
            return image;
        };
        const juce::String name
            = juce::String ("view ") + juce::String (c.view) + " scale " + juce::String (c.scale) + (c.part ? " part" : "");
        for (int frame = 0; frame < 4; ++frame)
        {
            for (int lane = 0; lane < 2; ++lane)
            {
                auto& level = d.analyser().levelDb[(size_t) lane];
                for (size_t k = 0; k < level.size(); ++k)
                    level[k] = -38.0f - 4.0f * std::log2 (std::max ((float) k, 1.0f) / 40.0f)
                               + 11.0f * (float) std::sin ((double) k * 0.05 + 1.1 * frame + 2.0 * lane);
                d.analyser().peakDb[(size_t) lane] = level;
            }
            d.analyser().laneSilent = { false, false };
            d.painter().spectrumShapesOnPool = true;
            const auto onPool = render();
            d.painter().spectrumShapesOnPool = false;
            const auto inPaint = render();
            EXPECT_EQ (largestDifference (onPool, inPaint), 0) << name << ", frame " << frame;
            EXPECT_TRUE (d.painter().analyserDrawn.getHeight() > 20) << name << ": the shapes drew";
        }
        d.painter().spectrumShapesOnPool = true;
    }
}

TEST (DirectRaster, ASolidFillHasTheRenderersBytes)
{
    std::mt19937 gen (17);
    auto cases = settings();
    juce::Path round;
    round.addEllipse (20.0f, 10.0f, 150.0f, 110.0f);
    juce::Path rounded, ring;
    rounded.addRoundedRectangle (juce::Rectangle<float> (10.0f, 12.5f, 150.0f, 90.0f), 4.0f);
    juce::PathStrokeType (1.0f).createStrokedPath (ring, rounded);
    const juce::Colour colours[] = { juce::Colour (0x09ff8040), juce::Colour (0x38102030), juce::Colour (0xff20c0ff) };
    for (auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (size_t k = 0; k <= cases.size(); ++k)
            for (const auto& colour : colours)
                for (const auto* shape : { &rounded, &ring })
                {
                    SCOPED_TRACE (juce::String (format) + " case " + juce::String ((int) k) + " " + colour.toString());
                    const auto backdrop = noise (format, 200, 140, gen, false);
                    auto expected = backdrop.createCopy(), actual = backdrop.createCopy();
                    auto prepare = [&] (juce::Graphics& g)
                    {
                        if (k < cases.size())
                            applySetting (g, cases[k]);
                        else
                            g.reduceClipRegion (round);
                        g.setColour (colour);
                    };
                    const juce::Rectangle<float> whole (12.0f, 8.0f, 150.0f, 100.0f), part (12.0f, 8.5f, 150.0f, 100.0f);
                    {
                        juce::Graphics g (expected);
                        prepare (g);
                        g.fillPath (*shape);
                        g.fillRect (whole);
                        g.fillRect (part);
                    }
                    {
                        juce::Graphics g (actual);
                        prepare (g);
                        ASSERT_TRUE (directraster::fillPath (g, *shape));
                        // A rectangle on whole pixels goes straight in (where the clip is
                        // rectangles); one on half pixels is the renderer's.
                        if (! directraster::fillRectangle (g, whole))
                        {
                            EXPECT_EQ (k, cases.size());
                            g.fillRect (whole);
                        }
                        EXPECT_FALSE (directraster::fillRectangle (g, part));
                        g.fillRect (part);
                    }
                    EXPECT_TRUE (sameBytes (expected, actual));
                }
}
