// A trace's glow strokes, thinned, outlined and covered ahead of their draw.

#include "editor/eq_display/TraceStrokes.h"

#include "editor/eq_display/SceneDrawing.h"

void TraceStrokes::prepare (const juce::Path& l, const Plan& p)
{
    line = l;
    plan = p;
}

void TraceStrokes::thinLine (const juce::Path& path, std::vector<juce::Point<float>>& points,
                             std::vector<juce::Point<float>>& thin, juce::Path& thinned)
{
    // The line's points every 2 px, thinned once to the ones a renderer needs (the line
    // moves by a twentieth of a pixel at most) for all the strokes: where the spectrum runs
    // smooth most points go, and each stroke's outline and coverage cost follow the points
    // it has.
    points.clear();
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });
    scenedraw::thinPolyline (points, 0.05f, thin);
    thinned.clear();
    thinned.preallocateSpace ((int) (3 * thin.size() + 1));
    for (size_t i = 0; i < thin.size(); ++i)
        if (i == 0)
            thinned.startNewSubPath (thin[i]);
        else
            thinned.lineTo (thin[i]);
}

void TraceStrokes::work()
{
    thinLine (line, points, thin, thinnedLine);
    const auto transform = juce::AffineTransform::translation (plan.offset);
    for (int k = 0; k < plan.count; ++k)
    {
        auto& outline = outlines[(size_t) k];
        outline.clear();
        juce::PathStrokeType (plan.widths[(size_t) k], juce::PathStrokeType::beveled, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, thinnedLine, {}, plan.pixelScale);
        if (plan.withCoverage)
            coverages[(size_t) k].build (plan.clipBounds, outline, transform);
    }
}
