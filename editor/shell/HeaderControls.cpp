// The header bar and lower strip of the equaliser screen: the look of each control, its
// items and starting value, and its handler (view, dB range, phase mode and resolution,
// presets and the name field, peak read-out, Undo, Redo, Flat).

#include "editor/shell/TAVIAudioProcessorEditor.h"

#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "parameters/ParameterLayout.h"
#include "platform/Edition.h"
#include "processor/TAVIAudioProcessor.h"

namespace
{
    /** A parameter's plain value as an integer choice: normalised value clamped to 0..1,
        converted, snapped and rounded. */
    int plainChoice (juce::RangedAudioParameter* p)
    {
        // A null parameter, which is what a lookup by an unknown id gives, reads as choice 0, so
        // callers can pass the result of getParameter straight in.
        if (p == nullptr)
            return 0;
        const auto& range = p->getNormalisableRange();
        // getValue is normalised, so it has to go through the parameter's own range before it
        // means a choice. In a range of 0 to 2 with whole steps, a normalised 0.5 becomes 1.0 and
        // the result is 1.
        const auto plain = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getValue())));
        return juce::roundToInt (plain);
    }

    // The property names do nothing in JUCE by themselves; a look and feel has to read them. A
    // misspelt name therefore compiles and simply has no effect.
    void styleGhostButton (juce::TextButton& b, bool chevron)
    {
        auto& props = b.getProperties();
        props.set ("glowPad", 4);
        props.set ("ghost", true);
        props.set ("keepDark", true);
        if (chevron)
            props.set ("chevron", 0.0);
        b.setColour (juce::TextButton::textColourOffId, juce::Colour (paletteTextDim));
        b.setColour (juce::TextButton::textColourOnId, juce::Colour (paletteText));
    }

    void styleHeaderBox (juce::ComboBox& box, bool centred)
    {
        auto& props = box.getProperties();
        props.set ("glowPad", 4);
        props.set ("compact", true);
        props.set ("ghost", true);
        box.setColour (juce::ComboBox::textColourId, juce::Colour (paletteTextDim));
        if (centred)
            box.setJustificationType (juce::Justification::centred);
    }
}

// Items are added without clearing the boxes first, so this must run once per editor; a second
// call would add the same ids again. Starting selections are made silently and before onChange is
// assigned, so no handler runs during set-up.
void TAVIAudioProcessorEditor::setUpHeader()
{
    const int edition = getEdition();

    // Lower strip and logo (added earlier by the constructor).
    styleGhostButton (advancedButton, true);
    advancedButton.setClickingTogglesState (true);
    advancedButton.setTooltip ("Advanced: unroll the device view with the extra controls below the plugin");
    styleGhostButton (homeButton, false);
    homeButton.setButtonText ("Home");
    logoButton.setButtonText ({});
    logoButton.getProperties().set ("glyph", "menu");
    logoButton.setTooltip ("Settings");
    logoButton.setClickingTogglesState (true);

    // Bypass and gain, with its list below.
    styleGhostButton (bypassGainButton, true);
    bypassGainButton.setClickingTogglesState (true);
    bypassGainButton.setTooltip ("Bypass & gain: bypass, input and output gain, auto gain");
    // The second argument is the z-order. Index 1 lies just above the rearmost child, and a later
    // control inserted at the same index goes beneath the earlier ones.
    addAndMakeVisible (bypassGainButton, 1);
    addChildComponent (gainList);

    // Phase mode and linear-phase resolution.
    styleHeaderBox (phaseModeBox, true);
    phaseModeBox.addItem ("Zero latency", 1);
    phaseModeBox.addItem ("Natural phase", 2);
    phaseModeBox.addSeparator();
    const char* resolutions[] = { "Low", "Medium", "High", "Very high", "Maximum" };
    // The linear entries use ids 11 to 15, apart from 1 and 2, so the id alone tells which kind of
    // entry was picked. "Linear: High" has r = 2 and gets id 13.
    for (int r = 0; r < 5; ++r)
        phaseModeBox.addItem (juce::String ("Linear: ") + resolutions[r], 11 + r);
    phaseModeBox.setTooltip ("Phase mode: Zero latency (classic filters), Natural phase (the analog filters' magnitude and phase, "
                             "320 samples - under 7 ms at 48 kHz), Linear phase (no phase shift; the resolution sets the FIR "
                             "length and its latency: Low 64 ms, Medium 107 ms, High 192 ms, Very high 363 ms, Maximum 1.39 s "
                             "at 48 kHz)");
    addAndMakeVisible (phaseModeBox, 1);
    // One item stands for two parameters. Id 13 writes resolution 2 and then mode 2, while ids 1
    // and 2 write modes 0 and 1 and leave the resolution as it was. Id 0, JUCE's "nothing
    // selected", matches neither branch and writes nothing.
    phaseModeBox.onChange = [this] {
        const int id = phaseModeBox.getSelectedId();
        if (id >= 11 && id <= 15)
        {
            // The resolution first, so the linear mode starts with the chosen length.
            if (linearResolutionAttachment != nullptr)
                linearResolutionAttachment->setValueAsCompleteGesture ((float) (id - 11));
            if (phaseModeAttachment != nullptr)
                phaseModeAttachment->setValueAsCompleteGesture (2.0f);
        }
        else if (id == 1 || id == 2)
        {
            if (phaseModeAttachment != nullptr)
                phaseModeAttachment->setValueAsCompleteGesture ((float) (id - 1));
        }
    };
    // Both attachments share one callback that ignores the value it is handed, because the right
    // item depends on the two parameters together. If a parameter doesn't exist its attachment is
    // not created here, which is why onChange tests the pointers.
    if (auto* mode = processor.parameters.getParameter ("phase_mode"))
        phaseModeAttachment = std::make_unique<juce::ParameterAttachment> (*mode, [this] (float) { syncPhaseModeBox(); });
    if (auto* res = processor.parameters.getParameter ("lin_res"))
        linearResolutionAttachment = std::make_unique<juce::ParameterAttachment> (*res, [this] (float) { syncPhaseModeBox(); });
    // An attachment calls back when its parameter changes, not when it is created, so the box
    // needs this first sync to show the current mode.
    syncPhaseModeBox();

    // Analyser view.
    viewBox.addItem ("Stereo", 1);
    viewBox.addItem ("Mid / Side", 2);
    viewBox.addItem ("L / R", 3);
    // The 3D item comes last, so leaving it out keeps the ids of the other views the same. The
    // view number is the id minus one in every edition.
    if (edition == 1)
        viewBox.addItem ("3D", 4);
    viewBox.setSelectedId (1, juce::dontSendNotification);
    // The selection above was silent, so the display is given the matching view by hand.
    eqDisplay.setView (0);
    styleHeaderBox (viewBox, true);
    viewBox.setTooltip ("Analyzer view: Stereo, Mid / Side (a separate EQ lane for each channel), L / R, or 3D (each band gets "
                        "a Depth: hold Ctrl (or Alt) and drag a point, Shift for fine steps, or use the DEPTH field in its menu)");
    addAndMakeVisible (viewBox, 1);
    viewBox.onChange = [this] {
        eqDisplay.setView (viewBox.getSelectedId() - 1);
        refreshBandControls();   // the band's channel box follows the view
    };

    // Display range; the only header box that follows the mouse wheel.
    const juce::String plusMinus = juce::String::fromUTF8 ("\xc2\xb1");
    // The order must match rangesDb in the handler below, because the item's id is what picks the
    // value there.
    const char* ranges[] = { " 6 dB", " 12 dB", " 18 dB", " 25 dB" };
    for (int i = 0; i < 4; ++i)
        rangeBox.addItem (plusMinus + ranges[i], i + 1);
    rangeBox.setSelectedId (4, juce::dontSendNotification);
    styleHeaderBox (rangeBox, false);
    rangeBox.setScrollWheelEnabled (true);
    rangeBox.setTooltip ("Gain range of the analyzer");
    addAndMakeVisible (rangeBox, 1);
    rangeBox.onChange = [this] {
        // The clamp keeps the index inside the table even when nothing is selected: id 0 gives -1,
        // which becomes 0 and so 6 dB.
        static constexpr float rangesDb[] = { 6.0f, 12.0f, 18.0f, 25.0f };
        eqDisplay.model().dbRangeTarget = rangesDb[juce::jlimit (0, 3, rangeBox.getSelectedId() - 1)];
        eqDisplay.needsRepaint = true;
    };
    // The display asks for a step and the box carries it out. The synchronous notification runs
    // onChange at once, so the box and the display's range stay in agreement. At an end the clamp
    // gives the same id, for example 4 + 1 back to 4, and nothing is sent.
    eqDisplay.onRangeStep = [this] (int step) {
        const int current = rangeBox.getSelectedId();
        const int next = juce::jlimit (1, 4, current + step);
        if (next != current)
            rangeBox.setSelectedId (next, juce::sendNotificationSync);
    };

    // Presets and the name field above the box.
    styleHeaderBox (presetBox, true);
    presetBox.getProperties().set ("textMid", true);
    presetBox.getProperties().set ("dropBelow", true);
    presetBox.setScrollWheelEnabled (false);
    presetBox.setTextWhenNothingSelected ("Presets");
    presetBox.setTooltip ("Presets: load a factory or saved EQ setting, or save the current bands under a name");
    addAndMakeVisible (presetBox, 1);
    // JUCE reports a change of id, so picking the entry that is already selected does not call
    // this unless the selection was cleared in between.
    presetBox.onChange = [this] { onPresetMenuResult (presetBox.getSelectedId()); };

    presetNameField.setMultiLine (false);
    presetNameField.setReturnKeyStartsNewLine (false);
    presetNameField.setInputRestrictions (40);
    presetNameField.setFont (makeUiFont (12.0f, 0.02f, false));
    presetNameField.setIndents (12, 0);
    presetNameField.setJustification (juce::Justification::centredLeft);
    presetNameField.setTextToShowWhenEmpty ("Preset name", juce::Colour (paletteTextDim));
    presetNameField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0b0b0cu));
    presetNameField.setColour (juce::TextEditor::textColourId, juce::Colour (paletteAccent));
    presetNameField.setColour (juce::TextEditor::highlightColourId, paletteWithAlpha (paletteAccent, 0.25f));
    presetNameField.setColour (juce::TextEditor::outlineColourId, paletteWithAlpha (paletteAccent, 0.35f));
    presetNameField.setColour (juce::TextEditor::focusedOutlineColourId, paletteWithAlpha (paletteAccent, 0.7f));
    addChildComponent (presetNameField, 2);
    presetNameField.onReturnKey = [this] { savePreset (true); };
    presetNameField.onEscapeKey = [this] { savePreset (false); };
    // Clicking elsewhere ends the entry in the same way as Escape; Return is the one key that
    // passes true.
    presetNameField.onFocusLost = [this] { savePreset (false); };

    // Peak read-out.
    peakButton.setButtonText ("-INF");
    peakButton.setTooltip ("Reset peak");
    addAndMakeVisible (peakButton);
    peakButton.onClick = [this] {
        // Both values go back together to a number far below any real level, so the next level
        // that arrives counts as a new peak. Text and colour are reset here as well, so the click
        // shows at once.
        peakReadoutDb = peakReadoutShown = -1000.0f;
        peakButton.setButtonText ("-INF");
        peakButton.setColour (juce::TextButton::textColourOffId, juce::Colour (paletteText));
    };

    // Undo, Redo and Flat on the lower strip (shown on the equaliser screen only).
    for (auto* b : { &undoButton, &redoButton, &flatButton })
    {
        b->getProperties().set ("ghost", true);
        addChildComponent (*b);
    }
    undoButton.setTooltip ("Undo the last edit");
    redoButton.setTooltip ("Redo the edit undone last");
    flatButton.setTooltip ("Flat: switch every band off");
    undoButton.onClick = [this] { processor.history.undo(); };
    redoButton.onClick = [this] { processor.history.redo(); };
    flatButton.onClick = [this] { flatAllBands(); };
}

void TAVIAudioProcessorEditor::setUpPhaseShiftToggle()
{
    phaseShiftToggle.getProperties().set ("onoff", true);
    phaseShiftToggle.setClickingTogglesState (true);
    phaseShiftToggle.setTooltip ("Show the phase shift of every band and of the whole EQ (follows Zero latency / Natural / Linear phase)");
    // The button flips its state before onClick runs, so getToggleState already gives the new
    // value. The choice is kept as a property of the parameter state tree, and the null undo
    // manager keeps it out of that tree's undo.
    phaseShiftToggle.onClick = [this] {
        const bool on = phaseShiftToggle.getToggleState();
        eqDisplay.setShowPhase (on);
        eqDisplay.layersDirty = eqDisplay.needsRepaint = true;
        processor.parameters.state.setProperty ("phaseView", on, nullptr);
    };
}

// This is the reverse of the mapping in phaseModeBox.onChange. Mode 2 with resolution 3 selects id
// 14, while mode 1 selects id 2 whatever the resolution. The silent selection matters: a
// notification would write the value back to the parameters it was just read from.
void TAVIAudioProcessorEditor::syncPhaseModeBox()
{
    const int mode = juce::jlimit (0, 2, plainChoice (processor.parameters.getParameter ("phase_mode")));
    const int resolution = juce::jlimit (0, 4, plainChoice (processor.parameters.getParameter ("lin_res")));
    phaseModeBox.setSelectedId (mode == 2 ? 11 + resolution : mode + 1, juce::dontSendNotification);
}

void TAVIAudioProcessorEditor::flatAllBands()
{
    // Every band goes, used or not, each as its own gesture and all as one undo step.
    EqHistory::ScopedTransaction step (processor.history);
    // Only the "used" parameter is written, so this loop leaves a band's other settings as they
    // are. An id with no parameter is skipped.
    for (int band = 0; band < 100; ++band)
        if (auto* used = processor.parameters.getParameter (bandParamId (band, "used")))
        {
            used->beginChangeGesture();
            used->setValueNotifyingHost (0.0f);
            used->endChangeGesture();
        }
    // The history step is still open here, since it closes when the function returns.
    clearDisplaySelection();
    eqDisplay.animation().pickingActive = false;
}
