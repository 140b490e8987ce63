#pragma once

// Gradient fills written straight into an image's pixels, as JUCE's software renderer
// writes them: the same edge table, colour table, pixel colours and blends, so the bytes
// are those of g.setGradientFill (gradient) followed by g.fillPath or g.fillRect on a
// graphics context of the image under `transform` with nothing else clipped away. Only
// the pixels inside the given areas are written (the areas must not overlap); each of
// them is exactly what the whole fill gives there, however the areas cut the shape.
// The edge table is walked once per fill whatever the number of areas; runs of whole
// coverage take their radial colours two at a time and blend four pixels at a time where
// SSE2 is there.

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

namespace gradientfill
{
    /** The areas a fill may write, row by row (made once for many fills). */
    class Areas
    {
    public:
        Areas (const juce::RectangleList<int>& areas, juce::Rectangle<int> within);

        /** The rows and columns any area reaches. */
        juce::Rectangle<int> bounds;
        /** The areas' spans of columns [first, second) on a row of the bounds. */
        const std::pair<int, int>* spansBegin (int y) const noexcept
        {
            return spans.data() + rowStart[(size_t) (y - bounds.getY())];
        }
        const std::pair<int, int>* spansEnd (int y) const noexcept
        {
            return spans.data() + rowStart[(size_t) (y - bounds.getY()) + 1];
        }

    private:
        std::vector<int> rowStart;
        std::vector<std::pair<int, int>> spans;
    };

    /** The outline filled under the transform, into an ARGB software image. */
    void fillPath (juce::Image& into, const juce::Path& outline, const juce::AffineTransform& transform,
                   const juce::ColourGradient& gradient, const Areas& areas);

    /** The rectangle (before the transform, which must neither rotate nor flip) filled, into an ARGB
        software image. */
    void fillRect (juce::Image& into, juce::Rectangle<float> area, const juce::AffineTransform& transform,
                   const juce::ColourGradient& gradient, const Areas& areas);
}
