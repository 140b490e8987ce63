#pragma once

// Small drawing helpers the 3D scene's files share.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cmath>

namespace scenedraw
{
    using Vec = std::array<float, 3>;
    inline float dot (const Vec& a, const Vec& b) noexcept { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    inline Vec normalised (Vec v, float floorLength = 1.0e-12f) noexcept
    {
        const float l = std::max (std::sqrt (dot (v, v)), floorLength);
        return { v[0] / l, v[1] / l, v[2] / l };
    }

    /** Moves a colour towards white: each channel c becomes trunc(255 - (255 - c) k). */
    inline juce::Colour lighten (juce::Colour c, float k) noexcept
    {
        auto ch = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * k); };
        return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
    }

    inline juce::Colour white (float a) { return juce::Colours::white.withAlpha (a); }
    inline juce::Colour black (float a) { return juce::Colours::black.withAlpha (a); }

    /** The curves' stroke: bevelled joints, rounded ends. */
    inline juce::PathStrokeType curveStroke (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded);
    }
}
