// The drawn-filter editor through the real editor: strokes and clicks become points,
// every edit is fitted and published (at most once per frame while the mouse moves) and
// the band sounds as drawn; point drags and removal; the name field, the library box and
// their status texts; opening on a band whose drawn filter is off changes nothing; a
// panel without a band touches nothing; the gliding response; fades, keys and clicks;
// and a picture of the open panel.

#include "editor/look/EditorSeams.h"
#include "editor/look/PopupPress.h"
#include "editor/look/SharedDrawing.h"
#include "editor/support/EditorFixture.h"
#include "parameters/ParameterLayout.h"
#include "presets/CustomFilterFiles.h"
#include "presets/CustomFilterFit.h"
#include "editor/presets/CustomFilterEditor.h"
#include "editor/presets/CustomFilterPanel.h"
#include "processor/RenderHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using editortest::EditorFixture;
using editortest::GestureRecorder;

namespace
{
    constexpr int band = 2;
    constexpr double rate = 48000.0;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    /** An editor whose processor plays at 48 kHz, with band 3 used at 1 kHz. */
    std::unique_ptr<EditorFixture> openFixture (std::function<void (TAVIAudioProcessor&)> before = {})
    {
        auto f = std::make_unique<EditorFixture> (1, false, [before] (TAVIAudioProcessor& p) {
            p.prepareToPlay (rate, 256);
            if (before)
                before (p);
        });
        f->setParameter (bandParamId (band, "used"), 1.0f);
        f->setParameter (bandParamId (band, "on"), 1.0f);
        f->setParameter (bandParamId (band, "freq"), 1000.0f);
        f->setParameter (bandParamId (band, "gain"), 0.0f);
        f->editor->coverDone = true;
        return f;
    }

    /** Typing into the name field: its text, then its change handler (which the field
        itself would only run from the message loop). */
    void typeName (CustomFilterPanel& panel, const juce::String& text)
    {
        panel.nameField.setText (text, false);
        panel.nameField.onTextChange();
    }

    CustomFilterPanel& openPanel (EditorFixture& f)
    {
        f.editor->customFilterEditor.openCustomFilterEditor (band);
        return f.editor->customFilterEditor.customFilterPanel;
    }

    /** A point of the drawing area at an octave offset from the band and a gain. */
    juce::Point<float> at (CustomFilterPanel& panel, double octaves, double db)
    {
        auto& c = panel.curve;
        return { c.xForFrequency (1000.0 * std::pow (2.0, octaves)), c.yForGain (db) };
    }

    float custValue (EditorFixture& f)
    {
        return f.processor->parameters.getRawParameterValue (bandParamId (band, "cust"))->load();
    }

    juce::String storedPointsText (TAVIAudioProcessor& p)
    {
        const auto customf = p.parameters.state.getChildWithName ("CUSTOMF");
        for (const auto& child : customf)
            if ((int) child.getProperty ("band", -1) == band)
                return child.getProperty ("pts").toString();
        return "(no BAND child)";
    }

    int custGestures (const GestureRecorder& r, TAVIAudioProcessor& p)
    {
        int n = 0;
        for (const auto& e : r.events())
            if (e.kind == GestureRecorder::Kind::begin)
                if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[e.index]))
                    n += param->getParameterID() == bandParamId (band, "cust") ? 1 : 0;
        return n;
    }

    /** The processor's gain at a frequency in dB, measured on a steady sine. */
    double measuredDb (TAVIAudioProcessor& p, double freq)
    {
        const int length = 24000, window = 9600;
        const auto x = render::sine (2, length, freq, rate, 0.25f);
        const auto y = render::process (p, x, 256);
        std::complex<double> X, Y;
        for (int i = 0; i < window; ++i)
        {
            const int n = length - window + i;
            const double w = 0.5 - 0.5 * std::cos (twoPi * i / window);
            const auto e = std::polar (w, -twoPi * freq * n / rate);
            X += (double) x[0][(size_t) n] * e;
            Y += (double) y[0][(size_t) n] * e;
        }
        return render::db (std::abs (Y / X));
    }

    CustomFilterDef savedDrawing()
    {
        CustomFilterDef def;
        def.pointCount = 3;
        def.points[0] = { -2.0f, -4.0f };
        def.points[1] = { 0.0f, 5.0f };
        def.points[2] = { 2.0f, -4.0f };
        fitCustomFilter (def, rate, 1000.0);
        def.followBandGain = true;
        return def;
    }
}

TEST (CustomFilterPanel, OneClickNearTheBandGivesOnePointAtItsBin)
{
    auto f = openFixture();
    auto& panel = openPanel (*f);
    GestureRecorder r (*f->processor);
    // 1/48 octave above the band: inside the band's own 1/12-octave bin.
    editortest::click (panel.curve, at (panel, 1.0 / 48.0, 6.0));
    EXPECT_EQ (panel.definition.pointCount, 1);
    EXPECT_EQ (storedPointsText (*f->processor), "0.0000:6.000");
    EXPECT_EQ (formatPoints (f->processor->customFilters.read (band)), "0.0000:6.000");
    EXPECT_EQ (f->processor->customFilters.getName (band), "Custom");
    EXPECT_GT (custValue (*f), 0.5f);
    EXPECT_EQ (custGestures (r, *f->processor), 1);
    EXPECT_TRUE (r.balanced() && r.valuesInsideGestures());
    EXPECT_TRUE (panel.clearButton.isEnabled());
    EXPECT_FLOAT_EQ (panel.clearButton.getAlpha(), 1.0f);
}

TEST (CustomFilterPanel, DragOverTwoOctavesLaysThirteenPointsAndTheBandSoundsAsDrawn)
{
    auto f = openFixture();
    auto& panel = openPanel (*f);
    editortest::drag (panel.curve, at (panel, -1.0, -6.0), at (panel, 1.0, 9.0), 24);

    const auto& def = panel.definition;
    ASSERT_EQ (def.pointCount, 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (juce::String (def.points[(size_t) i].x, 4), juce::String (-1.0 + i / 6.0, 4)) << i;
    const auto stored = f->processor->customFilters.read (band);
    EXPECT_EQ (formatPoints (stored), formatPoints (def));
    EXPECT_GT (stored.bankCount, 0);
    EXPECT_LT (panel.fitError, 1.0f);

    // The band, rendered through processBlock, follows the drawing.
    for (double octaves : { -2.0, -0.5, 0.0, 0.5, 2.0 })
    {
        const double hz = 1000.0 * std::pow (2.0, octaves);
        EXPECT_NEAR (measuredDb (*f->processor, hz), drawnCurveAt (def, (float) octaves), panel.fitError + 0.3)
            << octaves << " octaves";
    }
}

TEST (CustomFilterPanel, ASecondStrokeReplacesOnlyWhatItCovers)
{
    auto f = openFixture();
    auto& panel = openPanel (*f);
    editortest::drag (panel.curve, at (panel, -2.0, 3.0), at (panel, 2.0, 3.0), 30);
    ASSERT_EQ (panel.definition.pointCount, 25);
    editortest::drag (panel.curve, at (panel, 0.5, -6.0), at (panel, 1.0, -6.0), 6);
    const auto& def = panel.definition;
    for (int i = 0; i < def.pointCount; ++i)
    {
        const auto p = def.points[(size_t) i];
        if (i > 0)
            EXPECT_GT (p.x, def.points[(size_t) i - 1].x);
        if (p.x > 0.4f - 1.0e-4f && p.x < 1.1f + 1.0e-4f)
            EXPECT_NEAR (p.y, -6.0f, 0.01f) << p.x;   // the new stroke and no earlier point
        else
            EXPECT_NEAR (p.y, 3.0f, 0.01f) << p.x;
    }
}

TEST (CustomFilterPanel, AStrokePublishesOncePerFrameAndSetsTheSwitchOnce)
{
    auto f = openFixture();
    auto& panel = openPanel (*f);
    auto& store = f->processor->customFilters;
    GestureRecorder r (*f->processor);
    const auto start = store.getSequence (band);

    auto& c = panel.curve;
    auto step = [&] (double octaves) {
        editortest::Click how;
        how.dragged = true;
        c.mouseDrag (editortest::mouseEvent (c, at (panel, octaves, 4.0), how));
    };
    c.mouseDown (editortest::mouseEvent (c, at (panel, -1.0, 4.0)));
    for (int i = 1; i <= 20; ++i)
        step (-1.0 + i * 0.05);
    EXPECT_EQ (store.getSequence (band), start);        // nothing yet: the frame publishes
    f->tickFrames (1, 11.0);
    const auto afterFrame = store.getSequence (band);
    EXPECT_GT (afterFrame, start);
    for (int i = 1; i <= 20; ++i)
        step (0.0 + i * 0.05);
    f->tickFrames (1, 11.0);
    const auto perPublish = afterFrame - start;
    EXPECT_EQ (store.getSequence (band), afterFrame + perPublish);   // one more publish for 20 steps
    c.mouseUp (editortest::mouseEvent (c, at (panel, 1.0, 4.0)));
    EXPECT_EQ (store.getSequence (band), afterFrame + perPublish);   // nothing left to publish
    EXPECT_EQ (custGestures (r, *f->processor), 1);
    EXPECT_EQ (formatPoints (store.read (band)), formatPoints (panel.definition));

    // Steps not yet published reach their band before the panel moves to another one.
    f->setParameter (bandParamId (7, "used"), 1.0f);
    c.mouseDown (editortest::mouseEvent (c, at (panel, 1.6, -5.0)));
    const auto pending = panel.definition;
    ASSERT_NE (formatPoints (store.read (band)), formatPoints (pending));
    f->editor->customFilterEditor.openCustomFilterEditor (7);
    EXPECT_EQ (formatPoints (store.read (band)), formatPoints (pending));
    EXPECT_EQ (panel.band, 7);
    c.mouseUp (editortest::mouseEvent (c, at (panel, 1.0, 4.0)));
    openPanel (*f);

    // A release with steps not yet published publishes them at once.
    c.mouseDown (editortest::mouseEvent (c, at (panel, 2.0, -3.0)));
    c.mouseUp (editortest::mouseEvent (c, at (panel, 2.0, -3.0)));
    EXPECT_EQ (formatPoints (store.read (band)), formatPoints (panel.definition));
}

TEST (CustomFilterPanel, PointsMoveInOrderAndARightClickRemovesOne)
{
    auto f = openFixture();
    auto& panel = openPanel (*f);
    for (double o : { -1.0, 0.0, 1.0 })
        editortest::click (panel.curve, at (panel, o, 2.0));
    ASSERT_EQ (panel.definition.pointCount, 3);

    // Dragged past its right neighbour, the middle point stops 0.02 octave before it.
    editortest::drag (panel.curve, at (panel, 0.0, 2.0), at (panel, 3.0, 12.0), 6);
    EXPECT_NEAR (panel.definition.points[1].x, 0.98f, 1.0e-4f);
    EXPECT_NEAR (panel.definition.points[1].y, 12.0f, 0.05f);

    // With Shift only the position changes.
    editortest::Click shift;
    shift.modifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    editortest::drag (panel.curve, at (panel, 0.98, 12.0), at (panel, 0.5, -20.0), 4, shift);
    EXPECT_NEAR (panel.definition.points[1].x, 0.5f, 0.01f);
    EXPECT_NEAR (panel.definition.points[1].y, 12.0f, 0.05f);

    // Far above the area stores +30 dB.
    editortest::drag (panel.curve, at (panel, 0.5, 12.0), { at (panel, 0.5, 0.0).x, -400.0f }, 4);
    EXPECT_FLOAT_EQ (panel.definition.points[1].y, 30.0f);

    editortest::Click right;
    right.modifiers = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    editortest::click (panel.curve, at (panel, -0.5, 20.0), right);   // away from the points
    EXPECT_EQ (panel.definition.pointCount, 3);
    editortest::click (panel.curve, at (panel, 0.5, 30.0), right);
    ASSERT_EQ (panel.definition.pointCount, 2);
    EXPECT_EQ (formatPoints (f->processor->customFilters.read (band)), "-1.0000:2.000 1.0000:2.000");

    // Clearing leaves a flat band and dims the button.
    editortest::pressButton (panel.clearButton);
    EXPECT_EQ (f->processor->customFilters.read (band).pointCount, 0);
    EXPECT_EQ (f->processor->customFilters.read (band).bankCount, 0);
    EXPECT_FALSE (panel.clearButton.isEnabled());
    EXPECT_NEAR (panel.clearButton.getAlpha(), 0.38f, 0.005f);
    EXPECT_NEAR (measuredDb (*f->processor, 1000.0), 0.0, 0.05);
}

TEST (CustomFilterPanel, OpeningOnABandWithItsDrawnFilterOffChangesNothing)
{
    auto f = openFixture();
    auto& p = *f->processor;
    const auto kept = savedDrawing();
    p.customFilters.store (p.parameters.state, band, kept, "Keep");
    const auto sequence = p.customFilters.getSequence (band);

    GestureRecorder r (p);
    auto& panel = openPanel (*f);
    EXPECT_EQ (panel.definition.pointCount, 0);
    EXPECT_TRUE (panel.nameField.getText().isEmpty());
    typeName (panel, "Typed");   // a name alone changes no sound
    editortest::pressButton (panel.followButton);
    editortest::pressButton (panel.doneButton);
    EXPECT_FALSE (f->editor->customFilterEditor.isOpen());
    EXPECT_TRUE (r.events().empty());
    EXPECT_EQ (p.customFilters.getSequence (band), sequence);
    EXPECT_EQ (p.customFilters.getName (band), "Keep");
    EXPECT_EQ (formatPoints (p.customFilters.read (band)), formatPoints (kept));
    EXPECT_LT (custValue (*f), 0.5f);

    // Drawing switches it on.
    openPanel (*f);
    editortest::click (panel.curve, at (panel, 0.0, 3.0));
    EXPECT_GT (custValue (*f), 0.5f);
    EXPECT_EQ (formatPoints (p.customFilters.read (band)), "0.0000:3.000");
}

TEST (CustomFilterPanel, OpeningOnADrawnBandLoadsItAndItsName)
{
    auto f = openFixture();
    auto& p = *f->processor;
    auto withLayer = savedDrawing();
    withLayer.layerCount = 1;
    p.customFilters.store (p.parameters.state, band, withLayer, "Custom");
    f->setParameter (bandParamId (band, "cust"), 1.0f);
    auto& panel = openPanel (*f);
    EXPECT_EQ (panel.definition.pointCount, 3);
    EXPECT_EQ (panel.definition.layerCount, 0);
    EXPECT_TRUE (panel.followButton.getToggleState());
    EXPECT_TRUE (panel.nameField.getText().isEmpty());   // "Custom" shows as an empty field
    EXPECT_EQ (panel.getHeight(), 380);

    typeName (panel, "Warm");
    EXPECT_EQ (p.customFilters.getName (band), "Warm");
    typeName (panel, "");
    EXPECT_EQ (p.customFilters.getName (band), "Custom");
    EXPECT_EQ (f->editor->bandControls.bandTypeBox.getText(), "Custom");
}

TEST (CustomFilterPanel, StatusTextsOfTheLibrary)
{
    auto f = openFixture();
    auto& panel = openPanel (*f);
    EXPECT_EQ (panel.loadBox.getNumItems(), 0);
    EXPECT_EQ (panel.loadBox.getTextWhenNoChoicesAvailable(), "No saved drawings");
    EXPECT_EQ (panel.loadBox.getTextWhenNothingSelected(), "Load preset...");

    EXPECT_FALSE (panel.saveToLibrary());
    EXPECT_EQ (panel.visibleStatus(), "Type a name first");
    f->clock.advance (2499.0);
    EXPECT_EQ (panel.visibleStatus(), "Type a name first");
    f->clock.advance (2.0);
    EXPECT_TRUE (panel.visibleStatus().isEmpty());

    editortest::drag (panel.curve, at (panel, -1.0, 4.0), at (panel, 1.0, -4.0), 10);
    typeName (panel, "Air ");
    editortest::pressButton (panel.saveButton);
    EXPECT_EQ (panel.visibleStatus(), "Saved \"Air\" - it is in every band's Shape list under Custom");
    EXPECT_TRUE (customFiltersFolder().getChildFile ("Air.tavicf").existsAsFile());
    EXPECT_EQ (f->processor->customFilters.getName (band), "Air");
    ASSERT_EQ (panel.loadBox.getNumItems(), 1);
    EXPECT_EQ (panel.loadBox.getItemText (0), "Air");
    ASSERT_EQ (f->editor->bandControls.shapeMenu.savedCustomFilters().size(), 1u);

    // Loading replaces the drawing, bank and follow flag, and the box shows its prompt again.
    editortest::pressButton (panel.clearButton);
    editortest::pressButton (panel.followButton);
    ASSERT_TRUE (panel.definition.followBandGain);
    panel.loadBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (panel.visibleStatus(), "Loaded Air");
    EXPECT_EQ (panel.loadBox.getSelectedId(), 0);
    EXPECT_TRUE (panel.loadBox.getText().isEmpty());
    EXPECT_EQ (panel.definition.pointCount, 13);
    EXPECT_FALSE (panel.definition.followBandGain);
    EXPECT_EQ (formatPoints (f->processor->customFilters.read (band)), formatPoints (panel.definition));

    // A stale id loads nothing and still clears the box.
    panel.loadBox.addItem ("Stale", 7);
    panel.loadBox.setSelectedId (7, juce::sendNotificationSync);
    EXPECT_EQ (panel.visibleStatus(), "Loaded Air");
    EXPECT_EQ (panel.loadBox.getSelectedId(), 0);

    // A library folder that cannot be made: the save fails and says so.
    customFiltersFolder().deleteRecursively();
    ASSERT_TRUE (customFiltersFolder().replaceWithText ("not a folder"));
    typeName (panel, "Other");
    EXPECT_FALSE (panel.saveToLibrary());
    EXPECT_EQ (panel.visibleStatus(), "Could not save");
}

TEST (CustomFilterPanel, WithoutABandNothingIsReadOrWritten)
{
    auto f = openFixture();
    auto& p = *f->processor;
    CustomFilterPanel panel (p);
    panel.setSize (600, 380);
    std::vector<std::uint32_t> sequences;
    for (int b = 0; b < 100; ++b)
        sequences.push_back (p.customFilters.getSequence (b));
    GestureRecorder r (p);

    for (int bad : { -1, 100, 150, -7 })
    {
        panel.loadBand (bad);
        EXPECT_FALSE (panel.hasBand()) << bad;
        editortest::click (panel.curve, { 200.0f, 60.0f });
        editortest::drag (panel.curve, { 100.0f, 60.0f }, { 300.0f, 90.0f }, 6);
        panel.fitAndApply();
        editortest::pressButton (panel.clearButton);
        EXPECT_EQ (panel.definition.pointCount, 0) << bad;
    }
    EXPECT_TRUE (r.events().empty());
    for (int b = 0; b < 100; ++b)
        EXPECT_EQ (p.customFilters.getSequence (b), sequences[(size_t) b]) << b;

    // Only the faint grid is drawn: nothing nearly opaque, as the response line would be.
    const auto image = editortest::renderEntire (panel.curve);
    int opaque = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            opaque += image.getPixelAt (x, y).getAlpha() > 200 ? 1 : 0;
    EXPECT_EQ (opaque, 0);
}

TEST (CustomFilterPanel, TheResponseGlidesAndStopsRepaintingWhenSettled)
{
    auto f = openFixture();
    auto& panel = openPanel (*f);
    auto& c = panel.curve;
    editortest::renderEntire (c);
    ASSERT_TRUE (c.responseInitialised);
    EXPECT_FALSE (c.isGliding());

    editortest::drag (c, at (panel, -1.0, 12.0), at (panel, 1.0, 12.0), 12);
    const auto before = c.displayedResponse;
    const auto target = c.computedResponse();
    f->clock.advance (16.0);
    editortest::renderEntire (c);
    const float fraction = (float) (1.0 - std::exp (-0.016 / 0.07));
    const size_t mid = 130;   // about 630 Hz, inside the drawing
    ASSERT_GT (std::abs (target[mid] - before[mid]), 5.0f);
    EXPECT_NEAR (c.displayedResponse[mid], before[mid] + (target[mid] - before[mid]) * fraction, 0.01f);
    EXPECT_TRUE (c.isGliding());

    int paints = 0;
    while (c.isGliding() && paints < 200)
    {
        f->clock.advance (16.0);
        editortest::renderEntire (c);
        ++paints;
    }
    EXPECT_FALSE (c.isGliding());
    EXPECT_LT (paints, 60);   // about 0.07 s x ln(12 dB / 0.02 dB) / 0.016 s
    EXPECT_EQ (c.displayedResponse, target);
}

TEST (CustomFilterPanel, FadesKeysAndClicksOutside)
{
    auto f = openFixture();
    auto& e = *f->editor;
    auto& panel = openPanel (*f);
    EXPECT_TRUE (e.customFilterEditor.isOpen());
    f->tickFrames (40, 11.0);   // 0.44 s: faded in
    EXPECT_TRUE (panel.isVisible());
    EXPECT_FLOAT_EQ (panel.getAlpha(), 1.0f);

    // Centred over the display, leaving its right edge free.
    const auto d = e.eqDisplay.getBounds();
    EXPECT_EQ (panel.getX(), d.getX() + (juce::jmax (d.getWidth() - 76, 0) - 600) / 2);
    EXPECT_EQ (panel.getY(), d.getY() + juce::jmax ((d.getHeight() - 380) / 2, -10));

    EXPECT_FALSE (panel.hitTest (10, 100));
    EXPECT_TRUE (panel.hitTest (14, 100));
    EXPECT_FALSE (panel.hitTest (600 - 14, 100));
    EXPECT_FALSE (panel.hitTest (300, 380 - 14));

    EXPECT_FALSE (editortest::key (panel, juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (e.customFilterEditor.isOpen());
    EXPECT_TRUE (editortest::key (panel, juce::KeyPress::escapeKey));
    EXPECT_FALSE (e.customFilterEditor.isOpen());
    f->tickFrames (20, 11.0);
    EXPECT_FALSE (panel.isVisible());

    // The band going out of use closes it.
    openPanel (*f);
    f->tickFrames (5, 11.0);
    f->setParameter (bandParamId (band, "used"), 0.0f);
    f->tickFrames (1, 11.0);
    EXPECT_FALSE (e.customFilterEditor.isOpen());
}

TEST (CustomFilterPanel, PictureOfADrawnCurveAndItsFittedResponse)
{
    setDrawingClock ([] { return 12.0; });
    auto f = openFixture();
    auto& e = *f->editor;
    e.guideStarted = true;
    auto& panel = openPanel (*f);
    // Three strokes, each begun away from the points of the one before (a press on a
    // point would drag that point instead).
    editortest::drag (panel.curve, at (panel, -3.0, -8.0), at (panel, -1.3, 6.0), 20);
    editortest::drag (panel.curve, at (panel, -1.0, 6.0), at (panel, 1.2, -3.0), 20);
    editortest::drag (panel.curve, at (panel, 1.5, -3.0), at (panel, 3.0, 10.0), 20);
    ASSERT_GT (panel.definition.pointCount, 24);
    typeName (panel, "Presence");
    f->tickFrames (40, 11.0);
    panel.curve.hoverPoint = 3;
    for (int i = 0; i < 30; ++i)   // let the response settle
    {
        f->clock.advance (16.0);
        editortest::renderEntire (panel.curve);
    }

    const auto image = editortest::render (e).getClippedImage (panel.getBounds());
    editortest::saveScreenshot (image, "custom-filter-panel.png");
    setDrawingClock ({});

    // The hovered point's white dot, the response line where it is known, the title.
    const auto origin = panel.curve.getPosition();
    const auto& pt = panel.definition.points[3];
    const auto dot = origin + at (panel, pt.x, pt.y).roundToInt();
    const auto& c = panel.curve;
    const int i = 150;
    const auto lineAt = origin + juce::Point<float> (c.xForFrequency (20.0 * std::pow (1000.0, i / 259.0)),
                                                     c.yForGain (c.displayedResponse[(size_t) i])).roundToInt();
    editortest::expectPixels (image, { { "hovered point", dot.x, dot.y, 0xffffffffu, 6 } });
    EXPECT_GT (image.getPixelAt (lineAt.x, lineAt.y).getBrightness(), 0.75f) << "response line";
    EXPECT_GT (editortest::countBright (image, { 30, 30, 100, 18 }, 0.7f), 40) << "CUSTOM FILTER title";
    EXPECT_GT (editortest::countBright (image, { 420, 300, 150, 24 }, 0.4f), 8) << "fit line";
}

// --- The drawn-filter editor on its own ---------------------------------------------------

TEST (CustomFilterEditorAlone, OpensOnAUsedBandOverWhatItIsGivenAndFadesOut)
{
    TempAppData appData;
    editortest::FakeClock clock;
    ScopedEditorSeams seams ({ [&clock] { return clock.ms; }, {}, {} });
    auto processor = std::make_unique<TAVIAudioProcessor>();
    juce::Component host, behind;
    host.setBounds (0, 0, 980, 618);
    behind.setBounds (0, 0, 980, 460);
    host.addAndMakeVisible (behind);
    std::vector<int> selected;
    CustomFilterEditor editor ({ *processor, behind, [&selected] (int b) { selected.push_back (b); } });
    editor.addTo (host);
    auto& panel = editor.customFilterPanel;
    EXPECT_EQ (panel.getParentComponent(), &host);
    EXPECT_EQ (panel.componentBehind, &behind);

    auto setUsed = [&processor] (float v) { processor->parameters.getParameter (bandParamId (band, "used"))->setValueNotifyingHost (v); };
    editor.openCustomFilterEditor (band);   // an unused band: nothing
    EXPECT_FALSE (editor.isOpen());
    EXPECT_TRUE (selected.empty());

    setUsed (1.0f);
    editor.openCustomFilterEditor (band);
    EXPECT_TRUE (editor.isOpen());
    EXPECT_EQ (selected, std::vector<int> { band });
    EXPECT_EQ (panel.band, band);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getPosition(), juce::Point<int> ((904 - 600) / 2, (460 - 380) / 2));   // centred left of the meter

    // A press outside keeps it for 250 ms, then closes it; the frames fade it out.
    clock.advance (100.0);
    editor.pressAt (&behind, clock.ms);
    EXPECT_TRUE (editor.isOpen());
    clock.advance (200.0);
    editor.pressAt (&behind, clock.ms);
    EXPECT_FALSE (editor.isOpen());
    for (int i = 0; i < 30; ++i)
        editor.frame (1.0f / 60.0f, i, false);
    EXPECT_FALSE (panel.isVisible());

    // DONE closes it; so does its band going away.
    editor.openCustomFilterEditor (band);
    editortest::pressButton (panel.doneButton);
    EXPECT_FALSE (editor.isOpen());
    editor.openCustomFilterEditor (band);
    setUsed (0.0f);
    editor.frame (1.0f / 60.0f, 0, false);
    EXPECT_FALSE (editor.isOpen());
}

namespace
{
    /** What the card lies over: one flat colour, painted anew when it changes. */
    struct FlatBehind : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (colour); }
        juce::Colour colour { 0xff202020u };
    };
}

TEST (CustomFilterEditorAlone, TheFrostedBackgroundIsMadeAgainOnlyAfterTheDisplayBehindChanged)
{
    // An open card is drawn every other frame for its slow light band; the blurred picture
    // of the display behind it, its shadow and fills are the costly part, and are made
    // again only once the display has changed. They look as they would drawn afresh.
    TempAppData appData;
    editortest::FakeClock clock;
    ScopedEditorSeams seams ({ [&clock] { return clock.ms; }, {}, {} });
    setDrawingClock ([] { return 7.0; });
    auto processor = std::make_unique<TAVIAudioProcessor>();
    processor->parameters.getParameter (bandParamId (band, "used"))->setValueNotifyingHost (1.0f);
    juce::Component host;
    FlatBehind behind;
    host.setBounds (0, 0, 980, 618);
    behind.setBounds (0, 0, 980, 460);
    host.addAndMakeVisible (behind);
    CustomFilterEditor editor ({ *processor, behind, {} });
    editor.addTo (host);
    auto& panel = editor.customFilterPanel;
    editor.openCustomFilterEditor (band);
    for (int i = 0; i < 30; ++i)   // faded in
        editor.frame (1.0f / 60.0f, i, false);
    const auto& cache = panel.backdropCache;

    const auto first = editortest::renderEntire (panel);
    EXPECT_EQ (cache.rebuilds, 1);
    for (int i = 0; i < 20; ++i)   // frames at rest: drawn again, from the kept picture
    {
        editor.frame (1.0f / 60.0f, i, false);
        editortest::renderEntire (panel);
    }
    EXPECT_EQ (cache.rebuilds, 1);

    // The kept picture is the one a fresh drawing makes.
    juce::Image fresh (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        juce::Graphics g (fresh);
        drawPanelBackground (g, panel, { 14.0f, 14.0f, (float) panel.getWidth() - 28.0f, (float) panel.getHeight() - 28.0f }, &behind);
    }
    juce::Image kept (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        juce::Graphics g (kept);
        drawPanelBackground (g, panel, { 14.0f, 14.0f, (float) panel.getWidth() - 28.0f, (float) panel.getHeight() - 28.0f }, &behind,
                             &panel.backdropCache);
    }
    int worst = 0;
    for (int y = 0; y < fresh.getHeight(); y += 7)
        for (int x = 0; x < fresh.getWidth(); x += 7)
        {
            const auto a = fresh.getPixelAt (x, y), b = kept.getPixelAt (x, y);
            worst = juce::jmax (worst, std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                                std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
        }
    EXPECT_LE (worst, 2);

    // The display behind turns bright: the next frame's picture shows it through the frost.
    behind.colour = juce::Colour (0xffe0e0e0u);
    editor.frame (1.0f / 60.0f, 0, true);
    const auto after = editortest::renderEntire (panel);
    EXPECT_EQ (cache.rebuilds, 2);
    const auto centre = juce::Point<int> (panel.getWidth() / 2, 20);   // the card's title strip, clear of its controls
    EXPECT_GT (after.getPixelAt (centre.x, centre.y).getBrightness(), first.getPixelAt (centre.x, centre.y).getBrightness() + 0.1f);
    setDrawingClock ({});
}

TEST (CustomFilterPanel, APressThatClosedAMenuDrawsNothing)
{
    // The library's list opens over the drawing area: the click that picks from it or
    // closes it must not also draw there.
    auto f = openFixture();
    auto& panel = openPanel (*f);
    int presses = 1;
    ScopedEditorSeams seams ({ editorSeams().nowMs, {}, {}, [&presses] { return presses; } });

    popupPress::notePopupClosedByPress();
    editortest::drag (panel.curve, at (panel, -1.0, 20.0), at (panel, 1.0, 20.0));
    EXPECT_EQ (panel.definition.pointCount, 0);
    EXPECT_LT (custValue (*f), 0.5f);

    ++presses;
    editortest::click (panel.curve, at (panel, 1.0 / 48.0, 6.0));
    EXPECT_EQ (panel.definition.pointCount, 1);
}
