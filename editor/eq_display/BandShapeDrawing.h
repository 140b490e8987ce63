#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small line icon of a band shape code (BandShape); nothing below an opacity of 0.01. */
void drawBandTypeIcon (juce::Graphics&, int shapeCode, juce::Rectangle<float> area, float opacity, juce::Colour colour);

/** How strongly a band of the shape acts at x, 0 to 1, for a band centred at `centre`
    with the spread `width` (both in the same units as x): the shelves and cuts fall off
    to one side, every other shape to both. */
float bandShapeWeight (int bandType, float centre, float width, float x) noexcept;
