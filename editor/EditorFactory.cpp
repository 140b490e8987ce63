#include "editor/shell/TAVIAudioProcessorEditor.h"
#include "processor/TAVIAudioProcessor.h"

// The processor's one way into the editor: the host asks the processor for its window, and
// the window is made here, on the editor's side, so that the processor's own code depends
// on no editor header.
juce::AudioProcessorEditor* TAVIAudioProcessor::createEditor()
{
    return new TAVIAudioProcessorEditor (*this);
}
