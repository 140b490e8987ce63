#pragma once

#include "editor/eq_display/EqDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TAVIAudioProcessor;
struct BackdropTint;

/** The INSTANCES panel: the rack's units as rows. Stand-in: keeps the shown screen and
    the callbacks the editor binds; draws no rows yet. */
class InstancePanel : public juce::Component
{
public:
    explicit InstancePanel (TAVIAudioProcessor& p) : processor (p) {}

    BackdropTint* backdrop = nullptr;
    std::function<void (int)> onOpen;
    std::function<const EqDisplay::Thumb*()> thumbSource;
    std::function<void (juce::Rectangle<float>)> onAddUnit;
    int shownScreen = -1;
    int activitySteps = 0;

    void recordActivity() { ++activitySteps; }
    void repaintRow (int row) { juce::ignoreUnused (row); }

    TAVIAudioProcessor& processor;
};
