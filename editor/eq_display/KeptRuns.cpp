// Compositing a kept premultiplied image by its runs of pixels that hold anything.

#include "editor/eq_display/KeptRuns.h"

#include "editor/eq_display/DirectRaster.h"
#include "editor/look/PixelBlend.h"

#include <algorithm>
#include <cstring>

// Scans an ARGB image once for the horizontal spans worth blending, then composites just those
// spans into the software renderer's pixels. find() fills the run list in rising row order, which
// blend() relies on for its search. The runs describe the image last given to find(), so blend()
// needs that same image, unchanged since. When blend() returns false the caller still has to draw
// the image another way.
void KeptRuns::find (const juce::Image& image)
{
    runs.clear();
    pixels = 0;
    if (! image.isValid() || image.getFormat() != juce::Image::ARGB)
        return;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // Short gaps are blended through: a run costs more than a few clear pixels.
    constexpr int gap = 8;
    for (int y = 0; y < data.height; ++y)
    {
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (y));
        int start = -1, lastHeld = -1;
        for (int x = 0; x < data.width; ++x)
        {
            if (line[x].getAlpha() == 0)
                continue;
            // Held pixels at x = 3 and 11 are 8 apart and share a run; at 3 and 12 they are 9
            // apart, so the run closes as [3, 4) and a new one starts at 12.
            if (start >= 0 && x - lastHeld > gap)
            {
                runs.push_back ({ y, start, lastHeld + 1 });
                pixels += lastHeld + 1 - start;
                start = -1;
            }
            if (start < 0)
                start = x;
            lastHeld = x;
        }
        // The last run of a row has no later held pixel to close it; closing it here also keeps a
        // run from spanning two rows.
        if (start >= 0)
        {
            runs.push_back ({ y, start, lastHeld + 1 });
            pixels += lastHeld + 1 - start;
        }
    }
}

bool KeptRuns::blend (juce::Graphics& g, const juce::Image& image) const
{
    directraster::Target direct;
    if (! image.isValid() || image.getFormat() != juce::Image::ARGB || ! directraster::targetOf (g, direct, false, true))
        return false;
    auto& target = direct.state->image;
    const auto offset = direct.offset;
    const auto& clip = *direct.clip;
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData data (target, juce::Image::BitmapData::readWrite);
    const bool argb = data.pixelFormat == juce::Image::ARGB;
    for (const auto& rect : clip)
    {
        // The runs are in row order: start at the rectangle's first row.
        const int firstRow = rect.getY() - offset.y, endRow = rect.getBottom() - offset.y;
        auto run = std::lower_bound (runs.begin(), runs.end(), firstRow, [] (const Run& r, int y) { return r.y < y; });
        for (; run != runs.end() && run->y < endRow; ++run)
        {
            // Runs are in image coordinates, the clip in target ones. A run 5..20 with offset 100
            // becomes 105..120; a rectangle starting at 110 trims it to 110..120, read from image
            // x = 10.
            const int x0 = std::max (run->x0 + offset.x, rect.getX()), x1 = std::min (run->x1 + offset.x, rect.getRight());
            if (x1 <= x0)
                continue;
            const int y = run->y + offset.y;
            const auto* from = reinterpret_cast<const juce::PixelARGB*> (source.getPixelPointer (x0 - offset.x, run->y));
            if (argb)
                pixelblend::blendRow (reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x0, y)), from, x1 - x0);
            else
                pixelblend::blendRow (reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x0, y)), from, x1 - x0);
        }
    }
    // Also reached when no run met the clip: nothing needed drawing, so the caller must not fall
    // back.
    return true;
}
