// The module strip's painting: the backdrop rendered again only on a new 1/15 s step,
// origin, picture or scale; the OFF shading, the add slot's hover, the drop target and
// the edge shade at named pixels; screenshots of the strip in its states.

#include "StripRig.h"

#include "editor/eq_display/BackdropTint.h"

#include <gtest/gtest.h>

#include <cstdio>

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

namespace
{
    /** The largest change of any channel of any pixel between two pictures of one size. */
    int largestChange (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        int most = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
                most = juce::jmax (most, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                   std::abs (p.getBlue() - q.getBlue()));
            }
        return most;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight() && largestChange (a, b) == 0;
    }

    /** Brings a strip to rest past its opening drift: painted once awake, then resting. */
    void startResting (StripRig& rig)
    {
        rig.clock.ms = 3000.0 * 1000.0 / 15.0 + 1.0;
        paintStrip (rig.strip);
        rig.strip.setRestingDrift (true, rig.clock.ms);
    }

    /** Lays `picture` onto `screen` inside the areas a resting step asked to repaint, as the
        window does; returns the pixels those areas hold. */
    double layAskedAreas (juce::Image& screen, const juce::Image& picture, const juce::RectangleList<int>& asked)
    {
        juce::Graphics g (screen);
        double area = 0.0;
        for (const auto& r : asked)
        {
            juce::Graphics::ScopedSaveState keep (g);
            g.reduceClipRegion (r);
            g.drawImageAt (picture, 0, 0);
            area += (double) r.getWidth() * r.getHeight();
        }
        return area;
    }

    /** How far a resting screen lags the truth: the step looked at, drawn whole by a strip
        of the same cards that never rested. */
    int lagBehindTruth (const juce::Image& screen, BackdropTint& tint, std::int64_t step)
    {
        StripRig truth ("11,12,0,15,1");
        truth.strip.backdrop = &tint;
        truth.clock.ms = (double) step * 1000.0 / 15.0 + 1.0;
        return largestChange (screen, paintStrip (truth.strip));
    }
}

TEST (DevicePanelPaint, ARestingDriftLooksAtEveryFourthStepAndWakesToEveryStep)
{
    StripRig rig;
    auto& s = rig.strip;
    rig.clock.ms = 100030.0;   // step 1500 of 1/15 s
    paintStrip (s);
    s.setRestingDrift (true, rig.clock.ms);
    EXPECT_TRUE (s.restingDrift());

    // A second at rest, however often the frame looks: every fourth step is looked at, and
    // at most those are rendered.
    const int before = s.backgroundRenders;
    std::vector<std::int64_t> shown;
    for (int i = 0; i < 120; ++i)
    {
        rig.clock.advance (1000.0 / 120.0);
        const auto step = s.shownStepAt (rig.clock.ms);
        if (shown.empty() || shown.back() != step)
            shown.push_back (step);
        s.repaintRestingDrift (rig.clock.ms);
        paintStrip (s);
    }
    EXPECT_EQ (shown, (std::vector<std::int64_t> { 1500, 1504, 1508, 1512 }));
    EXPECT_LE (s.backgroundRenders - before, 3);

    // Waking shows the step of the moment at once, then every step again; never an
    // earlier one than the rest showed.
    rig.clock.ms = 1514.0 * 1000.0 / 15.0 + 1.0;
    EXPECT_EQ (s.shownStepAt (rig.clock.ms), 1512);
    s.setRestingDrift (false, rig.clock.ms);
    EXPECT_EQ (s.shownStepAt (rig.clock.ms), 1514);
    EXPECT_TRUE (s.repaintRestingDrift (rig.clock.ms).isEmpty()) << "awake, the frame repaints every step";
    const int atWake = s.backgroundRenders;
    const auto woken = paintStrip (s);
    rig.clock.advance (1000.0 / 15.0);
    paintStrip (s);
    EXPECT_EQ (s.backgroundRenders - atWake, 2);
    {
        StripRig awake;   // the picture of step 1514, as a strip that never rested shows it
        awake.clock.ms = 1514.0 * 1000.0 / 15.0 + 1.0;
        EXPECT_TRUE (samePixels (woken, paintStrip (awake.strip)));
    }

    // A rest that begins just before a step shows no step back in time.
    s.setRestingDrift (true, rig.clock.ms);
    EXPECT_EQ (s.shownStepAt (rig.clock.ms), 1515);
    EXPECT_EQ (s.shownStepAt (rig.clock.ms + 3.0 * 1000.0 / 15.0), 1515);
    EXPECT_EQ (s.shownStepAt (rig.clock.ms + 4.0 * 1000.0 / 15.0), 1519);
}

TEST (DevicePanelPaint, AtRestOnlyTheSquaresWhoseDriftShowsAreRepaintedAndTheScreenKeepsUp)
{
    // A minute at rest, plain and over a coloured backdrop: what the screen shows (the
    // squares repainted each time, laid over what it showed before) never strays from the
    // drift's true picture of the moment by more than a few levels, while far less than
    // the whole strip is drawn.
    for (const float strength : { 0.0f, 1.0f })
    {
        StripRig rig ("11,12,0,15,1");
        BackdropTint tint;
        tint.strength = strength;
        tint.hue = 0.6f;
        tint.saturation = 0.8f;
        rig.strip.backdrop = &tint;
        auto& s = rig.strip;
        rig.clock.ms = 3000.0 * 1000.0 / 15.0 + 1.0;
        auto screen = paintStrip (s).createCopy();
        s.setRestingDrift (true, rig.clock.ms);

        double drawn = 0.0;
        int most = 0, looked = 0;
        std::int64_t lastStep = s.shownStepAt (rig.clock.ms);
        for (int i = 0; i < 60 * 60; ++i)   // a minute of frames at 60 a second
        {
            rig.clock.advance (1000.0 / 60.0);
            const auto asked = s.repaintRestingDrift (rig.clock.ms);
            if (! asked.isEmpty())
            {
                const auto picture = paintStrip (s);
                drawn += layAskedAreas (screen, picture, asked);
            }
            const auto step = s.shownStepAt (rig.clock.ms);
            if (step == lastStep)
                continue;
            lastStep = step;
            if (++looked % 5 != 0)
                continue;
            most = juce::jmax (most, lagBehindTruth (screen, tint, step));
        }
        const double fraction = drawn / ((double) juce::jmax (looked, 1) * s.getWidth() * s.getHeight());
        SCOPED_TRACE (juce::String ("strength ") + juce::String (strength));
        RecordProperty ("largest lag of the screen", most);
        EXPECT_LE (most, 2 * DevicePanel::restTileLevels);
        EXPECT_GT (drawn, 0.0) << "the drift still moves at rest";
        RecordProperty ("share of the strip drawn at rest", juce::String (fraction, 3).toStdString());
        EXPECT_GT (looked, 200);
        EXPECT_LT (fraction, 0.5);
        std::printf ("strength %.0f: screen within %d levels, %.1f %% of the strip drawn per looked step\n", strength, most,
                     100.0 * fraction);
    }
}

namespace
{
    struct RestRun
    {
        double drawnShare = 0.0;   // of the strip, per step looked at
        int mostLag = 0;           // the screen's largest lag behind the drift's true picture, in levels
    };

    /** A minute at rest: the screen built from the areas each step asks for, against the
        step looked at drawn whole by a strip that never rested (every fifth step). */
    RestRun minuteAtRest (BackdropTint& tint, bool dimmed)
    {
        StripRig rig ("11,12,0,15,1");
        auto& s = rig.strip;
        s.backdrop = &tint;
        s.dimmedSquares = dimmed;
        rig.clock.ms = 3000.0 * 1000.0 / 15.0 + 1.0;
        auto screen = paintStrip (s).createCopy();
        s.setRestingDrift (true, rig.clock.ms);
        RestRun run;
        double drawn = 0.0;
        int looked = 0;
        std::int64_t lastStep = s.shownStepAt (rig.clock.ms);
        for (int i = 0; i < 60 * 15; ++i)
        {
            rig.clock.advance (1000.0 / 15.0);
            const auto asked = s.repaintRestingDrift (rig.clock.ms);
            if (! asked.isEmpty())
                drawn += layAskedAreas (screen, paintStrip (s), asked);
            const auto step = s.shownStepAt (rig.clock.ms);
            if (step == lastStep)
                continue;
            lastStep = step;
            if (++looked % 5 != 0)
                continue;
            run.mostLag = juce::jmax (run.mostLag, lagBehindTruth (screen, tint, step));
        }
        run.drawnShare = drawn / ((double) juce::jmax (looked, 1) * s.getWidth() * s.getHeight());
        return run;
    }
}

TEST (DevicePanelPaint, AtRestSquaresUnderTheShadesAreDrawnAgainOnlyWhenTheirChangeShowsThrough)
{
    // The vignette, the floor shade and the top fade lie over the glows and let only part
    // of a change of their light show: a square there is drawn again once the change that
    // shows reaches the levels a square elsewhere waits for. Over a minute at rest, plain
    // and over a coloured backdrop, the screen keeps as close to the drift as when every
    // square counted the glows' whole change, while less of the strip is drawn.
    for (const float strength : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (juce::String ("strength ") + juce::String (strength));
        BackdropTint tint;
        tint.strength = strength;
        tint.hue = 0.6f;
        tint.saturation = 0.8f;
        const auto whole = minuteAtRest (tint, false), dimmed = minuteAtRest (tint, true);
        std::printf ("strength %.0f: %.1f %% of the strip drawn per look (%.1f %% counting the whole change), "
                     "screen within %d levels (%d)\n",
                     strength, 100.0 * dimmed.drawnShare, 100.0 * whole.drawnShare, dimmed.mostLag, whole.mostLag);
        EXPECT_LT (dimmed.drawnShare, 0.85 * whole.drawnShare);
        EXPECT_GT (dimmed.drawnShare, 0.0);
        EXPECT_LE (dimmed.mostLag, juce::jmax (whole.mostLag + 1, DevicePanel::restTileLevels));
    }
}

TEST (DevicePanelPaint, AtRestSquaresMovedOneUnderAnotherAreAskedForAsOneArea)
{
    // The window clears, paints and copies each area asked for on its own: moved squares
    // over the same columns of rows one under the other come as one area. Over half a
    // minute at rest no two areas asked for at once could be one (the same left and right
    // edges, one starting where the other ends), and some step asks for an area more than
    // one row of squares high.
    StripRig rig ("11,12,0,15,1,6,7,13,2");
    auto& s = rig.strip;
    startResting (rig);
    int steps = 0, tall = 0;
    const int squareHeight
        = juce::roundToInt ((float) DevicePanel::restTile * (float) s.getHeight() / (float) ((s.getHeight() + 3) / 4));
    for (int i = 0; i < 15 * 30; ++i)
    {
        rig.clock.advance (1000.0 / 15.0);
        const auto asked = s.repaintRestingDrift (rig.clock.ms);
        if (asked.isEmpty())
            continue;
        ++steps;
        for (const auto& a : asked)
        {
            tall += a.getHeight() > squareHeight + 10 ? 1 : 0;
            for (const auto& b : asked)
                EXPECT_FALSE (&a != &b && a.getX() == b.getX() && a.getRight() == b.getRight() && a.getBottom() >= b.getY() - 1
                              && a.getBottom() <= b.getY() + 1)
                    << "at step " << i << ": " << a.toString() << " over " << b.toString();
        }
        paintStrip (s);
    }
    EXPECT_GT (steps, 10);
    EXPECT_GT (tall, 0);
}

TEST (DevicePanelPaint, AtRestAPaintBeyondTheSquaresDrawnShowsWhatTheScreenShows)
{
    // The window may repaint more than the squares a resting step drew again (it merges the
    // areas asked for): outside those squares a resting paint must lay the very pixels the
    // screen shows. The screen is built from the squares each step drew; a paint of the
    // whole strip equals it everywhere, step after step, plain, over a coloured backdrop
    // and with nine cards.
    struct Case
    {
        float strength;
        const char* layout;
    };
    const Case cases[] = { { 0.0f, "11,12,0,15,1" }, { 1.0f, "11,12,0,15,1" }, { 0.0f, "11,12,0,15,1,6,7,13,2" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("strength ") + juce::String (c.strength) + ", layout " + c.layout);
        BackdropTint tint;
        tint.strength = c.strength;
        tint.hue = 0.6f;
        tint.saturation = 0.8f;
        StripRig rig (c.layout);
        auto& s = rig.strip;
        s.backdrop = &tint;
        startResting (rig);
        auto screen = paintStrip (s).createCopy();   // the cards laid from their resting layer
        int steps = 0;
        for (int i = 0; i < 15 * 20; ++i)
        {
            rig.clock.advance (1000.0 / 15.0);
            const auto asked = s.repaintRestingDrift (rig.clock.ms);
            if (asked.isEmpty())
                continue;
            const auto picture = paintStrip (s).createCopy();
            layAskedAreas (screen, picture, asked);
            ASSERT_EQ (largestChange (screen, picture), 0) << "at step " << i;
            ++steps;
        }
        EXPECT_GT (steps, 10);
    }
}

TEST (DevicePanelPaint, AtRestNoAreaAskedForHasAnEdgeThatLaysThePixelsTheScreenShows)
{
    // A resting step repaints only where it drew the backdrop again: an area asked for
    // whose outer band of a stretched pixel (4 strip pixels) lays, all round, exactly what
    // the screen already shows there was padded with pixels that did not change. Over half
    // a minute at rest, plain and with nine cards, the pixels of the areas' outer bands that
    // change stay a clear share of them.
    for (const char* layout : { "11,12,0,15,1", "11,12,0,15,1,6,7,13,2" })
    {
        SCOPED_TRACE (layout);
        StripRig rig (layout);
        auto& s = rig.strip;
        startResting (rig);
        auto screen = paintStrip (s).createCopy();
        long band = 0, changed = 0;
        int steps = 0;
        for (int i = 0; i < 15 * 30; ++i)
        {
            rig.clock.advance (1000.0 / 15.0);
            const auto asked = s.repaintRestingDrift (rig.clock.ms);
            if (asked.isEmpty())
                continue;
            ++steps;
            const auto picture = paintStrip (s).createCopy();
            {
                const juce::Image::BitmapData was (screen, juce::Image::BitmapData::readOnly);
                const juce::Image::BitmapData now (picture, juce::Image::BitmapData::readOnly);
                for (const auto& r : asked)
                {
                    const auto inner = r.reduced (4);
                    for (int y = r.getY(); y < r.getBottom(); ++y)
                        for (int x = r.getX(); x < r.getRight(); ++x)
                            if (! inner.contains (x, y))
                            {
                                ++band;
                                changed += was.getPixelColour (x, y) != now.getPixelColour (x, y) ? 1 : 0;
                            }
                }
            }
            layAskedAreas (screen, picture, asked);
        }
        EXPECT_GT (steps, 10);
        ASSERT_GT (band, 0);
        const double share = (double) changed / (double) band;
        RecordProperty ("share of the areas' outer bands changed", juce::String (share, 3).toStdString());
        std::printf ("%s: %.1f %% of the areas' outer bands changed\n", layout, 100.0 * share);
        EXPECT_GT (share, 0.5);   // measured: 70 %; padded by a ring of unchanged pixels, 30 %
    }
}

TEST (DevicePanelPaint, TheSquaresRenderedAtRestMatchTheWholeRenderWithinALevel)
{
    // A square rendered again at rest (each area asked for is such squares, edge to edge)
    // shows the pixels of the same step drawn whole by a strip that never rested, to a
    // level (the renderer's rounding where its runs start at the clip's edges, a few per
    // cent of the pixels): plain, over a coloured backdrop, and with nine cards.
    struct Case
    {
        float strength;
        const char* layout;
    };
    const Case cases[] = { { 0.0f, "11,12,0,15,1" }, { 1.0f, "11,12,0,15,1" }, { 0.0f, "11,12,0,15,1,6,7,13,2" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("strength ") + juce::String (c.strength) + ", layout " + c.layout);
        BackdropTint tint;
        tint.strength = c.strength;
        tint.hue = 0.6f;
        tint.saturation = 0.8f;
        StripRig rig (c.layout);
        auto& s = rig.strip;
        s.backdrop = &tint;
        startResting (rig);

        int compared = 0, pixels = 0;
        for (int i = 0; i < 15 * 30 && compared < 6; ++i)
        {
            rig.clock.advance (1000.0 / 15.0);
            const auto asked = s.repaintRestingDrift (rig.clock.ms);
            if (asked.isEmpty() || asked.getNumRectangles() < 2)
                continue;
            const auto picture = paintStrip (s).createCopy();
            StripRig truth (c.layout);
            truth.strip.backdrop = &tint;
            truth.clock.ms = (double) s.shownStepAt (rig.clock.ms) * 1000.0 / 15.0 + 1.0;
            const auto whole = paintStrip (truth.strip);
            const juce::Image::BitmapData got (picture, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData want (whole, juce::Image::BitmapData::readOnly);
            int apart = 0, most = 0, inside = 0;
            for (const auto& r : asked)
            {
                // The areas asked for are the squares rendered again, edge to edge.
                for (int y = r.getY(); y < r.getBottom(); ++y)
                    for (int x = r.getX(); x < r.getRight(); ++x)
                    {
                        const auto a = got.getPixelColour (x, y), b = want.getPixelColour (x, y);
                        const int d = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                                  std::abs (a.getBlue() - b.getBlue()));
                        most = juce::jmax (most, d);
                        apart += d != 0 ? 1 : 0;
                        ++inside;
                    }
            }
            EXPECT_LE (most, 1) << "at step " << i << ", " << asked.getNumRectangles() << " areas";
            EXPECT_LT (apart * 10, inside) << "at step " << i;
            pixels += inside;
            ++compared;
        }
        EXPECT_GE (compared, 3);
        EXPECT_GT (pixels, 0);
    }
}

TEST (DevicePanelPaint, OverAPictureTheKeptLayersGiveTheRenderersPixels)
{
    // Over a picture the backdrop is laid from its kept ground and top fade: what drawing
    // it all through the renderer gives, whole and in the squares a resting step renders
    // again, and after the picture changes. The renderer blends the first pixel of each of
    // its runs with a level one higher than the rest of the run (its own two roundings):
    // there (the strip's edges, and the left edges of the squares it is clipped to) the
    // two may be a level or two apart (the ground and the fade each), nowhere else.
    juce::Image picture (juce::Image::ARGB, 160, 90, true);
    {
        juce::Graphics g (picture);
        g.setGradientFill (
            juce::ColourGradient (juce::Colours::orange, 0.0f, 0.0f, juce::Colours::darkblue, 160.0f, 90.0f, false));
        g.fillAll();
        g.setColour (juce::Colours::lime);
        g.fillEllipse (20.0f, 10.0f, 50.0f, 40.0f);
    }
    BackdropTint tint;
    tint.analyseFrame (picture, 980.0f / 460.0f);
    tint.strength = 0.8f;
    tint.hue = 0.1f;
    tint.saturation = 0.6f;
    ASSERT_TRUE (tint.mirroredMap.isValid());

    auto strip = [&tint] (bool kept, double ms)
    {
        auto rig = std::make_unique<StripRig> ("11,12,0,15,1");
        rig->strip.backdrop = &tint;
        rig->strip.keepPictureLayers = kept;
        rig->clock.ms = ms;
        return rig;
    };
    const double start = 3000.0 * 1000.0 / 15.0 + 1.0;
    auto kept = strip (true, start), drawn = strip (false, start);
    auto alike = [] (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        int apart = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                    ++apart;
        if (largestChange (a, b) > 2 || apart > a.getWidth() * a.getHeight() / 32)
            return ::testing::AssertionFailure() << apart << " pixels apart, by up to " << largestChange (a, b);
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE (alike (paintStrip (kept->strip).createCopy(), paintStrip (drawn->strip))) << "a whole render";

    // At rest both render only the squares that moved, and show the same.
    kept->strip.setRestingDrift (true, start);
    drawn->strip.setRestingDrift (true, start);
    int compared = 0;
    for (int i = 0; i < 15 * 20; ++i)
    {
        kept->clock.advance (1000.0 / 15.0);
        drawn->clock.advance (1000.0 / 15.0);
        const auto a = kept->strip.repaintRestingDrift (kept->clock.ms);
        const auto b = drawn->strip.repaintRestingDrift (drawn->clock.ms);
        ASSERT_TRUE (a.getBounds() == b.getBounds() && a.getNumRectangles() == b.getNumRectangles());
        if (a.isEmpty())
            continue;
        const auto pa = paintStrip (kept->strip), pb = paintStrip (drawn->strip);
        if (++compared % 4 == 0)
            ASSERT_TRUE (alike (pa.createCopy(), pb)) << "at step " << i;
    }
    EXPECT_GT (compared, 4);

    // A new picture is laid from new kept layers.
    kept->strip.setRestingDrift (false, kept->clock.ms);
    drawn->strip.setRestingDrift (false, drawn->clock.ms);
    tint.analyseFrame (picture.rescaled (80, 90), 980.0f / 460.0f);
    ++tint.changeCount;
    EXPECT_TRUE (alike (paintStrip (kept->strip).createCopy(), paintStrip (drawn->strip))) << "after the picture changed";
}

TEST (DevicePanelPaint, AtRestTheCardsControlsAreNotPaintedAgainUnderTheDrift)
{
    // At rest a square of the drift drawn again lays the row's kept layer: a control on the
    // row paints once, not for every square under it; the screen shows the same (within the
    // rounding of laying a kept layer);
    // a repaint of the control itself (its value changed) paints it again; awake every
    // paint of the strip paints it.
    struct Counting : juce::Component
    {
        int paints = 0;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.setColour (juce::Colours::white.withAlpha (0.5f));
            g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (2.0f), 4.0f);
        }
    };
    StripRig rig ("11,12,0,15,1");
    auto& s = rig.strip;
    Counting control;
    s.row.addAndMakeVisible (control);
    control.setBounds (40, 60, 80, 30);
    rig.clock.ms = 3000.0 * 1000.0 / 15.0 + 1.0;
    const juce::Rectangle<int> square { 30, 50, 64, 48 };
    auto paintSquare = [&]
    {
        juce::Image image (juce::Image::ARGB, s.getWidth(), s.getHeight(), true);
        juce::Graphics g (image);
        g.reduceClipRegion (square);
        s.paintEntireComponent (g, true);
        return image;
    };
    const auto awake = paintSquare();
    paintSquare();
    EXPECT_EQ (control.paints, 2);

    s.setRestingDrift (true, rig.clock.ms);
    control.paints = 0;
    const auto resting = paintSquare();
    for (int i = 0; i < 5; ++i)
        paintSquare();
    EXPECT_EQ (control.paints, 1);
    EXPECT_LE (largestChange (awake, resting), 2);   // a level for each kept layer (the cards', the row's)
    control.repaint();
    paintSquare();
    EXPECT_EQ (control.paints, 2);

    s.setRestingDrift (false, rig.clock.ms);
    control.paints = 0;
    paintSquare();
    paintSquare();
    EXPECT_EQ (control.paints, 2);
    s.row.removeChildComponent (&control);
}

TEST (DevicePanelPaint, AStepAtRestChangesAPixelByAFewLevelsAtMost)
{
    // The glows are soft and slow: over a minute of the drift, the largest change of a pixel
    // from one resting step to the next (four steps of 1/15 s) stays within a few levels
    // (measured: 7 plain, 6 over a coloured backdrop; a step awake, 3), plain and over a
    // coloured backdrop, at 1x and 2x. Most pixels change by a level or none; the few that
    // change most lie on the glows' soft rims.
    struct Case { float strength, scale; int mostAtRest, mostAwake; };
    const Case cases[] = { { 0.0f, 1.0f, 7, 3 }, { 0.0f, 2.0f, 7, 3 }, { 1.0f, 1.0f, 7, 3 } };
    for (const auto& c : cases)
    {
        StripRig rig ("11,12,0,15,1");
        BackdropTint tint;
        tint.strength = c.strength;
        tint.hue = 0.6f;
        tint.saturation = 0.8f;
        rig.strip.backdrop = &tint;
        auto largestStepChange = [&] (std::int64_t stride, int steps) {
            int most = 0;
            juce::Image last;
            for (int i = 0; i <= steps; ++i)
            {
                rig.clock.ms = (double) (3000 + i * stride) * 1000.0 / 15.0 + 1.0;
                auto picture = paintStrip (rig.strip, c.scale);
                if (last.isValid())
                    most = juce::jmax (most, largestChange (last, picture));
                last = picture;
            }
            return most;
        };
        const int awake = largestStepChange (1, 60);
        const int atRest = largestStepChange (DevicePanel::restStride, 15 * 60 / DevicePanel::restStride);
        SCOPED_TRACE (juce::String ("strength ") + juce::String (c.strength) + ", scale " + juce::String (c.scale));
        RecordProperty ("largest change at rest", atRest);
        EXPECT_LE (atRest, c.mostAtRest);
        EXPECT_LE (awake, c.mostAwake);
        EXPECT_GT (atRest, 0);   // the drift still moves at rest
    }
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

TEST (DevicePanelPaint, AKeptShadeLaidOverTheGlowsGivesTheFillsOwnPixels)
{
    // The vignette and the floor shade are filled once into a clear layer and laid over
    // each new glow layer: over any layer (every level, see-through and opaque) that must
    // give exactly what filling them there gives, at the strip's quarter size and at a size
    // whose scale does not divide evenly, so that the edge rows are only part covered.
    juce::Random random (58);
    struct Case { int smallW, smallH; float W, H; };
    for (const auto& c : { Case { 245, 40, 980.0f, 158.0f }, Case { 245, 80, 980.0f, 316.0f }, Case { 37, 11, 147.0f, 43.0f } })
    {
        const auto scale = juce::AffineTransform::scale ((float) c.smallW / c.W, (float) c.smallH / c.H);
        juce::Image layer (juce::Image::ARGB, c.smallW, c.smallH, true, juce::SoftwareImageType());
        {
            const juce::Image::BitmapData data (layer, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < c.smallH; ++y)
                for (int x = 0; x < c.smallW; ++x)
                {
                    const auto a = (juce::uint8) (x % 7 == 0 ? 255 : random.nextInt (256));
                    *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))
                        = juce::PixelARGB (a, (juce::uint8) random.nextInt (a + 1), (juce::uint8) random.nextInt (a + 1), (juce::uint8) random.nextInt (a + 1));
                }
        }
        auto filled = layer.createCopy();
        auto laid = layer.createCopy();
        for (int which = 0; which < 2; ++which)
        {
            {
                juce::Graphics g (filled);
                g.addTransform (scale);
                DevicePanel::paintShade (g, c.W, c.H, which);
            }
            juce::Image kept (juce::Image::ARGB, c.smallW, c.smallH, true, juce::SoftwareImageType());
            {
                juce::Graphics g (kept);
                g.addTransform (scale);
                DevicePanel::paintShade (g, c.W, c.H, which);
            }
            const juce::Image::BitmapData over (kept, juce::Image::BitmapData::readOnly), onto (laid, juce::Image::BitmapData::readWrite);
            for (int y = 0; y < c.smallH; ++y)
                for (int x = 0; x < c.smallW; ++x)
                    reinterpret_cast<juce::PixelARGB*> (onto.getPixelPointer (x, y))->blend (*reinterpret_cast<const juce::PixelARGB*> (over.getPixelPointer (x, y)));
        }
        const juce::Image::BitmapData a (filled, juce::Image::BitmapData::readOnly), b (laid, juce::Image::BitmapData::readOnly),
                                      before (layer, juce::Image::BitmapData::readOnly);
        int differing = 0, shaded = 0;
        for (int y = 0; y < c.smallH; ++y)
            for (int x = 0; x < c.smallW; ++x)
            {
                const auto pa = reinterpret_cast<const juce::PixelARGB*> (a.getPixelPointer (x, y))->getNativeARGB();
                differing += pa != reinterpret_cast<const juce::PixelARGB*> (b.getPixelPointer (x, y))->getNativeARGB() ? 1 : 0;
                shaded += pa != reinterpret_cast<const juce::PixelARGB*> (before.getPixelPointer (x, y))->getNativeARGB() ? 1 : 0;
            }
        EXPECT_EQ (differing, 0) << c.smallW << " x " << c.smallH;
        EXPECT_GT (shaded, c.smallW * c.smallH / 4) << c.smallW << " x " << c.smallH;   // the shades did darken
    }
}

namespace
{
    /** The six soft glows of the drift's design: rest place, phases, speed, size, alpha. */
    struct Glow
    {
        float cx, cy, phaseA, phaseB, speed, size, alpha;
    };
    constexpr Glow designGlows[]
        = { { 0.0f, 0.55f, 0.0f, 1.3f, 0.05f, 0.46f, 0.125f },  { 0.28f, 0.8f, 2.1f, 0.4f, 0.037f, 0.4f, 0.105f },
            { 0.52f, 0.3f, 4.0f, 2.2f, 0.044f, 0.5f, 0.115f },  { 0.74f, 0.75f, 1.2f, 3.1f, 0.033f, 0.42f, 0.105f },
            { 0.95f, 0.4f, 5.3f, 0.9f, 0.047f, 0.46f, 0.125f }, { 0.4f, 0.55f, 3.3f, 4.4f, 0.027f, 0.6f, 0.075f } };

    /** Where a glow stands at a time in a strip W x H: its centre, radius and alpha scale k. */
    struct GlowPlace
    {
        double gx, gy, r, k;
    };
    GlowPlace glowPlaceAt (const Glow& g, float W, float H, float seconds)
    {
        const double o = seconds * g.speed * juce::MathConstants<double>::twoPi;
        return { (g.cx + 0.22 * std::sin (g.phaseA + o) + 0.06 * std::sin (2.3 * o + g.phaseB)) * W,
                 (g.cy + 0.35 * std::sin (1.3 * o + g.phaseB)) * H, (0.9 + 0.1 * std::sin (1.7 * o + g.phaseA)) * W * g.size,
                 0.75 + 0.25 * std::sin (2.0 * g.phaseB + 1.9 * o) };
    }

    /** The drift's picture at a point of the strip (W x H) at a time, worked out from its
        design rather than drawn: over the dark ground, six soft glows (white, each a radial
        fall of its alpha to 0.45 of it at 0.45 of its radius and to nothing at the radius,
        inside an ellipse 0.55 of the radius high), the wandering light band, then the
        vignette and the floor shade in black. The plain look (no backdrop colour), below
        the top fade. */
    int designedLevel (float x, float y, float W, float H, float seconds)
    {
        double clear = 1.0;   // the share of the ground the light leaves showing
        for (const auto& g : designGlows)
        {
            const auto [gx, gy, r, k] = glowPlaceAt (g, W, H, seconds);
            const double peak = std::round (k * g.alpha * 255.0) / 255.0;
            const double dx = (x - gx) / r, dy = (y - gy) / r;
            if (dx * dx + dy * dy / (0.55 * 0.55) > 1.0)
                continue;
            const double t = std::sqrt (dx * dx + dy * dy);
            const double alpha = t < 0.45 ? peak * (1.0 - t * 0.55 / 0.45) : peak * 0.45 * std::max (0.0, 1.0 - t) / 0.55;
            clear *= 1.0 - alpha;
        }
        const double band = (0.5 + 0.7 * std::sin (0.045 * seconds)) * W;
        clear *= 1.0 - 15.0 / 255.0 * std::max (0.0, 1.0 - std::abs (x - band) / (0.25 * W));
        double light = 1.0 - clear;   // white, premultiplied
        double cover = light;
        // The vignette: 0 in the middle, 26 at 0.65 of 0.62 W, 128 from there out.
        const double d = std::hypot (x - 0.5 * W, y - 0.5 * H) / (0.62 * W);
        const double vignette = (d < 0.65 ? 26.0 * d / 0.65 : d < 1.0 ? 26.0 + 102.0 * (d - 0.65) / 0.35 : 128.0) / 255.0;
        const double floor = 140.0 / 255.0 * juce::jlimit (0.0, 1.0, (y - 0.6 * H) / (0.4 * H));
        for (const double shade : { vignette, floor })
        {
            light *= 1.0 - shade;
            cover = shade + cover * (1.0 - shade);
        }
        return (int) std::lround (255.0 * light + 5.0 * (1.0 - cover));
    }

    /** The same picture drawn as the renderer draws it, fill by fill in 8-bit premultiplied
        steps: each fill's level at the point is its gradient's, interpolated between the
        stops' alpha bytes and cut down to a whole level, and each is laid over the levels
        before it keeping (256 - its alpha) / 256 of them, cut down to a whole level again.
        Each fill so loses most of a level against the exact design, and the glows lie up to
        seven fills deep. */
    int renderedLevel (float x, float y, float W, float H, float seconds)
    {
        int light = 0, cover = 0;   // the white's level and the layer's alpha, both bytes
        auto lay = [&] (int level, bool white)
        {
            light = (white ? level : 0) + ((light * (256 - level)) >> 8);
            cover = level + ((cover * (256 - level)) >> 8);
        };
        for (const auto& g : designGlows)
        {
            const auto [gx, gy, r, k] = glowPlaceAt (g, W, H, seconds);
            const double peak = std::round (k * g.alpha * 255.0), middle = std::round (peak * 0.45);
            const double dx = (x - gx) / r, dy = (y - gy) / r;
            if (dx * dx + dy * dy / (0.55 * 0.55) > 1.0)
                continue;
            const double t = std::sqrt (dx * dx + dy * dy);
            const double level = t < 0.45 ? peak + (middle - peak) * t / 0.45 : middle * std::max (0.0, 1.0 - t) / 0.55;
            lay ((int) std::floor (level), true);
        }
        const double band = (0.5 + 0.7 * std::sin (0.045 * seconds)) * W;
        lay ((int) std::floor (15.0 * std::max (0.0, 1.0 - std::abs (x - band) / (0.25 * W))), true);
        const double d = std::hypot (x - 0.5 * W, y - 0.5 * H) / (0.62 * W);
        lay ((int) std::floor (d < 0.65 ? 26.0 * d / 0.65 : d < 1.0 ? 26.0 + 102.0 * (d - 0.65) / 0.35 : 128.0), false);
        lay ((int) std::floor (140.0 * juce::jlimit (0.0, 1.0, (y - 0.6 * H) / (0.4 * H))), false);
        return light + ((5 * (256 - cover)) >> 8);   // over the dark ground
    }
}

TEST (DevicePanelPaint, TheDriftAtAMomentShowsItsDesignInTheGapsBetweenTheCards)
{
    // The backdrop drawn at a fixed moment (the drift's time from the rig's clock), seen in
    // the gaps between the cards, where nothing lies over it: each named point as the
    // drift's design works it out there, at three moments with the glows elsewhere each
    // time. The soft layers are laid fill by fill in 8-bit premultiplied steps that cut
    // down: the strip comes out a little darker than the exact design (2 to 7 levels at
    // these points, most of a level per fill laid there, the most where seven are), never
    // brighter by more than a level; and within a level of the same fills worked out in
    // those steps. A glow missing, moved, brighter or laid in another order shows beyond
    // that. (At rest the
    // screen follows the same pictures a few levels behind; the resting tests above hold
    // it to them.)
    StripRig rig;
    auto& s = rig.strip;
    const float W = (float) s.getWidth(), H = (float) s.getHeight();
    std::vector<juce::Point<int>> points;
    for (int i = 1; i < 5; ++i)
        for (const int y : { 60, 100, 140 })
            points.push_back ({ juce::roundToInt (s.slotX (i)) - 5, y });
    int brightest = 0, darkest = 255;
    for (const std::int64_t step : { 3000, 3457, 4810 })
    {
        SCOPED_TRACE (juce::String ("step ") + juce::String (step));
        rig.clock.ms = (double) step * 1000.0 / 15.0 + 1.0;
        const auto image = paintStrip (s);
        for (const auto& p : points)
        {
            const int want = designedLevel ((float) p.x + 0.5f, (float) p.y + 0.5f, W, H, (float) ((double) step / 15.0));
            const auto got = image.getPixelAt (p.x, p.y);
            EXPECT_EQ (got.getRed(), got.getGreen());   // the plain look is grey
            EXPECT_EQ (got.getBlue(), got.getGreen());
            EXPECT_LE (got.getGreen(), want + 1) << p.toString();
            EXPECT_GE (got.getGreen(), want - 8) << p.toString();
            const int drawn = renderedLevel ((float) p.x + 0.5f, (float) p.y + 0.5f, W, H, (float) ((double) step / 15.0));
            EXPECT_NEAR (got.getGreen(), drawn, 1) << p.toString();
            brightest = juce::jmax (brightest, want);
            darkest = juce::jmin (darkest, want);
        }
    }
    EXPECT_GT (brightest - darkest, 12);   // the points see the glows, not the ground alone
}
