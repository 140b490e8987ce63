// Editor operations whose panels are not built yet. Each keeps the editor consistent
// (sizes, flags, visibility) without drawing or writing anything of its own; the panels'
// own code replaces these bodies.

#include "editor/shell/TAVIAudioProcessorEditor.h"

#include "platform/Edition.h"
#include "processor/TAVIAudioProcessor.h"

// Module strip.
void TAVIAudioProcessorEditor::buildModuleControls()
{
    addChildComponent (devicePanel);
    devicePanel.addChildComponent (linkLayer);
    devicePanel.addChildComponent (rollCover);
    addChildComponent (modulePicker);
    addChildComponent (modAutoPanel);
}

void TAVIAudioProcessorEditor::layoutModuleStrip()
{
    const int top = contentHeight();
    devicePanel.setBounds (0, top, getWidth(), 158);
    phaseShiftToggle.setBounds (devicePanel.getWidth() - 128, 8, 120, 24);
}

void TAVIAudioProcessorEditor::bindModuleControls() {}
void TAVIAudioProcessorEditor::refreshModuleStrip() {}
void TAVIAudioProcessorEditor::syncModuleBands() {}
void TAVIAudioProcessorEditor::positionModAutoPanel() {}
void TAVIAudioProcessorEditor::rollModuleStrip (float, double) {}


void TAVIAudioProcessorEditor::buildGuideSteps()
{
    logoButton.setToggleState (false, juce::sendNotification);
    bypassGainButton.setToggleState (false, juce::sendNotification);
    guideOverlay.setBounds (getLocalBounds());
    ++guideStartCount;
}
