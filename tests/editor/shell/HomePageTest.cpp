/*
 * Checks the home page with its two cards: where a click lands, what the status lines say, when
 * the rack pictures are made again, and what is really painted. Some tests open the whole editor;
 * the others use PageFixture, which puts a page over its own processor with a clock moved by hand
 * and faceplates that only count their renders. There a bay is described twice, by its type
 * parameter and by the module handed to the page, and a test that swaps a module has to change
 * both. Drawing is checked by rendering to an image and comparing pixels with a second render or
 * with a worked-out colour.
 */
#include "dsp/rack/ModuleKinds.h"
#include "editor/rack/RackModule.h"
#include "editor/shell/HomePage.h"
#include "editor/support/EditorFixture.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;

namespace
{
    // Searches for a kind instead of naming one, so the tests do not depend on which kinds take
    // two units. Returns -1 if there is none, which the caller has to check.
    int firstTwoUnitKind()
    {
        for (int k = 1; k <= 43; ++k)
            if (isTwoUnitKind (k))
                return k;
        return -1;
    }

    // Sets the parameter alone and creates no module; kind 0 empties the bay. A failed ASSERT in a
    // helper leaves only the helper, so the calling test goes on with the failure recorded.
    void setBayKind (TAVIAudioProcessor& p, int bay, int kind)
    {
        auto* type = p.parameters.getParameter (bayParamId (bay, "type"));
        ASSERT_NE (type, nullptr);
        type->setValueNotifyingHost (type->convertTo0to1 ((float) kind));
    }

    // Takes a value in the parameter's own range and converts it to the 0 to 1 that a parameter
    // accepts.
    void setPlain (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    /** A page over its own processor, 980 x 490, with faceplates that only count their pictures. */
    struct PageFixture
    {
        PageFixture()
        {
            page.setBounds (0, 0, 980, 490);
            page.clock = [this] { return clockMs; };
            // Stands in for drawing a faceplate: it notes the bay and the scale and moves the
            // clock on by costMs, so the page believes that the picture took that long.
            page.renderFaceplate = [this] (RackModule& m, float scale) {
                ++renders;
                renderedBays.push_back (m.bay);
                lastScale = scale;
                clockMs += costMs;
                return juce::Image (juce::Image::ARGB, 20, 75, true);
            };
            // Gives null for a bay where no module has been placed.
            page.getRackModule = [this] (int bay) -> RackModule* { return modules[(size_t) bay].get(); };
        }

        void placeModule (int bay, int kind)
        {
            setBayKind (*processor, bay, kind);
            modules[(size_t) bay] = std::make_unique<RackModule> (*processor, bay, kind, isTwoUnitKind (kind), false);
        }

        // Runs one frame of 1/60 s and returns how many pictures it made; clearing the records
        // first keeps earlier frames out of the count.
        int tickAndCount()
        {
            renders = 0;
            renderedBays.clear();
            page.tick (1.0f / 60.0f);
            return renders;
        }

        // The order of these members matters: page and modules refer to the processor, which runs
        // on the temporary folder, and members are destroyed in reverse, so each goes before what
        // it depends on.
        TempAppData appData;
        std::unique_ptr<TAVIAudioProcessor> processor = std::make_unique<TAVIAudioProcessor>();
        HomePage page { *processor };
        std::array<std::unique_ptr<RackModule>, 8> modules;
        double clockMs = 1000.0, costMs = 0.1;
        int renders = 0;
        std::vector<int> renderedBays;
        float lastScale = 0.0f;
    };

    /** A thumbnail with a flat curve on the 0 dB line and the decade marks in place. */
    CurveThumb flatThumb()
    {
        CurveThumb t;
        for (int j = 0; j < CurveThumb::columns; ++j)
        {
            // Dividing by columns - 1 puts the first point at exactly 0 and the last at exactly 1.
            t.curveX[(size_t) j] = (float) j / (float) (CurveThumb::columns - 1);
            t.curveY[(size_t) j] = 0.5f;
        }
        t.zeroDbY = 0.5f;
        t.x10Hz = 0.0f;
        t.x100Hz = 0.25f;
        // Positions are fractions of the panel's width and a decade takes 0.3 of it, so 10 kHz
        // falls at 0.85 without being set here.
        t.x1kHz = 0.55f;
        t.snapshotRange = 25.0f;
        return t;
    }

    juce::Image renderPage (HomePage& page)
    {
        juce::Image image (juce::Image::RGB, page.getWidth(), page.getHeight(), true);
        juce::Graphics g (image);
        page.paintEntireComponent (g, false);
        return image;
    }

    // Counts pixels in the area that are clearly brighter than the same pixels of the reference,
    // so the page's own shading does not count, only what was drawn on top.
    int brightPixels (const juce::Image& image, juce::Rectangle<int> area, const juce::Image& reference)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y).getBrightness() > reference.getPixelAt (x, y).getBrightness() + 0.08f ? 1 : 0;
        return n;
    }
}

TEST (HomePage, CardsSitCentredAndOnlyACardClickOpens)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    auto& page = e.screens.homePage;
    ASSERT_TRUE (page.isVisible());
    ASSERT_EQ (page.getBounds(), juce::Rectangle<int> (0, 0, 980, 490));
    // Two cards of 330 with a gap of 28 leave 292 of the 980 wide page, 146 on each side; the
    // second card starts at 146 + 330 + 28 = 504. Vertically, (490 - 206) / 2 gives 142.
    EXPECT_EQ (page.cardBounds (0), juce::Rectangle<float> (146, 142, 330, 206));
    EXPECT_EQ (page.cardBounds (1), juce::Rectangle<float> (504, 142, 330, 206));

    struct Probe { juce::Point<float> at; int card; };
    // Probes the edges: the left and top edges belong to a card, the right and bottom ones do not.
    // Card 0 ends before x 476, and both cards end before y 348.
    for (const auto& p : { Probe { { 490, 245 }, -1 }, Probe { { 146, 142 }, 0 }, Probe { { 476, 300 }, -1 },
                           Probe { { 503.9f, 200 }, -1 }, Probe { { 504, 200 }, 1 }, Probe { { 600, 348 }, -1 } })
        EXPECT_EQ (page.cardAt (p.at), p.card) << p.at.toString();

    // Hover eases in; a click between the cards changes nothing.
    page.mouseMove (editortest::mouseEvent (page, { 300, 250 }));
    EXPECT_EQ (page.hoveredCard, 0);
    EXPECT_EQ (page.getTooltip(), "Open the TAVI EQ");
    // Half a second of frames, enough for the hover to arrive at exactly 1.
    for (int i = 0; i < 30; ++i)
        page.tick (1.0f / 60.0f);
    EXPECT_FLOAT_EQ (page.hoverAmount[0], 1.0f);
    page.mouseDown (editortest::mouseEvent (page, { 490, 245 }));
    EXPECT_TRUE (page.isVisible());
    EXPECT_FLOAT_EQ (page.hoverAmount[0], 1.0f);
    editortest::saveScreenshot (editortest::render (page), "home-hover.png");

    // A click on the EQ card clears the hover and opens the equaliser.
    page.mouseDown (editortest::mouseEvent (page, { 300, 250 }));
    // Opening a screen drops the hover at once, without easing, so no card is still lit when the
    // page comes back.
    EXPECT_EQ (page.hoveredCard, -1);
    EXPECT_FLOAT_EQ (page.hoverAmount[0], 0.0f);
    EXPECT_FLOAT_EQ (page.hoverAmount[1], 0.0f);
    EXPECT_FALSE (page.isVisible());
    EXPECT_TRUE (e.eqDisplay.isVisible());
}

TEST (HomePage, StatusLinesOfBothCards)
{
    PageFixture f;
    CurveThumb thumb;
    const CurveThumb* shown = &thumb;
    // Captures the pointer variable by reference, so the loop can swap the thumbnail or take it
    // away between cases.
    f.page.thumbSource = [&shown] { return shown; };

    struct Case { int bands; bool bypass; bool withThumb; const char* text; };
    // Bypass wins over the band count and needs no thumbnail. Without bypass, no bands or no
    // thumbnail gives an empty line, and a single band takes the singular.
    for (const auto& c : { Case { 7, false, true, "7 BANDS" }, Case { 1, false, true, "1 BAND" }, Case { 7, true, true, "BYPASSED" },
                           Case { 0, false, true, "" }, Case { 0, true, false, "BYPASSED" }, Case { 3, false, false, "" } })
    {
        thumb.usedCount = c.bands;
        shown = c.withThumb ? &thumb : nullptr;
        setPlain (*f.processor, "bypass", c.bypass ? 1.0f : 0.0f);
        EXPECT_EQ (f.page.eqStatus(), c.text) << c.bands << " " << c.bypass;
    }

    EXPECT_EQ (f.page.rackStatus(), "");
    const int twoUnit = firstTwoUnitKind();
    ASSERT_GT (twoUnit, 0);
    setBayKind (*f.processor, 0, twoUnit);
    // A two-unit module counts as one unit in the text but fills two of the eight bays, leaving 6.
    // The single one added next leaves 5. No modules are placed here, so the line comes from the
    // parameters.
    EXPECT_EQ (f.page.rackStatus(), "1 UNIT   |   6 FREE");
    setBayKind (*f.processor, 5, 1);
    EXPECT_EQ (f.page.rackStatus(), "2 UNITS   |   5 FREE");
}

TEST (HomePage, FaceplatePicturesRefreshInTurnWithinTheirBudget)
{
    PageFixture f;
    for (int bay = 0; bay < 8; ++bay)
        f.placeModule (bay, 1);

    EXPECT_EQ (f.tickAndCount(), 8);   // every picture missing: all made at once
    EXPECT_NEAR (f.lastScale, 0.25333333f, 1e-6f);

    // All fresh: three a frame, in turn round the rack.
    EXPECT_EQ (f.tickAndCount(), 3);
    EXPECT_EQ (f.renderedBays, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (f.tickAndCount(), 3);
    EXPECT_EQ (f.renderedBays, (std::vector<int> { 3, 4, 5 }));
    // The turn is remembered between frames, so the next refresh starts at bay 6 and not at bay 0
    // again.
    EXPECT_EQ (f.page.nextSnapshotBay, 6);

    // Slow pictures: no new one starts after 2.5 ms.
    f.costMs = 2.0;
    // At 2 ms each, the first picture starts at 0 ms and the second at 2 ms, still under 2.5; a
    // third would start at 4 ms and has to wait.
    EXPECT_EQ (f.tickAndCount(), 2);

    // A bay whose module changed is made again whatever the budget.
    f.costMs = 10.0;
    // After bays 6 and 7 the turn is back at bay 0, and one picture of 10 ms uses up the whole
    // budget. Bay 7 can only be in this frame because its kind no longer matches its picture.
    f.modules[7] = std::make_unique<RackModule> (*f.processor, 7, 2, false, false);
    setBayKind (*f.processor, 7, 2);
    f.tickAndCount();
    EXPECT_NE (std::find (f.renderedBays.begin(), f.renderedBays.end(), 7), f.renderedBays.end());
    EXPECT_EQ (f.page.snapshotKinds[7], 2);

    // An emptied bay loses its picture.
    setBayKind (*f.processor, 4, 0);
    f.tickAndCount();
    EXPECT_FALSE (f.page.snapshots[4].isValid());

    // A new display scale drops every picture: all made again at the new scale.
    f.costMs = 0.1;
    f.page.displayScale = 2.0f;
    // Seven, because bay 4 is now empty. Like missing pictures, those of the old scale are all
    // replaced in one frame, past the usual three.
    EXPECT_EQ (f.tickAndCount(), 7);
    EXPECT_NEAR (f.lastScale, 0.50666666f, 1e-5f);
}

TEST (HomePage, EqMiniatureDrawsNodesGridAndLabelsFromTheThumbnail)
{
    PageFixture f;
    auto thumb = flatThumb();
    thumb.usedCount = 2;
    thumb.bandState[0] = 1;   // active, grey 1.0
    thumb.nodeX[0] = 0.2f;
    thumb.nodeY[0] = 0.3f;
    thumb.nodeX[1] = 0.6f;
    thumb.nodeY[1] = 0.3f;
    // Starts without a thumbnail, so the first render shows the bare panel that the labels are
    // compared with below.
    const CurveThumb* shown = nullptr;
    f.page.thumbSource = [&shown] { return shown; };
    const auto empty = renderPage (f.page);
    shown = &thumb;
    const auto without = renderPage (f.page);   // band 1 not in use
    thumb.bandState[1] = 2;                      // shown dimmed
    const auto with = renderPage (f.page);

    // The art panel (158, 154, 306, 116): the 0 dB line at y 212, the range of 25 dB
    // stretching gains by 25 / 12, so both nodes sit at y 170.
    const auto active = with.getPixelAt (219, 170);
    EXPECT_GE (active.getRed(), 245);
    EXPECT_EQ (active.getRed(), active.getBlue());

    // The dimmed node is laid in two coats over what the picture without it shows at that pixel: a
    // faint halo, then the dot, each moving the colour part of the way to the grey. From a
    // background of 20, the halo gives about 29 and the dot about 69.
    const auto bg = without.getPixelAt (341, 170);
    const float grey = 0.52f * 255.0f;
    const float halo = (float) bg.getRed() + 0.22f * 0.38f * (grey - (float) bg.getRed());
    const float dot = halo + 0.38f * (grey - halo);
    EXPECT_NEAR ((float) with.getPixelAt (341, 170).getRed(), dot, 3.0f);
    EXPECT_LT (with.getPixelAt (341, 170).getRed(), active.getRed() / 2);

    // The labels "100", "1K" and "10K" right of their marks at 235, 326 and 418.
    for (int x : { 235, 326, 418 })
    {
        // Each label is looked for from 3 pixels right of its mark, in a strip that ends just
        // above the panel's lower edge at 270.
        const juce::Rectangle<int> label (x + 3, 258, 30, 10);
        EXPECT_GT (brightPixels (with, label, empty), 3) << x;
    }
    EXPECT_EQ (brightPixels (empty, { 158, 154, 306, 116 }, empty), 0);
    editortest::saveScreenshot (with, "home-miniature.png");
}

TEST (HomePage, TheHomePageProductOpensOnItsCards)
{
    EditorFixture f (0, true);
    auto& e = *f.editor;
    for (int i = 0; i < 5; ++i) f.tickFrames (1, 16.7);
    f.tickFrames (1, 1200.0);
    f.tickFrames (3, 16.7);
    ASSERT_TRUE (e.screens.homePage.isVisible());
    // The page counts its own ticks, so this shows that the editor's frames reach it.
    EXPECT_GT (e.screens.homePage.ticks, 0);
    EXPECT_EQ (e.getHeight(), 490);
    const auto image = editortest::render (e);
    editortest::saveScreenshot (image, "home-ed0.png");
    // The two cards' bright outlines, the plain background between them.
    EXPECT_GT (editortest::countBright (image, { 146, 142, 330, 130 }, 0.3f), 300);
    EXPECT_GT (editortest::countBright (image, { 504, 142, 330, 130 }, 0.3f), 300);
    // A strip inside the gap, 4 pixels clear of either card, where nothing bright may spill over.
    EXPECT_EQ (editortest::countBright (image, { 480, 150, 20, 190 }, 0.3f), 0);
    // The vignette and shadows are drawn once, not per frame.
    const int builds = e.screens.homePage.backdropBuilds;
    f.tickFrames (5, 16.7);
    editortest::render (e);
    EXPECT_EQ (e.screens.homePage.backdropBuilds, builds);
}

TEST (HomePage, ABackgroundPictureShowsDarkenedBehindTheCards)
{
    PageFixture f;
    const auto file = f.appData.folder.getChildFile ("red.png");
    {
        juce::Image red (juce::Image::RGB, 64, 64, false);
        red.clear (red.getBounds(), juce::Colour (0xffff0000u));
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (red, out));
    }
    BackgroundMedia media;
    f.page.mediaHolder = &media;
    const auto plain = renderPage (f.page);
    // The plain render has already built a backdrop, so the picture must add exactly one more
    // build.
    const int builds = f.page.backdropBuilds;
    ASSERT_TRUE (media.loadImage (file.getFullPathName()));
    f.page.tick (1.0f / 60.0f);

    const auto shown = renderPage (f.page);
    EXPECT_EQ (f.page.backdropBuilds, builds + 1);   // the cache no longer carries the page's gradient
    // Above the cards: the picture under black at 0.38 and the light vignette there.
    const auto c = shown.getPixelAt (490, 100);
    // Full red under black at 0.38 is 255 * 0.62, about 158; the vignette can only darken that, so
    // the value lies a little lower.
    EXPECT_GT (c.getRed(), 110);
    EXPECT_LT (c.getRed(), 165);
    EXPECT_LT (c.getGreen(), 12);
    EXPECT_LT (c.getBlue(), 12);
    const auto before = plain.getPixelAt (490, 100);
    EXPECT_EQ (before.getRed(), before.getBlue());   // the plain page is grey

    // The picture going away brings the plain page back.
    media.clear();
    f.page.tick (1.0f / 60.0f);
    const auto again = renderPage (f.page).getPixelAt (490, 100);
    // One level of difference is allowed for rounding.
    EXPECT_LE (editortest::channelDistance (again, before), 1);
}
