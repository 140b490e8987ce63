#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

/** The two-bar output meter beside the display: per channel a slow level column with side
    glows, a translucent cap up to the faster level, a hold marker and the hold value, on
    a fixed scale from 0 dB (y 18) to -60 dB (y height - 20). The channels read L / R, or
    M / S in the Mid / Side view. Tracks, ticks, scale and letters are cached per size and
    pixel scale. Message thread only. */
class LevelMeter : public juce::Component
{
public:
    LevelMeter();

    /** Stores the six levels (dB) and repaints, unless none moved by 0.01 dB or more. */
    void setLevels (float slow0, float slow1, float fast0, float fast1, float hold0, float hold1);
    void setMidSide (bool);
    void setColour (std::uint32_t argb);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The y of a level on the scale. */
    float levelToY (float db) const noexcept;
    /** The hold text: one decimal above -100 dB, else "-INF". */
    static juce::String holdText (float db);

    std::array<float, 2> slowLevel { -120.0f, -120.0f }, fastLevel { -90.0f, -90.0f }, holdLevel { -120.0f, -120.0f };
    bool midSide = false;
    std::uint32_t colour = 0xffeeeeee;
    juce::Image cache;
    float cacheScale = 0.0f;
    /** Repaints asked for by the setters (for the tests of the repaint rule). */
    int repaintRequests = 0;
    /** Times the static parts were drawn into the cache. */
    int cacheBuilds = 0;

private:
    void buildCache (float scale);
    void ask() { ++repaintRequests; repaint(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
