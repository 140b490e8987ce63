#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <cstdint>

/** The output meter beside the display. Stand-in: keeps what the editor feeds it and
    repaints on a change; draws nothing of its own yet. */
class LevelMeter : public juce::Component
{
public:
    LevelMeter() { setInterceptsMouseClicks (false, false); }

    void setColour (std::uint32_t argb)
    {
        if (argb != colour) { colour = argb; repaint(); }
    }

    void setLevels (float rmsA, float rmsB, float peakA, float peakB, float holdA, float holdB)
    {
        const std::array<float, 6> next { rmsA, rmsB, peakA, peakB, holdA, holdB };
        for (size_t i = 0; i < next.size(); ++i)
            if (std::abs (next[i] - levels[i]) >= 0.01f)
            {
                levels = next;
                repaint();
                return;
            }
    }

    void setMidSide (bool on)
    {
        if (on != midSide) { midSide = on; repaint(); }
    }

    std::uint32_t colour = 0xffeeeeee;
    std::array<float, 6> levels { -120.0f, -120.0f, -120.0f, -120.0f, -120.0f, -120.0f };
    bool midSide = false;
};
