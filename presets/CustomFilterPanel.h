/*
 * Keeps the state that a filter editor shares with its owner as plain public members; loadBand
 * just records the band number.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TAVIAudioProcessor;
class EqDisplay;

/** The drawn-filter editor. Stand-in: never opens yet. */
class CustomFilterPanel : public juce::Component
{
public:
    explicit CustomFilterPanel (TAVIAudioProcessor& p) : processor (p) {}

    EqDisplay* display = nullptr;
    std::function<void()> onShapeApplied, onClosed, onListChanged;
    bool isOpen = false;
    double openedAtMs = 0.0;
    int band = -1;

    void loadBand (int b) { band = b; }

    /* Held by reference, so the processor must outlive the panel. */
    TAVIAudioProcessor& processor;
};
