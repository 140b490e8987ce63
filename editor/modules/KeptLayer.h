#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** A component's paint kept in an image of its own, as a buffered component's is: painted
    into it again only where the component asked to be repainted, and laid from it onto
    whatever paints the component. Where the renderer allows (software, a whole-pixel
    offset, a clip of rectangles, the component at full alpha and scale 1) the image is
    laid straight into the target's pixels, with the renderer's own bytes, and only over
    the squares of it that are not clear; elsewhere through the renderer as a buffered
    component's image is. `stale`, when given, is asked at each paint whether the picture
    would change though the component asked for no repaint (a drawing that follows the
    clock); when it answers yes the component is painted into the image again. */
class KeptLayer : public juce::CachedComponentImage
{
public:
    explicit KeptLayer (juce::Component& owner, std::function<bool()> stale = {});

    void paint (juce::Graphics&) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;
    std::function<bool()> stale;
    juce::Image image;
    juce::RectangleList<int> valid;
    std::optional<juce::RectangleList<int>> covered;   // the image's areas that are not clear
};
