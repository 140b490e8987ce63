#pragma once

#include <juce_graphics/juce_graphics.h>

#include "editor/eq_display/ClaimedJob.h"
#include "editor/eq_display/PathCoverage.h"

#include <array>
#include <vector>

/** A spectrum trace's glow strokes made ahead of their draw: the line's points thinned, the
    outline of each width and the renderer's coverage of it under the paint's clip. Started
    on a pool thread while the paint draws the layers under the trace; the draw takes the
    strokes from here (made by whoever came first, so a busy pool delays nothing) and fills
    them with the frame's colours. The coverage is used only under the clip it was made for
    (DirectRaster's fillWithGradient checks), so a changed clip costs a build, never a
    wrong pixel. */
class TraceStrokes : public ClaimedJob
{
public:
    static constexpr int maxStrokes = 3;

    TraceStrokes()
        : ClaimedJob ("trace strokes")
    {
    }

    /** What the strokes are made for: the line (copied), the widths, the context's pixel
        scale, and the clip bounds and offset its fills will meet (`withCoverage`: false
        where the fills cannot take a coverage). */
    struct Plan
    {
        std::array<float, maxStrokes> widths {};
        int count = 0;
        float pixelScale = 1.0f;
        bool withCoverage = false;
        juce::Rectangle<int> clipBounds;
        juce::Point<int> offset;
    };

    /** Sets up the next work (not while a start is unfinished). */
    void prepare (const juce::Path& line, const Plan&);

    /** The work of prepare's plan on the calling thread. */
    void make() { work(); }

    /** The line as the strokes follow it (its points thinned). */
    const juce::Path& thinned() const noexcept { return thinnedLine; }
    const juce::Path& outline (int k) const noexcept { return outlines[(size_t) k]; }
    /** Stroke k's coverage, or null where none was made. */
    const PathCoverage* coverage (int k) const noexcept { return plan.withCoverage ? &coverages[(size_t) k] : nullptr; }

    /** What drawing the strokes takes, in the order of the plan's widths. */
    static void thinLine (const juce::Path& line, std::vector<juce::Point<float>>& points, std::vector<juce::Point<float>>& thin,
                          juce::Path& thinned);

private:
    void work() override;

    juce::Path line, thinnedLine;
    Plan plan;
    std::vector<juce::Point<float>> points, thin;
    std::array<juce::Path, maxStrokes> outlines;
    std::array<PathCoverage, maxStrokes> coverages;
};

/** A trace's fill (the haze under its held peaks) outlined and covered ahead of its draw in
    the same way: the renderer's coverage of the fill under the clip its draw will meet, made
    on the pool while the layers under it are drawn, or on the calling thread where it was
    not started there. */
class FillCoverage : public ClaimedJob
{
public:
    FillCoverage()
        : ClaimedJob ("fill coverage")
    {
    }

    /** Sets up the next work for `fill` (copied) under the clip bounds and offset its draw
        will meet (not while a start is unfinished). */
    void prepare (const juce::Path& fill, juce::Rectangle<int> clipBounds, juce::Point<int> offset)
    {
        path = fill;
        bounds = clipBounds;
        shift = offset;
        pool = nullptr;
    }

    /** Queues the work on `owner`. */
    void startOn (juce::ThreadPool& owner)
    {
        pool = &owner;
        start (owner);
    }

    /** The coverage, made here where no pool thread made it; the job is let go of after. */
    const PathCoverage& finished()
    {
        if (pool != nullptr)
            finish (*pool);
        else
            work();
        pool = nullptr;
        return made;
    }

    const juce::Path& fill() const noexcept { return path; }

private:
    void work() override { made.build (bounds, path, juce::AffineTransform::translation (shift)); }

    juce::Path path;
    juce::Rectangle<int> bounds;
    juce::Point<int> shift;
    juce::ThreadPool* pool = nullptr;
    PathCoverage made;
};
