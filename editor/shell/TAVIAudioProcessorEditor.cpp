#include "editor/shell/TAVIAudioProcessorEditor.h"
#include "processor/TAVIAudioProcessor.h"

TAVIAudioProcessorEditor::TAVIAudioProcessorEditor (TAVIAudioProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    setSize (900, 560);
}

void TAVIAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff16181c));
    g.setColour (juce::Colour (0xffeeeeee));
    g.setFont (18.0f);
    g.drawFittedText (placeholderText, getLocalBounds().reduced (24), juce::Justification::centred, 2);
}
