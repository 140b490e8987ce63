#pragma once

#include "processor/EditorServices.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/** The rack's accent: the appearance's spectrum colour, made opaque; a light grey (almost
    no saturation, bright) reads as plain white, and a dark colour is lifted to brightness
    0.55 so that lit meters and lamps stay visible on the dark faceplates. */
juce::Colour rackAccentColour (const EditorServices&);

/** The same rule for a colour given as ARGB. */
juce::Colour rackAccentFromArgb (std::uint32_t argb);

/** The rack's lettering: the interface typeface at the given height (pixels), bold when
    asked, with the given extra kerning factor. */
juce::Font rackFont (float height, float extraKerning, bool bold = true);
