#pragma once

#include <juce_graphics/juce_graphics.h>

/** The small image stretched over the large one, each pixel the bilinear mix of the four
    nearest (premultiplied, so the edges of see-through areas stay clean): rows mixed
    first, then columns, in fixed point. Both images are ARGB. With an opaque ground the
    stretched pixels are laid over it as they are written, which gives exactly what filling
    the large image with the ground and drawing the stretched one over it gives. */
void upscaleBilinear (const juce::Image& from, juce::Image& to, const juce::PixelARGB* ground = nullptr);
