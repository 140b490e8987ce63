#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** A component's paint kept in an image of its own, as a buffered component's is: painted
    into it again only where the component asked to be repainted, and laid from it onto
    whatever paints the component. Where the renderer allows (software, a whole-pixel
    offset, a clip of rectangles, the component at full alpha and scale 1) the image is
    laid straight into the target's pixels, with the renderer's own bytes, and only over
    the squares of it that are not clear; elsewhere through the renderer as a buffered
    component's image is. */
class KeptLayer : public juce::CachedComponentImage
{
public:
    explicit KeptLayer (juce::Component& owner);

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;
    juce::Image image;
    juce::RectangleList<int> valid;
    std::optional<juce::RectangleList<int>> covered;   // the image's areas that are not clear
};
