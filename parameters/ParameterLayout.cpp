#include "parameters/ParameterLayout.h"
#include "processor/Edition.h"

juce::String bandParamId (int bandIndex, const juce::String& suffix)
{
    return "b" + juce::String (bandIndex + 1) + "_" + suffix;
}

juce::String bayParamId (int bayIndex, const juce::String& suffix)
{
    return "ins" + juce::String (bayIndex + 1) + "_" + suffix;
}

float defaultBandFrequency (int bandIndex)
{
    static constexpr float firstFive[] { 28.0f, 180.0f, 1000.0f, 3800.0f, 9500.0f };
    if (bandIndex >= 0 && bandIndex < 5)
        return firstFive[bandIndex];
    return 20.0f * std::pow (1000.0f, (float) bandIndex / 99.0f);
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    return createParameterLayout (getEdition());
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (int /*edition*/)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "out_gain", 1 }, "Output",
                                                             juce::NormalisableRange<float> (-24.0f, 24.0f, 0.01f), 0.0f));
    return layout;
}
