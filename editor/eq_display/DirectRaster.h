#pragma once

#include <juce_graphics/juce_graphics.h>

#include "editor/eq_display/PathCoverage.h"
#include "editor/look/KeptCoverage.h"

#include <cstdint>
#include <vector>

/** Drawing straight into the pixels of the software renderer's target.

    A kept layer composited every frame, or a gradient under a spectrum trace, costs the
    renderer a call per pixel and a colour lookup per pixel. Where the context draws in
    software at a whole-pixel offset, the same pixels can be written directly with the
    renderer's own integer blend (so the bytes are the same), four at a time where SSE2 is
    there: a layer's composite through a clip of plain rectangles, skipping its clear
    pixels; a gradient's fill over the renderer's own coverage with its colours looked up
    once per row or column.
    Everything returns false where the context is of another kind; the caller then draws
    as before. */
namespace directraster
{
    /** While false every draw here returns false and the callers draw through the
        renderer (tests compare the two). */
    extern bool enabled;

    /** The target's pixels, the offset and the clip where a draw can go straight in. */
    struct Target
    {
        keptcoverage::SoftwareState* state = nullptr;
        juce::Point<int> offset;
        const juce::RectangleList<int>* clip = nullptr;   // null where the clip is not rectangles
    };

    /** Whether the context draws in software at a whole-pixel offset into an ARGB or RGB
        target (and `enabled` is on), filling `target` if so. `opaque`: the draw takes the
        context's opacity, which has to be full; `rectangles`: it needs a clip of plain
        rectangles. */
    bool targetOf (juce::Graphics&, Target&, bool opaque, bool rectangles);

    /** What g.drawImageAt (source.getClippedImage (area), area.x, area.y) draws at opacity
        1, with the same bytes, and only within `parts` (in the same coordinates) when given;
        false (nothing drawn) where the context cannot be drawn into directly, its opacity
        is not full (unless `anyOpacity`: drawn at 1 all the same) or the source is neither
        ARGB nor RGB. */
    bool blendImage (juce::Graphics&, const juce::Image& source, juce::Rectangle<int> area,
                     const juce::RectangleList<int>* parts = nullptr, bool anyOpacity = false);

    /** What g.fillPath (path) draws with the context's current colour, with the same bytes:
        the renderer's own coverage, runs of fully covered pixels four at a time. False
        (nothing drawn) where the context cannot be drawn into directly or fills with
        anything but a colour. */
    bool fillPath (juce::Graphics&, const juce::Path&);

    /** What g.fillRect (area) draws with the context's current colour, with the same bytes,
        for an area whose edges fall on whole pixels; false (nothing drawn) for any other
        area or where fillPath would return false. */
    bool fillRectangle (juce::Graphics&, juce::Rectangle<float> area);

    /** The colour table of a gradient fill and a horizontal one's colour per column, kept
        from frame to frame. */
    struct GradientScratch
    {
        std::vector<juce::PixelARGB> lookup, columns, stops;
        std::vector<int> runEnds;
        PathCoverage coverage;
    };

    /** What g.setGradientFill (gradient); g.fillPath (path) draws, with the same bytes, for
        a linear gradient: the renderer's own coverage; where the gradient's points lie one
        above the other each row's colour, where they lie side by side each column's, from
        the gradient's table as the renderer picks it, runs of fully covered pixels four at a
        time; a slanted gradient the renderer's own fill. False (nothing drawn) where the
        context cannot be drawn into directly or the gradient is radial. */
    bool fillWithGradient (juce::Graphics&, const juce::Path&, const juce::ColourGradient&, GradientScratch&);

    /** The same, taking the coverage of `path` from `made` where it was built for the
        bounds and transform the fill meets (coverageFrame's), and building it afresh
        otherwise. */
    bool fillWithGradient (juce::Graphics&, const juce::Path&, const juce::ColourGradient&, GradientScratch&,
                           const PathCoverage* made);

    /** The clip bounds and offset a fill into `g` builds its coverage for, where it can
        draw straight in; false where it cannot. */
    bool coverageFrame (juce::Graphics&, juce::Rectangle<int>& clipBounds, juce::Point<int>& offset);

    /** A thin stroke along a gently sloping graph, in a gradient lying flat, drawn a pixel
        column at a time: each column takes the band of the segment under its middle, the
        points' y -/+ half the width across it, and each pixel the exact area of its row
        inside that band. Where a renderer's stroke outline crosses every line many times
        and each line's crossings are sorted, this visits each covered pixel once; it is not
        the renderer's coverage (its edges lie within a few levels of the true area, and its
        ends are cut square at the first and last points). False (nothing drawn) unless the
        context can be drawn into directly, x grows by at least a pixel from point to point,
        no segment is steeper than 1 and the width is at most 4. */
    bool strokeGentleGraph (juce::Graphics&, const juce::Point<float>* points, int count, float width,
                            const juce::ColourGradient& flatGradient, GradientScratch&);

    /** What strokeGentleGraph blends, made ahead of its draw (on another thread if need be:
        it reads only the points): each column's rows and their levels under the clip bounds
        and offset the draw will meet. */
    struct GentleCoverage
    {
        /** One column's rows from `row` on, their levels at levels[first ...]. */
        struct Column
        {
            int x = 0, row = 0, count = 0, first = 0;
        };

        /** False where strokeGentleGraph would leave the graph or width to the renderer. */
        bool gentle = false;
        juce::Rectangle<int> clipBounds;
        juce::Point<int> offset;
        /** The first and one past the last column the graph spans under the clip. */
        int from = 0, to = 0;
        std::vector<Column> columns;
        std::vector<juce::uint8> levels;

        bool isFor (juce::Rectangle<int> bounds, juce::Point<int> at) const noexcept
        {
            return bounds == clipBounds && at == offset;
        }
    };

    /** The clip bounds and offset strokeGentleGraph meets in `g`; false where it cannot draw
        there. */
    bool gentleFrame (juce::Graphics&, juce::Rectangle<int>& clipBounds, juce::Point<int>& offset);

    /** Makes `made` for the stroke strokeGentleGraph draws of the points at that width under
        the clip bounds and offset; false (made.gentle false) where it would not draw it. */
    bool buildGentleStroke (const juce::Point<float>* points, int count, float width, juce::Rectangle<int> clipBounds,
                            juce::Point<int> offset, GentleCoverage& made);

    /** What strokeGentleGraph draws, with the same bytes, from coverage made for the clip
        bounds and offset `g` has now (gentleFrame's); false (nothing drawn) where the coverage
        is for another frame or not gentle, or strokeGentleGraph would return false for the
        gradient or context. */
    bool drawGentleStroke (juce::Graphics&, const GentleCoverage&, const juce::ColourGradient& flatGradient, GradientScratch&);
}
