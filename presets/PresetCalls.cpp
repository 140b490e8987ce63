// The editor's preset and drawn-filter calls until the preset library exists: the lists
// stay empty, so no preset is ever current and the preset box shows no name.

#include "editor/shell/TAVIAudioProcessorEditor.h"

void TAVIAudioProcessorEditor::rebuildPresetMenu()
{
    factoryPresets.clear();
    userPresets.clear();
    presetBox.clear (juce::dontSendNotification);
}

const PresetEntry* TAVIAudioProcessorEditor::findCurrentPreset() const
{
    for (const auto* list : { &factoryPresets, &userPresets })
        for (const auto& entry : *list)
            if (currentPresetName.isNotEmpty() && entry.name == currentPresetName)
                return &entry;
    return nullptr;
}

void TAVIAudioProcessorEditor::updatePresetLabel (bool)
{
    presetBox.setTextWhenNothingSelected (currentPresetName.isNotEmpty() ? currentPresetName : juce::String ("Presets"));
}

void TAVIAudioProcessorEditor::onPresetMenuResult (int) {}

void TAVIAudioProcessorEditor::savePreset (bool)
{
    if (! presetNaming)
        return;
    presetNaming = false;
    presetNameField.setVisible (false);
    presetBox.setVisible (true);
}
