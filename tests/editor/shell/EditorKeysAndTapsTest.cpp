// The editor's own input: lane solo keys, Escape, presses outside the popups, the Shift
// and Ctrl+Shift taps on the fake clock, and the frame loop's small helpers.

#include "editor/support/EditorFixture.h"
#include "editor/support/PartProbe.h"
#include "editor/shell/FrameFunctions.h"

#include <gtest/gtest.h>

using editortest::EditorFixture;
using editortest::GestureRecorder;

namespace
{
    const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
    const juce::ModifierKeys ctrlShift { juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier };

    // Reads the value in the parameter's own range, unlike getValue(), which is normalised to 0 to
    // 1.
    float raw (EditorFixture& f, const juce::String& id) { return f.processor->parameters.getRawParameterValue (id)->load(); }

    /** Holds the modifiers for the given time, one frame every 16 ms, then releases them. */
    void tap (EditorFixture& f, juce::ModifierKeys mods, double heldMs, bool otherKey = false)
    {
        auto& e = *f.editor;
        const double start = f.clock.ms;
        // The detector gets its time as an argument, so the fixture's clock can stand still during
        // the hold and is moved past the release at the end. With heldMs = 100 there are seven
        // calls at 0, 16 ... 96 ms, the release comes at 116 ms and the clock ends at 132 ms,
        // ready for the next tap.
        for (double t = 0.0; t <= heldMs; t += 16.0)
            e.detectModifierTaps (mods, false, otherKey, true, start + t);
        e.detectModifierTaps ({}, false, false, true, start + heldMs + 16.0);
        f.clock.ms = start + heldMs + 32.0;
    }

    // Makes a band used and selects it. Bands count from 0 here but from 1 in parameter ids, so
    // band 2 is "b3_...". After calls for several bands all of them are used, but only the last is
    // selected.
    void useBand (EditorFixture& f, int band)
    {
        f.setParameter (bandParamId (band, "used"), 1.0f);
        f.editor->eqDisplay.model().selectedBand = band;
    }
}

TEST (EditorKeys, DigitKeysSoloOneLaneAtATime)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    auto& p = *f.processor;
    auto press = [&e] (juce::juce_wchar c, juce::ModifierKeys m = {}) { return editortest::key (e, (int) c, m, c); };

    EXPECT_TRUE (press ('2'));
    EXPECT_TRUE (p.listenSide.load());
    // The digit of the lane that is already soloed switches it off again, which leaves no lane
    // soloed.
    EXPECT_TRUE (press ('2'));
    EXPECT_FALSE (p.listenMid.load() || p.listenSide.load() || p.listenLeft.load() || p.listenRight.load());
    // Side goes on once more so that the 3 has a solo to replace: Left comes on and Side must go
    // off in the same press.
    EXPECT_TRUE (press ('2'));
    EXPECT_TRUE (press ('3'));
    EXPECT_TRUE (p.listenLeft.load());
    EXPECT_FALSE (p.listenSide.load());
    EXPECT_FALSE (press ('1', shift));   // not a solo key with Shift; the undo handler ignores it
    EXPECT_FALSE (p.listenMid.load());
}

TEST (EditorKeys, EscapeClosesTheMenuThenTheGainListThenTheSelection)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    // All three layers are set up at once, so each Escape has to pick one and leave the others,
    // which are checked after each press, for the next.
    useBand (f, 4);
    e.eqDisplay.model().picked[4] = true;
    e.header.logoButton.setToggleState (true, juce::dontSendNotification);
    e.header.bypassGainButton.setToggleState (true, juce::dontSendNotification);

    EXPECT_TRUE (editortest::key (e, juce::KeyPress::escapeKey));
    EXPECT_FALSE (e.header.logoButton.getToggleState());
    EXPECT_TRUE (e.header.bypassGainButton.getToggleState());
    EXPECT_EQ (e.eqDisplay.model().selectedBand, 4);
    EXPECT_TRUE (editortest::key (e, juce::KeyPress::escapeKey));
    EXPECT_FALSE (e.header.bypassGainButton.getToggleState());
    EXPECT_EQ (e.eqDisplay.model().selectedBand, 4);
    EXPECT_TRUE (editortest::key (e, juce::KeyPress::escapeKey));
    EXPECT_EQ (e.eqDisplay.model().selectedBand, -1);
    // The picked flags are kept apart from selectedBand, so clearing the selection has to reset
    // both.
    EXPECT_FALSE (e.eqDisplay.model().picked[4]);
}

TEST (EditorPresses, TheFirstPressAfterTheCardOpenedKeepsIt)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    // Both probes return references, so this writes the card's own state. The second flag marks a
    // card just opened by a click: the next press outside only clears that flag, and the one after
    // it closes the card.
    editortest::PartProbe::bandCardOpen (e.bandControls) = editortest::PartProbe::bandCardOpenedByClick (e.bandControls) = true;
    editortest::click (e, { 600.0f, 300.0f });
    EXPECT_TRUE (e.bandControls.bandCardOpen());
    EXPECT_FALSE (e.bandControls.bandCardOpenedByClick());
    editortest::click (e, { 600.0f, 300.0f });
    EXPECT_FALSE (e.bandControls.bandCardOpen());

    // The gain list closes on a press elsewhere, not on its own button.
    e.header.bypassGainButton.setToggleState (true, juce::dontSendNotification);
    // The editor's handler receives an event that came from the button itself. Closing the list
    // here would work against the button, which switches the same toggle state.
    e.mouseDown (editortest::mouseEvent (e.header.bypassGainButton, { 4.0f, 4.0f }));
    EXPECT_TRUE (e.header.bypassGainButton.getToggleState());
    editortest::click (e, { 600.0f, 300.0f });
    EXPECT_FALSE (e.header.bypassGainButton.getToggleState());

    // The custom filter panel stays for 250 ms after opening.
    useBand (f, 2);
    e.customFilterEditor.openCustomFilterEditor (2);
    ASSERT_TRUE (e.customFilterEditor.isOpen());
    // The opening time comes from the fake clock, which the steps below rely on: 200 ms is inside
    // the 250 ms, 200 + 100 = 300 ms is past it.
    EXPECT_DOUBLE_EQ (e.customFilterEditor.openedAtMs(), f.clock.ms);
    f.clock.advance (200.0);
    editortest::click (e, { 600.0f, 300.0f });
    EXPECT_TRUE (e.customFilterEditor.isOpen());
    f.clock.advance (100.0);
    editortest::click (e, { 600.0f, 300.0f });
    EXPECT_FALSE (e.customFilterEditor.isOpen());
}

TEST (ModifierTaps, AShortShiftTapSwitchesTheSelectedBandsSolo)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    useBand (f, 2);
    f.processor->history.setClock ([&f] { return f.clock.ms; });
    GestureRecorder recorder (*f.processor);

    tap (f, shift, 300.0);
    EXPECT_EQ (raw (f, "b3_solo"), 1.0f);
    EXPECT_TRUE (recorder.balanced());
    // The solo is written as a single gesture, so the host sees one edit.
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 1);

    tap (f, shift, 700.0);   // too long
    EXPECT_EQ (raw (f, "b3_solo"), 1.0f);

    // Shift with the wheel over the display is a Shift-wheel, not a tap.
    {
        // The calls are made by hand because the wheel has to turn between two frames with Shift
        // down. The hold lasts only 32 ms, short enough for a tap, so it is the wheel that cancels
        // it.
        const double start = f.clock.ms;
        e.detectModifierTaps (shift, false, false, true, start);
        editortest::wheel (e.eqDisplay, { 400.0f, 200.0f }, 0.2f, shift);
        e.detectModifierTaps (shift, false, false, true, start + 16.0);
        e.detectModifierTaps ({}, false, false, true, start + 32.0);
    }
    EXPECT_EQ (raw (f, "b3_solo"), 1.0f);

    tap (f, shift, 100.0);
    EXPECT_EQ (raw (f, "b3_solo"), 0.0f);

    // Not while another key is down, nor for a band that is not used.
    tap (f, shift, 100.0, true);
    // Solo is off before this case and the next one, so a tap that was accepted would show up as
    // 1.
    EXPECT_EQ (raw (f, "b3_solo"), 0.0f);
    // Band 2 stays selected; being selected is not enough when the band is not used.
    f.setParameter ("b3_used", 0.0f);
    tap (f, shift, 100.0);
    EXPECT_EQ (raw (f, "b3_solo"), 0.0f);
}

TEST (ModifierTaps, NotWhileATextFieldHasTheFocus)
{
    // Keyboard focus needs a component that is showing, so this fixture opens the editor on
    // screen.
    EditorFixture f (1, true);
    auto& e = *f.editor;
    useBand (f, 2);
    e.header.presetNameField.setVisible (true);
    e.header.presetNameField.setBounds (10, 10, 100, 20);
    e.header.presetNameField.grabKeyboardFocus();
    // Without focus in the field the tap would rightly switch the solo, so the test has nothing to
    // check and is skipped.
    if (! e.header.presetNameField.hasKeyboardFocus (true))
        GTEST_SKIP() << "the virtual display gave no focus";
    tap (f, shift, 200.0);
    EXPECT_EQ (raw (f, "b3_solo"), 0.0f);
}

TEST (ModifierTaps, AQuickCtrlShiftTapFlattensAsOneUndoStep)
{
    EditorFixture f (1);
    auto& e = *f.editor;
    f.processor->history.setClock ([&f] { return f.clock.ms; });
    // The first and last of the 100 bands and one between them, so a flatten that stops short at
    // either end is noticed. Band 99 is left selected.
    for (int b : { 0, 5, 99 })
        useBand (f, b);
    e.eqDisplay.model().picked[5] = true;

    tap (f, ctrlShift, 2000.0);   // held too long
    // "b6_used" belongs to band 5 and is the witness for the rejected taps below: while it reads
    // 1, nothing has been flattened.
    EXPECT_EQ (raw (f, "b6_used"), 1.0f);

    tap (f, ctrlShift, 100.0, true);   // an arrow key with it: never flattens
    EXPECT_EQ (raw (f, "b6_used"), 1.0f);

    {
        const double start = f.clock.ms;   // the wheel turned during it
        e.detectModifierTaps (ctrlShift, false, false, true, start);
        // The wheel details are empty, so it is the event itself, not an amount of movement, that
        // spoils the tap.
        e.mouseWheelMove (editortest::mouseEvent (e.eqDisplay, { 400.0f, 200.0f }), juce::MouseWheelDetails {});
        e.detectModifierTaps ({}, false, false, true, start + 32.0);
        f.clock.ms = start + 48.0;
    }
    EXPECT_EQ (raw (f, "b6_used"), 1.0f);

    {
        const double start = f.clock.ms;   // a key typed during it
        e.detectModifierTaps (ctrlShift, false, false, true, start);
        editortest::key (e, 'K', ctrlShift, 'K');
        e.detectModifierTaps ({}, false, false, true, start + 32.0);
        f.clock.ms = start + 48.0;
    }
    EXPECT_EQ (raw (f, "b6_used"), 1.0f);

    {
        // A key the focused display takes for itself (Ctrl+Shift+Z, a redo): the key press
        // never reaches the editor, the key going down does.
        const double start = f.clock.ms;
        e.detectModifierTaps (ctrlShift, false, false, true, start);
        e.eqDisplay.keyPressed (juce::KeyPress ('z', ctrlShift, 'Z'));
        EXPECT_FALSE (e.keyStateChanged (true));   // passed on, not used
        e.detectModifierTaps ({}, false, false, true, start + 32.0);
        f.clock.ms = start + 48.0;
    }
    EXPECT_EQ (raw (f, "b6_used"), 1.0f);

    f.clock.advance (500.0);
    // Commits whatever the set-up left pending, so the record count taken next is a fixed base and
    // the difference at the end comes from the flatten alone.
    f.processor->history.commitPending (false);
    const auto before = f.processor->history.getNumUndoRecords();
    GestureRecorder recorder (*f.processor);
    tap (f, ctrlShift, 120.0);
    for (int b = 0; b < 100; ++b)
        EXPECT_EQ (raw (f, bandParamId (b, "used")), 0.0f) << b;
    // 100 gestures for 100 bands, although only three were in use. They fall within one quiet
    // time, so the history still adds just one record.
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 100);
    EXPECT_TRUE (recorder.balanced());
    EXPECT_EQ (e.eqDisplay.model().selectedBand, -1);
    EXPECT_EQ (e.eqDisplay.countPickedBands(), 0);
    f.clock.advance (500.0);
    f.processor->history.commitPending (false);
    EXPECT_EQ (f.processor->history.getNumUndoRecords(), before + 1);
}

TEST (FrameFunctions, MeterLevelsPeaksAndHoverFades)
{
    namespace E = framefunctions;
    // Zero gain has no logarithm and gets the floor of -120 dB. A gain of 0.000001 sits right on
    // it: 20 * log10 (0.000001) = -120.
    EXPECT_EQ (E::gainToDecibels (0.0f), -120.0f);
    EXPECT_EQ (E::gainToDecibels (0.000001f), -120.0f);
    EXPECT_NEAR (E::gainToDecibels (0.5f), -6.0206f, 1e-3f);

    float level = -120.0f;
    E::smoothMeterLevel (0.016f, level, -6.0f, 0.06f, 0.16f);   // wakes at target - 20 first
    // From -120 the level first jumps to -6 - 20 = -26, then covers 1 - exp (-0.016 / 0.06), about
    // 0.234, of the remaining 20 dB, ending near -21.3.
    EXPECT_NEAR (level, -26.0f + (1.0f - std::exp (-0.016f / 0.06f)) * 20.0f, 1e-4f);
    level = -100.0f;
    E::smoothMeterLevel (0.016f, level, -90.0f, 0.06f, 0.16f);
    // Here target - 20 is -110, below the present -100. The jump must not apply, as it would pull
    // a rising meter down.
    EXPECT_GT (level, -100.0f);
    level = -10.0f;
    // A falling level uses the second, slower time constant. 0.16 s against 0.16 s gives 1 - exp
    // (-1), about 0.632, and the function returns that fraction.
    EXPECT_NEAR (E::smoothMeterLevel (0.16f, level, -30.0f, 0.06f, 0.16f), 1.0f - std::exp (-1.0f), 1e-6f);

    float held = -20.0f, timer = 0.0f;
    E::holdPeak (0.1f, -10.0f, held, timer);
    // A louder value is taken at once and restarts the hold of 2.5 s.
    EXPECT_EQ (held, -10.0f);
    EXPECT_EQ (timer, 2.5f);
    for (int i = 0; i < 24; ++i)
        E::holdPeak (0.1f, -40.0f, held, timer);
    EXPECT_EQ (held, -10.0f);   // held 2.4 s
    E::holdPeak (0.2f, -40.0f, held, timer);   // the hold ends: 14 dB per second
    // Only 0.1 s of the hold was left, yet the whole 0.2 s step counts for the fall: 14 * 0.2 =
    // 2.8 dB below -10.
    EXPECT_NEAR (held, -12.8f, 1e-4f);
    E::holdPeak (5.0f, -40.0f, held, timer);
    // Five seconds at that rate would be 70 dB, far past -40, so the fall is stopped at the
    // current value.
    EXPECT_EQ (held, -40.0f);   // never below the value

    juce::Component c;
    EXPECT_TRUE (E::fadeHoverProperty (0.016f, c, 1.0f, 0.08f, 0.0f));
    EXPECT_NEAR ((float) c.getProperties()["hover"], 1.0f - std::exp (-0.2f), 1e-5f);
    for (int i = 0; i < 100; ++i)
        E::fadeHoverProperty (0.016f, c, 1.0f, 0.08f, 0.0f);
    // The fade has to arrive at exactly 1. The return value tells whether the property changed, so
    // it turns false from then on.
    EXPECT_EQ ((float) c.getProperties()["hover"], 1.0f);
    EXPECT_FALSE (E::fadeHoverProperty (0.016f, c, 1.0f, 0.08f, 0.0f));
}
