#pragma once

// Small drawing helpers the 3D scene's files share.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace scenedraw
{
    using Vec = std::array<float, 3>;
    inline float dot (const Vec& a, const Vec& b) noexcept { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    inline Vec normalised (Vec v, float floorLength = 1.0e-12f) noexcept
    {
        const float l = std::max (std::sqrt (dot (v, v)), floorLength);
        return { v[0] / l, v[1] / l, v[2] / l };
    }

    /** Moves a colour towards white: each channel c becomes trunc(255 - (255 - c) k). */
    inline juce::Colour lighten (juce::Colour c, float k) noexcept
    {
        auto ch = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * k); };
        return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
    }

    inline juce::Colour white (float a) { return juce::Colours::white.withAlpha (a); }
    inline juce::Colour black (float a) { return juce::Colours::black.withAlpha (a); }

    /** The points of a polyline a renderer needs: a point is left out when the line from
        the last kept point to a later one passes within `tolerance` of it (and of every
        point left out before it), so the drawn line moves by at most that much. First and
        last points are kept. A curve's flat stretches, most of the 3D view's 320 columns,
        become single segments, which is what makes filling and stroking them cheap.
        One pass: each point narrows the cone of directions from the last kept point that
        still passes near every point since; an empty cone keeps the point before. */
    inline void thinPolyline (const std::vector<juce::Point<float>>& in, float tolerance, std::vector<juce::Point<float>>& out)
    {
        out.clear();
        const size_t n = in.size();
        if (n <= 2)
        {
            out = in;
            return;
        }
        out.push_back (in[0]);
        size_t anchor = 0;
        // Directions are measured as angles from a reference direction taken at the first
        // point far enough from the anchor, so no angle wraps for a forward-going curve.
        // The cone alone would let a line that turns back on itself end short of its turning
        // point: a chord must also reach as far as the farthest point it skips.
        bool haveReference = false;
        float refX = 1.0f, refY = 0.0f, low = 0.0f, high = 0.0f, farthest = 0.0f;
        for (size_t i = anchor + 1; i < n;)
        {
            const float dx = in[i].x - in[anchor].x, dy = in[i].y - in[anchor].y;
            const float d = std::sqrt (dx * dx + dy * dy);
            if (d <= tolerance)
            {
                ++i;   // within reach of the anchor itself: it bounds nothing
                continue;
            }
            if (! haveReference)
            {
                refX = dx / d;
                refY = dy / d;
                haveReference = true;
                const float half = std::asin (std::min (1.0f, tolerance / d));
                low = -half;
                high = half;
                farthest = d;
                ++i;
                continue;
            }
            const float angle = std::atan2 (refX * dy - refY * dx, refX * dx + refY * dy);
            const float half = std::asin (std::min (1.0f, tolerance / d));
            const float newLow = std::max (low, angle - half), newHigh = std::min (high, angle + half);
            if (angle < low || angle > high || newLow > newHigh || d < farthest - tolerance)
            {
                // The chord to this point would pass too far from one skipped before it: the
                // point before becomes a corner of the drawn line.
                anchor = i - 1;
                out.push_back (in[anchor]);
                haveReference = false;
                i = anchor + 1;
                continue;
            }
            low = newLow;
            high = newHigh;
            farthest = std::max (farthest, d);
            ++i;
        }
        if (out.back() != in[n - 1] || anchor != n - 1)
            out.push_back (in[n - 1]);
    }

    /** The curves' stroke: bevelled joints, rounded ends. */
    inline juce::PathStrokeType curveStroke (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded);
    }
}
