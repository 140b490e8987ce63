#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** What removing a card from the module strip switches off: the module's own switches,
    each that is on set off as one host gesture of its own (a switch already off is left
    alone; none is ever switched on). The PHASE card first turns the phase view off
    through the given action, when it is on. All of one removal is one undo step.
    Message thread. */
struct ModuleRemoval
{
    juce::AudioProcessorValueTreeState& parameters;
    std::function<bool()> phaseViewOn;
    std::function<void()> turnPhaseViewOff;

    void moduleRemoved (int moduleId) const;
    /** One switch off as one gesture, when it exists and is on. */
    void switchOff (const juce::String& parameterId) const;
};
