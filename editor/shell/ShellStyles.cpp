#include "editor/shell/ShellStyles.h"

#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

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

void styleSectionLabel (juce::Label& label, const juce::String& text, juce::Justification justification)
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
