/*
 * Maps between 0..1 and a range by ratio, and plugs both directions plus snapping into one JUCE
 * range.
 */
#include "parameters/LogRange.h"

#include <cmath>

float logRangeTo0To1 (float start, float end, float value)
{
    const float v = juce::jlimit (start, end, value);
    // Needs start above 0 and end different from start; 200 in 20..20000 gives log 10 / log 1000 =
    // 1/3.
    return std::log (v / start) / std::log (end / start);
}

float logRangeFrom0To1 (float start, float end, float proportion)
{
    return start * std::pow (end / start, proportion);
}

float snapToStep (float start, float end, float value, float step)
{
    const float snapped = std::round (value / step) * step;   // std::round: halves away from zero
    return juce::jlimit (start, end, snapped);
}

juce::NormalisableRange<float> makeLogRange (float start, float end, float step)
{
    juce::NormalisableRange<float> range (start, end,
        [] (float s, float e, float p) { return logRangeFrom0To1 (s, e, p); },
        [] (float s, float e, float v) { return logRangeTo0To1 (s, e, v); },
        [step] (float s, float e, float v) { return snapToStep (s, e, v, step); });
    // Snapping goes through the lambda above; interval tells code that reads the range what the
    // step is.
    range.interval = step;
    return range;
}
