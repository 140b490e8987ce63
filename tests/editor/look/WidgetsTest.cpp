// The shared widgets: PreciseSlider's own drag, wheel and keys measured by the gestures
// they send, SoftCombo's invisible popup, the segmented switches' click rules, and the
// attachment makers with an unknown ID.

#include "editor/look/Widgets.h"
#include "editor/support/EditorFixture.h"
#include "editor/support/EditorHarness.h"
#include "StubProcessor.h"

#include <gtest/gtest.h>

using Kind = editortest::GestureRecorder::Kind;

namespace
{
    /** A processor with a continuous 0..1 parameter, a stepped 0..10 one and a switch. */
    struct Params
    {
        // Each parameter is handed over to the processor, which owns and deletes it; the members
        // keep plain pointers for the tests to read. The starting values matter to the tests
        // below: linear at 0, stepped at 3, the switch off, the choice on its first entry.
        Params()
        {
            processor.addParameter (linear = new juce::AudioParameterFloat ({ "lin", 1 }, "Lin", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f));
            processor.addParameter (stepped = new juce::AudioParameterInt ({ "steps", 1 }, "Steps", 0, 10, 3));
            processor.addParameter (toggle = new juce::AudioParameterBool ({ "sw", 1 }, "Switch", false));
            processor.addParameter (choice = new juce::AudioParameterChoice ({ "ch", 1 }, "Choice", { "A", "B", "C" }, 0));
        }

        // getValue() is normalised, so it is converted back to the parameter's own range: the
        // stepped one at 3 holds 0.3 and reads as 3 here.
        float plain (juce::RangedAudioParameter* p) const { return p->convertFrom0to1 (p->getValue()); }

        // A test declares its Params before the widgets it binds, so the widgets are destroyed
        // first and never outlive their parameters.
        StubProcessor processor;
        juce::AudioParameterFloat* linear = nullptr;
        juce::AudioParameterInt* stepped = nullptr;
        juce::AudioParameterBool* toggle = nullptr;
        juce::AudioParameterChoice* choice = nullptr;
    };

    juce::MouseWheelDetails wheelOf (float dx, float dy, bool reversed)
    {
        // The braces zero the fields that are not set below, so no flag holds a random value.
        juce::MouseWheelDetails w {};
        w.deltaX = dx;
        w.deltaY = dy;
        w.isReversed = reversed;
        return w;
    }

    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
}

TEST (PreciseSliderSteps, ArrowsAndWheelMoveByIntervals)
{
    // A row with key 0 is a wheel row and uses dx, dy and reversed; any other row is a key press
    // and ignores those three.
    struct Row { const char* what; float start; int key; int mods; float dx, dy; bool reversed; float expect; };
    const Row rows[] = {
        { "Up at the top stays, still a full gesture", 10, juce::KeyPress::upKey, 0, 0, 0, false, 10 },
        { "Ctrl+Up from 3 lands on ten intervals", 3, juce::KeyPress::upKey, ctrl, 0, 0, false, 10 },
        { "Ctrl+Down from 3 clamps to the start", 3, juce::KeyPress::downKey, ctrl, 0, 0, false, 0 },
        { "Right steps up", 3, juce::KeyPress::rightKey, 0, 0, 0, false, 4 },
        { "Left steps down", 3, juce::KeyPress::leftKey, 0, 0, 0, false, 2 },
        { "wheel up", 3, 0, 0, 0, 0.5f, false, 4 },
        { "reversed wheel up flips", 3, 0, 0, 0, 0.5f, true, 2 },
        { "horizontal-only wheel uses deltaX", 3, 0, 0, -0.5f, 0, false, 2 },
        { "Ctrl wheel", 3, 0, ctrl, 0, 0.5f, false, 10 },
    };
    for (const auto& r : rows)
    {
        // Built anew for each row, so one row's result cannot become the next row's start.
        Params p;
        *p.stepped = (int) r.start;
        PreciseSlider s;
        s.setSize (60, 60);
        s.param = p.stepped;
        // Created only after the start value is written, so that write is not among the three
        // events counted below.
        editortest::GestureRecorder rec (p.processor);
        if (r.key != 0)
            EXPECT_TRUE (s.keyPressed (juce::KeyPress (r.key, juce::ModifierKeys (r.mods), 0))) << r.what;
        else
            s.mouseWheelMove (editortest::mouseEvent (s, { 30, 30 }, { juce::ModifierKeys (r.mods) }), wheelOf (r.dx, r.dy, r.reversed));

        // Ctrl moves ten intervals and the range then clamps: from 3, up gives 13 and lands on 10,
        // down gives -7 and lands on 0.
        EXPECT_FLOAT_EQ (p.plain (p.stepped), r.expect) << r.what;
        // Asserted rather than expected, because the next lines index the events. The count is
        // three even for the row that stays at 10, where the unchanged value is still sent inside
        // its gesture.
        ASSERT_EQ (rec.events().size(), 3u) << r.what;
        EXPECT_EQ (rec.events()[0].kind, Kind::begin);
        EXPECT_EQ (rec.events()[1].kind, Kind::value);
        EXPECT_EQ (rec.events()[2].kind, Kind::end);
    }
}

TEST (PreciseSliderSteps, UnboundOrContinuousOrOtherKeys)
{
    Params p;
    editortest::GestureRecorder rec (p.processor);
    PreciseSlider unbound;
    // A range and a value in its middle leave room to move both ways, so a wheel or key that still
    // worked would show.
    unbound.setRange (0.0, 10.0, 1.0);
    unbound.setValue (5.0, juce::dontSendNotification);
    EXPECT_TRUE (unbound.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));   // still handled
    unbound.mouseWheelMove (editortest::mouseEvent (unbound, { 1, 1 }), wheelOf (0, 1, false));
    EXPECT_DOUBLE_EQ (unbound.getValue(), 5.0);                                  // JUCE's own wheel not used

    // A bound parameter without steps: the arrow key is claimed but sends nothing.
    PreciseSlider continuous;
    continuous.param = p.linear;
    EXPECT_TRUE (continuous.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_FALSE (continuous.keyPressed (juce::KeyPress ('a')));                 // travels on to the parents
    EXPECT_TRUE (rec.events().empty());

    // Bound to the stepped parameter, so only the disabled state can hold the value back; the key
    // still counts as handled.
    PreciseSlider disabled;
    disabled.param = p.stepped;
    disabled.setEnabled (false);
    EXPECT_TRUE (disabled.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_TRUE (rec.events().empty());
}

TEST (PreciseSliderDrag, DistanceFineModeAndDirection)
{
    // The value starts at 0, so expect is the pixels moved up plus those moved right, divided by
    // 450, or by 6000 with Shift or Ctrl. 90 px right gives 90 / 450 = 0.2, and 225 px up with
    // Shift gives 225 / 6000 = 0.0375.
    struct Row { const char* what; juce::Point<float> from, to; int mods; float expect; };
    const Row rows[] = {
        { "225 px up is half the range", { 50, 300 }, { 50, 75 }, 0, 0.5f },
        { "with Shift, a 6000 px range", { 50, 300 }, { 50, 75 }, shift, 0.0375f },
        { "with Ctrl, the same", { 50, 300 }, { 50, 75 }, ctrl, 0.0375f },
        { "right adds like up", { 50, 300 }, { 140, 300 }, 0, 0.2f },
        { "up-left cancels", { 300, 300 }, { 75, 75 }, 0, 0.0f },
    };
    for (const auto& r : rows)
    {
        Params p;
        PreciseSlider s;
        s.setSize (400, 400);
        s.param = p.linear;
        editortest::GestureRecorder rec (p.processor);
        editortest::drag (s, r.from, r.to, 9, { juce::ModifierKeys (left | r.mods) });
        EXPECT_NEAR (p.plain (p.linear), r.expect, 1.0e-5f) << r.what;
        EXPECT_TRUE (rec.balanced()) << r.what;
        EXPECT_TRUE (rec.valuesInsideGestures()) << r.what;
        // The up-left row gains 225 px and loses 225 px, so its value never changes and no gesture
        // opens.
        EXPECT_EQ (rec.count (Kind::begin), r.expect > 0.0f ? 1 : 0) << r.what;   // one gesture per drag at most
        EXPECT_FALSE (s.dragging);
    }
}

TEST (PreciseSliderDrag, SlowSteppedDragAccumulates)
{
    Params p;
    *p.stepped = 3;
    PreciseSlider s;
    s.setSize (100, 400);
    s.param = p.stepped;
    editortest::GestureRecorder rec (p.processor);
    // 1 px per event is 0.022 of a step: each event alone would snap back to 3.
    editortest::drag (s, { 50, 300 }, { 50, 270 }, 30, { juce::ModifierKeys (left) });
    // 30 px of 450 over a range of 10 is 0.67 of a step: 3.67 in total, which snaps to 4.
    EXPECT_FLOAT_EQ (p.plain (p.stepped), 4.0f);
    EXPECT_EQ (rec.count (Kind::begin), 1);
    EXPECT_TRUE (rec.balanced());
}

TEST (PreciseSliderDrag, ClickWithoutMovementSendsNoGesture)
{
    Params p;
    PreciseSlider s;
    s.setSize (100, 100);
    s.param = p.linear;
    editortest::GestureRecorder rec (p.processor);
    editortest::click (s, { 50, 50 });
    EXPECT_TRUE (rec.events().empty());
    EXPECT_FALSE (s.dragging);
    EXPECT_FALSE (s.gestureOpen);
}

TEST (SoftComboPopup, OpensInvisibleAndStamped)
{
    editortest::EditorFixture f (1, true);
    // The clock is static and this function refers to the local fixture, so it is cleared at the
    // end of the test, before the fixture goes.
    SoftCombo::clock = [&f] { return f.clock.ms; };
    auto& box = f.editor->header.viewBox;
    box.showPopup();

    // The popup is reached through the list of modal components and known by its "openAt"
    // property, as other modal components may be listed too.
    juce::Component* popup = nullptr;
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* c = modal->getModalComponent (i); c != nullptr && c->getProperties().contains ("openAt"))
            popup = c;
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getAlpha(), 0.0f);
    EXPECT_DOUBLE_EQ ((double) popup->getProperties()["openAt"], f.clock.ms);
    // The editor is its parent, so it fades as a child component.
    EXPECT_EQ (popup->getParentComponent(), f.editor.get());

    // The menu is a child of the fixture's editor, so it is closed while that editor still exists.
    juce::PopupMenu::dismissAllActiveMenus();
    SoftCombo::clock = {};
}

TEST (SegmentedControls, ClicksAskForTheirHalfOrSegment)
{
    Params p;
    editortest::GestureRecorder rec (p.processor);
    SegSwitch sw ("OFF", "ON");
    sw.setSize (100, 20);
    // The switch is 100 px wide, so x = 80 falls in the ON half and x = 30 in the OFF half.
    editortest::click (sw, { 80, 10 });        // unbound: nothing
    EXPECT_TRUE (rec.events().empty());

    sw.bindParameter (p.toggle);
    EXPECT_FALSE (sw.isOn);
    editortest::click (sw, { 30, 10 });        // already off
    EXPECT_TRUE (rec.events().empty());
    editortest::click (sw, { 80, 10 });
    EXPECT_TRUE (p.toggle->get());
    EXPECT_TRUE (sw.isOn);                      // followed through the attachment
    // Still one gesture in all: the click on the half that was already chosen added none.
    EXPECT_EQ (rec.count (Kind::begin), 1);
    EXPECT_TRUE (rec.balanced());

    *p.toggle = false;                          // the host turns it off
    // Nothing runs between the write and this check, so the switch has to follow within the write
    // itself.
    EXPECT_FALSE (sw.isOn);

    SegChoice choice ({ "STEREO", "MID / SIDE", "L / R" });
    // Three segments of 30 px: x = 89 is in the last, index 2, and x = 31 just inside the middle
    // one, index 1. The labels differ from the parameter's own texts, as only the index links
    // them.
    choice.setSize (90, 20);
    choice.bindParameter (p.choice);
    editortest::click (choice, { 89, 10 });
    EXPECT_EQ (p.choice->getIndex(), 2);
    EXPECT_EQ (choice.selectedIndex, 2);
    editortest::click (choice, { 31, 10 });
    EXPECT_EQ (p.choice->getIndex(), 1);
    sw.setEnabled (false);
    // Drops the gestures of the clicks above. The switch is off at this point, so a click on its
    // ON half would send one if it were enabled.
    rec.clear();
    editortest::click (sw, { 80, 10 });
    EXPECT_TRUE (rec.events().empty());
}

TEST (AttachmentMakers, UnknownIdBindsNothing)
{
    StubProcessor processor;
    juce::AudioProcessorValueTreeState tree (processor, nullptr, "T",
        { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 10.0f, 2.0f) });

    // Declared before their attachments, so the attachments are destroyed first and let go of
    // sliders that still exist.
    juce::Slider known, unknown;
    // A range and value unlike the parameter's, so any binding would show as a change from 42.
    unknown.setRange (0.0, 100.0);
    unknown.setValue (42.0, juce::dontSendNotification);
    auto a = makeSliderAttachment (tree, known, "gain");
    auto b = makeSliderAttachment (tree, unknown, juce::String ("nope"));
    // An unknown ID still gives an object, not null; it just leaves the slider alone.
    ASSERT_NE (b, nullptr);
    EXPECT_DOUBLE_EQ (known.getValue(), 2.0);
    EXPECT_DOUBLE_EQ (unknown.getValue(), 42.0);

    juce::TextButton button;
    juce::ComboBox box;
    EXPECT_NE (makeButtonAttachment (tree, button, "missing"), nullptr);
    EXPECT_NE (makeComboBoxAttachment (tree, box, "missing"), nullptr);
    EXPECT_NE (makeResAmountAttachment (tree, known), nullptr);

    auto* gain = tree.getParameter ("gain");
    // This maker takes the parameter itself rather than an ID. The binding is given no suffix, so
    // the check below reads its default.
    AttachmentBinding binding (makeButtonParameterAttachment (*gain, button));
    EXPECT_EQ (binding.suffix, "m_link");
    EXPECT_NE (binding.attachment, nullptr);
}
