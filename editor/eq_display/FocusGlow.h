#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

class EqDisplay;

/** The selected band's region on the analyser: a soft, slowly shimmering haze in the
    analyser colour above and below the spectrum line over the focus band's frequency
    region (rendered at half resolution every frame), and the gradient the paint strokes
    the spectrum line with to brighten it there. Message thread. */
class FocusGlow
{
public:
    explicit FocusGlow (EqDisplay&);

    /** The focus band's shape, its node's place along the plot (0..1) and the width of
        its region; false without a focus band. */
    bool focusBandRegion (int& type, float& centre, float& spread) const noexcept;
    /** The region's width for a Q: sqrt(1 / Q) / 10 within 0.035..0.2 (Q from 0.2 up). */
    static float spreadForQ (float q) noexcept;

    /** The haze over the analyser area ending at bottom, spectrumHeight tall. */
    void drawFocusGlow (juce::Graphics&, float bottom, float spectrumHeight, float nyquist);
    /** Its first step: the unblurred haze of the focus band into the buffer (cleared
        first, sized to the image); false without a focus band. */
    bool accumulateHaze (float bottom, float spectrumHeight, float nyquist);
    /** Horizontal gradient over the plot in the analyser colour, its alpha following the
        focus band's weight (scaled and offset); without a focus band it centres on the
        plot's left edge. */
    juce::ColourGradient focusGradient (float offset, float scale, float alpha) const;

    /** The half-resolution haze image, its float buffer and the blur radius of the latest
        draw (read by tests). */
    juce::Image image;
    std::vector<float> buffer, scratch;
    int blurRadius = 0;

    /** Seconds of the shimmer; time since construction when empty (tests step it). */
    std::function<double()> clock;

private:
    EqDisplay& display;
    double createdAt = 0.0;
    juce::Rectangle<int> drawnArea;

    JUCE_DECLARE_NON_COPYABLE (FocusGlow)
};
