#pragma once

// Small helpers the display's overlay layers share: alpha bytes as the painters round
// them, white at an alpha, and the first-order approach with a snap their fades use.

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace overlaydraw
{
    /** An alpha 0..1 as a byte, rounded; out-of-range alphas clamp. */
    inline juce::uint8 alphaByte (float a) noexcept
    {
        if (a <= 0.0f) return 0;
        if (a >= 1.0f) return 255;
        return (juce::uint8) std::lround (a * 255.0f);
    }

    inline juce::Colour white (float a) noexcept { return juce::Colour (0x00FFFFFFu).withAlpha (alphaByte (a)); }

    /** First-order approach with a snap; true when the value moved. */
    inline bool ease (float& value, float target, float step, float tau, float snap) noexcept
    {
        const float before = value;
        value += (target - value) * (1.0f - std::exp (-step / tau));
        if (std::abs (target - value) < snap)
            value = target;
        return value != before;
    }
}
