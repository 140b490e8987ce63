#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class BackgroundMedia;

/** The mood of the user's background picture, which the whole editor takes on: a slowly
    following hue, saturation and brightness, a small blurred colour map of the picture
    (40 columns by 6 to 40 rows) and a vertically mirrored copy of it. Panels pass their
    dark fills through tint, take their accent from backdropAccent and draw the maps
    behind or below their content. With no background the strength is 0: every colour
    passes through unchanged and nothing is drawn. Message thread only. */
struct BackdropTint
{
    static constexpr int mapColumns = 40;
    /** Video frames are analysed at most this often. */
    static constexpr double videoAnalysisMs = 120.0;

    float strength = 0.0f;
    float hue = 0.0f;
    float saturation = 0.0f;
    float brightness = 0.4f;
    juce::Image colourMap;
    std::int32_t changeCount = 0;
    juce::Image mirroredMap;
    float targetHue = 0.0f;
    float targetSaturation = 0.0f;
    float targetBrightness = 0.4f;
    bool hasTarget = false;
    std::int32_t lastFrameNumber = 0;
    double lastAnalysisMs = -1.0e9;

    /** One frame: analyses a new frame of the holder (a still image at once, video at
        most every 120 ms) and moves strength, hue, saturation and brightness towards
        their targets. aspect: the display's width over its height. True when anything
        changed. */
    bool updateFrame (const BackgroundMedia&, float opacity, float aspect, float frameSeconds, double nowMs);

    /** The frame's colour: target hue, saturation and brightness, the two maps. Alpha-0
        pixels count as black. */
    void analyseFrame (const juce::Image& frame, float aspect);

    /** A dark fill moved towards the picture's colour by the strength. */
    juce::Colour tint (juce::Colour c) const;
    juce::Colour tint (std::uint32_t argb) const { return tint (juce::Colour (argb)); }

    /** The mirrored map stretched over width from x, its top at area's top minus
        verticalOffset, its full height about 417 px whatever its rows; clipped to area. */
    void drawImage (juce::Graphics&, juce::Rectangle<float> area, float verticalOffset, float x, float width, float opacity) const;
    /** The colour map's rows from..to (fractions of its height, at least one row),
        stretched over area. */
    void drawFilmstrip (juce::Graphics&, juce::Rectangle<float> area, float opacity, float from, float to) const;

    /** The rows of the grid the analysis uses for a display aspect. */
    static int rowsForAspect (float aspect) noexcept;
};

/** The accent colour: white moved towards the picture's hue by the strength. */
juce::Colour backdropAccent (const BackdropTint&);
