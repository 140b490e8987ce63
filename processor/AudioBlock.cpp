#include "processor/TAVIAudioProcessor.h"

// Preparation and the audio road of one block.

void TAVIAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
}

void TAVIAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() == 0 || numSamples == 0)
        return;

    const int mainChannels = juce::jmin (2, getMainBusNumOutputChannels());
    for (int ch = mainChannels; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    // Until the equaliser runs, the main channels pass through, cleaned of values no
    // host should ever receive.
    for (int ch = 0; ch < juce::jmin (mainChannels, buffer.getNumChannels()); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}

