// A path's coverage built with kept storage and one sort: every pixel, level and run the
// renderer's own edge table hands its fill, in the same order, for strokes of the widths
// the glow lines use, crossing and curved outlines under both winding rules, shapes cut by
// the bounds on every side and moved by fractions of a pixel.

#include "editor/eq_display/PathCoverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>
#include <vector>

namespace
{
    /** Every callback of an edge table's iteration, in order. */
    struct Recorder
    {
        enum Kind
        {
            row,
            pixel,
            pixelFull,
            line,
            lineFull
        };
        std::vector<std::tuple<int, int, int, int>> events;   // kind, x or y, width, level

        void setEdgeTableYPos (int y) { events.emplace_back (row, y, 0, 0); }
        void handleEdgeTablePixel (int x, int level) { events.emplace_back (pixel, x, 1, level); }
        void handleEdgeTablePixelFull (int x) { events.emplace_back (pixelFull, x, 1, 255); }
        void handleEdgeTableLine (int x, int width, int level) { events.emplace_back (line, x, width, level); }
        void handleEdgeTableLineFull (int x, int width) { events.emplace_back (lineFull, x, width, 255); }
    };

    /** A spectrum-like line every 2 px: slow swells with a jagged top end. */
    juce::Path jaggedTrace (std::mt19937& gen)
    {
        std::uniform_real_distribution<float> jitter (-9.0f, 9.0f);
        juce::Path p;
        for (float x = 10.0f; x <= 866.0f; x += 2.0f)
        {
            const float y = 220.0f + 70.0f * std::sin (x * 0.011f) + (x > 500.0f ? jitter (gen) : 0.0f);
            if (x == 10.0f)
                p.startNewSubPath (x, y);
            else
                p.lineTo (x, y);
        }
        return p;
    }

    juce::Path stroked (const juce::Path& line, float width)
    {
        juce::Path outline;
        juce::PathStrokeType (width, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, line);
        return outline;
    }

    juce::Path star (bool nonZero)
    {
        juce::Path p;
        p.addStar ({ 120.0f, 90.0f }, 7, 20.0f, 80.0f, 0.3f);
        p.addStar ({ 150.0f, 110.0f }, 5, 10.0f, 70.0f);   // overlapping the first
        p.setUsingNonZeroWinding (nonZero);
        return p;
    }
}

TEST (PathCoverage, HandsTheFillWhatTheRenderersEdgeTableDoes)
{
    std::mt19937 gen (23);
    const auto trace = jaggedTrace (gen);
    juce::Path ellipses;
    ellipses.addEllipse (30.3f, 20.7f, 200.0f, 130.0f);
    ellipses.addEllipse (80.1f, 50.2f, 60.0f, 200.0f);
    juce::Path evenOddEllipses = ellipses;
    evenOddEllipses.setUsingNonZeroWinding (false);
    juce::Path thin;
    thin.addRectangle (40.2f, 60.0f, 300.0f, 0.3f);   // within one row
    juce::Path flat;
    flat.startNewSubPath (10.0f, 50.0f);
    flat.lineTo (300.0f, 50.0f);   // no height at all

    const juce::Rectangle<int> plot (0, 10, 866, 420), cut (200, 150, 300, 120), offset (37, 3, 500, 300);
    struct Case
    {
        const char* name;
        juce::Path path;
        juce::Rectangle<int> bounds;
        juce::AffineTransform transform;
    };
    const Case cases[] = {
        { "glow stroke 9", stroked (trace, 9.0f), plot, {} },
        { "glow stroke 4.4", stroked (trace, 4.4f), plot, {} },
        { "glow stroke 2", stroked (trace, 2.0f), plot, {} },
        { "haze stroke 18", stroked (trace, 18.0f), plot, {} },
        { "stroke cut on every side", stroked (trace, 9.0f), cut, {} },
        { "stroke moved", stroked (trace, 4.4f), offset, juce::AffineTransform::translation (13.0f, -4.0f) },
        { "stroke moved by fractions", stroked (trace, 2.0f), plot, juce::AffineTransform::translation (0.37f, 0.81f) },
        { "stars, non-zero", star (true), plot, {} },
        { "stars, even-odd", star (false), plot, {} },
        { "ellipses, non-zero", ellipses, offset, {} },
        { "ellipses, even-odd", evenOddEllipses, offset, juce::AffineTransform::translation (-21.5f, 7.25f) },
        { "within one row", thin, plot, {} },
        { "no height", flat, plot, {} },
        { "empty", juce::Path(), plot, {} },
        { "outside the bounds", star (true), plot, juce::AffineTransform::translation (2000.0f, 0.0f) },
    };
    PathCoverage coverage;   // one for all cases: nothing of a case stays for the next
    for (const auto& c : cases)
    {
        Recorder renderer, kept;
        juce::EdgeTable (c.bounds, c.path, c.transform).iterate (renderer);
        coverage.build (c.bounds, c.path, c.transform);
        coverage.iterate (kept);
        EXPECT_EQ (kept.events.size(), renderer.events.size()) << c.name;
        EXPECT_TRUE (kept.events == renderer.events) << c.name;
        EXPECT_EQ (coverage.isEmpty(), renderer.events.empty()) << c.name;
    }
}
