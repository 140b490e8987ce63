#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Small stateless steps of the frame loop's animations. */
namespace framefunctions
{
    /** -120 for magnitudes of 1e-6 or less, else 20 log10. */
    float gainToDecibels (float x) noexcept;
    /** Eases a meter level towards its target (a level waking from below -100 dB starts
        20 dB under its target, at no less than -70); returns the fraction of the distance
        covered. */
    float smoothMeterLevel (float dt, float& level, float target, float riseSeconds, float fallSeconds) noexcept;
    /** A held peak: caught at or above the hold for 2.5 s, then falling 14 dB/s down to the value. */
    void holdPeak (float dt, float value, float& held, float& timer) noexcept;
    /** Eases the component's "hover" property towards target; false when it already was there. */
    bool fadeHoverProperty (float dt, juce::Component&, float target, float timeConstant, float defaultValue);
}
