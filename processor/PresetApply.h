#pragma once

#include "presets/PresetFiles.h"

/** A preset on the system's processor: the snapshot of its bands and a preset put back
    onto them. On another processor only the parameters take part (no drawn filters, no
    undo step). Message thread only. */

/** The snapshot of the bands in use: every band value that differs from its default (no
    solo switches), and, on the system's processor, the drawn filter of every used band
    whose custom filter switch is on. */
PresetValues writePresetBands (juce::AudioProcessorValueTreeState& tree);

/** Stores the drawn filter of every band whose "b<N>_cdef_n" key the map holds, under the
    name "Custom". Changes no parameter; does nothing on another processor. */
void readPresetBands (juce::AudioProcessorValueTreeState& tree, const PresetValues& values);

/** Makes every band parameter equal to the entry (its value, or the parameter's default
    when the entry has none), restoring the drawn filters first. Each change is one host
    gesture; on the system's processor all of them form one undo step. Bands switched
    off go first, then the values, then the bands switched on. A band the preset uses
    keeps its solo switch. */
void applyPresetValues (juce::AudioProcessorValueTreeState& tree, const PresetEntry& entry);
