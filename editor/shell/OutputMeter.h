#pragma once

#include "editor/eq_display/LevelMeter.h"
#include "editor/shell/OutputMeterFeed.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

struct EditorServices;

/** The output meter beside the display and the peak read-out above it. Once per worked
    frame it takes the processor's output levels through its feed, shows them on the
    level meter (L / R, or M / S while the display shows Mid / Side) and keeps the
    highest left/right peak on the read-out until a click on it resets it. The meter and
    the read-out change only in frames in which the display repaints, so their repaints
    join the display's. Message thread only. */
class OutputMeter
{
public:
    struct Services
    {
        MeterSource source;
        std::function<double()> sampleRate;
        /** True while the display shows the Mid / Side view. */
        std::function<bool()> midSide;
        /** True in a frame in which the display repaints. */
        std::function<bool()> repaintFrame;
        /** The analyser colour the meter is drawn in (ARGB). */
        std::function<std::uint32_t()> colour;
        std::function<double()> now;
    };

    explicit OutputMeter (Services);

    void addMeterTo (juce::Component& host);
    void addReadoutTo (juce::Component& host);
    /** The meter down the display's right edge, the read-out above it. */
    void layout (int width);

    /** The frame loop's meter step. */
    void updateOutputMeter (float frameSeconds);
    /** The read-out's click: "-INF" in the text colour, the held peak forgotten. */
    void resetPeakReadout();

    /** The highest left/right peak since the last reset, and the value the read-out shows (dB). */
    float peakReadoutDb() const noexcept { return readoutDb; }
    float peakReadoutShown() const noexcept { return readoutShown; }
    const OutputMeterFeed& feed() const noexcept { return meterFeed; }

    LevelMeter levelMeter;
    juce::TextButton peakButton { "-INF" };

private:
    Services services;
    OutputMeterFeed meterFeed;
    float readoutDb = -1000.0f;
    float readoutShown = -1000.0f;

    JUCE_DECLARE_NON_COPYABLE (OutputMeter)
};

/** Where the processor leaves its output levels for the meter. */
MeterSource outputMeterSource (const EditorServices&);
