#pragma once

#include "processor/TAVIAudioProcessor.h"

/** The host's two calls on a processor's state, as the state tests make them. */
inline juce::MemoryBlock save (TAVIAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void load (TAVIAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}
