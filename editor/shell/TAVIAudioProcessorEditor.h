#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TAVIAudioProcessor;

/** The editor window of the processor. Until its screens are built it shows a plain
    placeholder page that says so. */
class TAVIAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TAVIAudioProcessorEditor (TAVIAudioProcessor&);

    void paint (juce::Graphics&) override;

    static constexpr const char* placeholderText = "TAVI - the editor's screens are not built yet.";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TAVIAudioProcessorEditor)
};
