#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The whole host parameter set, in host order, for this build's edition. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The same layout for a given edition; the plug-in always uses the build's own. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (int edition);

/** "b" + (bandIndex + 1) + "_" + suffix; bandIndex is 0-based and not checked. */
juce::String bandParamId (int bandIndex, const juce::String& suffix);

/** "ins" + (bayIndex + 1) + "_" + suffix; bayIndex is 0-based and not checked. */
juce::String bayParamId (int bayIndex, const juce::String& suffix);

/** Default of a band's "freq" parameter in Hz. */
float defaultBandFrequency (int bandIndex);
