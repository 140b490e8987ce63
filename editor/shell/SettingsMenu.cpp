// The settings menu's handlers that go beyond one control: persistent toggle rows, the
// analyser colour (swatches and sliders), the background rows, and the actions on every
// unit of the rack.

#include "editor/shell/TAVIAudioProcessorEditor.h"

#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "processor/ProcessorServices.h"
#include "processor/TAVIAudioProcessor.h"
#include "editor/look/EditorSeams.h"

void TAVIAudioProcessorEditor::styleSectionLabel (juce::Label& label, const juce::String& text, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (makeUiFont (9.5f, 0.2f, true));
    label.setColour (juce::Label::textColourId, juce::Colour (paletteTextDim));
    if (label.getJustificationType() != justification)
    {
        label.setJustificationType (justification);
        label.repaint();
    }
    label.setInterceptsMouseClicks (false, false);
}

void TAVIAudioProcessorEditor::makeSettingToggle (juce::TextButton& button, const juce::Identifier& key, const juce::String& tooltip,
                                                  std::function<void (bool)> setter, bool fallback)
{
    const bool value = processor.parameters.state.getProperty (key, fallback);
    button.getProperties().set ("onoff", true);
    button.setClickingTogglesState (true);
    button.setToggleState (value, juce::dontSendNotification);
    button.setButtonText (value ? "On" : "Off");
    button.setTooltip (tooltip);
    button.onClick = [this, &button, key, setter] {
        const bool on = button.getToggleState();
        button.setButtonText (on ? "On" : "Off");
        setter (on);
        processor.parameters.state.setProperty (key, on, nullptr);
    };
    setter (value);
}

void TAVIAudioProcessorEditor::makeColourSlider (juce::Slider& slider, juce::Label& label, const juce::String& title,
                                                 double maximum, bool rainbow)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, maximum);
    slider.getProperties().set ("rainbow", rainbow);
    slider.onValueChange = [this] { colourSlidersMoved(); };
    styleSectionLabel (label, title, juce::Justification::centredLeft);
    menuPanel.addChildComponent (slider);
    menuPanel.addChildComponent (label);
}

void TAVIAudioProcessorEditor::colourSlidersMoved()
{
    // Setting the sliders from the stored colour must not store it again.
    if (colourSyncGuard)
        return;
    const auto colour = juce::Colour::fromHSV ((float) (hueSlider.getValue() / 360.0), (float) (saturationSlider.getValue() / 100.0),
                                               (float) (brightnessSlider.getValue() / 100.0), 1.0f);
    setSpecColA (processor, colour.getARGB());
    appearanceDirty = true;
    swatchRow.currentColour = colour;
    swatchRow.repaint();
    eqDisplay.repaint();
}

void TAVIAudioProcessorEditor::syncColourSliders()
{
    const auto accent = juce::Colour (processor.specColA.load());
    colourSyncGuard = true;
    hueSlider.setValue (accent.getHue() * 360.0, juce::dontSendNotification);
    saturationSlider.setValue (accent.getSaturation() * 100.0, juce::dontSendNotification);
    brightnessSlider.setValue (accent.getBrightness() * 100.0, juce::dontSendNotification);
    colourSyncGuard = false;
    swatchRow.currentColour = accent;
    swatchRow.repaint();
}

void TAVIAudioProcessorEditor::setUpAppearanceSection()
{
    menuPanel.addChildComponent (swatchRow);
    swatchRow.onPick = [this] (juce::Colour colour) {
        setSpecColA (processor, colour.getARGB());
        appearanceDirty = true;
        syncColourSliders();
        eqDisplay.repaint();
    };
    makeColourSlider (hueSlider, hueLabel, "HUE", 360.0, true);
    makeColourSlider (saturationSlider, saturationLabel, "SATURATION", 100.0, false);
    makeColourSlider (brightnessSlider, brightnessLabel, "BRIGHTNESS", 100.0, false);
    syncColourSliders();

    // Background rows. Choosing an image or a video belongs to the background media,
    // which the display does not show yet; CLEAR and the opacity act on what it holds.
    styleSectionLabel (backgroundLabel, "BACKGROUND", juce::Justification::centredLeft);
    opacitySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    opacitySlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    opacitySlider.setRange (0.0, 100.0);
    opacitySlider.setValue (60.0, juce::dontSendNotification);
    opacitySlider.onValueChange = [this] {
        const double v = opacitySlider.getValue() / 100.0;
        eqDisplay.backdropAmount = (float) juce::jlimit (0.0, 1.0, v);
        eqDisplay.layersDirty = eqDisplay.needsRepaint = true;
        processor.parameters.state.setProperty ("bgOpacity", v, nullptr);
        appearanceDirty = true;
        eqDisplay.repaint();
    };
    clearBackgroundButton.onClick = [this] {
        auto& media = eqDisplay.backgroundMedia;
        {
            const juce::ScopedLock sl (media.lock);
            media.mode = 0;
            media.frame = juce::Image();
            ++media.generation;
        }
        // "bgVideo" stays: it only says what kind the last chosen file was.
        processor.parameters.state.setProperty ("bgPath", juce::String(), nullptr);
        appearanceDirty = true;
        eqDisplay.repaint();
    };
    for (auto* c : std::initializer_list<juce::Component*> { &imageButton, &videoButton, &clearBackgroundButton, &opacitySlider, &backgroundLabel })
        menuPanel.addChildComponent (*c);
}

// --- Every unit of the rack -----------------------------------------------------------------

void TAVIAudioProcessorEditor::setAllUnitsIn (bool in)
{
    auto& bays = processor.bayOperations;
    for (int bay = 0; bay < BayOperations::numBays; ++bay)
        if (bays.findBayOwner (bay) == bay)
            bays.setBayParameter (bay, "on", in ? 1.0f : 0.0f, false);
    rackScreen.repaint();
}

void TAVIAudioProcessorEditor::removeAllUnits()
{
    auto& bays = processor.bayOperations;
    int heads = 0;
    for (int bay = 0; bay < BayOperations::numBays; ++bay)
        heads += bays.findBayOwner (bay) == bay ? 1 : 0;
    if (heads == 0)
    {
        resetRemoveUnitsButton();
        return;
    }

    const double now = editorSeams().now();
    if (now >= removeAllDeadline)
    {
        // First click: ask again for 3 s.
        removeAllDeadline = now + 3000.0;
        if (removeAllButton.getButtonText() != "Click again to remove")
        {
            removeAllButton.setButtonText ("Click again to remove");
            removeAllButton.repaint();
        }
        return;
    }

    resetRemoveUnitsButton();
    // From the right, so that a two-unit module is cleared through its own first bay.
    for (int bay = BayOperations::numBays - 1; bay >= 0; --bay)
        if (bays.findBayOwner (bay) == bay)
            bays.clearBay (bay);
    setRackBays (processor, 1);
    rackScreen.syncBaysWithProcessor();
    rackScreen.resized();
    rackScreen.repaint();
}

void TAVIAudioProcessorEditor::resetRemoveUnitsButton()
{
    removeAllDeadline = 0.0;
    removeAllButton.setButtonText ("Remove all units");
}
