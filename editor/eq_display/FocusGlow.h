#pragma once

#include "editor/eq_display/ClaimedJob.h"
#include "editor/eq_display/DirectRaster.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DisplayAnalyser;
class DisplayModel;
class InteractionAnimation;

/** The selected band's region on the analyser: a soft, slowly shimmering haze in the
    analyser colour above and below the spectrum line over the focus band's frequency
    region (rendered at half resolution every frame), and the gradient the paint strokes
    the spectrum line with to brighten it there. Message thread; a paint may have the
    haze rendered on a pool thread of its own meanwhile (startFocusGlow). */
class FocusGlow
{
public:
    FocusGlow (const DisplayModel&, const DisplayAnalyser&, const InteractionAnimation&);
    ~FocusGlow();

    /** The focus band's shape, its node's place along the plot (0..1) and the width of
        its region; false without a focus band. */
    bool focusBandRegion (int& type, float& centre, float& spread) const noexcept;
    /** The region's width for a Q: sqrt(1 / Q) / 10 within 0.035..0.2 (Q from 0.2 up). */
    static float spreadForQ (float q) noexcept;

    /** Starts rendering this paint's haze on the glow's pool thread, so that the paint
        can draw what lies under it meanwhile. Until drawFocusGlow, the paint may read the
        display's state but not change what the haze follows (the focus band, its fade,
        the analyser's levels, the display's size). */
    void startFocusGlow (float bottom, float spectrumHeight, float nyquist);
    /** The haze over the analyser area ending at bottom, spectrumHeight tall: the one
        startFocusGlow started with the same arguments (rendered here if the pool had not
        begun it), or one rendered now. */
    void drawFocusGlow (juce::Graphics&, float bottom, float spectrumHeight, float nyquist);
    /** Its first step: the unblurred haze of the focus band into the buffer (cleared
        first, sized to the image), at the shimmer's time `seconds` (the clock's when not
        given); false without a focus band. */
    bool accumulateHaze (float bottom, float spectrumHeight, float nyquist, double seconds);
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
    /** Starts making strokeTrace's outlines and their coverage on `pool` for these points
        and focus under the clip `g` has now; strokeTrace takes them where it meets the same
        points, focus and clip, and strokes afresh otherwise. Until then the glow's focus
        state stays as it is. */
    void startTraceStrokes (juce::Graphics&, const std::vector<juce::Point<float>>& points, float focus,
                            juce::ThreadPool& strokePool);
    /** Waits for strokes startTraceStrokes began (call before their pool goes); true when
        there were any. */
    bool finishTraceStrokes();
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
    /** Hazes computed afresh (not redrawn from the last one) since construction, and
        how many of them a pool thread computed. */
    int hazeRenders = 0, hazeRendersOnPool = 0;
    /** startFocusGlow hands the haze to the pool; when false it leaves it to the draw
        (tests compare the two). */
    bool renderBesidePaint = true;

    /** Seconds of the shimmer; time since construction when empty (tests step it). */
    std::function<double()> clock;

private:
    /** What a haze is drawn for: the analyser area and the shimmer's time. */
    struct HazeArgs
    {
        float bottom = 0.0f, spectrumHeight = 0.0f, nyquist = 0.0f;
        double seconds = 0.0;
        bool sameArea (float b, float h, float n) const noexcept { return bottom == b && spectrumHeight == h && nyquist == n; }
    };
    /** The haze of a paint, rendered on the pool. */
    class HazeJob : public ClaimedJob
    {
    public:
        explicit HazeJob (FocusGlow& g) : ClaimedJob ("focus haze"), glow (g) {}
        HazeArgs args;

    private:
        void work() override;
        FocusGlow& glow;
    };

    /** The shimmer's clock. */
    double now() const;
    /** True when the haze for args must be rendered afresh (its key differs from the last
        one's, which it becomes). */
    bool hazeDue (const HazeArgs&);
    /** Renders the haze and stretches every row of it to the display's pixels. */
    void prepareHaze (const HazeArgs&);
    /** Waits for a haze handed to the pool (or renders it here if the pool had not begun). */
    void finishHaze();
    /** Accumulates, blurs and converts the haze and works out its stretch; false without
        a focus band. */
    bool renderHaze (float bottom, float spectrumHeight, float nyquist, double seconds);
    /** Everything the haze's pixels follow; an unchanged key draws the last haze again. */
    std::uint64_t hazeKey (float bottom, float spectrumHeight, float nyquist, double seconds) const noexcept;
    /** Works out the stretch of `drawn` from the half-resolution image: each display
        pixel's centre read bilinearly, as a smooth stretch of the image would. */
    void placeStretch();
    void fillPremultiplied();
    /** One display row of the stretched haze as alpha levels into its row of
        stretchedAlpha (columns relative to the left of `drawn`); returns the part of the
        row that can hold a pixel (empty: none). */
    juce::Range<int> stretchRow (int row);
    /** Every row of `drawn` stretched, with its part in rowRanges. */
    void stretchAll();
    /** The stretched haze into fullImage over `drawn`. */
    void upscale();
    /** The stretched haze blended straight into the software renderer's image, as
        drawing fullImage at the origin under its clip would; false where that cannot be
        done (nothing drawn then). */
    bool blendInto (juce::Graphics&);

    juce::Path strokePath, strokeOutline;
    directraster::GradientScratch gradientScratch;

    static constexpr int traceStrokes = 4;
    /** One of the trace's strokes as a paint draws it: its gradient, the part of the
        trace it follows and the columns it is drawn over (all of them when `whole`). */
    struct TraceStroke
    {
        bool shows = false, whole = true;
        float width = 0.0f;
        size_t from = 0, to = 0;
        int left = 0, right = 0;
        juce::ColourGradient gradient;
    };
    /** The strokes of `points` at this focus under clip bounds `bounds`. */
    std::array<TraceStroke, traceStrokes> planTrace (const std::vector<juce::Point<float>>& points, float focus,
                                                     juce::Rectangle<int> bounds) const;
    /** The trace's strokes made on a pool: each one's path, outline and coverage. */
    class TraceJob : public ClaimedJob
    {
    public:
        TraceJob()
            : ClaimedJob ("focus trace strokes")
        {
        }
        std::vector<juce::Point<float>> points;
        float focus = 0.0f;
        juce::Rectangle<int> bounds;   // the context's clip bounds
        float pixelScale = 1.0f;
        bool withCoverage = false;
        juce::Rectangle<int> deviceBounds;   // coverageFrame's
        juce::Point<int> offset;
        std::array<TraceStroke, traceStrokes> plan;
        std::array<juce::Path, traceStrokes> outlines;
        std::array<PathCoverage, traceStrokes> coverages;

    private:
        void work() override;
        juce::Path path;
    };
    TraceJob traceJob;
    juce::ThreadPool* traceJobPool = nullptr;   // while traceJob is on it
    bool traceJobReady = false;                 // traceJob holds strokes not yet drawn

    /** Columns of the half-resolution image that hold a pixel, per image row (first,
        last + 1; empty when first >= last). */
    std::vector<int> rowFirst, rowEnd;
    const DisplayModel& model;
    const DisplayAnalyser& analyser;
    const InteractionAnimation& animation;
    double createdAt = 0.0;
    juce::Rectangle<int> drawnArea, hazeBounds;
    std::uint64_t lastKey = 0;
    std::vector<float> region, columnSums, column;
    std::vector<int> columnIndex, rowIndex;
    std::vector<float> columnWeight, rowWeight;
    std::array<std::vector<float>, 2> stretchedRows;
    std::array<int, 2> heldRows { -1, -1 };
    std::array<juce::Range<int>, 2> heldSpans;
    /** The stretched haze's alpha levels, a row of `drawn` after another, and the part of
        each row that can hold a pixel. */
    std::vector<juce::uint8> stretchedAlpha;
    std::vector<juce::Range<int>> rowRanges;
    std::array<juce::PixelARGB, 256> premultiplied {};
    /** One row of the haze's colours, laid out for a packed RGB target's row blend. */
    std::vector<juce::PixelARGB> rowColours;
    /** fullImage holds the latest haze. */
    bool fullImageCurrent = false;
    /** The display size the latest haze was rendered for. */
    juce::Point<int> sizedFor;

    /** What startFocusGlow was called with, until the draw takes it. */
    HazeArgs started;
    bool hasStarted = false;
    /** The haze job is on the pool (or was: finishHaze has not taken it back yet). */
    bool jobQueued = false;
    HazeJob hazeJob { *this };
    /** Declared after the job: the pool's thread stops before the job goes. */
    std::unique_ptr<juce::ThreadPool> pool;

    JUCE_DECLARE_NON_COPYABLE (FocusGlow)
};
