#include "editor/eq_display/SceneDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    using Pts = std::vector<juce::Point<float>>;

    /** The distance from p to the segment a-b. */
    float segmentDistance (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b)
    {
        const auto ab = b - a;
        const float len2 = ab.x * ab.x + ab.y * ab.y;
        const float t = len2 > 0.0f ? juce::jlimit (0.0f, 1.0f, ((p - a).x * ab.x + (p - a).y * ab.y) / len2) : 0.0f;
        return p.getDistanceFrom (a + ab * t);
    }

    /** The largest distance from an original point to the drawn polyline, checked against
        the drawn segment the point falls in (the kept points are a subsequence). */
    float worstDeviation (const Pts& in, const Pts& out)
    {
        float worst = 0.0f;
        size_t seg = 0;
        for (const auto& p : in)
        {
            while (seg + 1 < out.size() && p == out[seg + 1] && seg + 2 < out.size())
                ++seg;
            float d = 1.0e9f;
            for (size_t s = seg; s + 1 < out.size() && s <= seg + 1; ++s)
                d = std::min (d, segmentDistance (p, out[s], out[s + 1]));
            worst = std::max (worst, d);
        }
        return worst;
    }

    Pts columns (float (*f) (float), int n = 320, float width = 900.0f)
    {
        Pts p;
        for (int k = 0; k < n; ++k)
        {
            const float x = 40.0f + width * (float) k / (float) (n - 1);
            p.push_back ({ x, f (x) });
        }
        return p;
    }
}

// A curve's drawn line keeps its ends, stays within the tolerance of every column, keeps
// only what it needs on flat stretches, and keeps every corner of a sharp shape.
TEST (ThinPolyline, StaysWithinTheToleranceAndDropsFlatStretches)
{
    struct Case
    {
        const char* name;
        Pts points;
        size_t mostKept;
    };
    const Case cases[] {
        { "flat line", columns ([] (float) { return 200.0f; }), 2 },
        { "sloped line", columns ([] (float x) { return 0.37f * x - 12.0f; }), 2 },
        { "bell", columns ([] (float x) { return 230.0f - 90.0f * std::exp (-std::pow ((x - 500.0f) / 40.0f, 2.0f)); }), 120 },
        { "shelf", columns ([] (float x) { return 230.0f - 60.0f / (1.0f + std::exp (-(x - 300.0f) / 25.0f)); }), 120 },
        { "ripple", columns ([] (float x) { return 230.0f + 3.0f * std::sin (x * 0.2f); }), 320 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Pts out;
        scenedraw::thinPolyline (c.points, 0.05f, out);
        ASSERT_GE (out.size(), 2u);
        EXPECT_EQ (out.front(), c.points.front());
        EXPECT_EQ (out.back(), c.points.back());
        EXPECT_LE (out.size(), c.mostKept);
        EXPECT_LE (worstDeviation (c.points, out), 0.05f + 1.0e-4f);
    }

    // A bell narrow against the axis: most of its 320 columns lie on the flat, and go.
    Pts out;
    scenedraw::thinPolyline (columns ([] (float x) { return 230.0f - 90.0f * std::exp (-std::pow ((x - 500.0f) / 40.0f, 2.0f)); }), 0.05f, out);
    EXPECT_LT (out.size(), 160u);
}

TEST (ThinPolyline, KeepsCornersAndShortInputs)
{
    // A zigzag: every point is a corner.
    Pts zig;
    for (int k = 0; k < 12; ++k)
        zig.push_back ({ 10.0f * (float) k, (k % 2) == 0 ? 0.0f : 5.0f });
    Pts out;
    scenedraw::thinPolyline (zig, 0.05f, out);
    EXPECT_EQ (out, zig);

    // A curve turning back on itself keeps its turning point.
    const Pts back { { 0, 0 }, { 10, 0 }, { 20, 0 }, { 10, 0.01f }, { 0, 0.02f } };
    scenedraw::thinPolyline (back, 0.05f, out);
    EXPECT_LE (worstDeviation (back, out), 0.0501f);
    EXPECT_NE (std::find (out.begin(), out.end(), juce::Point<float> (20, 0)), out.end());

    for (const Pts& small : { Pts {}, Pts { { 1, 2 } }, Pts { { 1, 2 }, { 3, 4 } } })
    {
        scenedraw::thinPolyline (small, 0.05f, out);
        EXPECT_EQ (out, small);
    }
}
