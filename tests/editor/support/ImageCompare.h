#pragma once

// Picture comparisons the editor tests share.

#include <juce_graphics/juce_graphics.h>

namespace editortest
{
    /** Pixels that differ between two images of one size. */
    inline int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int n = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }
}
