#pragma once

#include "processor/EditorServices.h"

#include <juce_core/juce_core.h>

/** What the unit screen reads of the bay it shows. Message thread; read-only. */

/** The bay parameter's current plain value (its own units and range), one plain load of
    the tree's stored value; 0 when no parameter has the ID that the bay and suffix form
    (a suffix no bay parameter has, or a bay outside 0..7). */
float readBayParamValue (const EditorServices& processor, int bay, const juce::String& suffix);

/** The Saturation unit's output for one input sample under the bay's current settings:
    the shaper of "s_type" driven by "s_drive", times the automatic level while "s_auto"
    is on, times "s_out". Evaluated fresh on every call. */
float saturationUnitTransfer (const EditorServices& processor, int bay, float x);

/** The same from the four plain values as read (type, drive dB, auto, output dB); the
    readers above and the curve snapshot share it. Non-finite values read as 0. */
float saturationTransferFrom (float type, float driveDb, float autoLevel, float outputDb, float x) noexcept;
