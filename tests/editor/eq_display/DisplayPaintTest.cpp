// The display's paint: layer order, the band curve cache and the curve layer key, the
// pixels a user sees at 980 x 460 (backdrop, grid, a selected bell, lanes, bypass), the
// grid's scale, the analyser layer and its traces, and the paint timer.

#include "DisplayTestSupport.h"
#include "editor/support/EditorHarness.h"

#include <cmath>
#include <functional>
#include <random>
#include <string>

using namespace displaytest;

namespace
{
    void settle (EqDisplay& d, int frames = 200)
    {
        static double t = 1000.0;
        for (int i = 0; i < frames; ++i)
            d.tick (t += 16.7);
    }

    std::vector<juce::String> layersOf (EqDisplay& d)
    {
        std::vector<juce::String> names;
        d.painter().paintTrace = &names;
        editortest::render (d);
        d.painter().paintTrace = nullptr;
        return names;
    }

    int indexOf (const std::vector<juce::String>& names, const char* name)
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return (int) i;
        return -1;
    }

    juce::Colour over (juce::Colour below, juce::Colour top, float alpha)
    {
        return below.interpolatedWith (top.withAlpha (1.0f), alpha);
    }

    /** A flat spectrum level in both lanes, as the analyser leaves it for a steady noise. */
    void feedSpectrum (EqDisplay& d, float db)
    {
        for (int lane = 0; lane < 2; ++lane)
        {
            d.analyser().levelDb[(size_t) lane].fill (db);
            d.analyser().peakDb[(size_t) lane].fill (db + 3.0f);
            d.analyser().laneSilent[(size_t) lane] = false;
        }
    }
}

// --- Layer order --------------------------------------------------------------------------

TEST (DisplayPaint, LayerOrderInStereoTwoLaneAndBypass)
{
    Rig rig;
    auto& d = *rig.display;
    addBand (*rig.processor, 0, 0, 1000.0f, 6.0f, 1.0f);
    settle (d);

    auto names = layersOf (d);
    const char* stereo[] = { "backdrop", "analyser", "curveLayer", "preview", "markers", "readout" };
    int last = -1;
    for (auto* n : stereo)
    {
        const int at = indexOf (names, n);
        EXPECT_GT (at, last) << n;
        last = at;
    }
    EXPECT_EQ (indexOf (names, "laneDivider"), -1);

    // Two lanes: the divider comes after the analyser, before the curve layer; a selected
    // band's lane is highlighted first and the other lane dimmed after the areas.
    addBand (*rig.processor, 1, 0, 500.0f, 6.0f, 1.0f, 1, 3);
    d.setView (1);
    d.model().selectedBand = 1;
    settle (d);
    names = layersOf (d);
    const char* twoLane[] = { "backdrop", "laneHighlight", "analyser", "laneDivider", "curveLayer", "otherLaneDim", "preview", "markers" };
    last = -1;
    for (auto* n : twoLane)
    {
        const int at = indexOf (names, n);
        EXPECT_GT (at, last) << n;
        last = at;
    }

    // Bypass keeps the order; the tonal/transient split draws the grid and areas directly.
    set (*rig.processor, "bypass", 1.0f);
    names = layersOf (d);
    EXPECT_LT (indexOf (names, "curveLayer"), indexOf (names, "preview"));
    set (*rig.processor, "tt_on", 1.0f);
    names = layersOf (d);
    EXPECT_LT (indexOf (names, "grid"), indexOf (names, "bandAreas"));
    EXPECT_EQ (indexOf (names, "curveLayer"), -1);
}

TEST (DisplayPaint, NarrowDisplayPaintsOnlyTheBackdrop)
{
    Rig rig (44100.0, 70, 200);
    auto& d = *rig.display;
    d.painter().paintMsAverage = 50.0;
    const auto names = layersOf (d);
    ASSERT_EQ (names.size(), 1u);
    EXPECT_EQ (names[0], "backdrop");
    EXPECT_LT (d.painter().paintMsAverage, 50.0);       // the paint time still follows
}

TEST (DisplayPaint, PaintTimerCapsAt100Ms)
{
    static double now = 0.0;
    double average = 10.0;
    {
        now = 0.0;
        DisplayPainter::PaintTimer timer (average, [] { return now; });
        now = 250.0;
    }
    EXPECT_NEAR (average, 19.0, 1e-9);
}

TEST (DisplayPaint, NativeImagesOnlyForANamedNonSoftwareEngine)
{
    EXPECT_FALSE (DisplayPainter::rendererIsNative (false, "Direct2D"));
    EXPECT_FALSE (DisplayPainter::rendererIsNative (true, "Software Renderer"));
    EXPECT_FALSE (DisplayPainter::rendererIsNative (true, ""));
    EXPECT_TRUE (DisplayPainter::rendererIsNative (true, "Direct2D"));

    Rig rig;
    auto& d = *rig.display;
    editortest::render (d);
    EXPECT_FALSE (d.painter().useNativeImages);
    const auto first = d.painter().backdropLayer.image;
    editortest::render (d);
    EXPECT_TRUE (d.painter().backdropLayer.image == first);       // kept while its key holds

    // Another renderer drops both layers; they come back at the next paint.
    d.painter().rendererName = [] { return juce::String ("Direct2D"); };
    editortest::render (d);
    EXPECT_TRUE (d.painter().useNativeImages);
    EXPECT_FALSE (d.painter().backdropLayer.image == first);
}

// --- Curve cache and curve layer key -----------------------------------------------------

TEST (DisplayPaint, CurveCacheComputesOnlyWhatChanged)
{
    Rig rig;
    auto& d = *rig.display;
    for (int b = 0; b < 4; ++b)
        addBand (*rig.processor, b, 0, 200.0f * (float) (b + 1), 3.0f, 1.0f);
    settle (d);
    editortest::render (d);
    const auto before = d.painter().curveEvaluations;
    editortest::render (d);
    EXPECT_EQ (d.painter().curveEvaluations, before);             // nothing moved: nothing computed

    rig.processor->sampleRate = 96000.0;                 // a rate change recomputes all
    editortest::render (d);
    EXPECT_EQ (d.painter().curveEvaluations, before + 4);

    setBand (*rig.processor, 2, "adv", 3.0f);            // a creative shape: every paint
    settle (d);
    editortest::render (d);
    const auto creative = d.painter().curveEvaluations;
    editortest::render (d);
    EXPECT_EQ (d.painter().curveEvaluations, creative + 1);
}

TEST (DisplayPaint, CurveLayerKeyFollowsWhatTheAreasShow)
{
    Rig rig;
    auto& d = *rig.display;
    addBand (*rig.processor, 0, 0, 1000.0f, 6.0f, 1.0f);
    addBand (*rig.processor, 1, 0, 300.0f, -4.0f, 1.0f);
    settle (d);
    editortest::render (d);
    const auto idle = d.painter().previousCurveKey;
    editortest::render (d);
    EXPECT_EQ (d.painter().previousCurveKey, idle) << "an idle repaint";
    EXPECT_EQ (d.painter().curveKeyChanges, 0);

    struct Change { const char* what; std::function<void()> apply, undo; };
    const Change changes[] = {
        { "selection", [&] { d.model().selectedBand = 1; }, [&] { d.model().selectedBand = -1; } },
        { "range", [&] { d.model().dbRange = 12.0f; }, [&] { d.model().dbRange = 25.0f; } },
        { "one gain", [&] { d.model().nodeGain[0] += 0.5f; }, [&] { d.model().nodeGain[0] -= 0.5f; } },
    };
    for (const auto& c : changes)
    {
        c.apply();
        editortest::render (d);
        EXPECT_NE (d.painter().previousCurveKey, idle) << c.what;
        c.undo();
        editortest::render (d);
        EXPECT_EQ (d.painter().previousCurveKey, idle) << c.what << " undone";
    }
}

// --- Pixels at 980 x 460 -------------------------------------------------------------------

TEST (DisplayPaint, BackdropAndGridPixels)
{
    Rig rig;
    auto& d = *rig.display;
    settle (d);
    const auto image = editortest::render (d);
    editortest::expectPixels (image, { { "backdrop bottom right", 950, 455, 0xff040404, 1 } });

    // The 1 kHz line at x 514 is white at alpha 17 over its neighbour; 0 dB at y 231 at 41.
    const auto at513 = image.getPixelAt (513, 100), at514 = image.getPixelAt (514, 100);
    EXPECT_LE (editortest::channelDistance (at514, over (at513, juce::Colours::white, 17.0f / 255.0f)), 1);
    // (On screen the flat total covers 0 dB; the grid holds the line.)
    EXPECT_EQ (d.painter().gridImage.getPixelAt (520, 231).getAlpha(), 41);
    EXPECT_EQ (d.painter().gridImage.getPixelAt (520, 232).getAlpha(), 0);
}

TEST (DisplayPaint, SelectedBellNodeAndAreas)
{
    Rig rig;
    auto& d = *rig.display;
    settle (d);
    const auto empty = editortest::render (d);

    addBand (*rig.processor, 0, 0, 1000.0f, 12.0f, 1.0f);
    d.model().selectedBand = 0;
    settle (d);
    const auto selected = editortest::render (d);
    editortest::expectPixels (selected, { { "node centre", 514, 132, 0xffffffff, 3 } });
    // The area between the curve and 0 dB, away from the lines.
    const auto bg = empty.getPixelAt (520, 200);
    EXPECT_LE (editortest::channelDistance (selected.getPixelAt (520, 200), over (bg, juce::Colours::white, 0.22f)), 2);

    d.model().selectedBand = -1;
    settle (d);
    const auto unselected = editortest::render (d);
    EXPECT_LE (editortest::channelDistance (unselected.getPixelAt (520, 200), over (bg, juce::Colours::white, 0.055f)), 2);
}

TEST (DisplayPaint, MidSideWithTheSideLaneOff)
{
    Rig rig;
    auto& d = *rig.display;
    d.setView (1);
    addBand (*rig.processor, 0, 0, 1000.0f, 9.0f, 1.0f, 1, 3);   // mid
    addBand (*rig.processor, 1, 0, 1000.0f, 9.0f, 1.0f, 1, 4);   // side
    set (*rig.processor, "ms_side_off", 1.0f);
    settle (d);
    const auto image = editortest::render (d);
    editortest::saveScreenshot (image, "display-ms-lane-off.png");

    EXPECT_TRUE (d.painter().bandCurveValid[0]);
    EXPECT_FALSE (d.painter().bandCurveValid[1]);
    // The side lane keeps no area: below its 0 dB line only backdrop and grid.
    const float sideZero = d.model().gainToY (0.0f, 1), sideTop = d.model().gainToY (9.0f, 1);
    const float midZero = d.model().gainToY (0.0f, 0);
    const int x = 560;                                   // beside the node, inside the bell
    Rig plain;
    plain.display->setView (1);
    set (*plain.processor, "ms_side_off", 1.0f);
    settle (*plain.display);
    const auto reference = editortest::render (*plain.display);
    EXPECT_LE (editortest::channelDistance (image.getPixelAt (x, (int) ((sideZero + sideTop) * 0.5f)),
                                            reference.getPixelAt (x, (int) ((sideZero + sideTop) * 0.5f))), 1);
    // Its total is flat and dim; the mid lane's total away from its band is bright.
    const float dim = image.getPixelAt (100, juce::roundToInt (sideZero)).getBrightness();
    const float bright = image.getPixelAt (100, juce::roundToInt (midZero)).getBrightness();
    EXPECT_GT (bright, 0.6f);
    EXPECT_LT (dim, bright - 0.2f);
    EXPECT_GT (dim, 0.15f);
}

TEST (DisplayPaint, BypassPublishesAFlatSumAndStillShowsThePreview)
{
    Rig rig;
    auto& d = *rig.display;
    addBand (*rig.processor, 0, 0, 1000.0f, 12.0f, 1.0f);
    set (*rig.processor, "bypass", 1.0f);
    settle (d);
    const auto withoutPreview = editortest::render (d);
    for (int b = 0; b < EqDisplay::numBands; ++b)
        EXPECT_FALSE (d.painter().bandCurveValid[(size_t) b]);
    for (int k = 0; k < EqDisplay::columns; ++k)
        ASSERT_FLOAT_EQ (d.curveSnapshot.curveY[(size_t) k], d.curveSnapshot.zeroDbY) << k;

    d.input().pointerInside = true;
    d.input().pointerAt = { 300.0f, 120.0f };
    d.animation().addHintRamp = d.animation().addHintVisibility = 1.0f;
    d.animation().typePreviewFade = { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    const auto withPreview = editortest::render (d);
    editortest::saveScreenshot (withPreview, "display-bypass.png");
    int changed = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 280; x < 320; ++x)
            changed += withPreview.getPixelAt (x, y) != withoutPreview.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 50);
}

// --- Grid -----------------------------------------------------------------------------------

TEST (DisplayGrid, DecibelStepsFollowTheRange)
{
    struct Case { float range; std::vector<int> lines; std::vector<int> absent; };
    const Case cases[] = {
        { 25.0f, { -25, -20, -15, -10, -5, 0, 5, 10, 15, 20 }, { -12, 6 } },
        { 12.0f, { -12, -6, 0, 6 }, { -5, 5, 10 } },
        { 6.0f, { -6, -3, 0, 3 }, { -5, 5 } },
    };
    for (const auto& c : cases)
    {
        Rig rig;
        auto& d = *rig.display;
        d.model().dbRange = d.model().dbRangeTarget = c.range;
        d.painter().renderGridImage (1.0f);
        for (int db : c.lines)
            EXPECT_GT (d.painter().gridImage.getPixelAt (520, juce::roundToInt (d.model().gainToY ((float) db, -1))).getAlpha(), 0)
                << c.range << " dB range, line " << db;
        for (int db : c.absent)
            EXPECT_EQ (d.painter().gridImage.getPixelAt (520, juce::roundToInt (d.model().gainToY ((float) db, -1))).getAlpha(), 0)
                << c.range << " dB range, no line " << db;
    }
}

TEST (DisplayGrid, LabelsLinesUnderLaneTopsAndThePhaseView)
{
    Rig rig;
    auto& d = *rig.display;
    d.painter().renderGridImage (1.0f);
    const auto& grid = d.painter().gridImage;
    auto inked = [&grid] (juce::Rectangle<int> r)
    {
        int n = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                n += grid.getPixelAt (x, y).getAlpha() > 40 ? 1 : 0;
        return n;
    };
    // 20 kHz (x 842) has a line but no label; the 25k label ends at the plot's edge.
    EXPECT_GT (grid.getPixelAt (842, 100).getAlpha(), 0);
    EXPECT_EQ (inked ({ 828, 446, 12, 12 }), 0);
    EXPECT_GT (inked ({ 846, 446, 20, 12 }), 0);
    EXPECT_GT (inked ({ 500, 446, 28, 12 }), 0);           // "1k"

    // +25 dB lies 14 px under the lane top: no line there, the lane's top line is drawn.
    EXPECT_EQ (grid.getPixelAt (520, 24).getAlpha(), 0);
    EXPECT_EQ (grid.getPixelAt (520, 10).getAlpha(), 17);

    // The phase view fully shown: decibel lines at alpha 4, no labels, 0 dB stays.
    d.animation().phaseViewFade = 1.0f;
    d.painter().renderGridImage (1.0f);
    EXPECT_EQ (grid.getPixelAt (520, juce::roundToInt (d.model().gainToY (10.0f, -1))).getAlpha(), 4);
    EXPECT_EQ (grid.getPixelAt (520, 231).getAlpha(), 41);
    EXPECT_EQ (inked ({ 980 - 106, 30, 36, 400 }), 0);
}

TEST (DisplayGrid, KeptAcrossASmallScaleChange)
{
    Rig rig;
    auto& d = *rig.display;
    editortest::renderEntire (d, 1.0f);
    const auto rebuilds = d.painter().gridRebuilds;
    editortest::renderEntire (d, 1.01f);
    EXPECT_EQ (d.painter().gridRebuilds, rebuilds);
    editortest::renderEntire (d, 1.5f);
    EXPECT_EQ (d.painter().gridRebuilds, rebuilds + 1);
    EXPECT_FLOAT_EQ (d.painter().gridScale, 1.5f);
}

// --- Analyser layer and traces -----------------------------------------------------------

TEST (DisplayAnalyser, OnlyTheLastDrawnRectangleIsCleared)
{
    Rig rig;
    auto& d = *rig.display;
    feedSpectrum (d, -50.0f);
    editortest::render (d);
    const auto drawn = d.painter().analyserDrawn;
    ASSERT_FALSE (drawn.isEmpty());

    // A mark outside what was drawn survives the next frame; one inside it is cleared.
    d.painter().analyserLayer.setPixelAt (2, 2, juce::Colours::red);
    d.painter().analyserLayer.setPixelAt (drawn.getX() + 1, drawn.getY(), juce::Colours::red);
    editortest::render (d);
    EXPECT_EQ (d.painter().analyserLayer.getPixelAt (2, 2), juce::Colours::red);
    EXPECT_NE (d.painter().analyserLayer.getPixelAt (drawn.getX() + 1, drawn.getY()), juce::Colours::red);

    // The analyser off leaves the layer as it is, and still builds the live path.
    d.painter().analyserLayer.setPixelAt (drawn.getCentreX(), drawn.getCentreY(), juce::Colours::red);
    d.setAnalyzerOn (false);
    editortest::render (d);
    EXPECT_EQ (d.painter().analyserLayer.getPixelAt (drawn.getCentreX(), drawn.getCentreY()), juce::Colours::red);
    EXPECT_FALSE (d.painter().liveTracePath.isEmpty());
    EXPECT_FALSE (d.painter().liveTraceDrawn);
}

TEST (DisplayAnalyser, FocusDimsTheMainLaneAndScalesChooseTheBlock)
{
    Rig rig;
    auto& d = *rig.display;
    addBand (*rig.processor, 0, 0, 1000.0f, 6.0f, 1.0f);
    settle (d);
    feedSpectrum (d, -50.0f);
    d.animation().focusBand = 0;
    d.animation().selectedBandActivity = d.animation().focusFade = 1.0f;
    editortest::render (d);
    EXPECT_NEAR (d.painter().analyserMainAlpha, 0.18f, 1e-6f);

    EXPECT_EQ (DisplayPainter::analyserBlock (1.5f), 1);
    EXPECT_EQ (DisplayPainter::analyserBlock (2.0f), 2);
    EXPECT_EQ (DisplayPainter::analyserBlock (2.5f), 1);
    EXPECT_EQ (DisplayPainter::analyserBlock (3.0f), 3);
}

TEST (DisplayAnalyser, TraceScaleAndPath)
{
    Rig rig;
    auto& d = *rig.display;
    const float x1k = d.model().frequencyToX (1000.0f), x2k = d.model().frequencyToX (2000.0f);
    EXPECT_NEAR (d.analyser().spectrumLevel01 (x1k, -125.0f), 0.0f, 1e-5f);
    EXPECT_NEAR (d.analyser().spectrumLevel01 (x2k, -100.0f) - d.analyser().spectrumLevel01 (x1k, -100.0f), 4.5f / 105.0f, 1e-4f);

    std::array<float, EqDisplay::maxHalf> levels;
    levels.fill (-60.0f);
    juce::Path line, fill;
    const DisplayPainter::TracePaintArgs args { 980.0f, 13.0f, 2000.0f, 22050.0 };
    d.painter().buildTracePath (args, levels.data(), 438.0f, 428.0f, line, fill);
    juce::Path::Iterator it (line);
    ASSERT_TRUE (it.next());
    EXPECT_FLOAT_EQ (it.x1, 12.0f);
    EXPECT_LE (line.getBounds().getRight(), 980.0f - 114.0f);
}

TEST (DisplayAnalyser, FaintSpectrumChangesNoPixel)
{
    Rig rig;
    auto& d = *rig.display;
    juce::Image image (juce::Image::ARGB, 980, 460, true, juce::SoftwareImageType());
    DisplayPainter::SpectrumPaintArgs args;
    args.image = &image;
    args.columns = 980;
    args.rows = 460;
    args.width = 980.0f;
    args.dirty = { 0.0f, 0.0f, 980.0f, 460.0f };
    args.minX = 980;
    args.minY = 460;
    std::array<float, EqDisplay::maxHalf> levels;
    levels.fill (-40.0f);
    d.painter().drawSpectrumImage (args, levels.data(), 10.0f, 438.0f, 428.0f, juce::Colours::white, 0.003f);
    EXPECT_FALSE (args.drew);
    for (int y = 0; y < 460; y += 7)
        for (int x = 0; x < 980; x += 7)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);

    d.painter().drawSpectrumImage (args, levels.data(), 10.0f, 438.0f, 428.0f, juce::Colours::white, 0.5f);
    EXPECT_TRUE (args.drew);
    EXPECT_GE (args.minX, 10);
    EXPECT_LE (args.maxX, 980 - 114);
}

TEST (DisplayPaint, AClippedPaintHasTheWholePaintsBytesInsideItsClip)
{
    // Held peaks that rise to the right, so that the haze under them starts above any part
    // left of the top; bands, their areas and the phase view crossing the clips' edges.
    Rig rig;
    auto& d = *rig.display;
    addBand (*rig.processor, 0, 0, 1000.0f, 12.0f, 1.0f);
    addBand (*rig.processor, 1, 1, 100.0f, -6.0f, 1.0f);
    d.model().selectedBand = 0;
    d.setShowPhase (true);
    feedSpectrum (d, -30.0f);
    settle (d);

    struct Case
    {
        const char* what;
        juce::Image::PixelFormat format;
        juce::Rectangle<int> clip;
    };
    const Case cases[] = {
        { "left strip, window image", juce::Image::RGB, { 0, 0, 200, 460 } },
        { "left strip, with alpha", juce::Image::ARGB, { 0, 0, 200, 460 } },
        { "inner box, window image", juce::Image::RGB, { 300, 50, 250, 200 } },
        { "right of the peak, window image", juce::Image::RGB, { 600, 0, 150, 460 } },
    };
    for (const auto& c : cases)
    {
        auto paintWithin = [&] (juce::Rectangle<int> clip)
        {
            juce::Image image (c.format, d.getWidth(), d.getHeight(), true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.reduceClipRegion (clip);
            d.paintEntireComponent (g, true);
            return image;
        };
        const auto whole = paintWithin (d.getLocalBounds());
        const auto part = paintWithin (c.clip);
        int differing = 0, largest = 0;
        for (int y = c.clip.getY(); y < c.clip.getBottom(); ++y)
            for (int x = c.clip.getX(); x < c.clip.getRight(); ++x)
            {
                const auto w = whole.getPixelAt (x, y), p = part.getPixelAt (x, y);
                // At the clip's side columns the renderer moves a crossing shape's outside
                // edges onto the clip's edge, which may leave a pixel there a level apart.
                if (x == c.clip.getX() || x == c.clip.getRight() - 1)
                    largest = std::max (largest, editortest::channelDistance (w, p));
                else
                    differing += w != p ? 1 : 0;
            }
        EXPECT_EQ (differing, 0) << c.what;
        EXPECT_LE (largest, 1) << c.what;
    }
}

TEST (DisplayPaint, StereoScreenWith24Bands)
{
    Rig rig (48000.0);
    auto& d = *rig.display;
    for (int b = 0; b < 24; ++b)
    {
        // Bells and shelves with one cut at each end, as a mix would have them.
        const int type = b == 0 ? 3 : b == 23 ? 4 : b == 1 ? 1 : b == 22 ? 2 : 0;
        addBand (*rig.processor, b, type, 30.0f * std::pow (1.33f, (float) b), (float) (b % 7) * 1.5f - 4.5f, 0.8f + 0.15f * (float) (b % 5));
    }
    d.model().selectedBand = 6;
    settle (d);
    for (int lane = 0; lane < 2; ++lane)
        for (int k = 0; k < EqDisplay::maxHalf; ++k)
        {
            const float octave = std::log2 (std::max ((float) k, 1.0f) / 40.0f);
            d.analyser().levelDb[(size_t) lane][(size_t) k] = -45.0f - 4.5f * octave + 6.0f * std::sin ((float) k * 0.05f);
            d.analyser().peakDb[(size_t) lane][(size_t) k] = d.analyser().levelDb[(size_t) lane][(size_t) k] + 4.0f;
        }
    d.analyser().laneSilent = { false, false };
    const auto image = editortest::render (d);
    editortest::saveScreenshot (image, "display-stereo-24.png");
    EXPECT_GT (editortest::countBright (image, { 10, 10, 856, 428 }, 0.5f), 2000);
}

TEST (DisplayPaint, FocusCurveOutlinesKeptUntilTheCurveMoves)
{
    // The focus band's three glow strokes keep their outlines while its curve holds still:
    // each paint leaves byte for byte what stroking it afresh leaves, and a change of what
    // the outlines follow (the band's gain or frequency, the display's size, the pixel
    // scale) makes all three again, while one of the colour alone (the focus strength)
    // makes none.
    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    addBand (p, 0, 0, 1000.0f, 6.0f, 1.0f);
    addBand (p, 1, 0, 150.0f, -4.0f, 2.0f);
    d.model().selectedBand = 0;
    settle (d);
    ASSERT_EQ (d.animation().focusBand, 0);
    auto& painter = d.painter();

    float scale = 1.0f;
    auto paint = [&]
    {
        const int w = (int) std::lround ((float) d.getWidth() * scale), h = (int) std::lround ((float) d.getHeight() * scale);
        juce::Image target (juce::Image::ARGB, w, h, true);
        std::mt19937 gen (5);
        std::uniform_int_distribution<int> byte (0, 255);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                target.setPixelAt (x, y,
                                   juce::Colour ((juce::uint8) byte (gen), (juce::uint8) byte (gen), (juce::uint8) byte (gen),
                                                 (juce::uint8) 255));
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        auto f = painter.frameValues (g);
        painter.planPlot (f);
        EXPECT_GT (f.focus, 0.01f);
        painter.drawFocusCurve (g, f);
        return target;
    };
    auto sameAsFresh = [&] (const char* what)
    {
        const auto kept = paint();
        painter.keepFocusCurve = false;
        const auto fresh = paint();
        painter.keepFocusCurve = true;
        int differing = 0;
        for (int y = 0; y < kept.getHeight(); ++y)
            for (int x = 0; x < kept.getWidth(); ++x)
                differing += kept.getPixelAt (x, y) != fresh.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (differing, 0) << what;
    };

    d.animation().focusFade = 1.0f;
    d.animation().selectedBandActivity = 1.0f;
    editortest::render (d);   // the column places of this size, and the first outlines
    EXPECT_EQ (painter.focusCurveFills.remade, 3);

    struct Change
    {
        const char* what;
        std::function<void()> make;
        int remade;
    };
    const Change changes[] = {
        { "nothing moved", [] {}, 0 },
        { "focus strength", [&] { d.animation().focusFade = 0.6f; }, 0 },
        { "gain",
          [&]
          {
              setBand (p, 0, "gain", -7.0f);
              settle (d, 60);
          },
          3 },
        { "frequency",
          [&]
          {
              setBand (p, 0, "freq", 2500.0f);
              settle (d, 60);
          },
          3 },
        { "size",
          [&]
          {
              d.setSize (900, 420);
              settle (d, 2);
              editortest::render (d);
          },
          3 },
        { "pixel scale", [&] { scale = 2.0f; }, 3 },
        { "still again", [] {}, 0 },
    };
    for (const auto& change : changes)
    {
        // What a paint of the whole display (or the curve's own paint) makes.
        const int before = painter.focusCurveFills.remade;
        change.make();
        d.animation().selectedBandActivity = 1.0f;
        if (std::string (change.what) != "focus strength")
            d.animation().focusFade = 1.0f;
        sameAsFresh (change.what);
        EXPECT_EQ (painter.focusCurveFills.remade - before, change.remade) << change.what;
    }
}

TEST (DisplayPaint, PlaceTagOutlinesKeptWhileTheTagsHoldStill)
{
    // Nodes in the Mid and Side lanes carry place tags whose bodies and rims keep their
    // outlines from paint to paint: each paint leaves byte for byte what filling them
    // afresh leaves, a still paint makes none, and a moved band or a new size makes its
    // tags again.
    Rig rig;
    auto& p = *rig.processor;
    auto& d = *rig.display;
    d.setView (1);
    for (int b = 0; b < 6; ++b)
        addBand (p, b, 0, 80.0f * std::pow (2.2f, (float) b), (float) (b % 3) * 3.0f - 3.0f, 1.0f, 1, b % 2 == 0 ? 3 : 4);
    settle (d);
    auto& painter = d.painter();
    auto paint = [&] (bool keep)
    {
        painter.keepPlaceTags = keep;
        auto image = editortest::renderEntire (d);
        painter.keepPlaceTags = true;
        return image;
    };
    auto differing = [] (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    };

    paint (true);
    const int first = painter.placeTagFills.remade;
    EXPECT_EQ (first, 12);   // a body and a rim for each of the six tags

    struct Change
    {
        const char* what;
        std::function<void()> make;
        bool remakes;
    };
    const Change changes[] = {
        { "nothing", [] {}, false },
        { "band moved",
          [&]
          {
              setBand (p, 2, "freq", 1500.0f);
              settle (d, 80);
          },
          true },
        { "size",
          [&]
          {
              d.setSize (900, 420);
              settle (d, 2);
          },
          true },
        { "still again", [] {}, false },
    };
    for (const auto& change : changes)
    {
        change.make();
        const int before = painter.placeTagFills.remade;
        const auto kept = paint (true);
        const int made = painter.placeTagFills.remade - before;
        const auto fresh = paint (false);
        EXPECT_EQ (differing (kept, fresh), 0) << change.what;
        if (change.remakes)
            EXPECT_GT (made, 0) << change.what;
        else
            EXPECT_EQ (made, 0) << change.what;
    }
}
