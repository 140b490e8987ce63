#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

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

    /** A component whose picture, while nothing else changes, follows only a look that
        comes back (the sheen's level on its outline, say) can keep a picture of each look:
        `lookNow` names the look the component would draw now, `lookShown` tells it that
        the picture of a look was laid without painting it (so that it knows what shows).
        While keeping, a picture is taken of each look as it is drawn and laid again when
        the look comes back; a repaint the component asks for itself (its state changed)
        lets them all go, and so does keepLooks (false). */
    std::function<int()> lookNow;
    std::function<void (int look)> lookShown;
    void keepLooks (bool keep);
    bool keepsLooks() const noexcept { return keeping; }
    /** Repaints the component for its look alone: the pictures of other looks stay. */
    void repaintForLook();
    /** Pictures of looks kept, and how many times the component was painted into one. */
    size_t keptLooks() const noexcept { return looks.size(); }
    int paints = 0;

private:
    struct Look
    {
        int look;
        juce::Image image;
        juce::RectangleList<int> covered;
    };
    /** The most looks kept: a sheen passes fewer levels. */
    static constexpr size_t maxLooks = 32;

    juce::Component& owner;
    std::function<bool()> stale;
    std::vector<Look> looks;
    bool keeping = false, repaintingForLook = false;
    juce::Image image;
    juce::RectangleList<int> valid;
    std::optional<juce::RectangleList<int>> covered;   // the image's areas that are not clear
};
