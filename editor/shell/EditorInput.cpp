// The editor's part in input: presses anywhere in the window close the popups they land
// outside of, the keys its children pass on (lane solos, Escape, undo), the Shift and
// Ctrl+Shift taps looked at once per frame, and the small stateless functions of the
// frame loop.

#include "editor/shell/TAVIAudioProcessorEditor.h"

#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "editor/look/EditorSeams.h"

#include <cmath>

namespace
{
    bool isOrIsInside (const juce::Component* c, const juce::Component& area)
    {
        return c != nullptr && (c == &area || area.isParentOf (c));
    }
}

// --- Presses ---------------------------------------------------------------------------------

void TAVIAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    auto* c = e.originalComponent;
    const double now = editorSeams().now();

    if (bandCardOpen)
    {
        // The press that opened the card (a child's handler runs before this one) never
        // closes it.
        if (bandCardOpenedByClick)
            bandCardOpenedByClick = false;
        else if (! isOrIsInside (c, bandCard))
        {
            bandCardOpen = bandCardOpenedByClick = false;
            markRightClickTarget (nullptr);
        }
    }

    if (customFilterOpen && ! isOrIsInside (c, customFilterPanel))
    {
        // A press in one of the panel's own popup menus is not outside it.
        bool inMenu = false;
        for (auto* walk = c; walk != nullptr && ! inMenu; walk = walk->getParentComponent())
            inMenu = walk->getName() == "menu";
        if (! inMenu && now - customFilterOpenMs > 250.0)
            customFilterOpen = false;
    }

    if (modAutoPanel.isVisible() && ! isOrIsInside (c, modAutoPanel) && now - modAutoPanel.openedAtMs > 250.0)
        modAutoPanel.close();

    if (logoButton.getToggleState() && c != &logoButton && ! isOrIsInside (c, menuPanel))
        logoButton.setToggleState (false, juce::dontSendNotification);

    if (bypassGainButton.getToggleState() && c != &bypassGainButton && c != &gainList)
        bypassGainButton.setToggleState (false, juce::dontSendNotification);
}

void TAVIAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The editor listens to every child's mouse: a wheel turned anywhere in the window
    // spoils a pending Ctrl+Shift tap.
    wheelMovedDuringTap = true;
    if (e.eventComponent == this)
        juce::AudioProcessorEditor::mouseWheelMove (e, wheel);
}

// --- Keys ------------------------------------------------------------------------------------

bool TAVIAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    ctrlShiftTapClean = false;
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
        if (logoButton.getToggleState())
            logoButton.setToggleState (false, juce::dontSendNotification);
        else if (bypassGainButton.getToggleState())
            bypassGainButton.setToggleState (false, juce::dontSendNotification);
        else
            clearDisplaySelection();
        return true;
    }

    return processor.history.handleUndoKey (key);
}

void TAVIAudioProcessorEditor::clearDisplaySelection()
{
    eqDisplay.model().selectedBand = -1;
    eqDisplay.model().picked.fill (false);
    eqDisplay.input().boxActive = false;
    eqDisplay.needsRepaint = eqDisplay.layersDirty = true;
    eqDisplay.repaint();
}

// --- Modifier taps ---------------------------------------------------------------------------

void TAVIAudioProcessorEditor::detectModifierTaps (juce::ModifierKeys mods, bool letterOrDigit, bool otherKey, bool active, double now)
{
    // Ctrl+Shift, tapped alone and quickly, flattens the equaliser. Any other key or the
    // wheel during the tap spoils it, so Ctrl+Shift with an arrow never flattens.
    const bool ctrlShift = mods.isCtrlDown() && mods.isShiftDown() && ! mods.isAltDown() && active;
    if (ctrlShift)
    {
        if (! ctrlShiftTapArmed)
        {
            ctrlShiftTapArmed = true;
            ctrlShiftTapClean = true;
            ctrlShiftTapStartMs = now;
            wheelMovedDuringTap = false;
        }
        if (mods.isAnyMouseButtonDown() || letterOrDigit || otherKey || wheelMovedDuringTap)
            ctrlShiftTapClean = false;
    }
    else if (ctrlShiftTapArmed)
    {
        ctrlShiftTapArmed = false;
        if (wheelMovedDuringTap)
            ctrlShiftTapClean = false;   // turned since the last held frame
        const bool bothHeld = mods.isCtrlDown() && mods.isShiftDown();
        if (ctrlShiftTapClean && active && now - ctrlShiftTapStartMs < 1500.0 && ! bothHeld)
            flatAllBands();
        ctrlShiftTapClean = false;
    }

    // Shift, tapped alone and quickly, switches the selected band's solo.
    if (mods.isShiftDown() && active)
    {
        if (! shiftTapArmed)
        {
            shiftTapArmed = true;
            shiftTapOnly = ! mods.isCtrlDown() && ! mods.isAltDown() && ! mods.isCommandDown();
            shiftTapStartMs = now;
            eqDisplay.input().shiftUsedWithPointer = false;
        }
        if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown() || mods.isAnyMouseButtonDown() || letterOrDigit
            || otherKey || eqDisplay.input().shiftUsedWithPointer)
            shiftTapOnly = false;
    }
    else if (shiftTapArmed)
    {
        shiftTapArmed = false;
        const bool typing = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
        const int band = eqDisplay.model().selectedBand;
        if (shiftTapOnly && active && ! typing && now - shiftTapStartMs < 600.0 && band >= 0
            && eqDisplay.bandValue (band, "used") > 0.5f)
        {
            if (auto* solo = processor.parameters.getParameter (bandParamId (band, "solo")))
            {
                solo->beginChangeGesture();
                solo->setValueNotifyingHost (solo->getValue() > 0.5f ? 0.0f : 1.0f);
                solo->endChangeGesture();
            }
        }
        shiftTapOnly = false;
    }
}

bool TAVIAudioProcessorEditor::bandGroupMirrorEnabled() const
{
    // The user's own edits: a band edit the display asked for, or the floating band
    // panel, visible now or within the last 1.5 s.
    return bandEditFlag || bandCard.isVisible()
        || (lastBandEditMs > 0.0 && editorSeams().now() - lastBandEditMs < 1500.0);
}

// --- Frame functions -------------------------------------------------------------------------

float TAVIAudioProcessorEditor::gainToDecibels (float x) noexcept
{
    return x <= 0.000001f ? -120.0f : 20.0f * std::log10 (x);
}

float TAVIAudioProcessorEditor::smoothMeterLevel (float dt, float& level, float target, float riseSeconds, float fallSeconds) noexcept
{
    // A meter waking from silence starts near the signal rather than crawling up from the floor.
    if (level < -100.0f && target > -100.0f)
        level = std::max (target - 20.0f, -70.0f);
    const float e = std::exp (-dt / (target > level ? riseSeconds : fallSeconds));
    level += (1.0f - e) * (target - level);
    return 1.0f - e;
}

void TAVIAudioProcessorEditor::holdPeak (float dt, float value, float& held, float& timer) noexcept
{
    if (value >= held)
    {
        held = value;
        timer = 2.5f;
        return;
    }
    timer -= dt;
    if (timer <= 0.0f)
        held = std::max (held - 14.0f * dt, value);
}

bool TAVIAudioProcessorEditor::fadeHoverProperty (float dt, juce::Component& c, float target, float timeConstant, float defaultValue)
{
    auto& props = c.getProperties();
    float h = (float) props.getWithDefault ("hover", defaultValue);
    if (h == target)
        return false;
    h += (1.0f - std::exp (-dt / timeConstant)) * (target - h);
    if (std::abs (target - h) < 0.002f)
        h = target;
    props.set ("hover", h);
    return true;
}
