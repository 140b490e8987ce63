/*
 * Checks the shared drawing helpers, by number where they return or update values and by pixel
 * where they paint into small transparent images. Two scoped guards replace the global text cache
 * clock and drawing clock, so cache ages and time-dependent light don't depend on when the tests
 * run; both are put back as the guard dies. Painting tests usually compare two images that differ
 * in one input, or probe pixels picked to fall on an outline or a fill. The last test lays the
 * helpers out on one sheet and saves it as a picture, with a single count of bright pixels as its
 * check.
 */
#include "editor/look/SharedDrawing.h"
#include "editor/eq_display/BandShapeDrawing.h"
#include "editor/look/UiFont.h"
#include "editor/support/EditorHarness.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
    struct FreqCase { double hz; const char* text; };

    // Puts the text cache on a clock the test moves by hand and empties the cache at both ends, so
    // no entry passes from one test to another. The installed lambda holds this object's address,
    // so an instance must not be copied or moved, and the destructor has to take the lambda out
    // before ms is gone.
    struct ScopedTextClock
    {
        // Read afresh through the lambda on each clock call, so adding to it ages the entries
        // already stored.
        std::uint32_t ms = 50000;
        ScopedTextClock() { textcache::clear(); textcache::setClock ([this] { return ms; }); }
        ~ScopedTextClock() { textcache::setClock ({}); textcache::clear(); }
    };

    // Holds the drawing clock at one time. The lambda keeps its own copy of s, so it doesn't
    // depend on this object's address; the destructor hands back an empty function to end the
    // override.
    struct ScopedDrawingClock
    {
        explicit ScopedDrawingClock (double s) { setDrawingClock ([s] { return s; }); }
        ~ScopedDrawingClock() { setDrawingClock ({}); }
    };

    // Starts fully transparent, so an alpha above zero later means that something was painted
    // there.
    juce::Image blank (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType()); }

    // Walks the size of the first image and does not compare sizes, so callers pass two images of
    // equal size.
    bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
}

TEST (SharedDrawing, FormatFrequencyPicksDecimalsByRange)
{
    // 99.999 is the edge case: the decimals follow the value before rounding, so it keeps the two
    // decimals of the range below 100 and reads 100.00 Hz, where 440 gets one decimal.
    for (const auto& c : { FreqCase { 1000.0, "1.000 kHz" }, FreqCase { 440.0, "440.0 Hz" },
                           FreqCase { 99.999, "100.00 Hz" }, FreqCase { 12345.0, "12.345 kHz" },
                           FreqCase { 20.0, "20.00 Hz" } })
        EXPECT_EQ (formatFrequency (c.hz), juce::String (c.text)) << c.hz;
}

TEST (SharedDrawing, EasingEndsAndOvershoot)
{
    EXPECT_FLOAT_EQ (easeOutBack (-1.0f), 0.0f);
    EXPECT_FLOAT_EQ (easeOutBack (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (easeOutBack (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (easeOutBack (2.0f), 1.0f);
    // Inside the range the curve passes above its end value of 1, and this point pins by how much.
    // Inputs outside 0 to 1 are held at the ends.
    EXPECT_NEAR (easeOutBack (0.636f), 1.0529f, 5.0e-4f);
    EXPECT_FLOAT_EQ (easeOutCubic (-3.0f), 0.0f);
    // 1 - (1 - 0.5)^3 = 0.875.
    EXPECT_FLOAT_EQ (easeOutCubic (0.5f), 0.875f);
    EXPECT_FLOAT_EQ (easeOutCubic (4.0f), 1.0f);
}

TEST (SharedDrawing, ApproachLinearReachesTargetExactly)
{
    float v = 0.0f;
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE (approachLinear (v, 1.0f, 0.1f, 0.55f, 0.2f));
        EXPECT_LT (v, 1.0f);
    }
    // The call that lands on the target still reports a change, so a caller repaints the final
    // value; the next call reports none. The landing is compared exactly, since a value merely
    // close to 1 would keep an animation running.
    EXPECT_TRUE (approachLinear (v, 1.0f, 0.1f, 0.55f, 0.2f));
    EXPECT_EQ (v, 1.0f);
    EXPECT_FALSE (approachLinear (v, 1.0f, 0.1f, 0.55f, 0.2f));

    // Falling uses the fall time and never passes the target.
    EXPECT_TRUE (approachLinear (v, 0.0f, 0.1f, 0.55f, 0.2f));
    // One step down is 0.1 / 0.2 = 0.5, so two calls bring it from 1 to 0.
    EXPECT_FLOAT_EQ (v, 0.5f);
    approachLinear (v, 0.0f, 0.1f, 0.55f, 0.2f);
    EXPECT_EQ (v, 0.0f);
}

TEST (SharedDrawing, PopInStartsSmallAndLowThenSettles)
{
    juce::Component c;
    c.setBounds (0, 0, 100, 50);
    animatePopIn (c, 0.0f, { 30.0f, 14.0f }, 0.88f, 10.0f);
    EXPECT_FLOAT_EQ (c.getAlpha(), 0.0f);
    const auto t = c.getTransform();
    EXPECT_NEAR (t.mat00, 0.88f, 1e-6f);
    EXPECT_NEAR (t.mat11, 0.88f, 1e-6f);
    // Scaling by 0.88 about the pivot (30, 14) leaves a shift of 0.12 times the pivot: 3.6 across
    // and 1.68 down. The drop of 10 px is added to the vertical part, giving 11.68.
    EXPECT_NEAR (t.mat02, 0.12f * 30.0f, 1e-4f);
    EXPECT_NEAR (t.mat12, 0.12f * 14.0f + 10.0f, 1e-4f);

    animatePopIn (c, 1.0f, { 30.0f, 14.0f }, 0.88f, 10.0f);
    EXPECT_FLOAT_EQ (c.getAlpha(), 1.0f);
    // The end must be exactly the identity, with no remainder of the scale or the drop.
    EXPECT_TRUE (c.getTransform().isIdentity());
}

TEST (SharedDrawing, BandShapeWeightSidesAndBell)
{
    // A shape that weighs one side passes through one half at its centre, here 100 with a width of
    // 20.
    EXPECT_NEAR (bandShapeWeight (1, 100.0f, 20.0f, 100.0f), 0.5f, 1e-6f);
    EXPECT_GT (bandShapeWeight (1, 100.0f, 20.0f, 50.0f), 0.99f);   // low shelf weighs the lows
    EXPECT_GT (bandShapeWeight (4, 100.0f, 20.0f, 150.0f), 0.99f);  // high cut weighs the highs
    // 120 lies one width from the centre, where the Gaussian bell gives exp(-0.5), about 0.607.
    EXPECT_NEAR (bandShapeWeight (0, 100.0f, 20.0f, 120.0f), std::exp (-0.5f), 1e-6f);
}

TEST (SharedDrawing, BoxBlurMatchesDirectWindowSums)
{
    // Width and height differ, so a blur that mixes up rows and columns would not match.
    const int w = 13, h = 7, r = 2;
    std::vector<float> image ((size_t) (w * h)), scratch (image.size());
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (0.0f, 1.0f);
    for (auto& v : image) v = dist (rng);

    // The direct form: three rounds of horizontal then vertical window sums, zero outside.
    auto expected = image;
    // The passes alternate between two buffers, so a window sum doesn't read values already
    // blurred in the same pass.
    auto tmp = expected;
    // The divisor stays at the full window of 5 near the edges too. A corner pixel sums three
    // values across but still divides by five, so the picture fades towards its border.
    const float norm = 1.0f / (2 * r + 1);
    for (int round = 0; round < 3; ++round)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                float s = 0.0f;
                for (int k = -r; k <= r; ++k)
                    if (x + k >= 0 && x + k < w) s += expected[(size_t) (y * w + x + k)];
                tmp[(size_t) (y * w + x)] = s * norm;
            }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                float s = 0.0f;
                for (int k = -r; k <= r; ++k)
                    if (y + k >= 0 && y + k < h) s += tmp[(size_t) ((y + k) * w + x)];
                expected[(size_t) (y * w + x)] = s * norm;
            }
    }

    // The scratch buffer has as many floats as the image; the result comes back in the image
    // itself.
    boxBlurRows (image.data(), scratch.data(), w, h, r);
    // The small tolerance leaves room for float sums taken in another order.
    for (size_t i = 0; i < image.size(); ++i)
        EXPECT_NEAR (image[i], expected[i], 1e-5f) << i;
}

TEST (SharedDrawing, TextCacheSharesLayoutsByRoundedArea)
{
    ScopedTextClock clock;
    juce::Component owner;
    auto image = blank (120, 40);
    juce::Graphics g (image);
    const auto font = makeUiFont (12.0f, 0.0f, false);

    drawGlowText (g, owner, "", { 10.0f, 5.0f, 80.0f, 20.0f }, juce::Justification::centred, font, juce::Colours::white, true, 0.0f, 1);
    EXPECT_EQ (textcache::size(), 0u);   // an empty text draws nothing and stores nothing

    drawGlowText (g, owner, "Gain", { 10.01f, 5.0f, 80.0f, 20.0f }, juce::Justification::centred, font, juce::Colours::white, true, 0.0f, 1);
    // 10.01 and 10.04 both round to 10.0 in tenths, so the second call finds the first one's
    // layout. The flag after the colour differs as well and must not split the entry. The next
    // call, at 10.06, rounds to 10.1 and stores its own.
    drawGlowText (g, owner, "Gain", { 10.04f, 5.0f, 80.0f, 20.0f }, juce::Justification::centred, font, juce::Colours::white, false, 0.0f, 1);
    EXPECT_EQ (textcache::size(), 1u);
    drawGlowText (g, owner, "Gain", { 10.06f, 5.0f, 80.0f, 20.0f }, juce::Justification::centred, font, juce::Colours::white, true, 0.0f, 1);
    EXPECT_EQ (textcache::size(), 2u);

    // Another component drawing the same text has its own entry.
    juce::Component other;
    drawGlowText (g, other, "Gain", { 10.01f, 5.0f, 80.0f, 20.0f }, juce::Justification::centred, font, juce::Colours::white, true, 0.0f, 1);
    EXPECT_EQ (textcache::size(), 3u);
    // Guards against a cache that counts correctly while no text reaches the image.
    EXPECT_GT (editortest::countBright (image, image.getBounds(), 0.5f), 10);
}

TEST (SharedDrawing, TextCachePurgesOldEntriesAndClearsWhenAllAreFresh)
{
    ScopedTextClock clock;
    juce::Component owner;
    auto image = blank (60, 20);
    juce::Graphics g (image);
    const auto font = makeUiFont (10.0f, 0.0f, false);
    auto draw = [&] (int i) {
        drawGlowText (g, owner, juce::String (i), { 0.0f, 0.0f, 60.0f, 20.0f }, juce::Justification::centred,
                      font, juce::Colours::white, false, 0.0f, 1);
    };

    // With the clock standing still all 601 entries have the same age, and storing them does not
    // yet set off a purge.
    for (int i = 0; i < 601; ++i) draw (i);
    EXPECT_EQ (textcache::size(), 601u);
    draw (9999);                        // none is old: the whole map goes, then this entry
    EXPECT_EQ (textcache::size(), 1u);

    // 400 old entries and 201 fresh ones: only the old ones go.
    textcache::clear();
    for (int i = 0; i < 400; ++i) draw (i);
    // Makes the first 400 entries 6000 ms old, while the next 201 are stored with age 0.
    clock.ms += 6000;
    for (int i = 400; i < 601; ++i) draw (i);
    draw (10000);
    // The purge runs before the new entry is stored: 601 - 400 + 1 = 202.
    EXPECT_EQ (textcache::size(), 202u);
}

TEST (SharedDrawing, HoverFadeAndSoftGlowOutlines)
{
    juce::Component c;
    auto none = blank (60, 40);
    {
        juce::Graphics g (none);
        drawHoverFade (g, c, { 5.0f, 5.0f, 50.0f, 30.0f }, 6.0f, 0.01f);
    }
    EXPECT_EQ (none.getPixelAt (30, 20).getAlpha(), 0);

    auto faint = blank (60, 40);
    {
        juce::Graphics g (faint);
        // The half-pixel offset centres the top outline on pixel row 5, so that row takes its full
        // alpha: 0.1 * 255 is about 26. Row 8 lies inside and shows the fill alone.
        drawHoverFade (g, c, { 5.5f, 5.5f, 50.0f, 30.0f }, 6.0f, 0.02f);
    }
    EXPECT_LE (faint.getPixelAt (30, 8).getAlpha(), 2);          // the faint fill
    EXPECT_NEAR (faint.getPixelAt (30, 5).getAlpha(), 26, 3);    // the outline at alpha 0.1

    // Spread 0: one outline; spread > 0: a second one 2.4 px inside.
    auto one = blank (60, 40), two = blank (60, 40);
    {
        juce::Graphics g1 (one), g2 (two);
        drawSoftGlow (g1, { 5.0f, 5.0f, 50.0f, 30.0f }, 6.0f, 1.0f, 0.0f);
        drawSoftGlow (g2, { 5.0f, 5.0f, 50.0f, 30.0f }, 6.0f, 1.0f, 4.0f);
    }
    // The outer outline runs along y = 5 and doesn't reach row 7. The inner one runs along y =
    // 7.4, inside that row.
    EXPECT_EQ (one.getPixelAt (30, 7).getAlpha(), 0);
    EXPECT_GT (two.getPixelAt (30, 7).getAlpha(), 0);
}

TEST (SharedDrawing, BandTypeIconsDrawAndHideBelowOpacity)
{
    auto bell = blank (24, 16), creative = blank (24, 16), hidden = blank (24, 16), notch = blank (24, 16);
    {
        juce::Graphics g1 (bell), g2 (creative), g3 (hidden), g4 (notch);
        drawBandTypeIcon (g1, 0, { 2.0f, 2.0f, 20.0f, 12.0f }, 1.0f, juce::Colours::white);
        drawBandTypeIcon (g2, 117, { 2.0f, 2.0f, 20.0f, 12.0f }, 1.0f, juce::Colours::white);
        drawBandTypeIcon (g3, 0, { 2.0f, 2.0f, 20.0f, 12.0f }, 0.009f, juce::Colours::white);
        drawBandTypeIcon (g4, 5, { 2.0f, 2.0f, 20.0f, 12.0f }, 1.0f, juce::Colours::white);
    }
    EXPECT_TRUE (sameImages (bell, creative));     // creative models use the bell icon
    EXPECT_EQ (editortest::countBright (hidden, hidden.getBounds(), 0.0f), 0);
    EXPECT_GT (editortest::countBright (bell, bell.getBounds(), 0.3f), 10);
    // Shows that the comparison above can fail: code 5 has an icon of its own, while 117 falls
    // back to the bell.
    EXPECT_FALSE (sameImages (bell, notch));
}

TEST (SharedDrawing, PanelBackgroundFrostsOnlyOverAWideEnoughOverlap)
{
    ScopedDrawingClock clock (0.0);   // the light band sits left of the panel at t = 0
    juce::Component parent, behind, panel;
    parent.setBounds (0, 0, 400, 300);
    behind.setBounds (0, 0, 400, 300);
    parent.addAndMakeVisible (behind);
    parent.addAndMakeVisible (panel);
    // The colour comes from a child, as behind itself paints nothing, so the frost has to pick up
    // the children of the component it is given.
    struct Bright : juce::Component { void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::orange); } } brightChild;
    brightChild.setBounds (0, 0, 400, 300);
    behind.addAndMakeVisible (brightChild);

    // Calls the helper directly instead of painting the panel, into an image of the panel's size.
    // The panel's bounds still matter, since they place the area over what lies behind.
    auto paintPanel = [&] (juce::Component* b) {
        auto image = blank (340, 260);
        juce::Graphics g (image);
        drawPanelBackground (g, panel, { 20.0f, 20.0f, 300.0f, 220.0f }, b);
        return image;
    };

    panel.setBounds (392, 0, 340, 260);   // the panel's area overlaps behind by 8 px across
    const auto thin = paintPanel (&behind);
    // Without a component behind there is nothing to blur, which makes this the plain background
    // to compare with.
    const auto alone = paintPanel (nullptr);
    EXPECT_TRUE (sameImages (thin, alone));
    // The opaque fill: near-opaque at the top edge, dark grey to black below.
    EXPECT_GE (alone.getPixelAt (300, 40).getAlpha(), 0xf7);
    EXPECT_LE (editortest::channelDistance (alone.getPixelAt (300, 230), juce::Colour (0xf80e0e10u)), 6);

    // Now the whole panel lies over behind, and nothing else has changed since the thin case.
    panel.setBounds (0, 0, 340, 260);
    const auto frosted = paintPanel (&behind);
    EXPECT_FALSE (sameImages (frosted, alone));
    // The blurred orange behind shows through the translucent fill.
    EXPECT_GT (frosted.getPixelAt (300, 230).getRed(), frosted.getPixelAt (300, 230).getBlue() + 40);
}

TEST (SharedDrawing, UiFontIsInterWithKerning)
{
    const auto regular = makeUiFont (9.5f, 0.2f, false);
    const auto bold = makeUiFont (9.5f, 0.2f, true);
    EXPECT_EQ (regular.getTypefaceName(), juce::String ("Inter"));
    EXPECT_EQ (regular.getTypefaceStyle(), juce::String ("Regular"));
    EXPECT_EQ (bold.getTypefaceStyle(), juce::String ("Bold"));
    EXPECT_FLOAT_EQ (regular.getHeight(), 9.5f);
    EXPECT_FLOAT_EQ (regular.getExtraKerningFactor(), 0.2f);
    // Both fonts share height and kerning, so the extra width must come from the bold glyphs. A
    // style name that still led to the regular face would fail here.
    EXPECT_GT (bold.getStringWidthFloat ("FREQUENCY"), regular.getStringWidthFloat ("FREQUENCY"));
}

// A sheet of every drawing function, for the eye.
TEST (SharedDrawing, ScreenshotOfTheDrawingFunctions)
{
    // A fixed time keeps the moving light in the same place on each saved sheet.
    ScopedDrawingClock clock (3.0);
    ScopedTextClock textClock;
    juce::Component parent, behind, panel;
    parent.setBounds (0, 0, 640, 360);
    struct Stripes : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            // Sixteen stripes of 40 px fill the 640 px width, giving the frosted panel distinct
            // hues to blur.
            for (int i = 0; i < 16; ++i)
            {
                g.setColour (juce::Colour::fromHSV ((float) i / 16.0f, 0.7f, 0.8f, 1.0f));
                g.fillRect (i * 40, 0, 40, getHeight());
            }
        }
    } stripes;
    stripes.setBounds (0, 0, 640, 360);
    parent.addAndMakeVisible (stripes);
    parent.addAndMakeVisible (panel);
    panel.setBounds (20, 20, 280, 180);

    auto sheet = editortest::render (parent);
    {
        juce::Graphics g (sheet);
        g.saveState();
        // The helpers take coordinates local to the panel, so the origin moves there for this part
        // and goes back before the strip below is drawn in sheet coordinates.
        g.setOrigin (panel.getPosition());
        drawPanelBackground (g, panel, { 10.0f, 10.0f, 260.0f, 160.0f }, &stripes);
        drawGlowText (g, panel, "Frosted panel", { 30.0f, 24.0f, 220.0f, 20.0f }, juce::Justification::centredLeft,
                      makeUiFont (15.0f, 0.02f, true), juce::Colour (paletteText), true, 0.0f, 1);
        drawGlowText (g, panel, formatFrequency (1234.5) + "   " + formatFrequency (440.0), { 30.0f, 50.0f, 220.0f, 16.0f },
                      juce::Justification::centredLeft, makeUiFont (11.0f, 0.1f, false), juce::Colour (paletteTextDim), false, 0.0f, 1);
        drawHoverFade (g, panel, { 30.0f, 80.0f, 100.0f, 28.0f }, 8.0f, 1.0f);
        drawSoftGlow (g, { 150.0f, 80.0f, 100.0f, 28.0f }, 8.0f, 1.0f, 6.0f);
        g.restoreState();

        // Covers the stripes from y = 220 down, so their bright colours don't enter the icon count
        // at the end.
        g.setColour (juce::Colour (paletteSurface));
        g.fillRect (0, 220, 640, 140);
        const int codes[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 160, 117 };
        for (int i = 0; i < 12; ++i)
            drawBandTypeIcon (g, codes[i], { 20.0f + 50.0f * (float) i, 240.0f, 30.0f, 16.0f }, 1.0f, juce::Colour (paletteText));
        // Plots both easings from y = 340 up to 280. The overshoot lifts the first to about 277,
        // still below the counted area, which ends at 270.
        for (int i = 0; i < 100; ++i)
        {
            const float x = (float) i / 99.0f;
            g.setColour (juce::Colour (paletteAccent));
            g.fillRect (20.0f + 6.0f * (float) i, 340.0f - 60.0f * easeOutBack (x), 4.0f, 2.0f);
            g.setColour (juce::Colour (paletteTextDim));
            g.fillRect (20.0f + 6.0f * (float) i, 340.0f - 60.0f * easeOutCubic (x), 4.0f, 2.0f);
        }
    }
    editortest::saveScreenshot (sheet, "drawing-functions.png");
    EXPECT_GT (editortest::countBright (sheet, { 0, 230, 640, 40 }, 0.5f), 100);   // the icons
}
