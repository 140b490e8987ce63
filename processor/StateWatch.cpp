#include "processor/TAVIAudioProcessor.h"

// Every change of the song's state marks the next save as needing a fresh chunk. The one
// exception is the parameter values that a save itself flushes into the tree: their
// changes were already reported through the processor, and the save includes them.

void TAVIAudioProcessor::StateWatch::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    if (serialisingThread.load() == juce::Thread::getCurrentThreadId())
        return;

    changed->store (true);
}

void TAVIAudioProcessor::StateWatch::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)          { changed->store (true); }
void TAVIAudioProcessor::StateWatch::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)   { changed->store (true); }
void TAVIAudioProcessor::StateWatch::valueTreeChildOrderChanged (juce::ValueTree&, int, int)           { changed->store (true); }
void TAVIAudioProcessor::StateWatch::valueTreeParentChanged (juce::ValueTree&)                         { changed->store (true); }
void TAVIAudioProcessor::StateWatch::valueTreeRedirected (juce::ValueTree&)                            { changed->store (true); }
void TAVIAudioProcessor::StateWatch::audioProcessorParameterChanged (juce::AudioProcessor*, int, float) { changed->store (true); }
