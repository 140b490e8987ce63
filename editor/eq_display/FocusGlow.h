#pragma once

#include "editor/eq_display/DirectRaster.h"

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

    /** The spectrum line's four brighter strokes over the focus band (focus: the glow's
        strength), through the trace's points. Each stroke is drawn only over the part of
        the plot where its gradient holds any colour: elsewhere it would leave the pixels
        as they are. */
    void strokeTrace (juce::Graphics&, const std::vector<juce::Point<float>>& points, float focus);
    /** The x range outside which a horizontal gradient's colours are all clear (empty
        when every colour is clear; unbounded towards an end whose colour shows). */
    static juce::Range<float> visibleSpan (const juce::ColourGradient&) noexcept;
    /** Strokes the whole trace each time, without limiting it to the visible span (tests
        compare the two). */
    bool strokeWholeTrace = false;

    /** The half-resolution haze image, its float buffer and the blur radius of the latest
        draw (read by tests). */
    juce::Image image;
    std::vector<float> buffer, scratch;
    int blurRadius = 0;
    /** The haze at the display's own size, for contexts the haze cannot be blended into
        straight (a scaled transform, a clip that is not rectangles, another renderer);
        only `drawn` of it holds the latest haze. */
    juce::Image fullImage;
    /** The display pixels the latest haze may reach. */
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
    /** Works out the stretch of `drawn` from the half-resolution image: each display
        pixel's centre read bilinearly, as a smooth stretch of the image would. */
    void placeStretch();
    void fillPremultiplied();
    /** One display row of the stretched haze as alpha levels into stretchedAlpha, for the
        columns first..last - 1 of `drawn` (relative to its left); returns the part of them
        that can hold a pixel (empty: none). */
    juce::Range<int> stretchRow (int row);
    /** The stretched haze into fullImage over `drawn`. */
    void upscale();
    /** The stretched haze blended straight into the software renderer's image, as
        drawing fullImage at the origin under its clip would; false where that cannot be
        done (nothing drawn then). */
    bool blendInto (juce::Graphics&);

    juce::Path strokePath, strokeOutline;
    directraster::GradientScratch gradientScratch;

    /** Columns of the half-resolution image that hold a pixel, per image row (first,
        last + 1; empty when first >= last). */
    std::vector<int> rowFirst, rowEnd;
    EqDisplay& display;
    double createdAt = 0.0;
    juce::Rectangle<int> drawnArea, hazeBounds;
    std::uint64_t lastKey = 0;
    std::vector<float> region, columnSums, column;
    std::vector<int> columnIndex, rowIndex;
    std::vector<float> columnWeight, rowWeight;
    std::array<std::vector<float>, 2> stretchedRows;
    std::array<int, 2> heldRows { -1, -1 };
    std::array<juce::Range<int>, 2> heldSpans;
    std::vector<juce::uint8> stretchedAlpha;
    std::array<juce::PixelARGB, 256> premultiplied {};
    /** fullImage holds the latest haze. */
    bool fullImageCurrent = false;
    /** The display size the latest haze was rendered for. */
    juce::Point<int> sizedFor;

    JUCE_DECLARE_NON_COPYABLE (FocusGlow)
};
