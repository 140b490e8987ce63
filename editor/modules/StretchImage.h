#pragma once

#include <juce_graphics/juce_graphics.h>

/** The small image stretched over the large one, each pixel the bilinear mix of the four
    nearest (premultiplied, so the edges of see-through areas stay clean): rows mixed
    first, then columns, in fixed point. Both images are ARGB. With an opaque ground the
    stretched pixels are laid over it as they are written, which gives exactly what filling
    the large image with the ground and drawing the stretched one over it gives. */
void upscaleBilinear (const juce::Image& from, juce::Image& to, const juce::PixelARGB* ground = nullptr);
/** The same over one area of the large image only (its pixels those of the whole stretch);
    the rest of it is left as it was. */
void upscaleBilinearIn (const juce::Image& from, juce::Image& to, juce::Rectangle<int> area,
                        const juce::PixelARGB* ground = nullptr);

/** g.drawImageAt (opaque, 0, 0) for an image every pixel of which is opaque, written as a
    plain copy where the software renderer would blend it in anyway with nothing of what lies
    under it left (its ARGB or RGB target, a clip of whole rectangles, a whole-pixel offset,
    full opacity): the same pixels without the blend's arithmetic. False, and nothing drawn,
    where any of that does not hold; the caller then draws it. */
bool copyOpaqueImage (juce::Graphics&, const juce::Image& opaque);
