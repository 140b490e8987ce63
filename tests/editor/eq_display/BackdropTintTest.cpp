// The backdrop tint: identity without a background, the strength the opacity asks for,
// the hue's short way round, the analysis grid by display aspect, greys, the jump to a
// new picture's colour, the filmstrip's rows, the video analysis rate, transparent
// pictures.

#include "editor/eq_display/BackdropTint.h"
#include "editor/look/BackgroundMedia.h"
#include "editor/support/PartProbe.h"
#include "editor/support/PictureFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using editortest::PartProbe;

namespace
{
    juce::Image solid (int w, int h, juce::Colour c, juce::Image::PixelFormat format = juce::Image::RGB)
    {
        juce::Image image (format, w, h, false);
        image.clear (image.getBounds(), c);
        return image;
    }

    /** A holder showing this picture, as if loaded in the given mode. */
    void show (BackgroundMedia& media, juce::Image picture, BackgroundMedia::Mode mode = BackgroundMedia::image)
    {
        PartProbe::mediaMode (media) = mode;
        media.setFrame (picture);
    }

    /** Frames of 1/60 s for the given time; returns the time reached. */
    double run (BackdropTint& t, const BackgroundMedia& media, float opacity, double fromMs, double forMs)
    {
        double now = fromMs;
        for (; now < fromMs + forMs; now += 1000.0 / 60.0)
            t.updateFrame (media, opacity, 2.0f, 1.0f / 60.0f, now);
        return now;
    }
}

TEST (BackdropTint, WithoutABackgroundColoursPassUnchanged)
{
    BackdropTint t;
    BackgroundMedia media;
    run (t, media, 0.6f, 0.0, 500.0);
    EXPECT_EQ (t.strength, 0.0f);
    for (const std::uint32_t c : { 0xff040404u, 0xff151516u, 0x80ffffffu, 0x00000000u, 0xff123456u })
        EXPECT_EQ (t.tint (c).getARGB(), c);
    EXPECT_EQ (backdropAccent (t).getARGB(), 0xffffffffu);
    juce::Image canvas (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (canvas);
    t.drawImage (g, { 0, 0, 20, 20 }, 0, 0, 20, 1.0f);
    t.drawFilmstrip (g, { 0, 0, 20, 20 }, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ (canvas.getPixelAt (10, 10).getARGB(), 0u);
}

TEST (BackdropTint, TheStrengthFollowsTheOpacityUpTo035)
{
    struct Case { float opacity, strength; };
    for (const auto c : { Case { 0.35f, 1.0f }, Case { 1.0f, 1.0f }, Case { 0.175f, 0.5f }, Case { 0.0f, 0.0f } })
    {
        BackdropTint t;
        BackgroundMedia media;
        show (media, solid (40, 20, juce::Colours::red));
        run (t, media, c.opacity, 0.0, 5000.0);
        EXPECT_NEAR (t.strength, c.strength, 1.0e-6f) << c.opacity;
    }

    // Clearing fades the tint out.
    BackdropTint t;
    BackgroundMedia media;
    show (media, solid (40, 20, juce::Colours::red));
    const double now = run (t, media, 0.6f, 0.0, 3000.0);
    media.clear();
    run (t, media, 0.6f, now, 5000.0);
    EXPECT_EQ (t.strength, 0.0f);
    EXPECT_EQ (t.tint (0xff040404u).getARGB(), 0xff040404u);
}

TEST (BackdropTint, TheHueTakesTheShortWayThroughZero)
{
    BackdropTint t;
    BackgroundMedia media;
    t.strength = 1.0f;
    t.hasTarget = true;
    t.hue = 0.05f;
    t.targetHue = 0.95f;
    float previous = t.hue;
    bool wrapped = false;
    for (int i = 0; i < 600; ++i)
    {
        t.updateFrame (media, 0.6f, 2.0f, 1.0f / 60.0f, i * 16.7);
        // Never through the middle of the circle.
        EXPECT_TRUE (t.hue < 0.06f || t.hue > 0.94f) << i << ": " << t.hue;
        wrapped |= t.hue > 0.5f && previous < 0.5f;
        if (! wrapped)
            EXPECT_LE (t.hue, previous);
        previous = t.hue;
    }
    EXPECT_TRUE (wrapped);
    EXPECT_NEAR (t.hue, 0.95f, 0.001f);
}

TEST (BackdropTint, TheGridFollowsTheDisplayAspect)
{
    struct Case { float aspect; int rows; };
    for (const auto c : { Case { 10.0f, 6 }, Case { 6.0f, 7 }, Case { 2.0f, 20 }, Case { 1.0f, 40 }, Case { 0.05f, 40 } })
        EXPECT_EQ (BackdropTint::rowsForAspect (c.aspect), c.rows) << c.aspect;

    BackdropTint wide;
    wide.analyseFrame (solid (64, 48, juce::Colours::red), 10.0f);
    EXPECT_EQ (wide.colourMap.getWidth(), 40);
    EXPECT_EQ (wide.colourMap.getHeight(), 6);
    EXPECT_EQ (wide.mirroredMap.getHeight(), 6);

    // A very tall display analyses the whole frame: a green left strip that a crop to the
    // display's aspect would cut away still shows in the map's first column.
    juce::Image frame = solid (400, 100, juce::Colours::red);
    frame.clear ({ 0, 0, 10, 100 }, juce::Colours::lime);
    BackdropTint tall;
    tall.analyseFrame (frame, 0.05f);
    EXPECT_EQ (tall.colourMap.getHeight(), 40);
    const auto first = tall.colourMap.getPixelAt (0, 20), last = tall.colourMap.getPixelAt (39, 20);
    EXPECT_GT (first.getGreen(), last.getGreen());
    EXPECT_GT (last.getRed(), last.getGreen());

    // The mirrored map is the colour map upside down.
    juce::Image split = solid (40, 40, juce::Colours::blue);
    split.clear ({ 0, 0, 40, 10 }, juce::Colours::yellow);
    BackdropTint m;
    m.analyseFrame (split, 1.0f);
    EXPECT_EQ (m.mirroredMap.getPixelAt (20, 39).getARGB(), m.colourMap.getPixelAt (20, 0).getARGB());
    EXPECT_EQ (m.mirroredMap.getPixelAt (20, 0).getARGB(), m.colourMap.getPixelAt (20, 39).getARGB());
}

TEST (BackdropTint, AnEvenPictureGivesAnEvenBlurredMap)
{
    // The blur reads the unblurred map: an even picture's map is the same mirrored left to
    // right and top to bottom, its edges darkened alike.
    BackdropTint t;
    t.analyseFrame (solid (400, 200, juce::Colour (0xffd02020u)), 2.0f);
    const int rows = t.colourMap.getHeight();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 20; ++c)
        {
            const auto a = t.colourMap.getPixelAt (c, r), b = t.colourMap.getPixelAt (39 - c, r), v = t.colourMap.getPixelAt (c, rows - 1 - r);
            EXPECT_LE (std::abs (a.getRed() - b.getRed()), 1) << c << ", " << r;
            EXPECT_LE (std::abs (a.getAlpha() - v.getAlpha()), 1) << c << ", " << r;
        }
    EXPECT_GT (t.colourMap.getPixelAt (20, rows / 2).getRed(), t.colourMap.getPixelAt (0, 0).getRed());
}

TEST (BackdropTint, GreyAndBlackHaveNoSaturationAndHueZero)
{
    for (const auto c : { juce::Colour (0xff808080u), juce::Colour (0xff000000u), juce::Colour (0xffffffffu) })
    {
        BackdropTint t;
        t.analyseFrame (solid (64, 48, c), 2.0f);
        EXPECT_TRUE (t.hasTarget);
        EXPECT_EQ (t.targetSaturation, 0.0f) << c.toDisplayString (true);
        EXPECT_EQ (t.targetHue, 0.0f) << c.toDisplayString (true);
        EXPECT_NEAR (t.targetBrightness, c.getBrightness(), 0.01f);
    }
}

TEST (BackdropTint, ANewPictureAtStrengthZeroStartsAtItsColour)
{
    BackdropTint t;
    BackgroundMedia media;
    show (media, solid (64, 48, juce::Colours::lime));
    ASSERT_TRUE (t.updateFrame (media, 0.6f, 2.0f, 1.0f / 60.0f, 0.0));
    EXPECT_NEAR (t.targetHue, 1.0f / 3.0f, 0.002f);
    EXPECT_EQ (t.hue, t.targetHue);
    EXPECT_EQ (t.saturation, t.targetSaturation);
    EXPECT_EQ (t.brightness, t.targetBrightness);
    EXPECT_GT (t.strength, 0.0f);
    // The accent leans towards green.
    const auto accent = backdropAccent (t);
    EXPECT_GT (accent.getGreen(), accent.getRed());
}

TEST (BackdropTint, AFilmstripFromEqualsToDrawsOneRow)
{
    BackdropTint t;
    t.strength = 1.0f;
    t.colourMap = juce::Image (juce::Image::ARGB, 40, 10, false);
    for (int r = 0; r < 10; ++r)
        t.colourMap.clear ({ 0, r, 40, 1 }, juce::Colour ((juce::uint8) (20 * r), 0, 0));
    juce::Image canvas (juce::Image::ARGB, 30, 30, true);
    {
        juce::Graphics g (canvas);
        t.drawFilmstrip (g, { 0, 0, 30, 30 }, 1.0f, 0.55f, 0.55f);
    }
    // Row floor(10 * 0.55) = 5 fills the whole area (its outermost pixels are resampled
    // against the transparent outside).
    for (const auto p : { juce::Point<int> (1, 1), juce::Point<int> (15, 15), juce::Point<int> (28, 28), juce::Point<int> (1, 28) })
        EXPECT_EQ (canvas.getPixelAt (p.x, p.y).getARGB(), juce::Colour ((juce::uint8) 100, 0, 0).getARGB()) << p.toString();
}

TEST (BackdropTint, VideoIsAnalysedAtMostEvery120ms)
{
    BackdropTint t;
    BackgroundMedia media;
    PartProbe::mediaMode (media) = BackgroundMedia::video;
    std::vector<double> analyses;
    double last = t.lastAnalysisMs;
    for (int i = 0; i < 120; ++i)   // two seconds at 60 frames per second, a new frame each
    {
        auto frame = solid (32, 16, juce::Colour::fromHSV ((float) i / 120.0f, 1.0f, 1.0f, 1.0f));
        media.setFrame (frame);
        t.updateFrame (media, 0.6f, 2.0f, 1.0f / 60.0f, i * 1000.0 / 60.0);
        if (t.lastAnalysisMs != last)
            analyses.push_back (last = t.lastAnalysisMs);
    }
    ASSERT_GE (analyses.size(), 14u);
    EXPECT_LE (analyses.size(), 17u);
    for (size_t i = 1; i < analyses.size(); ++i)
        EXPECT_GE (analyses[i] - analyses[i - 1], 120.0);

    // A still picture is analysed as soon as it changes.
    BackdropTint still;
    BackgroundMedia picture;
    show (picture, solid (8, 8, juce::Colours::red));
    still.updateFrame (picture, 0.6f, 2.0f, 0.016f, 0.0);
    show (picture, solid (8, 8, juce::Colours::blue));
    still.updateFrame (picture, 0.6f, 2.0f, 0.016f, 1.0);
    EXPECT_EQ (still.lastAnalysisMs, 1.0);
    EXPECT_NEAR (still.targetHue, 2.0f / 3.0f, 0.002f);
}

TEST (BackdropTint, ATransparentPictureStaysFinite)
{
    editortest::MediaFolder files;
    juce::Image clear (juce::Image::ARGB, 30, 20, true);
    const auto file = files.picture ("clear.png", clear);
    BackgroundMedia media;
    ASSERT_TRUE (media.loadImage (file.getFullPathName()));
    ASSERT_EQ (media.currentFrame().getFormat(), juce::Image::ARGB);

    BackdropTint t;
    run (t, media, 1.0f, 0.0, 2000.0);
    for (const float v : { t.hue, t.saturation, t.brightness, t.targetHue, t.targetSaturation, t.targetBrightness, t.strength })
        EXPECT_TRUE (std::isfinite (v));
    // Read as black: no colour, no brightness.
    EXPECT_EQ (t.targetSaturation, 0.0f);
    EXPECT_EQ (t.targetBrightness, 0.0f);
    EXPECT_EQ (t.tint (0xff040404u).getAlpha(), 0xff);
}
