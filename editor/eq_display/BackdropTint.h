#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/** The mood colour taken from the user's background picture, mixed into the dark fills
    of every panel. Stand-in until the picture analysis exists: with no analysis the
    strength stays 0, so every colour passes through unchanged and nothing is drawn. */
struct BackdropTint
{
    float strength = 0.0f;
    float hue = 0.0f;
    float saturation = 0.0f;
    float brightness = 0.4f;
    juce::Image colourMap;
    std::int32_t changeCount = 0;
    juce::Image mirroredMap;

    juce::Colour tint (juce::Colour c) const
    {
        if (strength <= 0.001f)
            return c;
        const auto mix = juce::Colour::fromHSV (hue, juce::jlimit (0.0f, 0.8f, 1.15f * saturation),
                                                juce::jlimit (0.0f, 1.0f, 1.5f * c.getBrightness() + 0.022f + 0.05f * brightness),
                                                c.getFloatAlpha());
        return c.interpolatedWith (mix, strength);
    }

    juce::Colour tint (std::uint32_t argb) const { return tint (juce::Colour (argb)); }

    /** Draws the mirrored colour map below a display; nothing while there is none. */
    void drawImage (juce::Graphics&, juce::Rectangle<float> area, float verticalOffset, float x, float width, float opacity) const
    {
        juce::ignoreUnused (area, verticalOffset, x, width, opacity);
    }
};
