#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** A kept layer image composited by its runs of pixels. A picture of thin lines (a grid,
    curves, labels) holds a pixel in nearly every tile, yet most of its pixels are clear:
    blending only the runs of pixels that hold anything leaves the same bytes, as a clear
    pixel blends to what is under it. */
class KeptRuns
{
public:
    /** Finds the image's runs of pixels that are not fully clear, row by row. */
    void find (const juce::Image&);

    /** Blends the image, drawn 1:1 at the origin, straight into the software renderer's
        pixels under its clip, as g.drawImageAt (image, 0, 0) at opacity 1 would; false
        (nothing drawn) where that cannot be done: another renderer, a transform that is
        not a plain move, a clip that is not rectangles, a target of another kind. */
    bool blend (juce::Graphics&, const juce::Image&) const;

    /** Pixels in the runs (tests and benchmarks). */
    int pixels = 0;

private:
    struct Run { int y, x0, x1; };
    std::vector<Run> runs;
};
