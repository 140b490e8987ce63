#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TAVIAudioProcessor;

/** The full screen of one rack unit. Stand-in: remembers the bay it shows. */
class InstanceScreen : public juce::Component
{
public:
    explicit InstanceScreen (TAVIAudioProcessor& p) : processor (p) {}

    int shownBay = -1;
    int openedKind = 0;
    std::function<void()> onBack;
    int meterSteps = 0;

    void showSlot (int bay);
    void recordMeterHistory() { ++meterSteps; }

    TAVIAudioProcessor& processor;
};
