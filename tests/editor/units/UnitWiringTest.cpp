// The unit screen inside the real editor: which requests show it in each edition, the
// callbacks the navigation installs for the rack and the home page, the looks its value
// fields are given, and the frame tick's follow-up when the shown bay changes.

#include "editor/shell/ScreenNavigation.h"
#include "editor/support/EditorFixture.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;

namespace
{
    // Names the parameter a knob is bound to by its ID. The cast of a null pointer gives null, so
    // a knob with no parameter returns "-", as does one whose parameter carries no ID.
    juce::String boundId (UnitKnob& k)
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (k.param);
        return p != nullptr ? p->paramID : juce::String ("-");
    }
}

TEST (UnitWiring, TheEqualiserProductNeverShowsAUnit)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    auto& unit = e.screens.instanceScreen;
    // The bay must hold a unit first: an empty bay would not open the unit screen in the other
    // edition either, and the checks below would prove nothing.
    f.setParameter (bayParamId (3, "type"), 1.0f);
    for (int request : { 3, -2, -3 })
    {
        SCOPED_TRACE (request);
        e.showScreen (request);
        EXPECT_TRUE (e.eqDisplay.isVisible());
        EXPECT_FALSE (unit.isVisible());
        EXPECT_FALSE (e.screens.rackScreen.isVisible());
        EXPECT_FALSE (e.screens.homePage.isVisible());
        // A slot of -1 means that no bay is shown. Together with the empty attachment list it
        // proves that the request was turned down before any knob was bound, not just that the
        // screen stayed hidden.
        EXPECT_EQ (unit.slot, -1);
        EXPECT_TRUE (unit.knobAttachments.empty());
    }
    // The hook is called directly although the rack is hidden. The two frames after it would catch
    // a screen that the tick opens late.
    e.screens.rackScreen.onOpenFullScreen (3);
    f.tickFrames (2, 16.7);
    EXPECT_FALSE (unit.isVisible());
}

TEST (UnitWiring, RackAndHomePageOpenTheirScreens)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    auto& screens = e.screens;
    // The fixture takes the plain value, not a normalised one: 32.0f here is read back below as
    // kind 32.
    f.setParameter (bayParamId (3, "type"), 32.0f);

    // The rack's "Open full screen" hook.
    screens.rackScreen.onOpenFullScreen (3);
    EXPECT_TRUE (screens.instanceScreen.isVisible());
    EXPECT_EQ (screens.instanceScreen.slot, 3);
    EXPECT_EQ (screens.instanceScreen.kind, 32);
    EXPECT_EQ (screens.instanceScreen.unitKnobs[0].getProperties()["fieldLabel"].toString(), "LF BOOST");
    EXPECT_EQ (screens.instanceScreen.getBounds(), juce::Rectangle<int> (0, 0, 904, 460));

    screens.instanceScreen.onBack();
    EXPECT_FALSE (screens.instanceScreen.isVisible());
    EXPECT_TRUE (screens.rackScreen.isVisible());
    EXPECT_EQ (screens.instanceScreen.slot, -1);

    // An empty bay opens the rack instead.
    screens.rackScreen.onOpenFullScreen (5);
    EXPECT_FALSE (screens.instanceScreen.isVisible());
    EXPECT_TRUE (screens.rackScreen.isVisible());

    // The home page opens by index: 0 leads to the equaliser, 1 to the rack.
    screens.homePage.onOpen (0);
    EXPECT_TRUE (e.eqDisplay.isVisible());
    EXPECT_FALSE (screens.rackScreen.isVisible());
    screens.homePage.onOpen (1);
    EXPECT_TRUE (screens.rackScreen.isVisible());

    // Indexes below and beyond the bays must give null, so a caller can ask for a bay without
    // checking its range first.
    for (int bay : { -1, 8, 100 })
        EXPECT_EQ (screens.homePage.getRackModule (bay), nullptr) << bay;
}

TEST (UnitWiring, ValueFieldsAndSwitchesGetTheirLooks)
{
    EditorFixture f (0);
    auto& unit = f.editor->screens.instanceScreen;
    // A property that was never set reads as a void var, which converts to false. The EXPECT_FALSE
    // checks therefore also accept a missing property.
    auto prop = [] (juce::Component& c, const char* name) { return (bool) c.getProperties()[name]; };

    // No bay has been opened yet, so these are the looks the fields start with. The label later
    // depends on the kind: the same knob reads "LF BOOST" for kind 32.
    EXPECT_TRUE (prop (unit.unitKnobs[0], "valueField"));
    EXPECT_TRUE (prop (unit.unitKnobs[0], "flat"));
    EXPECT_EQ (unit.unitKnobs[0].getProperties()["fieldLabel"].toString(), "THRESH");
    EXPECT_TRUE (prop (unit.unitKnobs[5], "bipolar"));
    EXPECT_EQ (unit.satKnobs[1].getProperties()["fieldLabel"].toString(), "TONE");
    EXPECT_TRUE (prop (unit.satKnobs[1], "bipolar"));
    EXPECT_FALSE (prop (unit.satKnobs[0], "bipolar"));
    EXPECT_EQ (unit.mbInput.getProperties()["fieldLabel"].toString(), "INPUT");
    EXPECT_EQ (unit.satKnobs[3].getTooltip(), "Dry / saturated blend");
    for (auto& band : unit.bandKnobs)
    {
        EXPECT_EQ (band[4].getProperties()["fieldLabel"].toString(), "BITE");
        EXPECT_TRUE (prop (band[0], "bipolar"));
        EXPECT_FALSE (prop (band[1], "bipolar"));
        EXPECT_EQ (band[0].getTextBoxPosition(), juce::Slider::NoTextBox);
    }
    for (int b = 0; b < 4; ++b)
    {
        EXPECT_TRUE (prop (unit.bandOn[(size_t) b], "flat"));
        EXPECT_TRUE (prop (unit.bandSolo[(size_t) b], "flat"));
        EXPECT_TRUE (prop (unit.bandOn[(size_t) b], "onoff"));
    }
    EXPECT_TRUE (prop (unit.unitOn, "flat"));
    EXPECT_TRUE (prop (unit.phaseL, "flat"));
    // The array counts from 0 and the tooltip from 1, so index 2 is band 3.
    EXPECT_EQ (unit.bandSolo[2].getTooltip(), "Solo band 3 (hear only the soloed bands)");
    EXPECT_EQ (unit.getParentComponent(), f.editor.get());
}

TEST (UnitWiring, TheFrameTickFollowsTheShownBaysKind)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    auto& unit = e.screens.instanceScreen;
    f.setParameter (bayParamId (2, "type"), 1.0f);
    e.showScreen (2);
    ASSERT_EQ (unit.family, 1);
    // Read before the tick, because each frame moves the ring on by one step and wraps at 360: 359
    // is followed by 0.
    const int pos = unit.ringPos;
    f.tickFrames (1, 16.7);
    EXPECT_EQ (unit.ringPos, (pos + 1) % 360);

    // The host puts another kind in the bay: the next frame shows it.
    f.setParameter (bayParamId (2, "type"), 3.0f);
    // Nobody calls showScreen again, so the tick itself has to notice the new kind. Kind 3 belongs
    // to another family, which swaps the unit knobs for the band knobs.
    f.tickFrames (1, 16.7);
    EXPECT_TRUE (unit.isVisible());
    EXPECT_EQ (unit.kind, 3);
    EXPECT_EQ (unit.family, 3);
    EXPECT_TRUE (unit.bandKnobs[0][0].isVisible());
    EXPECT_FALSE (unit.unitKnobs[0].isVisible());
}

TEST (UnitWiring, TheHiddenRackFollowsTheBaysWhileTheHomePageShows)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    auto& rack = e.screens.rackScreen;
    e.showScreen (-3);
    ASSERT_TRUE (e.screens.homePage.isVisible());
    ASSERT_FALSE (rack.isVisible());

    // The null undo manager keeps this change out of any undo history.
    f.processor->parameters.state.setProperty ("rackBays", 4, nullptr);
    f.setParameter (bayParamId (1, "type"), 5.0f);
    f.tickFrames (1, 16.7);
    EXPECT_EQ (rack.laidOutBays, 4);
    EXPECT_EQ (rack.laidOutAddSlot, true);

    // A host changing the bay's kind while the rack is hidden: its faceplate is rebuilt
    // for the new kind on the next frame, so the home page's picture shows it.
    auto* before = rack.bayModule (1);
    ASSERT_NE (before, nullptr);
    EXPECT_EQ ((int) before->kind, 5);
    f.setParameter (bayParamId (1, "type"), 7.0f);
    f.tickFrames (2, 16.7);
    // The module is fetched again because the rebuild may have destroyed the old one. `before` is
    // not dereferenced after the kind changes.
    auto* after = rack.bayModule (1);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ ((int) after->kind, 7);
    // The home page must hand out the rack's own module, not a second one that could fall behind.
    EXPECT_EQ (e.screens.homePage.getRackModule (1), after);
    EXPECT_FALSE (rack.isVisible());
}

TEST (UnitWiring, EveryKindOpensItsUnitScreenFromTheRack)
{
    EditorFixture f (0, true);
    auto& e = *f.editor;
    auto& unit = e.screens.instanceScreen;
    for (int kind = 1; kind <= (int) lastModuleKind; ++kind)
    {
        SCOPED_TRACE (kind);
        f.setParameter (bayParamId (6, "type"), (float) kind);
        // Leaving the unit screen first makes the hook open it anew for each kind; otherwise the
        // frame tick's follow-up could hide a hook that does nothing.
        e.showScreen (-2);
        e.screens.rackScreen.onOpenFullScreen (6);
        // isShowing() asks more than isVisible(): the parents must be visible too, and the topmost
        // one must be on the desktop.
        ASSERT_TRUE (unit.isShowing());
        EXPECT_EQ (unit.kind, kind);
        // Kinds 2 and 3 each form a family of their own and the rest share family 1, so kind 32
        // gives 1.
        EXPECT_EQ (unit.family, kind == 2 || kind == 3 ? kind : 1);
        int bound = 0, shown = 0;
        for (auto* child : unit.getChildren())
            if (auto* knob = dynamic_cast<UnitKnob*> (child); knob != nullptr && knob->isVisible())
            {
                ++shown;
                bound += knob->param != nullptr ? 1 : 0;
            }
        // Without this check a screen with no visible knobs would pass the next one as 0 == 0.
        EXPECT_GT (shown, 0);
        EXPECT_EQ (bound, shown);
        f.tickFrames (2, 16.7);
        EXPECT_TRUE (unit.isVisible());

        // The title is painted over the background.
        const auto image = editortest::render (unit);
        EXPECT_GT (editortest::countBright (image, { 20, 32, 300, 16 }, 0.6f), 20);
    }
}

TEST (UnitWiring, AKindChangeUnderADragClosesItsGestureOnTheNextFrame)
{
    EditorFixture f (0);
    auto& e = *f.editor;
    auto& unit = e.screens.instanceScreen;
    f.setParameter (bayParamId (0, "type"), 1.0f);
    e.showScreen (0);
    // The recorder has to exist before the press, or it would miss the start of the gesture and
    // see only its end.
    editortest::GestureRecorder recorder (*f.processor);
    auto& knob = unit.unitKnobs[3];
    knob.mouseDown (editortest::mouseEvent (knob, { 10.0f, 10.0f }));
    editortest::Click moving;
    moving.dragged = true;
    // The last argument is where the press began, so this is a drag of 30 pixels to the right.
    knob.mouseDrag (editortest::mouseEvent (knob, { 40.0f, 10.0f }, moving, { 10.0f, 10.0f }));
    ASSERT_TRUE (knob.gestureOpen);

    f.setParameter (bayParamId (0, "type"), 22.0f);   // the host puts another unit in the bay
    f.tickFrames (1, 16.7);
    EXPECT_EQ (unit.kind, 22);
    // Checked before the button is released: the frame that rebinds the knob must already have
    // ended the gesture on the old parameter.
    EXPECT_TRUE (recorder.balanced());
    // The late release must not end the gesture a second time, nor end one on the new parameter
    // that was never begun.
    knob.mouseUp (editortest::mouseEvent (knob, { 40.0f, 10.0f }, {}, { 10.0f, 10.0f }));
    EXPECT_TRUE (recorder.balanced());
    EXPECT_EQ (boundId (knob), bayParamId (0, "b_rel"));
}
