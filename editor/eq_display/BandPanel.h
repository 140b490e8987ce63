#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The rounded card behind groups of band controls: a soft shadow, a frosted copy of the
    equaliser display behind it (when it has a glass source and overlaps it by 9 x 9
    pixels or more), a dark gradient, a top sheen and a thin outline. No input of its own. */
class BandPanel : public juce::Component
{
public:
    BandPanel() = default;

    void paint (juce::Graphics&) override;
    /** The card's rounded outline: corner radii of at most 12, half the side on a small card. */
    static juce::Path cardOutline (juce::Rectangle<float> card);

    /** The band the panel shows, set by the editor. */
    int band = -1;
    /** The component whose picture the card blurs; none means no glass. */
    juce::Component* glassSource = nullptr;
    /** Whether the latest paint drew the glass. */
    bool glassDrawn = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BandPanel)
};
