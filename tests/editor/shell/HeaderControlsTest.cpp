// The header controls acting on the real parameters and the undo history, recorded
// gesture by gesture, and the header drawn at scales 1 and 2.

#include "editor/support/EditorFixture.h"
#include "editor/support/EditorHarness.h"
#include "editor/look/SharedDrawing.h"
#include "editor/shell/HeaderBar.h"
#include "parameters/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using editortest::EditorFixture;
using Kind = editortest::GestureRecorder::Kind;

namespace
{
    // Reads the ids by position, so the result keeps the box's order and a test can compare the
    // whole list at once. Separators and headings are not among the counted items.
    std::vector<int> itemIds (juce::ComboBox& box)
    {
        std::vector<int> ids;
        for (int i = 0; i < box.getNumItems(); ++i)
            ids.push_back (box.getItemId (i));
        return ids;
    }

    // A parameter stores its value as 0 to 1; convertFrom0to1 turns that back into the parameter's
    // own range, so a test can compare with 2.0f for the third choice. The id must name an
    // existing parameter, since the pointer is used at once.
    float plain (TAVIAudioProcessor& p, const juce::String& id)
    {
        auto* param = p.parameters.getParameter (id);
        return param->convertFrom0to1 (param->getValue());
    }
}

// Items 11 to 15 are linear phase with resolutions 0 to 4, so id 13 means lin_res 2 together with
// phase_mode 2. The resolution goes first because anything listening to phase_mode would otherwise
// see linear mode arrive with the old resolution still in place.
TEST (HeaderPhaseMode, ItemsAndTheLinearChoiceWritesResolutionFirst)
{
    EditorFixture f (1);
    auto& box = f.editor->header.phaseModeBox;
    EXPECT_EQ (itemIds (box), (std::vector<int> { 1, 2, 11, 12, 13, 14, 15 }));
    EXPECT_EQ (box.getItemText (4), "Linear: High");

    editortest::GestureRecorder rec (*f.processor);
    // The synchronous notification runs the box's handler before this call returns, so the
    // parameters can be read on the next line.
    box.setSelectedId (13, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plain (*f.processor, "lin_res"), 2.0f);
    EXPECT_FLOAT_EQ (plain (*f.processor, "phase_mode"), 2.0f);
    EXPECT_EQ (rec.writeOrder(), juce::StringArray ({ "lin_res", "phase_mode" }));
    EXPECT_EQ (rec.count (Kind::begin), 2);        // each its own complete gesture
    EXPECT_TRUE (rec.balanced());
    EXPECT_TRUE (rec.valuesInsideGestures());
}

// The other direction: the parameter changes and the box follows. If following ran the box's own
// handler, the value would be written back as a user's edit while the host is automating it.
TEST (HeaderPhaseMode, HostAutomationReselectsWithoutTheHandler)
{
    EditorFixture f (1);
    auto& box = f.editor->header.phaseModeBox;
    int handlerCalls = 0;
    auto handler = box.onChange;
    // Wraps the original handler instead of replacing it, so the box behaves as usual while its
    // calls are counted.
    box.onChange = [&] { ++handlerCalls; handler(); };

    f.setParameter ("phase_mode", 1.0f);
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (box.getText(), "Natural phase");
    // The resolution changes while natural phase is still selected, so the box has to pick it up
    // later, when the mode turns linear: 11 + 4 gives id 15.
    f.setParameter ("lin_res", 4.0f);
    f.setParameter ("phase_mode", 2.0f);
    EXPECT_EQ (box.getSelectedId(), 15);
    EXPECT_EQ (handlerCalls, 0);
}

// Ids 4, 3, 2 and 1 stand for 25, 18, 12 and 6 dB. Four steps down from id 4 give 3, 2, 1 and 1
// again: the last step stops at the smallest range and does not wrap.
TEST (HeaderRange, StartsAt25AndStepsDownToSixAndStays)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    EXPECT_EQ (e.header.rangeBox.getSelectedId(), 4);
    EXPECT_EQ (e.header.rangeBox.getText(), juce::String::fromUTF8 ("\xc2\xb1 25 dB"));

    const float expectDb[] = { 18.0f, 12.0f, 6.0f, 6.0f };
    const int expectId[] = { 3, 2, 1, 1 };
    for (int i = 0; i < 4; ++i)
    {
        // Calling an empty std::function throws, so the test stops here if the editor has not
        // connected the display to the header.
        ASSERT_TRUE (e.eqDisplay.onRangeStep != nullptr);
        e.eqDisplay.onRangeStep (-1);
        EXPECT_EQ (e.header.rangeBox.getSelectedId(), expectId[i]) << i;
        // Read straight after the step with no frame run in between, so it is the target that has
        // to change at once.
        EXPECT_FLOAT_EQ (e.eqDisplay.model().dbRangeTarget, expectDb[i]) << i;
    }
    // One step up from the bottom must reach 12 dB. Had the surplus step down been remembered,
    // this one would only have brought the range back to 6.
    e.eqDisplay.onRangeStep (+1);
    EXPECT_FLOAT_EQ (e.eqDisplay.model().dbRangeTarget, 12.0f);
}

// The test parameter is the product number handed to EditorFixture; 1 is the one whose view box
// has the fourth item.
class HeaderViewByEdition : public ::testing::TestWithParam<int> {};

TEST_P (HeaderViewByEdition, ThreeDOnlyInTheEqualiserProduct)
{
    EditorFixture f (GetParam());
    auto& box = f.editor->header.viewBox;
    // indexOfItemId gives -1 for an id the box does not hold, so 0 or more means that the item is
    // there.
    const bool has3D = box.indexOfItemId (4) >= 0;
    EXPECT_EQ (has3D, GetParam() == 1);
    EXPECT_EQ (box.getNumItems(), GetParam() == 1 ? 4 : 3);
    EXPECT_EQ (box.getSelectedId(), 1);
    if (has3D)
    {
        EXPECT_EQ (box.getItemText (3), "3D");
        // The display counts its views from 0 and the box its ids from 1, so id 4 opens view 3
        // and, below, id 2 opens view 1.
        box.setSelectedId (4, juce::sendNotificationSync);
        EXPECT_EQ (f.editor->eqDisplay.currentView(), 3);
    }
    // Runs for every product. Where the 3D view was opened just above, it also shows that the
    // display can leave it again.
    box.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (f.editor->eqDisplay.currentView(), 1);
}

INSTANTIATE_TEST_SUITE_P (Editions, HeaderViewByEdition, ::testing::Values (0, 1, 2));

TEST (HeaderWheel, PresetBoxIgnoresItRangeBoxSteps)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    // Two items with the first selected leave the wheel somewhere to go; with an empty box the
    // check would pass whatever the wheel did.
    e.header.presetBox.addItem ("One", 1);
    e.header.presetBox.addItem ("Two", 2);
    // Set silently, so preparing the box does not count as choosing a preset.
    e.header.presetBox.setSelectedId (1, juce::dontSendNotification);
    editortest::wheel (e.header.presetBox, e.header.presetBox.getLocalBounds().getCentre().toFloat(), -0.3f);
    EXPECT_EQ (e.header.presetBox.getSelectedId(), 1);

    // An upward wheel moves towards the start of the list, here from id 4 to id 3, and one
    // movement of 0.3 makes exactly one step.
    editortest::wheel (e.header.rangeBox, e.header.rangeBox.getLocalBounds().getCentre().toFloat(), 0.3f);
    EXPECT_EQ (e.header.rangeBox.getSelectedId(), 3);
}

TEST (HeaderPresetName, ForthyCharactersAtMost)
{
    EditorFixture f (1);
    auto& field = f.editor->header.presetNameField;
    // A single insertion that is too long is cut to the limit instead of being refused: 41
    // characters leave 40.
    field.insertTextAtCaret (juce::String::repeatedString ("n", 41));
    EXPECT_EQ (field.getText().length(), 40);
    field.insertTextAtCaret ("x");
    EXPECT_EQ (field.getText().length(), 40);
    // Children are painted in index order, so the field at 2 lies directly over the preset box at
    // 1 wherever the two overlap.
    EXPECT_EQ (f.editor->getIndexOfChildComponent (&field), 2);
    EXPECT_EQ (f.editor->getIndexOfChildComponent (&f.editor->header.presetBox), 1);
}

TEST (HeaderZOrder, FiveBoxesJustAboveTheDisplayAndBuffered)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    EXPECT_EQ (e.getIndexOfChildComponent (&e.eqDisplay), 0);
    juce::Component* boxes[] = { &e.header.presetBox, &e.header.rangeBox, &e.header.viewBox, &e.header.phaseModeBox, &e.header.bypassGainButton };
    for (auto* c : boxes)
    {
        // A lower index is further back: the header controls sit above the display at 0 but behind
        // the level meter.
        EXPECT_LT (e.getIndexOfChildComponent (c), e.getIndexOfChildComponent (&e.outputMeter.levelMeter));
        EXPECT_NE (c->getCachedComponentImage(), nullptr);   // buffered to an image
    }
}

TEST (HeaderZOrder, ButtonsOverTheDisplayFollowTheirSheenFromTheirLayers)
{
    // Undo, Redo, Flat and the peak read-out lie over the display and are laid from kept
    // layers; their outline's sheen follows the clock with no repaint asked for, so what
    // the layer lays must be what the button paints afresh, moment after moment.
    EditorFixture f (1);
    auto& e = *f.editor;
    for (auto* b : { &e.screens.undoButton, &e.screens.redoButton, &e.screens.flatButton, &e.outputMeter.peakButton })
    {
        SCOPED_TRACE (b->getButtonText().toStdString());
        ASSERT_NE (b->getCachedComponentImage(), nullptr);
        // Draws the button in one of two ways on an empty transparent image: from its kept layer,
        // or afresh, since paintEntireComponent does not go through the cached image.
        auto picture = [b] (bool fromTheLayer)
        {
            juce::Image image (juce::Image::ARGB, b->getWidth(), b->getHeight(), true);
            juce::Graphics g (image);
            if (fromTheLayer)
                b->getCachedComponentImage()->paint (g);
            else
                b->paintEntireComponent (g, true);
            return image;
        };
        // Counts pixels that are not exactly equal. Both pictures have the button's size, so the
        // bounds of the first serve for both.
        auto differing = [] (const juce::Image& x, const juce::Image& y)
        {
            int n = 0;
            for (int py = 0; py < x.getHeight(); ++py)
                for (int px = 0; px < x.getWidth(); ++px)
                    n += x.getPixelAt (px, py) != y.getPixelAt (px, py) ? 1 : 0;
            return n;
        };
        const auto before = picture (true);
        EXPECT_EQ (differing (before, picture (false)), 0);
        for (int moved = 0; moved < 3; ++moved)
        {
            int steps = 0;
            // Runs the clock on in 25 ms steps until the sheen has moved, for at most 400 steps or
            // 10 seconds, so a sheen that stands still fails the assertion below instead of
            // hanging the test.
            while (! TAVIAudioProcessorEditor::sheenMoved (*b) && steps++ < 400)
                f.clock.advance (25.0);
            ASSERT_TRUE (TAVIAudioProcessorEditor::sheenMoved (*b));
            const auto laid = picture (true);
            EXPECT_EQ (differing (laid, picture (false)), 0) << "sheen step " << moved;
            // Without this the comparisons would also pass if neither picture ever changed. It is
            // asked of the first move alone, where the earlier picture is the starting one.
            if (moved == 0)
                EXPECT_GT (differing (laid, before), 0) << "the sheen shows";
        }
    }
}

// Flat is followed through parameters, selection and history: it must switch every band off, drop
// the selection and the picked bands, and still come back with a single undo.
TEST (HeaderFlat, ClearsEveryBandAndTheSelectionUndoneByOneStep)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    auto& history = f.processor->history;
    f.setParameter (bandParamId (0, "used"), 1.0f);
    f.setParameter (bandParamId (41, "used"), 1.0f);
    // Closes the two setup changes into the history before Flat is pressed. Left pending, they
    // could join its record, and the undo below would take them back too.
    history.commitPending (true);
    // Keeps all 100 values, not just those of the two bands in use, so the undo check also notices
    // a band that was switched on by mistake.
    std::vector<float> before;
    for (int b = 0; b < 100; ++b)
        before.push_back (plain (*f.processor, bandParamId (b, "used")));

    // Puts the display in the state Flat has to clear: one selected band, two picked ones and
    // picking under way.
    e.eqDisplay.model().selectedBand = 41;
    e.eqDisplay.model().picked[0] = e.eqDisplay.model().picked[41] = true;
    e.eqDisplay.animation().pickingActive = true;
    const auto undoDepth = history.getNumUndoRecords();

    // Created after the setup, so the gestures counted below are those of the button press.
    editortest::GestureRecorder rec (*f.processor);
    editortest::pressButton (e.screens.flatButton);
    EXPECT_EQ (rec.count (Kind::begin), 100);     // one gesture per band, used or not
    EXPECT_EQ (rec.count (Kind::end), 100);
    EXPECT_TRUE (rec.balanced());
    for (int b = 0; b < 100; ++b)
        EXPECT_FLOAT_EQ (plain (*f.processor, bandParamId (b, "used")), 0.0f) << b;
    EXPECT_EQ (e.eqDisplay.model().selectedBand, -1);
    for (bool p : e.eqDisplay.model().picked)
        EXPECT_FALSE (p);
    EXPECT_FALSE (e.eqDisplay.animation().pickingActive);

    // The 100 gestures are committed together, so the history grows by one record and one Ctrl+Z
    // restores all the bands.
    history.commitPending (true);
    EXPECT_EQ (history.getNumUndoRecords(), undoDepth + 1);
    EXPECT_TRUE (history.handleUndoKey (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 'z')));
    for (int b = 0; b < 100; ++b)
        EXPECT_FLOAT_EQ (plain (*f.processor, bandParamId (b, "used")), before[(size_t) b]) << b;

    // Redo and Undo buttons replay the same record.
    editortest::pressButton (e.screens.redoButton);
    // Band 41 was in use before Flat, so it tells the two states apart: 0 after redo, 1 after
    // undo.
    EXPECT_FLOAT_EQ (plain (*f.processor, bandParamId (41, "used")), 0.0f);
    editortest::pressButton (e.screens.undoButton);
    EXPECT_FLOAT_EQ (plain (*f.processor, bandParamId (41, "used")), 1.0f);
}

// The buttons are 56 wide with gaps of 4, so each starts 60 after the one before: 130, 190, 250.
TEST (HeaderLowerStrip, ProvisionalUndoRedoFlatOnTheEqualiserScreenOnly)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    // This product opens on its home page, so the equaliser screen, -1, has to be shown before the
    // buttons are looked at.
    e.showScreen (-1);
    const int y = 461;   // the lower-strip row of the home-page product
    EXPECT_EQ (e.screens.undoButton.getBounds(), juce::Rectangle<int> (130, y, 56, 28));
    EXPECT_EQ (e.screens.redoButton.getBounds(), juce::Rectangle<int> (190, y, 56, 28));
    EXPECT_EQ (e.screens.flatButton.getBounds(), juce::Rectangle<int> (250, y, 56, 28));
    for (auto* b : { &e.screens.undoButton, &e.screens.redoButton, &e.screens.flatButton })
    {
        EXPECT_TRUE (b->isVisible());
        EXPECT_TRUE (b->getProperties().contains ("ghost"));
    }
    // Leaving the equaliser screen must hide the buttons; Flat is looked at on screen -2 and Undo
    // on screen -3.
    e.showScreen (-2);
    EXPECT_FALSE (e.screens.flatButton.isVisible());
    e.showScreen (-3);
    EXPECT_FALSE (e.screens.undoButton.isVisible());
}

TEST (HeaderLowerStrip, UndoRedoFlatStayClearOfTheModuleStrip)
{
    // In the product whose module strip starts right under the display, the three buttons
    // sit on the plot under the header boxes: inside the display, below every header box,
    // and over no strip card.
    EditorFixture f (1);
    auto& e = *f.editor;
    e.showScreen (-1);
    const auto display = e.eqDisplay.getBounds();
    for (auto* b : { &e.screens.undoButton, &e.screens.redoButton, &e.screens.flatButton })
    {
        ASSERT_TRUE (b->isVisible());
        const auto r = b->getBounds();
        EXPECT_TRUE (display.contains (r)) << r.toString();
        EXPECT_GE (r.getY(), 40) << r.toString();
        // Keeps the buttons at least 100 pixels clear of the display's lower edge, next to which
        // the module strip starts.
        EXPECT_LT (r.getBottom(), display.getBottom() - 100) << r.toString();
        for (auto* c : e.getChildren())
            if (c != b && c->isVisible() && c->getBottom() < 40 && c->getBounds().intersects (r))
                ADD_FAILURE() << "over the header control at " << c->getBounds().toString();
    }
    EXPECT_EQ (e.screens.redoButton.getX() - e.screens.undoButton.getRight(), 4);
}

TEST (HeaderPeak, ResetShowsMinusInfInTheTextColour)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    // A peak of -3 dB held by the read-out.
    f.processor->analysis.peakLeft.store (std::pow (10.0f, -3.0f / 20.0f));
    e.eqDisplay.frame().framesSinceRepaint = 0;
    e.outputMeter.updateOutputMeter (0.01f);
    ASSERT_NEAR (e.outputMeter.peakReadoutDb(), -3.0f, 1e-4f);
    ASSERT_NEAR (e.outputMeter.peakReadoutShown(), -3.0f, 1e-4f);
    // Text and colour are set by hand to values that a reset must replace, so neither check below
    // can pass on a value left from the start.
    e.outputMeter.peakButton.setButtonText ("-3.0");
    e.outputMeter.peakButton.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    editortest::pressButton (e.outputMeter.peakButton);
    EXPECT_EQ (e.outputMeter.peakButton.getButtonText(), "-INF");
    EXPECT_EQ (e.outputMeter.peakButton.findColour (juce::TextButton::textColourOffId).getARGB(), paletteText);
    // With no peak held, the level is the finite number -1000, which the button shows as -INF.
    // Both the held value and the shown one must drop there at once, with no further meter update.
    EXPECT_FLOAT_EQ (e.outputMeter.peakReadoutDb(), -1000.0f);
    EXPECT_FLOAT_EQ (e.outputMeter.peakReadoutShown(), -1000.0f);
    EXPECT_EQ (e.outputMeter.peakButton.getTooltip(), "Reset peak");
}

TEST (HeaderScreenshots, HeaderAtScalesOneAndTwo)
{
    EditorFixture f (1, true);
    auto& e = *f.editor;
    for (int i = 0; i < 5; ++i)
        f.tickFrames (1, 16.7);
    // One long frame between short ones carries the clock over a second ahead, so the pictures
    // show the header well after its first frames.
    f.tickFrames (1, 1200.0);
    f.tickFrames (2, 16.7);

    for (float scale : { 1.0f, 2.0f })
    {
        const auto whole = editortest::renderEntire (e, scale);
        // The top 100 units of the editor, cut out after rendering, so the height in pixels is 100
        // at scale 1 and 200 at scale 2.
        const auto header = whole.getClippedImage ({ 0, 0, whole.getWidth(), juce::roundToInt (100 * scale) });
        editortest::saveScreenshot (header, scale == 1.0f ? "header-ed1.png" : "header-ed1@2x.png");

        // Each header box shows its pill outline and text over the dark display.
        for (juce::Component* c : { (juce::Component*) &e.header.viewBox, (juce::Component*) &e.header.phaseModeBox,
                                    (juce::Component*) &e.header.presetBox, (juce::Component*) &e.header.rangeBox,
                                    (juce::Component*) &e.header.bypassGainButton })
        {
            const auto area = (c->getBounds().toFloat() * scale).toNearestInt();
            // Scale 2 has four times the pixels, so the threshold grows with the square of the
            // scale: 15 at scale 1, 60 at scale 2.
            EXPECT_GT (editortest::countBright (header, area, 0.3f), (int) (15 * scale * scale)) << c->getName();
        }
        // The logo breathes on the left: its glow lights the corner.
        EXPECT_GT (editortest::countBright (header, (e.header.logoButton.getBounds().toFloat() * scale).toNearestInt(), 0.5f), 100);
    }
}

// --- The header bar on its own ------------------------------------------------------------

TEST (HeaderBarAlone, StacksAboveWhatLiesBelowAndHandsItsChoicesOn)
{
    // Declared first and so destroyed last: the temporary folder outlives the processor that runs
    // on it.
    TempAppData appData;
    auto processor = std::make_unique<TAVIAudioProcessor>();
    juce::Component host, below, later;
    host.addAndMakeVisible (below);
    HeaderBar bar ({ *processor, 1 });
    bar.addLogoTo (host);
    // Added between the logo and the boxes to tell the two calls apart: the logo must stay behind
    // this component, while the boxes go in low down, right above what was there first.
    host.addAndMakeVisible (later);
    bar.addBoxesTo (host);

    // The five controls directly above what was first, the name field among them, the
    // logo and the gain list where they were added.
    EXPECT_EQ (host.getIndexOfChildComponent (&below), 0);
    EXPECT_EQ (host.getIndexOfChildComponent (&bar.presetBox), 1);
    EXPECT_EQ (host.getIndexOfChildComponent (&bar.presetNameField), 2);
    EXPECT_EQ (host.getIndexOfChildComponent (&bar.bypassGainButton), 6);
    EXPECT_LT (host.getIndexOfChildComponent (&bar.logoButton), host.getIndexOfChildComponent (&later));
    EXPECT_EQ (host.getIndexOfChildComponent (&bar.gainList), host.getNumChildComponents() - 1);
    EXPECT_FALSE (bar.gainList.isVisible());
    EXPECT_FALSE (bar.presetNameField.isVisible());

    // Starting values that none of the choices below would deliver, so a callback that never ran
    // shows up.
    int view = -1, preset = -1;
    float rangeDb = 0.0f;
    bar.onViewChosen = [&view] (int v) { view = v; };
    bar.onRangeChosen = [&rangeDb] (float db) { rangeDb = db; };
    bar.onPresetChosen = [&preset] (int id) { preset = id; };
    bar.viewBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (view, 3);                                  // the 3D view
    // Two steps at once, from id 4 to id 2, reported through the same callback as a choice in the
    // box: 12 dB.
    bar.stepRange (-2);
    EXPECT_EQ (bar.rangeBox.getSelectedId(), 2);
    EXPECT_FLOAT_EQ (rangeDb, 12.0f);
    bar.presetBox.addItem ("One", 7);
    bar.presetBox.setSelectedId (7, juce::sendNotificationSync);
    EXPECT_EQ (preset, 7);

    // The phase box follows its parameters; Escape closes the menu first, then the list.
    auto* mode = processor->parameters.getParameter ("phase_mode");
    mode->setValueNotifyingHost (mode->convertTo0to1 (1.0f));
    EXPECT_EQ (bar.phaseModeBox.getSelectedId(), 2);
    // Both are switched on silently, so closeOnEscape has two open things to deal with and no
    // click handler has run.
    bar.logoButton.setToggleState (true, juce::dontSendNotification);
    bar.bypassGainButton.setToggleState (true, juce::dontSendNotification);
    // Each call closes one thing and returns whether it did. The third finds nothing open and
    // returns false, so the caller can tell that Escape was not used up.
    EXPECT_TRUE (bar.closeOnEscape());
    EXPECT_FALSE (bar.menuWanted());
    EXPECT_TRUE (bar.bypassGainButton.getToggleState());
    EXPECT_TRUE (bar.closeOnEscape());
    EXPECT_FALSE (bar.bypassGainButton.getToggleState());
    EXPECT_FALSE (bar.closeOnEscape());

    // A press in the menu keeps it, one elsewhere closes it.
    juce::Component menu, inside;
    menu.addAndMakeVisible (inside);
    bar.logoButton.setToggleState (true, juce::dontSendNotification);
    // The press lands on a child of the menu, not on the menu itself, so everything nested inside
    // has to count as the menu.
    bar.pressAt (&inside, menu);
    EXPECT_TRUE (bar.menuWanted());
    bar.pressAt (&below, menu);
    EXPECT_FALSE (bar.menuWanted());
}
