// Finding the tiles of a kept layer that hold pixels, and compositing only those.

#include "editor/eq_display/LayerTiles.h"

#include "editor/eq_display/DirectRaster.h"

#include <algorithm>
#include <cmath>

namespace layertiles
{
    void findTiles (const juce::Image& image, float scale, juce::RectangleList<int>& tiles)
    {
        tiles.clear();
        if (! image.isValid())
            return;
        constexpr int tile = 16;
        const int iw = image.getWidth(), ih = image.getHeight();
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        if (data.pixelFormat != juce::Image::ARGB)
        {
            tiles.add ({ 0, 0, (int) std::ceil ((float) iw / scale), (int) std::ceil ((float) ih / scale) });
            return;
        }
        int rowTop = 0;
        for (int ty = 0; ty < ih; ty += tile)
        {
            const int y1 = std::min (ty + tile, ih);
            // Rows of tiles in drawn pixels, each starting where the last one ended.
            const int Y0 = std::max (rowTop, (int) std::floor ((float) ty / scale)), Y1 = (int) std::ceil ((float) y1 / scale);
            rowTop = Y1;
            int runStart = -1;
            for (int tx = 0; tx <= iw; tx += tile)
            {
                bool any = false;
                const int x1 = std::min (tx + tile, iw);
                for (int y = ty; y < y1 && ! any && tx < iw; ++y)
                {
                    const auto* line = reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (y));
                    for (int x = tx; x < x1 && ! any; ++x)
                        any = line[x].getAlpha() != 0;
                }
                if (any && runStart < 0)
                    runStart = tx;
                if (! any && runStart >= 0)
                {
                    const int X0 = (int) std::floor ((float) runStart / scale), X1 = (int) std::ceil ((float) std::min (tx, iw) / scale);
                    if (Y1 > Y0)
                        tiles.addWithoutMerging ({ X0, Y0, X1 - X0, Y1 - Y0 });
                    runStart = -1;
                }
            }
        }
    }

    void drawTiles (juce::Graphics& g, const juce::Image& image, const juce::RectangleList<int>& tiles, float scale)
    {
        if (tiles.isEmpty() || ! image.isValid())
            return;
        // Straight into the target's pixels where the context allows, with the same bytes.
        if (scale == 1.0f && directraster::blendImage (g, image, image.getBounds(), &tiles, true))
            return;
        g.saveState();
        // Through Graphics first: it saves the state it has promised to save, so that the
        // clip set straight on the context below is undone by restoreState.
        g.setOpacity (1.0f);
        g.getInternalContext().clipToRectangleList (tiles);
        if (scale == 1.0f)
            g.drawImageAt (image, 0, 0);
        else
            g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
        g.restoreState();
    }
}
