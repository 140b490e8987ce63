#pragma once

#include <juce_core/juce_core.h>

/** One entry of the editor's factory or user preset list. Stand-in for the preset
    library: the lists stay empty until it exists. */
struct PresetEntry
{
    juce::String name;
    juce::File file;
    bool factory = false;
};
