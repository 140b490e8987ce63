#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class DevicePanel;

/** One card of the picker. */
struct PickerItem
{
    int id = 0;
    juce::String title, text;
    int cardWidth = 0;
    juce::Image picture;
    int cardHeight = 0;
};

/** The card popup for adding band modules and units. Stand-in: opens nothing yet. */
class ModulePicker : public juce::Component
{
public:
    explicit ModulePicker (DevicePanel& strip) : devicePanel (strip) { setInterceptsMouseClicks (false, false); }

    void tick (float frameSeconds) { juce::ignoreUnused (frameSeconds); }
    void open (std::vector<PickerItem> items, juce::Rectangle<float> anchor, std::function<void (int)> onPick)
    {
        juce::ignoreUnused (items, anchor, onPick);
    }

    DevicePanel& devicePanel;
};
