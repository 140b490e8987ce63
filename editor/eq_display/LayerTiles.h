#pragma once

#include <juce_graphics/juce_graphics.h>

/** Compositing a kept layer image by the parts of it that hold pixels. A layer that is
    mostly clear (thin curves, a grid, band areas) costs its whole size to composite, yet
    a fully clear tile adds nothing: only the tiles that hold a pixel are drawn. */
namespace layertiles
{
    /** The 16 x 16 tiles of an image drawn at 1 / scale that hold any pixel, as one
        rectangle per run of neighbouring tiles in a row of tiles, in the coordinates the
        image is drawn in; no two rectangles overlap. */
    void findTiles (const juce::Image&, float scale, juce::RectangleList<int>& tiles);

    /** Draws the image at 1 / scale at the origin, clipped to the tiles, leaving the
        context's state as it found it. */
    void drawTiles (juce::Graphics&, const juce::Image&, const juce::RectangleList<int>& tiles, float scale);
}
