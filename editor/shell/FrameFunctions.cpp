/*
 * Time-stepped easing and peak-hold maths that keeps no state of its own: levels, holds and timers
 * live in the caller's references, hover in the component's properties.
 */
#include "editor/shell/FrameFunctions.h"

#include <algorithm>
#include <cmath>

namespace framefunctions
{
    float gainToDecibels (float x) noexcept
    {
        // The floor also catches zero and negative input, and meets the curve at 1e-6.
        return x <= 0.000001f ? -120.0f : 20.0f * std::log10 (x);
    }

    float smoothMeterLevel (float dt, float& level, float target, float riseSeconds, float fallSeconds) noexcept
    {
        // A meter waking from silence starts near the signal rather than crawling up from the floor.
        if (level < -100.0f && target > -100.0f)
            level = std::max (target - 20.0f, -70.0f);
        // When dt equals the time constant, e is about 0.37, so 63% of the gap closes.
        const float e = std::exp (-dt / (target > level ? riseSeconds : fallSeconds));
        level += (1.0f - e) * (target - level);
        return 1.0f - e;
    }

    void holdPeak (float dt, float value, float& held, float& timer) noexcept
    {
        if (value >= held)
        {
            held = value;
            timer = 2.5f;
            return;
        }
        timer -= dt;
        // With dt 0.1, a hold of -10 over a value of -40 drops to -11.4.
        if (timer <= 0.0f)
            held = std::max (held - 14.0f * dt, value);
    }

    bool fadeHoverProperty (float dt, juce::Component& c, float target, float timeConstant, float defaultValue)
    {
        auto& props = c.getProperties();
        float h = (float) props.getWithDefault ("hover", defaultValue);
        if (h == target)
            return false;
        h += (1.0f - std::exp (-dt / timeConstant)) * (target - h);
        // Easing only nears the target; this snap lets the next call's equality test end the fade.
        if (std::abs (target - h) < 0.002f)
            h = target;
        props.set ("hover", h);
        return true;
    }
}
