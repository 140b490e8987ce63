#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

struct BackdropTint;

/** The per-band module strip below the display. Stand-in: no modules are placed yet. */
class DevicePanel : public juce::Component
{
public:
    DevicePanel() = default;

    BackdropTint* backdrop = nullptr;

    bool containsModule (int moduleId) const { juce::ignoreUnused (moduleId); return false; }
    void tick (float frameSeconds) { juce::ignoreUnused (frameSeconds); }
    /** Whether anything in the strip moves on its own and needs the frame loop's regular
        repaints; nothing does while no module is placed (its controls repaint themselves). */
    bool animates() const { return false; }
};
