#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace taviapp
{
    /** The one-time fix-up of the stored input mute, run before any plug-in holder reads
        "shouldMuteInput": an old settings file may hold an unmuted input from before
        the program muted by default. The first start removes that key and sets the
        marker "taviMuteDefaultFixed", so the holder starts muted; from then on the
        user's choice is kept. Opens the user settings file if needed and returns it
        (null when it cannot be made). */
    juce::PropertiesFile* applyMuteFixUp (juce::ApplicationProperties& properties);
}
