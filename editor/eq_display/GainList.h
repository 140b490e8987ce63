#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class TAVIAudioProcessor;

/** Bypass, input and output gain and auto gain below the header button. Stand-in: holds
    the four parameters whose values decide its repaints. */
class GainList : public juce::Component
{
public:
    explicit GainList (juce::AudioProcessor& p)
        : bypass (find (p, "bypass")), inGain (find (p, "in_gain")), outGain (find (p, "out_gain")), autoGain (find (p, "auto_gain")) {}

    juce::AudioProcessorParameter* bypass;
    juce::AudioProcessorParameter* inGain;
    juce::AudioProcessorParameter* outGain;
    juce::AudioProcessorParameter* autoGain;

private:
    static juce::AudioProcessorParameter* find (juce::AudioProcessor& p, const char* id)
    {
        for (auto* param : p.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (param))
                if (withId->paramID == id)
                    return param;
        return nullptr;
    }
};
