// The focus band's haze on the analyser and the gradient of the brighter spectrum line:
// the weight by shape, the region's width by Q, transparency while nothing is under the
// band, where the haze may reach, the blur of a tall analyser and the gradient without a
// focus band; the haze rendered on the glow's pool beside the paint.

#include "DisplayTestSupport.h"
#include "editor/eq_display/DirectRaster.h"
#include "editor/look/SharedDrawing.h"
#include "editor/support/EditorHarness.h"
#include "tests/editor/support/ImageCompare.h"

#include <cmath>
#include <random>

using namespace displaytest;
using editortest::differingPixels;

namespace
{
    double focusClock = 9000.0;

    void settle (EqDisplay& d, int frames = 100)
    {
        for (int i = 0; i < frames; ++i)
            d.tick (focusClock += 16.7);
    }

    /** A flat spectrum as a steady noise leaves it, in both lanes. */
    void feedSpectrum (EqDisplay& d, float db)
    {
        for (int lane = 0; lane < 2; ++lane)
        {
            d.analyser().levelDb[(size_t) lane].fill (db);
            d.analyser().laneSilent[(size_t) lane] = false;
        }
    }

    /** A band focused at full strength. */
    void focus (Rig& rig, int type, float hz, float q)
    {
        addBand (*rig.processor, 0, type, hz, 6.0f, q);
        rig.display->model().selectedBand = 0;
        settle (*rig.display);
        auto& a = rig.display->animation();
        ASSERT_EQ (a.focusBand, 0);
        a.focusFade = 1.0f;
        a.selectedBandActivity = 1.0f;
        rig.display->focusGlow().clock = [] { return 3.0; };
    }

    float alphaAt (const juce::ColourGradient& g, double p) { return g.getColourAtPosition (p).getFloatAlpha(); }

    /** A band in focus over a flat spectrum, the shimmer's clock held at `seconds`. */
    struct SteppedGlow
    {
        SteppedGlow (float hz, float q, float db)
        {
            focus (rig, 0, hz, q);
            feedSpectrum (*rig.display, db);
            glow().clock = [this] { return seconds; };
        }

        FocusGlow& glow() { return rig.display->focusGlow(); }

        /** The haze drawn over a clear image (started first for an analyser ending at
            startBottom when one is given). */
        juce::Image draw (float startBottom = 0.0f)
        {
            juce::Image target (juce::Image::ARGB, 980, 460, true);
            juce::Graphics g (target);
            if (startBottom > 0.0f)
                glow().startFocusGlow (startBottom, 428.0f, 22050.0f);
            glow().drawFocusGlow (g, 438.0f, 428.0f, 22050.0f);
            return target;
        }

        /** The whole display painted. */
        juce::Image paint()
        {
            juce::Image target (juce::Image::ARGB, 980, 460, true);
            juce::Graphics g (target);
            rig.display->paintEntireComponent (g, true);
            return target;
        }

        Rig rig;
        double seconds = 3.0;
    };
}

TEST (FocusGlow, WeightsByShape)
{
    // 500 Hz sits half way along the plot, on a stop of the gradient; Q 5.76 makes the
    // region 1/24 wide, so one spread away is a stop as well.
    struct Case { int type; double at; float weight; };
    const Case cases[] = { { 1, 0.5, 0.5f }, { 3, 0.5, 0.5f }, { 2, 0.5, 0.5f }, { 4, 0.5, 0.5f },
                           { 0, 0.5 + 1.0 / 24.0, std::exp (-0.5f) }, { 5, 0.5 - 1.0 / 24.0, std::exp (-0.5f) },
                           { 0, 0.5, 1.0f } };
    for (auto c : cases)
    {
        Rig rig;
        focus (rig, c.type, 500.0f, 5.76f);
        int type = -1;
        float centre = 0.0f, spread = 0.0f;
        ASSERT_TRUE (rig.display->focusGlow().focusBandRegion (type, centre, spread));
        EXPECT_NEAR (centre, 0.5f, 1.0e-4f);
        const auto g = rig.display->focusGlow().focusGradient (0.0f, 1.0f, 1.0f);
        EXPECT_NEAR (alphaAt (g, c.at), c.weight, 1.0f / 255.0f + 1.0e-3f) << c.type;
    }

    // Cuts light one side of the node: a low cut left of it, a high cut right of it.
    Rig low;
    focus (low, 3, 500.0f, 1.0f);
    const auto lg = low.display->focusGlow().focusGradient (0.0f, 1.0f, 1.0f);
    EXPECT_GT (alphaAt (lg, 0.1), 0.95f);
    EXPECT_LT (alphaAt (lg, 0.9), 0.05f);
    Rig high;
    focus (high, 4, 500.0f, 1.0f);
    const auto hg = high.display->focusGlow().focusGradient (0.0f, 1.0f, 1.0f);
    EXPECT_LT (alphaAt (hg, 0.1), 0.05f);
    EXPECT_GT (alphaAt (hg, 0.9), 0.95f);
}

TEST (FocusGlow, SpreadFollowsQ)
{
    const std::pair<float, float> cases[] = { { 1.0f, 0.1f }, { 0.2f, 0.2f }, { 0.05f, 0.2f }, { 40.0f, 0.035f }, { 4.0f, 0.05f } };
    for (auto [q, spread] : cases)
        EXPECT_NEAR (FocusGlow::spreadForQ (q), spread, 1.0e-6f) << q;

    // A shape without Q takes the width of Q 1.
    Rig rig;
    focus (rig, 8, 1000.0f, 9.0f);
    int type = -1;
    float centre = 0.0f, spread = 0.0f;
    ASSERT_TRUE (rig.display->focusGlow().focusBandRegion (type, centre, spread));
    EXPECT_EQ (type, 8);
    EXPECT_NEAR (spread, 0.1f, 1.0e-6f);
}

TEST (FocusGlow, TransparentUntilTheBandHasSignalAndFade)
{
    Rig rig;
    focus (rig, 0, 1000.0f, 1.0f);
    auto& d = *rig.display;
    feedSpectrum (d, -40.0f);
    auto& a = d.animation();
    auto maxAlpha = [&d]
    {
        juce::Image target (juce::Image::ARGB, 980, 460, true);
        juce::Graphics g (target);
        d.focusGlow().drawFocusGlow (g, 438.0f, 428.0f, 22050.0f);
        int best = 0;
        const auto& image = d.focusGlow().image;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = std::max (best, (int) image.getPixelAt (x, y).getAlpha());
        return best;
    };
    EXPECT_GT (maxAlpha(), 20);
    a.focusFade = 0.0f;
    EXPECT_EQ (maxAlpha(), 0);
    a.focusFade = 1.0f;
    a.selectedBandActivity = 0.0f;
    EXPECT_EQ (maxAlpha(), 0);
}

TEST (FocusGlow, DrawnHazeIsTheHalfResolutionImageStretchedSmoothly)
{
    // The haze reaches the display as a smooth stretch of its half-resolution image, and
    // nothing of an earlier, wider haze is left around a narrower one.
    Rig rig;
    focus (rig, 1, 1000.0f, 1.0f);   // a low shelf: a haze over the whole low end
    auto& d = *rig.display;
    feedSpectrum (d, -40.0f);
    auto& glow = d.focusGlow();
    {
        juce::Image wide (juce::Image::ARGB, 980, 460, true);
        juce::Graphics g (wide);
        glow.drawFocusGlow (g, 438.0f, 428.0f, 22050.0f);
    }
    addBand (*rig.processor, 0, 0, 1000.0f, 6.0f, 8.0f);   // now a narrow Bell
    settle (d);
    d.animation().focusFade = 1.0f;
    d.animation().selectedBandActivity = 1.0f;

    juce::Image drawn (juce::Image::ARGB, 980, 460, true), stretched (juce::Image::ARGB, 980, 460, true);
    {
        juce::Graphics g (drawn);
        glow.drawFocusGlow (g, 438.0f, 428.0f, 22050.0f);
    }
    {
        juce::Graphics g (stretched);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImage (glow.image, juce::Rectangle<float> (0.0f, 0.0f, 980.0f, 460.0f), juce::RectanglePlacement::stretchToFit);
    }
    int worst = 0, shown = 0;
    for (int y = 0; y < 460; ++y)
        for (int x = 0; x < 980; ++x)
        {
            // Premultiplied, as the pixels are kept and blended.
            const auto a = drawn.getPixelAt (x, y).getPixelARGB(), b = stretched.getPixelAt (x, y).getPixelARGB();
            worst = std::max ({ worst, std::abs ((int) a.getAlpha() - (int) b.getAlpha()), std::abs ((int) a.getRed() - (int) b.getRed()),
                                std::abs ((int) a.getGreen() - (int) b.getGreen()), std::abs ((int) a.getBlue() - (int) b.getBlue()) });
            shown += a.getAlpha() > 8 ? 1 : 0;
        }
    EXPECT_LE (worst, 3);
    EXPECT_GT (shown, 2000);
    // A Bell at 1 kHz leaves the low end clear.
    EXPECT_EQ (drawn.getPixelAt (60, 300).getAlpha(), 0);
}

TEST (FocusGlow, RowWiseBlurGivesTheSharedBlursValues)
{
    // The haze's own blur must leave exactly what the shared box blur leaves, at the
    // edges too, for odd sizes and radii larger than the picture.
    std::mt19937 gen (5);
    std::uniform_real_distribution<float> dist (0.0f, 1.0f);
    const struct { int w, h, radius; } cases[] = { { 49, 23, 6 }, { 8, 8, 12 }, { 490, 230, 14 }, { 1, 17, 3 } };
    for (const auto& c : cases)
    {
        std::vector<float> a ((size_t) (c.w * c.h)), scratch (a.size()), sums;
        for (auto& v : a)
            v = dist (gen) < 0.7f ? 0.0f : dist (gen);
        auto b = a;
        boxBlurRows (a.data(), scratch.data(), c.w, c.h, c.radius);
        FocusGlow::blurHaze (b.data(), scratch.data(), sums, c.w, c.h, c.radius);
        EXPECT_EQ (a, b) << c.w << " x " << c.h << " r " << c.radius;
    }
}

TEST (FocusGlow, UnchangedInputsDrawTheLastHazeAgain)
{
    SteppedGlow t (1000.0f, 1.0f, -40.0f);
    auto& glow = t.glow();
    const auto first = t.draw();
    const int renders = glow.hazeRenders;
    EXPECT_EQ (differingPixels (t.draw(), first), 0);
    EXPECT_EQ (glow.hazeRenders, renders);

    // The shimmer moving on, the spectrum under the band and the fade each make a new haze.
    t.seconds = 3.4;
    EXPECT_GT (differingPixels (t.draw(), first), 0);
    EXPECT_EQ (glow.hazeRenders, renders + 1);
    feedSpectrum (*t.rig.display, -30.0f);
    t.draw();
    EXPECT_EQ (glow.hazeRenders, renders + 2);
    t.rig.display->animation().focusFade = 0.5f;
    t.draw();
    EXPECT_EQ (glow.hazeRenders, renders + 3);
}

TEST (FocusGlow, HazeStaysOverThePlotAndAboveTheAnalyserBottom)
{
    for (int type : { 3, 4, 0 })
    {
        Rig rig;
        focus (rig, type, type == 3 ? 40.0f : type == 4 ? 15000.0f : 1000.0f, 1.0f);
        auto& d = *rig.display;
        feedSpectrum (d, -20.0f);
        const float bottom = 300.0f;
        ASSERT_TRUE (d.focusGlow().accumulateHaze (bottom, 290.0f, 22050.0f));
        const auto& buffer = d.focusGlow().buffer;
        const int iw = d.focusGlow().image.getWidth(), ih = d.focusGlow().image.getHeight();
        float inside = 0.0f;
        for (int r = 0; r < ih; ++r)
            for (int k = 0; k < iw; ++k)
            {
                const float v = buffer[(size_t) (r * iw + k)];
                const float x = 2.0f * (float) k + 1.0f;
                if (x < 10.0f || x > 980.0f - 114.0f || r > (int) std::floor (bottom / 2.0f))
                    ASSERT_EQ (v, 0.0f) << type << " " << k << " " << r;
                else
                    inside += v;
            }
        EXPECT_GT (inside, 1.0f) << type;
    }
}

TEST (FocusGlow, TallAnalyserBlursWider)
{
    Rig rig;
    focus (rig, 0, 1000.0f, 1.0f);
    auto& d = *rig.display;
    juce::Image target (juce::Image::ARGB, 980, 460, true);
    juce::Graphics g (target);
    const std::pair<float, int> cases[] = { { 368.0f, 12 }, { 184.0f, 6 }, { 100.0f, 5 } };
    for (auto [height, radius] : cases)
    {
        d.focusGlow().drawFocusGlow (g, 400.0f, height, 22050.0f);
        EXPECT_EQ (d.focusGlow().blurRadius, radius) << height;
    }
}

TEST (FocusGlow, GradientWithoutFocusBandCentresOnThePlotsLeftEdge)
{
    Rig rig;
    auto& d = *rig.display;
    settle (d, 2);
    ASSERT_EQ (d.animation().focusBand, -1);
    const auto g = d.focusGlow().focusGradient (0.0f, 1.0f, 1.0f);
    EXPECT_EQ (g.getNumColours(), 49);
    EXPECT_EQ (g.point1, juce::Point<float> (10.0f, 0.0f));
    EXPECT_EQ (g.point2, juce::Point<float> (980.0f - 114.0f, 0.0f));
    EXPECT_FLOAT_EQ (alphaAt (g, 0.0), 1.0f);
    for (int k = 1; k < 49; ++k)
        EXPECT_LT (g.getColour (k).getAlpha(), g.getColour (k - 1).getAlpha() + 1) << k;
    EXPECT_EQ (g.getColour (48).getAlpha(), 0);

    // Nothing is drawn without a focus band.
    juce::Image target (juce::Image::ARGB, 980, 460, true);
    juce::Graphics gc (target);
    d.focusGlow().drawFocusGlow (gc, 438.0f, 428.0f, 22050.0f);
    EXPECT_FALSE (d.focusGlow().image.isValid());
}

TEST (FocusGlow, HazeBlendedIntoTheTargetEqualsTheStretchedImageDrawn)
{
    // Where it can, the haze is blended straight into the renderer's pixels; anywhere
    // else (here: a clip made from a path) the stretched full-size image is drawn. Both
    // must leave the same bytes over a noisy backdrop, in both pixel formats, under a
    // moved origin and a clip of several rectangles, and again when the kept haze is
    // drawn a second time.
    Rig rig;
    focus (rig, 0, 300.0f, 0.7f);
    auto& d = *rig.display;
    feedSpectrum (d, -35.0f);
    // Analyser colours whose channels times the faintest alphas land next to multiples
    // of 255, where a premultiplied channel rounds either way.
    struct Case { juce::Image::PixelFormat format; juce::Point<int> origin; bool cut; juce::uint32 colour; };
    const Case cases[] = { { juce::Image::ARGB, {}, false, 0xff804020 }, { juce::Image::RGB, {}, false, 0xff804020 },
                           { juce::Image::ARGB, { 7, -5 }, true, 0xffff01fe }, { juce::Image::RGB, { -3, 11 }, true, 0xff7f8081 },
                           { juce::Image::ARGB, {}, false, rig.processor->specColA.load() } };
    for (const auto& c : cases)
    {
        rig.processor->specColA = c.colour;
        std::mt19937 gen (3);
        std::uniform_int_distribution<int> byte (0, 255);
        juce::Image straight (c.format, 980, 460, true), drawn (c.format, 980, 460, true), backdrop (c.format, 980, 460, true);
        for (int y = 0; y < 460; ++y)
            for (int x = 0; x < 980; ++x)
            {
                const auto colour = juce::Colour ((juce::uint8) byte (gen), (juce::uint8) byte (gen), (juce::uint8) byte (gen), (juce::uint8) byte (gen));
                straight.setPixelAt (x, y, colour);
                drawn.setPixelAt (x, y, colour);
                backdrop.setPixelAt (x, y, colour);
            }
        auto paint = [&] (juce::Image& target, bool throughImage)
        {
            juce::Graphics g (target);
            g.setOrigin (c.origin);
            if (c.cut)
            {
                g.excludeClipRegion ({ 120, 80, 60, 300 });
                g.excludeClipRegion ({ 0, 200, 900, 7 });
            }
            if (throughImage)
            {
                juce::Path all;
                all.addRectangle (-100.0f, -100.0f, 1200.0f, 700.0f);
                g.reduceClipRegion (all);
            }
            d.focusGlow().drawFocusGlow (g, 438.0f, 428.0f, 22050.0f);
        };
        for (int pass = 0; pass < 2; ++pass)
        {
            paint (straight, false);
            paint (drawn, true);
        }
        int differing = 0, changed = 0;
        for (int y = 0; y < 460; ++y)
            for (int x = 0; x < 980; ++x)
            {
                const auto a = straight.getPixelAt (x, y), b = drawn.getPixelAt (x, y);
                differing += a != b ? 1 : 0;
                changed += a != backdrop.getPixelAt (x, y) ? 1 : 0;
            }
        EXPECT_EQ (differing, 0) << (int) c.format << " " << c.origin.toString();
        EXPECT_GT (changed, 20000) << (int) c.format;
    }
}

TEST (FocusGlow, StrokesLimitedToTheirVisibleSpanLeaveThePixelsOfWholeStrokes)
{
    // Each of the four strokes is drawn only where its gradient shows; what it leaves must
    // be byte for byte what stroking the whole trace leaves, for regions that end on one
    // side, on both or on neither, at 1x and 2x, and what the renderer's own strokes leave.
    struct Case { int type; float hz, q, scale; };
    const Case cases[] = { { 0, 1000.0f, 4.0f, 1.0f }, { 3, 200.0f, 1.0f, 1.0f }, { 2, 5000.0f, 1.0f, 1.0f },
                           { 0, 60.0f, 0.3f, 1.0f }, { 0, 2500.0f, 8.0f, 2.0f } };
    for (const auto& c : cases)
    {
        Rig rig;
        focus (rig, c.type, c.hz, c.q);
        auto& glow = rig.display->focusGlow();
        std::vector<juce::Point<float>> points;
        for (float x = 10.0f; x <= 866.0f; x += 2.0f)
            points.push_back ({ x, 200.0f + 30.0f * std::sin (x / 40.0f) + 10.0f * std::sin (x / 7.0f) });
        const int w = (int) (980 * c.scale), h = (int) (460 * c.scale);
        auto paint = [&] (bool whole, bool direct = true)
        {
            directraster::enabled = direct;
            juce::Image target (juce::Image::ARGB, w, h, true);
            std::mt19937 gen (11);
            std::uniform_int_distribution<int> byte (0, 255);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    target.setPixelAt (x, y, juce::Colour ((juce::uint8) byte (gen), (juce::uint8) byte (gen), (juce::uint8) byte (gen), (juce::uint8) 255));
            const auto backdrop = target.createCopy();
            juce::Graphics g (target);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            glow.strokeWholeTrace = whole;
            glow.strokeTrace (g, points, 1.0f);
            directraster::enabled = true;
            return std::make_pair (target, backdrop);
        };
        const auto [limited, backdrop] = paint (false);
        const auto [whole, unused] = paint (true);
        const auto [throughTheRenderer, unused2] = paint (true, false);   // g.strokePath itself
        int differing = 0, changed = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                differing += limited.getPixelAt (x, y) != whole.getPixelAt (x, y) ? 1 : 0;
                differing += whole.getPixelAt (x, y) != throughTheRenderer.getPixelAt (x, y) ? 1 : 0;
                changed += whole.getPixelAt (x, y) != backdrop.getPixelAt (x, y) ? 1 : 0;
            }
        EXPECT_EQ (differing, 0) << c.type << " " << c.hz << " x" << c.scale;
        EXPECT_GT (changed, 1000) << c.type << " " << c.hz;
    }
}

TEST (FocusGlow, TraceStrokesMadeOnAPoolAreTakenOnlyForTheirOwnTraceFocusAndClip)
{
    // Strokes made ahead on a pool leave the pixels of strokes made in the draw; where the
    // trace, the focus or the clip changed since they were begun, the draw strokes afresh.
    Rig rig;
    focus (rig, 0, 1000.0f, 2.0f);
    auto& glow = rig.display->focusGlow();
    auto wave = [] (float lift)
    {
        std::vector<juce::Point<float>> points;
        for (float x = 10.0f; x <= 866.0f; x += 2.0f)
            points.push_back ({ x, 200.0f + lift + 30.0f * std::sin (x / 40.0f) + 10.0f * std::sin (x / 7.0f) });
        return points;
    };
    const auto points = wave (0.0f);
    const juce::Rectangle<int> clip (0, 0, 980, 460), narrower (0, 0, 520, 460);   // ending over the focus band
    struct Case
    {
        const char* name;
        float startLift, startFocus;
        juce::Rectangle<int> startClip;
    };
    const Case cases[] = { { "the same", 0.0f, 1.0f, clip },
                           { "another trace", 6.0f, 1.0f, clip },
                           { "another focus", 0.0f, 0.5f, clip },
                           { "another clip", 0.0f, 1.0f, narrower } };
    juce::ThreadPool pool (1);
    auto paint = [&] (const Case* started)
    {
        juce::Image target (juce::Image::RGB, 980, 460, true);
        std::mt19937 gen (11);
        std::uniform_int_distribution<int> byte (0, 255);
        for (int y = 0; y < 460; ++y)
            for (int x = 0; x < 980; ++x)
                target.setPixelAt (x, y,
                                   juce::Colour ((juce::uint8) byte (gen), (juce::uint8) byte (gen), (juce::uint8) byte (gen)));
        juce::Graphics g (target);
        if (started != nullptr)
        {
            juce::Graphics::ScopedSaveState keep (g);
            g.reduceClipRegion (started->startClip);
            glow.startTraceStrokes (g, wave (started->startLift), started->startFocus, pool);
        }
        glow.strokeTrace (g, points, 1.0f);
        return target;
    };
    const auto inTheDraw = paint (nullptr);
    for (const auto& c : cases)
    {
        const auto ahead = paint (&c);
        int differing = 0;
        for (int y = 0; y < 460; ++y)
            for (int x = 0; x < 980; ++x)
                differing += ahead.getPixelAt (x, y) != inTheDraw.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << c.name;
        EXPECT_FALSE (glow.finishTraceStrokes()) << c.name;   // none left on the pool
    }
}

TEST (FocusGlow, VisibleSpanOfAGradient)
{
    // From the clear stop before the first colour that shows to the clear stop after the
    // last; unbounded towards an end that shows; empty when nothing shows.
    auto gradient = [] (std::initializer_list<float> alphas)
    {
        juce::ColourGradient g (juce::Colours::red.withAlpha (*alphas.begin()), 100.0f, 0.0f, juce::Colours::red.withAlpha (*(alphas.end() - 1)), 500.0f, 0.0f, false);
        const int n = (int) alphas.size();
        for (int i = 1; i < n - 1; ++i)
            g.addColour ((double) i / (n - 1), juce::Colours::red.withAlpha (*(alphas.begin() + i)));
        return g;
    };
    const auto middle = FocusGlow::visibleSpan (gradient ({ 0.0f, 0.0f, 0.5f, 0.0f, 0.0f }));
    EXPECT_FLOAT_EQ (middle.getStart(), 200.0f);
    EXPECT_FLOAT_EQ (middle.getEnd(), 400.0f);
    const auto left = FocusGlow::visibleSpan (gradient ({ 0.3f, 0.0f, 0.0f, 0.0f, 0.0f }));
    EXPECT_LT (left.getStart(), -1.0e6f);
    EXPECT_FLOAT_EQ (left.getEnd(), 200.0f);
    // An alpha that rounds to a clear byte shows nothing.
    EXPECT_TRUE (FocusGlow::visibleSpan (gradient ({ 0.0f, 0.001f, 0.0f })).isEmpty());
}

TEST (FocusGlow, HazeStartedBesideThePaintIsTheOneItDraws)
{
    // A paint starts the haze on the glow's pool and draws it later; the pixels must be
    // those of the haze rendered in the draw itself. Started for another area, the draw
    // renders its own.
    SteppedGlow t (700.0f, 1.4f, -38.0f);
    auto& glow = t.glow();
    const auto inDraw = t.draw();
    t.seconds = 3.5;
    const auto other = t.draw();
    ASSERT_GT (differingPixels (inDraw, other), 1000);

    t.seconds = 3.0;
    const int renders = glow.hazeRenders;
    EXPECT_EQ (differingPixels (t.draw (438.0f), inDraw), 0);
    EXPECT_EQ (glow.hazeRenders, renders + 1);

    // Started for an analyser ending 60 px higher: the draw's own area is drawn.
    t.seconds = 3.5;
    EXPECT_EQ (differingPixels (t.draw (378.0f), other), 0);
    EXPECT_EQ (glow.hazeRenders, renders + 3);

    // Started and never drawn: the next start takes the job back first.
    glow.startFocusGlow (438.0f, 428.0f, 22050.0f);
    t.seconds = 3.0;
    EXPECT_EQ (differingPixels (t.draw (438.0f), inDraw), 0);
}

TEST (FocusHazeConcurrency, WholePaintsWithTheHazeOnItsPool)
{
    // Whole paints whose haze the pool renders while the paint draws the analyser under
    // it (run under the thread sanitizer as well); the pool renders most of them, and the
    // picture is the one painted with the haze rendered in the paint.
    SteppedGlow t (1200.0f, 0.9f, -36.0f);
    auto& glow = t.glow();
    int paints = 0;
    while (glow.hazeRendersOnPool < 8 && paints < 400)
    {
        t.seconds += 0.05;
        t.paint();
        ++paints;
    }
    EXPECT_GE (glow.hazeRendersOnPool, 8) << paints;

    t.seconds = 50.0;
    const auto besides = t.paint();
    // A shimmer time a nanosecond on: the same haze, but a new one to render.
    t.seconds = 50.0 + 1.0e-9;
    glow.renderBesidePaint = false;
    const auto inPaint = t.paint();
    EXPECT_EQ (differingPixels (besides, inPaint), 0);
}
