#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

/** A path's coverage as the software renderer's edge table makes it, built with storage
    kept from one fill to the next.

    The renderer's table for a long stroke outline is a large block allocated and filled
    per fill, whose rows are each sorted apart. Here the same edge points (the same
    flattening, the same sub-pixel steps and the same rounding) go into one list that is
    sorted by row and position at once, a few counting passes over the whole list, and
    merged into levels as the renderer merges them; iterate() then hands a callback the
    same pixels, levels and runs as juce::EdgeTable::iterate does. */
class PathCoverage
{
public:
    /** The coverage of `path` under `transform` within `bounds` (the renderer's clip
        bounds): what juce::EdgeTable (bounds, path, transform) holds. */
    void build (juce::Rectangle<int> bounds, const juce::Path& path, const juce::AffineTransform& transform);

    /** Whether no row holds two positions (iterate() then calls nothing), as the
        renderer's table tells it. */
    bool isEmpty() const noexcept { return ! anyRow; }

    juce::Rectangle<int> getBounds() const noexcept { return area; }

    /** Whether the last build was for these bounds and this transform (its path aside). */
    bool isFor (juce::Rectangle<int> bounds, const juce::AffineTransform& transform) const noexcept
    {
        return built && area == bounds && madeWith == transform;
    }

    /** The callbacks of juce::EdgeTable::iterate, in the same order with the same values. */
    template<class Callback>
    void iterate (Callback& callback) const noexcept
    {
        for (int y = 0; y < area.getHeight(); ++y)
        {
            const auto begin = (size_t) lineBegin[(size_t) y], end = (size_t) lineBegin[(size_t) y + 1];
            if (end - begin < 2)
                continue;
            const Item* item = merged.data() + begin;
            int numPoints = (int) (end - begin) - 1;
            int x = item->x;
            int levelAccumulator = 0;
            callback.setEdgeTableYPos (area.getY() + y);
            while (--numPoints >= 0)
            {
                const int level = item->level;
                ++item;
                const int endX = item->x;
                const int endOfRun = endX / scale;
                if (endOfRun == x / scale)
                    levelAccumulator += (endX - x) * level;
                else
                {
                    levelAccumulator += (0x100 - (x & 0xff)) * level;
                    levelAccumulator /= scale;
                    x /= scale;
                    if (levelAccumulator > 0)
                    {
                        if (levelAccumulator >= 255)
                            callback.handleEdgeTablePixelFull (x);
                        else
                            callback.handleEdgeTablePixel (x, levelAccumulator);
                    }
                    if (level > 0)
                    {
                        const int numPix = endOfRun - ++x;
                        if (numPix > 0)
                            callback.handleEdgeTableLine (x, numPix, level);
                    }
                    levelAccumulator = (endX & 0xff) * level;
                }
                x = endX;
            }
            levelAccumulator /= scale;
            if (levelAccumulator > 0)
            {
                x /= scale;
                if (levelAccumulator >= 255)
                    callback.handleEdgeTablePixelFull (x);
                else
                    callback.handleEdgeTablePixel (x, levelAccumulator);
            }
        }
    }

private:
    static constexpr int scale = 256;

    struct Item
    {
        int x, level;
    };

    juce::Rectangle<int> area;
    juce::AffineTransform madeWith;
    bool built = false, anyRow = false;
    std::vector<std::uint64_t> points, sorted;   // row, position and winding step, packed
    std::vector<std::uint32_t> counts;
    std::vector<Item> merged;     // per row: positions and the levels after them
    std::vector<int> lineBegin;   // row y's items: merged[lineBegin[y] .. lineBegin[y + 1])
};
