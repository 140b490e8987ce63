// The editor's part in input: presses anywhere in the window close the popups they land
// outside of, the keys its children pass on (lane solos, Escape, undo), and the Shift and
// Ctrl+Shift taps looked at once per frame.

#include "editor/shell/TAVIAudioProcessorEditor.h"

#include "editor/look/EditorSeams.h"
#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"
#include "processor/EqHistory.h"

// --- Presses ---------------------------------------------------------------------------------

void TAVIAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    auto* c = e.originalComponent;
    const double now = editorSeams().now();

    bandControls.pressAt (c);
    customFilterEditor.pressAt (c, now);
    moduleStrip.pressAt (c, now);
    header.pressAt (c, settingsMenu.menuPanel);
}

void TAVIAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The editor listens to every child's mouse: a wheel turned anywhere in the window
    // spoils a pending Ctrl+Shift tap.
    taps.wheelMoved = true;
    if (e.eventComponent == this)
        juce::AudioProcessorEditor::mouseWheelMove (e, wheel);
}

// --- Focus -----------------------------------------------------------------------------------

void TAVIAudioProcessorEditor::keepFocusOffButtonsAndBoxes (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr)
        {
            child->setWantsKeyboardFocus (false);
            child->setMouseClickGrabsKeyboardFocus (false);
            // A box's text label takes the box's presses: it must not move the focus either.
            for (auto* part : child->getChildren())
                part->setMouseClickGrabsKeyboardFocus (false);
            continue;
        }
        keepFocusOffButtonsAndBoxes (*child);
    }
}

void TAVIAudioProcessorEditor::focusGained (FocusChangeType)
{
    if (eqDisplay.isShowing() && ! eqDisplay.hasKeyboardFocus (false))
        eqDisplay.grabKeyboardFocus();
}

// --- Keys ------------------------------------------------------------------------------------

bool TAVIAudioProcessorEditor::keyStateChanged (bool isKeyDown)
{
    // The focused child sees its keys first and keeps those it uses, so the key press
    // below would never hear of them; a key going down always passes here. A key may move
    // something (a band, a field's text): the frame loop wakes for it.
    rest.wake();
    if (isKeyDown)
        taps.ctrlShiftClean = false;
    return false;
}

bool TAVIAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    taps.ctrlShiftClean = false;
    const auto mods = key.getModifiers();
    const auto ch = key.getTextCharacter();

    if (! mods.isShiftDown() && ! mods.isCommandDown() && ! mods.isCtrlDown() && ! mods.isAltDown() && ch >= '1' && ch <= '4')
    {
        // At most one lane is soloed: the pressed one toggles, the others go off.
        const int pressed = (int) (ch - '1');   // 0 mid, 1 side, 2 left, 3 right
        std::atomic<bool>* solos[4] = { &processor.listenMid, &processor.listenSide, &processor.listenLeft, &processor.listenRight };
        const bool turnOn = ! solos[pressed]->load();
        for (int i = 0; i < 4; ++i)
            solos[i]->store (i == pressed && turnOn);
        eqDisplay.needsRepaint = true;
        eqDisplay.repaint();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // The menu first, then the gain list, then the display's selection.
        if (! header.closeOnEscape())
            clearDisplaySelection();
        return true;
    }

    return processor.history.handleUndoKey (key);
}

// --- Modifier taps ---------------------------------------------------------------------------

void TAVIAudioProcessorEditor::detectModifierTaps (juce::ModifierKeys mods, bool letterOrDigit, bool otherKey, bool active, double now)
{
    // Ctrl+Shift, tapped alone and quickly, flattens the equaliser. Any other key or the
    // wheel during the tap spoils it, so Ctrl+Shift with an arrow never flattens.
    const bool ctrlShift = mods.isCtrlDown() && mods.isShiftDown() && ! mods.isAltDown() && active;
    if (ctrlShift)
    {
        if (! taps.ctrlShiftArmed)
        {
            taps.ctrlShiftArmed = true;
            taps.ctrlShiftClean = true;
            taps.ctrlShiftStartMs = now;
            taps.wheelMoved = false;
        }
        if (mods.isAnyMouseButtonDown() || letterOrDigit || otherKey || taps.wheelMoved)
            taps.ctrlShiftClean = false;
    }
    else if (taps.ctrlShiftArmed)
    {
        taps.ctrlShiftArmed = false;
        if (taps.wheelMoved)
            taps.ctrlShiftClean = false;   // turned since the last held frame
        const bool bothHeld = mods.isCtrlDown() && mods.isShiftDown();
        if (taps.ctrlShiftClean && active && now - taps.ctrlShiftStartMs < 1500.0 && ! bothHeld)
            flatAllBands();
        taps.ctrlShiftClean = false;
    }

    // Shift, tapped alone and quickly, switches the selected band's solo.
    if (mods.isShiftDown() && active)
    {
        if (! taps.shiftArmed)
        {
            taps.shiftArmed = true;
            taps.shiftOnly = ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown();
            taps.shiftStartMs = now;
            eqDisplay.input().shiftUsedWithPointer = false;
        }
        if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown() || mods.isAnyMouseButtonDown() || letterOrDigit
            || otherKey || eqDisplay.input().shiftUsedWithPointer)
            taps.shiftOnly = false;
    }
    else if (taps.shiftArmed)
    {
        taps.shiftArmed = false;
        const bool typing = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
        const int band = eqDisplay.model().selectedBand;
        if (taps.shiftOnly && active && ! typing && now - taps.shiftStartMs < 600.0 && band >= 0
            && eqDisplay.bandValue (band, "used") > 0.5f)
        {
            if (auto* solo = processor.parameters.getParameter (bandParamId (band, "solo")))
            {
                solo->beginChangeGesture();
                solo->setValueNotifyingHost (solo->getValue() > 0.5f ? 0.0f : 1.0f);
                solo->endChangeGesture();
            }
        }
        taps.shiftOnly = false;
    }
}
