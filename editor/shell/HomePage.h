#pragma once

#include "editor/eq_display/EqDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TAVIAudioProcessor;
class RackModule;

/** The home page with its EQ and RACK cards. Stand-in: a plain page that keeps the
    callbacks the editor binds; the cards are not drawn yet. */
class HomePage : public juce::Component
{
public:
    explicit HomePage (TAVIAudioProcessor& p) : processor (p) {}

    std::function<void (int)> onOpen;
    std::function<const EqDisplay::Thumb*()> thumbSource;
    std::function<void()> snapshotRequest;
    std::function<RackModule* (int)> getRackModule;
    std::function<void (float)> rackTick;
    int ticks = 0;

    void tick (float frameSeconds)
    {
        if (snapshotRequest)
            snapshotRequest();
        if (rackTick)
            rackTick (frameSeconds);
        ++ticks;
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff0c0c0du)); }

    TAVIAudioProcessor& processor;
};
