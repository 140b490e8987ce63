#pragma once

#include <juce_graphics/juce_graphics.h>

/** The interface font: Inter, compiled into the program so that every machine draws the
    same letters. Regular and bold are separate faces (no synthetic bold). */
juce::Typeface::Ptr uiTypeface (bool bold);

/** A font of the given height in the interface typeface, bold when asked, with the given
    extra kerning factor (letter spacing as a fraction of the height). */
juce::Font makeUiFont (float height, float extraKerning, bool bold);
