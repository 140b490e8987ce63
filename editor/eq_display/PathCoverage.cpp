// A path's coverage with the software renderer's edge points, sorted all at once.

#include "editor/eq_display/PathCoverage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
    // Turns a path into rows of x positions with the coverage level that follows each. build
    // flattens the path into edge points, packs each into a 64-bit key with the row on top, then
    // x, then the winding step, sorts the keys and sums them into merged. lineBegin marks where
    // each row starts there, which is how iterate finds its items.
    constexpr int levelBits = 10;   // a winding step of -256 .. 256, stored plus 256
    constexpr int digitBits = 11;

    // The bits needed for values from 0 to largest: 0 needs none, 255 needs 8, 256 needs 9.
    int bitsFor (std::uint64_t largest) noexcept
    {
        int bits = 0;
        while (bits < 63 && (largest >> bits) != 0)
            ++bits;
        return bits;
    }
}

void PathCoverage::build (juce::Rectangle<int> bounds, const juce::Path& path, const juce::AffineTransform& transform)
{
    area = bounds;
    madeWith = transform;
    built = true;
    anyRow = false;
    points.clear();
    // One entry more than there are rows, as a row ends where the next begins. Set before the
    // early returns, so without points each row reads as empty.
    lineBegin.assign ((size_t) std::max (bounds.getHeight(), 0) + 1, 0);
    if (bounds.isEmpty())
        return;

    // The edge points, as the renderer's edge table adds them.
    const int leftLimit = scale * bounds.getX(), topLimit = scale * bounds.getY();
    const int rightLimit = scale * bounds.getRight(), heightLimit = scale * bounds.getHeight();
    // x is stored relative to the left limit: 100 pixels give at most 25599, which takes 15 bits.
    const int xBits = bitsFor ((std::uint64_t) (rightLimit - leftLimit - 1));
    const int lineShift = levelBits + xBits;
    juce::PathFlatteningIterator iter (path, transform);
    while (iter.next())
    {
        auto y1 = juce::roundToInt (iter.y1 * 256.0f);
        auto y2 = juce::roundToInt (iter.y2 * 256.0f);
        if (y1 == y2)
            continue;
        y1 -= topLimit;
        y2 -= topLimit;
        // Taken before the swap and the clipping, because startX belongs to the segment's first
        // point; x is then right for either direction.
        const auto startY = y1;
        int direction = -1;
        if (y1 > y2)
        {
            std::swap (y1, y2);
            direction = 1;
        }
        if (y1 < 0)
            y1 = 0;
        if (y2 > heightLimit)
            y2 = heightLimit;
        if (y1 >= y2)
            continue;
        const double startX = 256.0f * iter.x1;
        const double multiplier = (iter.x2 - iter.x1) / (iter.y2 - iter.y1);
        // Flat edges take shorter steps, so that x moves little within one: 3 pixels across per
        // row gives 256 / 4 = 64.
        const auto stepSize = juce::jlimit (1, 256, 256 / (1 + (int) std::abs (multiplier)));
        do
        {
            // A step ends at the row's boundary at the latest, so its key belongs to one row: from
            // y1 = 200 a stepSize of 64 is cut to 56.
            const auto step = juce::jmin (stepSize, y2 - y1, 256 - (y1 & 255));
            auto x = juce::roundToInt (startX + multiplier * ((y1 + (step >> 1)) - startY));
            // Points outside are moved to the border, not dropped, since their winding still
            // counts for the pixels to their right.
            if (x < leftLimit)
                x = leftLimit;
            else if (x >= rightLimit)
                x = rightLimit - 1;
            // The stored step is 0 to 512 and fits levelBits: 64 upwards is kept as 320, 64
            // downwards as 192.
            points.push_back (((std::uint64_t) (y1 / scale) << lineShift) | ((std::uint64_t) (x - leftLimit) << levelBits)
                              | (std::uint64_t) (direction * step + 256));
            y1 += step;
        } while (y1 < y2);
    }
    if (points.empty())
        return;

    // By row, then position: counting passes over the bits above the winding step (the
    // order of steps at one position does not matter, they are summed).
    const int keyBits = lineShift + bitsFor ((std::uint64_t) bounds.getHeight() - 1) - levelBits;
    const int passes = (keyBits + digitBits - 1) / digitBits;
    const int digit = passes > 0 ? (keyBits + passes - 1) / passes : 1;
    const std::uint64_t mask = (std::uint64_t (1) << digit) - 1;
    sorted.resize (points.size());
    counts.resize ((size_t) 1 << digit);
    auto* from = &points;
    auto* to = &sorted;
    for (int pass = 0; pass < passes; ++pass)
    {
        const int shift = levelBits + pass * digit;
        std::fill (counts.begin(), counts.end(), 0u);
        for (const auto key : *from)
            ++counts[(size_t) ((key >> shift) & mask)];
        // Counts become start indices: 3, 0, 2 turn into 0, 3, 3. Keys with equal digits keep
        // their order, which the next pass relies on.
        std::uint32_t sum = 0;
        for (auto& c : counts)
        {
            const auto n = c;
            c = sum;
            sum += n;
        }
        auto* out = to->data();
        for (const auto key : *from)
            out[counts[(size_t) ((key >> shift) & mask)]++] = key;
        std::swap (from, to);
    }
    const auto& keys = *from;

    // Steps into levels, row by row, as the renderer's table settles them: the running
    // winding at each position, its size limited to full coverage.
    const bool nonZero = path.isUsingNonZeroWinding();
    const std::uint64_t xMask = (std::uint64_t (1) << xBits) - 1;
    // At most one item per edge point, written through a pointer; the storage only grows.
    if (merged.size() < keys.size())
        merged.resize (keys.size());
    Item* out = merged.data();
    size_t i = 0;
    const size_t n = keys.size();
    int filledLines = 0;
    while (i < n)
    {
        const int line = (int) (keys[i] >> lineShift);
        // Rows without points before this one get the same start, and so an empty range.
        while (filledLines <= line)
            lineBegin[(size_t) filledLines++] = (int) (out - merged.data());
        int level = 0;
        const Item* rowStart = out;
        while (i < n && (int) (keys[i] >> lineShift) == line)
        {
            const auto position = (keys[i] >> levelBits) & xMask;
            level += (int) (keys[i] & ((1u << levelBits) - 1)) - 256;
            ++i;
            while (i < n && (keys[i] >> levelBits) == (keys[i - 1] >> levelBits))
            {
                level += (int) (keys[i] & ((1u << levelBits) - 1)) - 256;
                ++i;
            }
            auto corrected = std::abs (level);
            if (corrected >> 8)
            {
                if (nonZero)
                    corrected = 255;
                else
                {
                    // Even-odd winding folds back: 256 gives 255, 384 gives 127 and 512 gives 0.
                    corrected &= 511;
                    if (corrected >> 8)
                        corrected = 511 - corrected;
                }
            }
            out->x = (int) position + leftLimit;
            out->level = corrected;
            ++out;
        }
        (out - 1)->level = 0;
        anyRow = anyRow || out - rowStart > 1;
    }
    // Closes the last filled row and leaves the rows below it empty.
    while (filledLines <= bounds.getHeight())
        lineBegin[(size_t) filledLines++] = (int) (out - merged.data());
}
