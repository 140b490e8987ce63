#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The lock the parameter tree state holds while it changes its tree: its own timer
    copies parameter values into the tree under it (on the message thread), and
    replaceState swaps the tree under it. A song load on a host's thread changes the same
    tree in place, and the processor's timer reads what the load sets up; both hold this
    lock for that, so that no two threads ever change the tree, or call its listeners, at
    once. Recursive, like every juce::CriticalSection. */
juce::CriticalSection& parameterTreeLock (juce::AudioProcessorValueTreeState& tree) noexcept;
