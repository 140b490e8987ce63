#include "processor/TAVIAudioProcessor.h"

// Every change of the song's state marks the next save as needing a fresh chunk. The one
// exception is the parameter values flushed into the tree (by a save, or by the tree
// state's own timer after a save that wrote the live values): every change of a
// parameter was already reported through the processor, and a save writes it.

void TAVIAudioProcessor::StateWatch::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (serialisingThread.load() == juce::Thread::getCurrentThreadId())
        return;

    static const juce::Identifier parameterType { "PARAM" }, valueKey { "value" };
    if (property == valueKey && tree.hasType (parameterType) && tree.getParent().getParent() == juce::ValueTree())
        return;

    changed->store (true);
}

void TAVIAudioProcessor::StateWatch::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)          { changed->store (true); }
void TAVIAudioProcessor::StateWatch::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)   { changed->store (true); }
void TAVIAudioProcessor::StateWatch::valueTreeChildOrderChanged (juce::ValueTree&, int, int)           { changed->store (true); }
void TAVIAudioProcessor::StateWatch::valueTreeParentChanged (juce::ValueTree&)                         { changed->store (true); }
void TAVIAudioProcessor::StateWatch::valueTreeRedirected (juce::ValueTree&)                            { changed->store (true); }
void TAVIAudioProcessor::StateWatch::audioProcessorParameterChanged (juce::AudioProcessor*, int, float) { changed->store (true); }
