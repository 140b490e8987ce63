#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TAVIAudioProcessor;
class DevicePanel;

/** The link cable overlay of the module strip. Stand-in: draws no cables yet. */
class LinkLayer : public juce::Component
{
public:
    LinkLayer (TAVIAudioProcessor& p, DevicePanel& strip) : processor (p), devicePanel (strip)
    {
        setInterceptsMouseClicks (false, false);
    }

    TAVIAudioProcessor& processor;
    DevicePanel& devicePanel;
};
