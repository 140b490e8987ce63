#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TAVIAudioProcessor;

/** The automation lanes popup of a band module. Stand-in: never opens yet. */
class ModAutoPanel : public juce::Component
{
public:
    explicit ModAutoPanel (TAVIAudioProcessor& p) : processor (p) {}

    int moduleId = -1;
    float appear = 0.0f;
    double openedAtMs = 0.0;
    std::function<void()> onClose;

    void close()
    {
        setVisible (false);
        if (onClose)
            onClose();
    }

    TAVIAudioProcessor& processor;
};
