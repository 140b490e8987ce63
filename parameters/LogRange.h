#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Logarithmic host taper: equal movements of the normalised value give equal ratios
    of the plain value. All mappings are evaluated in single precision. */
float logRangeTo0To1 (float start, float end, float value);
float logRangeFrom0To1 (float start, float end, float proportion);

/** Rounds half away from zero to a multiple of step, then clamps to start..end. */
float snapToStep (float start, float end, float value, float step);

juce::NormalisableRange<float> makeLogRange (float start, float end, float step);
