#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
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
    /** The same three box passes as boxBlurRows, with the same sums in the same order per
        line (so the same values), but the vertical pass walks whole rows at a time with a
        running sum per column, which keeps the memory reads in order. sums: a column's
        worth of scratch. */
    static void blurHaze (float* image, float* scratch, std::vector<float>& sums, int width, int height, int radius) noexcept;
    /** Horizontal gradient over the plot in the analyser colour, its alpha following the
        focus band's weight (scaled and offset); without a focus band it centres on the
        plot's left edge. */
    juce::ColourGradient focusGradient (float offset, float scale, float alpha) const;

    /** The half-resolution haze image, its float buffer and the blur radius of the latest
        draw (read by tests). */
    juce::Image image;
    std::vector<float> buffer, scratch;
    int blurRadius = 0;
    /** The haze at the display's own size, drawn without any resampling; only `drawn`
        of it holds the latest haze (the rest stays clear). */
    juce::Image fullImage;
    juce::Rectangle<int> drawn;
    /** Hazes computed afresh (not redrawn from the last one) since construction. */
    int hazeRenders = 0;

    /** Seconds of the shimmer; time since construction when empty (tests step it). */
    std::function<double()> clock;

private:
    /** Everything the haze's pixels follow; an unchanged key draws the last haze again. */
    /** Accumulates, blurs and converts the haze and stretches it into fullImage; false
        without a focus band. */
    bool renderHaze (float bottom, float spectrumHeight, float nyquist);
    std::uint64_t hazeKey (float bottom, float spectrumHeight, float nyquist, double seconds) const noexcept;
    void upscale (int x0, int y0, int x1, int y1, float sx, float sy);

    EqDisplay& display;
    double createdAt = 0.0;
    juce::Rectangle<int> drawnArea, hazeBounds;
    std::uint64_t lastKey = 0;
    std::vector<float> region, columnSums;
    std::vector<int> columnIndex, rowIndex;
    std::vector<float> columnWeight, rowWeight;
    std::array<std::vector<float>, 2> stretchedRows;
    std::array<juce::PixelARGB, 256> premultiplied {};

    JUCE_DECLARE_NON_COPYABLE (FocusGlow)
};
