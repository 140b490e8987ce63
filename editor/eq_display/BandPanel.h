#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class EqDisplay;

/** The band card and the band type panel. Stand-in: holds its band and display. */
class BandPanel : public juce::Component
{
public:
    BandPanel() = default;
    int band = -1;
    EqDisplay* display = nullptr;
};
