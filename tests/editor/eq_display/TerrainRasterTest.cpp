// The terrain rasteriser against a filler that tests every pixel of the buffer on its own:
// coverage on both windings, slivers, edges and shared edges, the depth rule, the
// premultiplied bytes, the grid lines, the dirty box, the 2x filter, the pool sizes and
// the bands a stalled pool leaves to the caller.

#include "editor/eq_display/terrain/Raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <atomic>
#include <random>
#include <tuple>
#include <vector>

namespace
{
    using terrain::Raster;
    using terrain::Vertex;

    // The defaults make a visible corner: the depth is above 0, the colours are no larger than the
    // alpha of 0.8, as premultiplied colours must be, and a line weight of 0 keeps grid lines out.
    Vertex vtx (float x, float y, float depth = 0.5f, float r = 0.3f, float g = 0.4f, float b = 0.2f, float a = 0.8f,
                float u = 0.0f, float w = 0.0f)
    {
        return { x, y, depth, r, g, b, a, u, w };
    }

    struct Tri { Vertex a, b, c; };

    /** A plain reference: every pixel of the buffer is tested against the three edges at
        its centre, attributes are evaluated there directly, and the same depth and byte
        rules decide what it holds. */
    struct Reference
    {
        int w, h;
        // Has to match the Raster's own default line colour, which countDifferences leaves
        // untouched; the lined cases would differ otherwise.
        float line[3] { 1.0f, 1.0f, 1.0f };
        // Greater is nearer, and 0 is the cleared state, so a pixel needs a depth above 0 to be
        // drawn.
        std::vector<float> depth;
        std::vector<std::uint32_t> colour;

        Reference (int width, int height) : w (width), h (height), depth ((size_t) (w * h), 0.0f), colour ((size_t) (w * h), 0u) {}

        // Rounds to the nearest byte and clamps to 0 to 255: 0.5 gives 128, 0.9 gives 230.
        // Not-a-number fails v >= 0 and becomes 0, so it doesn't reach the conversion to int,
        // which would be undefined.
        static int byteOf (double v) { v = v * 255.0 + 0.5; return v >= 0.0 ? (int) std::min (v, 255.0) : 0; }

        void fill (const Tri& t)
        {
            const Vertex* v[3] { &t.a, &t.b, &t.c };
            // Twice the signed area; its sign is the winding. In doubles, so the products of float
            // coordinates lose next to nothing.
            const double area = ((double) t.c.y - t.a.y) * ((double) t.b.x - t.a.x) - ((double) t.b.y - t.a.y) * ((double) t.c.x - t.a.x);
            if (std::abs (area) < 1.0e-6)
                return;
            // Flips the edge functions of one winding, so inside is positive for both.
            const double s = area > 0 ? 1.0 : -1.0;
            const double minY = std::min ({ t.a.y, t.b.y, t.c.y }), maxY = std::max ({ t.a.y, t.b.y, t.c.y });
            // Indices 0 to 4 read depth, red, green, blue and alpha as consecutive floats from
            // depth on, so this depends on their order in Vertex. gridU and lineWeight are taken
            // by name.
            auto attr = [&] (const Vertex& p, int k) -> double
            {
                const float* f = &p.depth;
                return k == 5 ? p.gridU : k == 6 ? p.lineWeight : f[k];
            };
            // Barycentric gradients, direct and not stepped.
            const double ax = (double) t.b.x - t.a.x, ay = (double) t.b.y - t.a.y, bx = (double) t.c.x - t.a.x, by = (double) t.c.y - t.a.y;
            // The plane through the three corner values. With corners (0, 0), (10, 0) and (0, 10)
            // and values 0, 1 and 0 the area is 100, dx = 10 * 1 / 100 = 0.1 and dy = 0, so x = 5
            // gives 0.5.
            auto value = [&] (int k, double px, double py)
            {
                const double q0 = attr (t.a, k), q1 = attr (t.b, k), q2 = attr (t.c, k);
                const double dx = (by * (q1 - q0) - ay * (q2 - q0)) / area, dy = (ax * (q2 - q0) - bx * (q1 - q0)) / area;
                return q0 + dx * (px - t.a.x) + dy * (py - t.a.y);
            };
            auto grad = [&] (int k, bool inX)
            {
                const double q0 = attr (t.a, k), q1 = attr (t.b, k), q2 = attr (t.c, k);
                return inX ? (by * (q1 - q0) - ay * (q2 - q0)) / area : (ax * (q2 - q0) - bx * (q1 - q0)) / area;
            };
            const double spread = std::abs (grad (5, true)) + std::abs (grad (5, false));
            // 1 up to a spread of 0.2, 0 from 0.42 on, and 0.5 halfway, at 0.31: lines fade before
            // they run together.
            const double fade = std::clamp ((0.42 - spread) / 0.22, 0.0, 1.0);
            // Makes a line fall from full strength on a whole gridU to nothing about 1.1 px away,
            // whatever the spread: a distance of 1.1 * spread times wf is 1.
            const double wf = spread > 1.0e-6 ? 1.0 / (1.1 * spread) : 0.0;
            const bool lines = fade > 0.0 && std::max ({ t.a.lineWeight, t.b.lineWeight, t.c.lineWeight }) > 0.001f;

            for (int i = 0; i < h; ++i)
                for (int j = 0; j < w; ++j)
                {
                    const double px = j + 0.5, py = i + 0.5;
                    // Keeps the rows whose centre lies from minY to maxY. For 2.0 to 2.7 that is
                    // ceil (1.5) = 2 to floor (2.2) = 2, one row. It also bounds the edge
                    // tolerance below, which could otherwise let a row past a corner in.
                    if (i < (int) std::ceil (minY - 0.5) || i > (int) std::floor (maxY - 0.5))
                        continue;
                    bool inside = true;
                    for (int e = 0; e < 3 && inside; ++e)
                    {
                        const Vertex& p = *v[(e + 1) % 3];
                        const Vertex& q = *v[(e + 2) % 3];
                        const double k = s * ((double) p.y - q.y);
                        // Zero on the edge opposite corner e and positive on its inner side. For
                        // the corners (0, 0), (10, 0), (0, 10) and the centre (2.5, 2.5) the edge
                        // opposite the first corner gives 100 - 25 - 25 = 50.
                        const double E = k * (px - p.x) + s * ((double) q.x - p.x) * (py - p.y);
                        // Centres on an edge (to 1e-4 px across) belong to the triangle.
                        inside = std::abs (k) > 1.0e-12 ? E >= -1.0e-4 * std::abs (k) : E >= 0.0;
                    }
                    if (! inside)
                        continue;
                    // Cut to float before the comparison, since the stored depth is a float; a
                    // leftover of double precision could make an equal depth look greater.
                    const float d = (float) value (0, px, py);
                    auto& stored = depth[(size_t) (i * w + j)];
                    // Written as a negation so that a depth that is not a number is turned away
                    // along with equal and smaller ones.
                    if (! (d > stored))
                        continue;
                    stored = d;
                    double r = value (1, px, py), g = value (2, px, py), b = value (3, px, py);
                    const double a = value (4, px, py), u = value (5, px, py), lw = value (6, px, py);
                    if (lines && lw > 0.001)
                    {
                        // The distance to the nearest whole gridU, turned into a strength. The
                        // factor a makes the added line colour premultiplied like the rest.
                        const double tt = std::clamp (1.0 - std::abs (u - std::round (u)) * wf, 0.0, 1.0) * lw * fade * a;
                        r += tt * line[0]; g += tt * line[1]; b += tt * line[2];
                    }
                    const int ab = byteOf (a);
                    // Colour bytes are held to the alpha byte, because a premultiplied colour
                    // can't exceed its alpha; a line on a bright face could push it over.
                    colour[(size_t) (i * w + j)] = ((std::uint32_t) ab << 24) | ((std::uint32_t) std::min (byteOf (r), ab) << 16)
                                                 | ((std::uint32_t) std::min (byteOf (g), ab) << 8) | (std::uint32_t) std::min (byteOf (b), ab);
                }
        }
    };

    // Returns the stored premultiplied word. Image::getPixelAt would undo the premultiplication
    // and could hide small differences. Needs an image with 4 bytes per pixel.
    std::uint32_t pixelAt (const juce::Image& image, int x, int y)
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        return *reinterpret_cast<const std::uint32_t*> (data.getPixelPointer (x, y));
    }

    /** Renders the triangles at factor 1 and compares every byte with the reference. */
    int countDifferences (const std::vector<Tri>& tris, int w, int h, int threads = 2)
    {
        Raster raster (threads);
        raster.beginFrame (w, h, 1);
        Reference ref (w, h);
        for (const auto& t : tris)
        {
            // Both sides get the triangles in the same order, as the first one keeps a pixel at
            // equal depth.
            raster.addTriangle (t.a, t.b, t.c);
            ref.fill (t);
        }
        juce::Image target;
        raster.render (target);
        int differences = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differences += pixelAt (target, x, y) != ref.colour[(size_t) (y * w + x)] ? 1 : 0;
        return differences;
    }

    std::vector<Tri> randomTriangles (std::mt19937& rng, int count, float size, int w, int h, bool lines)
    {
        // Centres reach 10 px past the buffer, so triangles can be cut by its edges or miss it.
        std::uniform_real_distribution<float> px (-10.0f, (float) w + 10.0f), py (-10.0f, (float) h + 10.0f), off (-size, size),
            unit (0.0f, 1.0f), u (0.0f, 6.0f);
        std::vector<Tri> tris;
        for (int i = 0; i < count; ++i)
        {
            const float cx = px (rng), cy = py (rng);
            auto corner = [&]
            {
                const float a = unit (rng);
                // Colours are a fraction of the alpha and the depth is from 0.2 to 1.2, so each
                // corner is drawable. The order in which these arguments draw from rng is up to
                // the compiler, so one seed may give other triangles elsewhere; the tests hold no
                // fixed pixels for them.
                return vtx (cx + off (rng), cy + off (rng), 0.2f + unit (rng), a * unit (rng), a * unit (rng), a * unit (rng), a,
                            u (rng), lines ? unit (rng) : 0.0f);
            };
            tris.push_back ({ corner(), corner(), corner() });
        }
        return tris;
    }
}

TEST (TerrainRaster, FillsAsThePlainReferenceOnBothWindingsAndRandomShapes)
{
    std::mt19937 rng (57);
    struct Case { const char* name; int count; float size; bool lines; };
    for (const auto& c : { Case { "small", 300, 6.0f, false }, Case { "large", 40, 40.0f, true }, Case { "lined", 200, 20.0f, true } })
    {
        auto tris = randomTriangles (rng, c.count, c.size, 120, 90, c.lines);
        EXPECT_EQ (countDifferences (tris, 120, 90), 0) << c.name;
        for (auto& t : tris)
            std::swap (t.b, t.c);   // the other winding
        EXPECT_EQ (countDifferences (tris, 120, 90), 0) << c.name << " reversed";
    }
}

TEST (TerrainRaster, SliversAndEdgeStragglersMatchTheReference)
{
    // The first covers one row of centres, y = 2.5. The second has its flat edge exactly on the
    // centres of row 10 and ends 0.02 px below it, so that row depends on counting an edge as
    // inside.
    std::vector<Tri> tris {
        // Slivers: a long thin needle, one a fraction of a pixel high.
        { vtx (1.0f, 2.0f), vtx (60.0f, 2.6f), vtx (1.0f, 2.7f) },
        { vtx (5.0f, 10.5f), vtx (70.0f, 10.5f), vtx (30.0f, 10.52f) },
        // Edges through pixel centres, vertically and diagonally.
        { vtx (10.5f, 20.5f), vtx (20.5f, 20.5f), vtx (10.5f, 30.5f) },
        { vtx (30.5f, 20.0f), vtx (40.5f, 30.0f), vtx (30.5f, 30.0f) },
        // Straddling the buffer's edges.
        { vtx (-20.0f, 35.0f), vtx (15.0f, 50.0f), vtx (-5.0f, 58.0f) },
        { vtx (70.0f, -8.0f), vtx (88.0f, 6.0f), vtx (75.0f, 12.0f) },
    };
    EXPECT_EQ (countDifferences (tris, 80, 60), 0);
}

TEST (TerrainRaster, SharedEdgeIsCoveredByBothAndTheFirstKeepsEqualDepth)
{
    // Two triangles of one square share the diagonal, which runs through pixel centres.
    const auto a = vtx (10.5f, 10.5f, 0.5f, 0.8f, 0.0f, 0.0f, 0.8f), b = vtx (30.5f, 10.5f, 0.5f, 0.8f, 0.0f, 0.0f, 0.8f),
               c = vtx (30.5f, 30.5f, 0.5f, 0.8f, 0.0f, 0.0f, 0.8f);
    // The second triangle differs from the first in colour and not in depth, so a diagonal pixel's
    // red byte tells which of the two was kept.
    auto green = [] (Vertex v) { v.red = 0.0f; v.green = 0.8f; return v; };
    const auto d = green (vtx (10.5f, 30.5f, 0.5f)), b2 = green (a), c2 = green (c);
    Raster raster (1);
    raster.beginFrame (40, 40, 1);
    raster.addTriangle (a, b, c);
    raster.addTriangle (b2, c2, d);
    juce::Image target;
    raster.render (target);
    // The centres (10.5, 10.5) to (30.5, 30.5), corners included. 0.8 * 255 + 0.5 = 204.5 is cut
    // to 204.
    for (int k = 10; k <= 30; ++k)
        EXPECT_EQ ((pixelAt (target, k, k) >> 16) & 0xffu, 204u) << "diagonal pixel " << k;   // the first triangle's red
    EXPECT_EQ ((pixelAt (target, 12, 25) >> 8) & 0xffu, 204u);                                  // the second fills its side
    EXPECT_EQ (countDifferences ({ { a, b, c }, { b2, c2, d } }, 40, 40), 0);
}

TEST (TerrainRaster, NearerPixelsWinOnlyWithStrictlyGreaterDepth)
{
    Raster raster (1);
    raster.beginFrame (20, 20, 1);
    auto square = [&] (float depth, float red)
    {
        raster.addTriangle (vtx (0, 0, depth, red, 0, 0, 1), vtx (20, 0, depth, red, 0, 0, 1), vtx (20, 20, depth, red, 0, 0, 1));
        raster.addTriangle (vtx (0, 0, depth, red, 0, 0, 1), vtx (20, 20, depth, red, 0, 0, 1), vtx (0, 20, depth, red, 0, 0, 1));
    };
    square (0.5f, 0.2f);
    square (0.4f, 0.6f);   // farther: hidden
    square (0.5f, 1.0f);   // equal: hidden
    juce::Image target;
    raster.render (target);
    // The first square's red: 0.2 * 255 + 0.5 = 51.5, so 51 or 0x33, under full alpha.
    EXPECT_EQ (pixelAt (target, 15, 4), 0xff330000u);
    // A depth of 0 or below is never drawn (the cleared buffer holds 0).
    raster.beginFrame (20, 20, 1);
    raster.addTriangle (vtx (0, 0, 0.0f), vtx (20, 0, 0.0f), vtx (0, 20, 0.0f));
    raster.render (target);
    EXPECT_EQ (pixelAt (target, 3, 3), 0u);
}

TEST (TerrainRaster, ColourAboveAlphaIsWrittenAsAlphaAndNegativeAsZero)
{
    Raster raster (1);
    raster.beginFrame (10, 10, 1);
    raster.addTriangle (vtx (0, 0, 1, 0.9f, -0.3f, 0.25f, 0.5f), vtx (10, 0, 1, 0.9f, -0.3f, 0.25f, 0.5f), vtx (0, 10, 1, 0.9f, -0.3f, 0.25f, 0.5f));
    juce::Image target;
    raster.render (target);
    // alpha 0.5 -> 128; red 0.9 -> 230 written as 128; green negative -> 0; blue 0.25 -> 64.
    EXPECT_EQ (pixelAt (target, 2, 2), (128u << 24) | (128u << 16) | (0u << 8) | 64u);
}

TEST (TerrainRaster, GridLineAtIntegerGridUFadesOutFromSpreadPointFourTwo)
{
    // gridU runs along x at a given spread per pixel; a line sits where it crosses 1.
    auto render = [] (float spread, int x)
    {
        Raster raster (1);
        raster.lineColour[0] = 1.0f; raster.lineColour[1] = raster.lineColour[2] = 0.0f;
        raster.beginFrame (64, 8, 1);
        // u = 1 exactly at the centre of pixel 30.
        const float u0 = 1.0f - 30.5f * spread, u1 = u0 + 64.0f * spread;
        raster.addTriangle (vtx (0, 0, 1, 0, 0, 0, 1, u0, 1), vtx (64, 0, 1, 0, 0, 0, 1, u1, 1), vtx (64, 8, 1, 0, 0, 0, 1, u1, 1));
        raster.addTriangle (vtx (0, 0, 1, 0, 0, 0, 1, u0, 1), vtx (64, 8, 1, 0, 0, 0, 1, u1, 1), vtx (0, 8, 1, 0, 0, 0, 1, u0, 1));
        juce::Image target;
        raster.render (target);
        return (int) ((pixelAt (target, x, 4) >> 16) & 0xffu);
    };
    EXPECT_EQ (render (0.1f, 30), 255);     // on the line, fully faded in (spread <= 0.2)
    EXPECT_EQ (render (0.1f, 25), 0);       // half a grid unit away: no line
    EXPECT_EQ (render (0.1f, 20), 255);     // the next integer: the next line
    // The fade here is (0.42 - 0.3) / 0.22 = 0.55, so the line is about half as bright.
    EXPECT_GT (render (0.3f, 30), 0);       // crowding: fading out
    EXPECT_LT (render (0.3f, 30), 255);
    EXPECT_EQ (render (0.42f, 30), 0);      // gone from a spread of 0.42
    EXPECT_EQ (render (0.5f, 30), 0);
}

TEST (TerrainRaster, TinyOffBufferAndNonFiniteTrianglesLeaveTheDirtyBoxEmpty)
{
    Raster raster (1);
    raster.beginFrame (50, 40, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    raster.addTriangle (vtx (1, 1), vtx (1.0005f, 1), vtx (1, 1.0005f));          // area below 1e-6
    raster.addTriangle (vtx (-30, -30), vtx (-1, -30), vtx (-30, -1));            // above and left
    raster.addTriangle (vtx (51, 5), vtx (60, 5), vtx (55, 9));                   // right of the buffer
    raster.addTriangle (vtx (5, 41), vtx (9, 45), vtx (2, 49));                   // below the buffer
    raster.addTriangle (vtx (nan, 5), vtx (20, 5), vtx (10, 20));                 // not a number
    raster.addTriangle (vtx (5, 5), vtx (20, inf), vtx (10, 20));
    // The positions are finite here; a depth that is not a number is reason enough to drop the
    // triangle.
    raster.addTriangle (vtx (5, 5, nan), vtx (20, 5), vtx (10, 20));
    EXPECT_EQ (raster.triangleCount(), 0u);
    const auto box = raster.dirtyBox();
    EXPECT_LT (box.maxY, box.minY);
    juce::Image target;
    EXPECT_TRUE (raster.render (target).isEmpty());

    // Huge but finite corners are kept and clipped to the buffer.
    raster.beginFrame (50, 40, 1);
    // The bounds have to be clamped before they become ints, as converting 1e30 to int is
    // undefined.
    raster.addTriangle (vtx (-1.0e30f, -1.0e30f), vtx (1.0e30f, 10), vtx (10, 1.0e30f));
    const auto clipped = raster.dirtyBox();
    EXPECT_EQ (clipped.minX, 0);
    EXPECT_EQ (clipped.maxX, 49);
    EXPECT_EQ (clipped.maxY, 39);
    EXPECT_FALSE (raster.render (target).isEmpty());
}

TEST (TerrainRaster, SupersampleAveragesFourPixelsAndRoundsOddRectanglesOutwards)
{
    Raster raster (1);
    raster.beginFrame (20, 10, 2);
    EXPECT_EQ (raster.bufferWidth(), 40);
    // A triangle covering buffer pixels from x 3 to 8, y 5 to 10 (odd position and size).
    raster.addTriangle (vtx (3.2f, 5.2f, 1, 0.5f, 0.25f, 0.1f, 0.9f), vtx (8.7f, 5.2f, 1, 0.5f, 0.25f, 0.1f, 0.9f),
                        vtx (3.2f, 10.6f, 1, 0.5f, 0.25f, 0.1f, 0.9f));
    const auto box = raster.dirtyBox();
    juce::Image target;
    const auto written = raster.render (target);
    const int x = box.minX, y = box.minY, w = box.maxX - box.minX + 1, h = box.maxY - box.minY + 1;
    // The box is in buffer pixels, the result in target pixels. x = 3 and w = 6 give 1 as the left
    // and (3 + 6 + 1) / 2 = 5 as the right end, which covers buffer columns 2 to 9 and so leaves
    // no half pixel out.
    EXPECT_EQ (written, juce::Rectangle<int> (x / 2, y / 2, (x + w + 1) / 2 - x / 2, (y + h + 1) / 2 - y / 2));

    // The same triangle at factor 1 on the doubled size gives the four pixels behind each.
    Raster big (1);
    big.beginFrame (40, 20, 1);
    big.addTriangle (vtx (3.2f, 5.2f, 1, 0.5f, 0.25f, 0.1f, 0.9f), vtx (8.7f, 5.2f, 1, 0.5f, 0.25f, 0.1f, 0.9f),
                     vtx (3.2f, 10.6f, 1, 0.5f, 0.25f, 0.1f, 0.9f));
    juce::Image full;
    big.render (full);
    for (int i = written.getY(); i < written.getBottom(); ++i)
        for (int j = written.getX(); j < written.getRight(); ++j)
        {
            std::uint32_t expected = 0;
            for (int shift = 0; shift < 32; shift += 8)
            {
                std::uint32_t sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += (pixelAt (full, 2 * j + (k & 1), 2 * i + (k >> 1)) >> shift) & 0xffu;
                // Adding 2 rounds to nearest with halves up: two pixels of 255 and two of 0 give
                // (510 + 2) / 4 = 128. Averaging premultiplied bytes weights each colour by its
                // alpha.
                expected |= ((sum + 2) / 4) << shift;
            }
            EXPECT_EQ (pixelAt (target, j, i), expected) << j << "," << i;
        }
}

TEST (TerrainRaster, NextFrameClearsOnlyWhatTheLastWroteAndASizeChangeStartsAfresh)
{
    Raster raster (2);
    juce::Image target;
    raster.beginFrame (30, 30, 1);
    raster.addTriangle (vtx (0, 0), vtx (10, 0), vtx (0, 10));
    raster.render (target);
    EXPECT_NE (pixelAt (target, 2, 2), 0u);
    raster.beginFrame (30, 30, 1);
    raster.addTriangle (vtx (20, 20), vtx (30, 20), vtx (20, 30));
    const auto second = raster.render (target);
    // The first frame's pixels lie outside the second triangle, so they go to 0 only if they are
    // cleared.
    EXPECT_EQ (pixelAt (target, 2, 2), 0u);
    EXPECT_NE (pixelAt (target, 22, 22), 0u);
    EXPECT_TRUE (second.contains (juce::Point<int> (22, 22)));

    raster.beginFrame (16, 12, 1);
    raster.addTriangle (vtx (0, 0), vtx (4, 0), vtx (0, 4));
    const auto third = raster.render (target);
    EXPECT_EQ (target.getWidth(), 16);
    EXPECT_EQ (target.getHeight(), 12);
    // With its right end at 5 or less the region holds the new triangle alone; nothing of the
    // earlier frames is carried over the size change.
    EXPECT_LE (third.getRight(), 5);
}

TEST (TerrainRaster, AFrameAfterAnotherEqualsTheSameFrameOnAFreshRaster)
{
    // The bands clear what the last frame left in their own rows and filter their own rows
    // down: a frame drawn over a different earlier one (here a large frame, then a small
    // one elsewhere, then an empty one) must hold exactly the bytes of a fresh render.
    std::mt19937 rng (21);
    const auto large = randomTriangles (rng, 900, 40.0f, 170, 130, true);
    std::vector<Tri> small;
    // Six triangles between x 120 and 164 and y 100 and 126, so most of the buffer has to be
    // emptied of the large frame.
    for (int k = 0; k < 6; ++k)
    {
        const float x = 120.0f + 7.0f * (float) k, y = 100.0f + (float) k;
        small.push_back ({ vtx (x, y, 0.4f), vtx (x + 9.0f, y + 3.0f, 0.6f), vtx (x + 2.0f, y + 21.0f, 0.5f) });
    }
    auto draw = [] (Raster& raster, const std::vector<Tri>& tris, int factor, juce::Image& target)
    {
        raster.beginFrame (170, 130, factor);
        for (const auto& t : tris)
            raster.addTriangle (t.a, t.b, t.c);
        return raster.render (target);
    };
    auto bytes = [] (const juce::Image& image)
    {
        std::vector<std::uint32_t> out;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                out.push_back (pixelAt (image, x, y));
        return out;
    };
    for (int factor : { 1, 2 })
        for (int threads : { 1, 3, 8 })
        {
            Raster reused (threads);
            juce::Image target;
            draw (reused, large, factor, target);
            const auto region = draw (reused, small, factor, target);
            Raster fresh (threads);
            juce::Image expected;
            // The returned region names what this frame drew. Pixels of the large frame outside it
            // went to 0 as well, without being reported, so it isn't a list of the pixels that
            // changed.
            EXPECT_EQ (draw (fresh, small, factor, expected), region) << factor << " " << threads;
            EXPECT_EQ (bytes (target), bytes (expected)) << factor << " " << threads;

            // Without triangles the region is empty, yet the target still loses the small frame.
            EXPECT_TRUE (draw (reused, {}, factor, target).isEmpty());
            const auto empty = bytes (target);
            EXPECT_EQ (std::count (empty.begin(), empty.end(), 0u), (std::ptrdiff_t) empty.size()) << factor << " " << threads;
            // The buffers were cleared too: the large frame again draws as it did fresh.
            draw (reused, large, factor, target);
            Raster again (threads);
            draw (again, large, factor, expected);
            EXPECT_EQ (bytes (target), bytes (expected)) << factor << " " << threads;
        }
}

TEST (TerrainRaster, PoolSizesOneTwoAndEightGiveTheSameBytes)
{
    std::mt19937 rng (7);
    const auto tris = randomTriangles (rng, 1500, 18.0f, 300, 200, true);
    auto renderWith = [&] (int threads, int factor)
    {
        Raster raster (threads);
        EXPECT_EQ (raster.poolThreads(), threads);
        raster.beginFrame (300, 200, factor);
        for (const auto& t : tris)
            raster.addTriangle (t.a, t.b, t.c);
        juce::Image target;
        raster.render (target);
        juce::Image::BitmapData data (target, juce::Image::BitmapData::readOnly);
        std::vector<std::uint32_t> out;
        for (int y = 0; y < target.getHeight(); ++y)
            for (int x = 0; x < target.getWidth(); ++x)
                out.push_back (*reinterpret_cast<const std::uint32_t*> (data.getPixelPointer (x, y)));
        return out;
    };
    for (int factor : { 1, 2 })
    {
        const auto one = renderWith (1, factor);
        EXPECT_EQ (renderWith (2, factor), one) << factor;
        EXPECT_EQ (renderWith (8, factor), one) << factor;
    }
}

TEST (TerrainRaster, AStalledPoolFreezesNothingAndTheCallerRendersItsBands)
{
    std::mt19937 rng (11);
    const auto tris = randomTriangles (rng, 400, 20.0f, 160, 120, true);
    auto render = [&] (Raster& raster)
    {
        raster.beginFrame (160, 120, 1);
        for (const auto& t : tris)
            raster.addTriangle (t.a, t.b, t.c);
        juce::Image target;
        raster.render (target);
        return target;
    };
    Raster free (3), stalled (3);
    const auto expected = render (free);
    stalled.stallPoolForTesting (true);
    const auto got = render (stalled);   // returns although no pool thread is free
    // One band per pool thread had been handed out, and the caller took back each of them.
    EXPECT_EQ (stalled.bandsTakenBack(), 3);
    // Released before the comparison, because a failing ASSERT leaves the test at once and the
    // Raster would be destroyed with its pool still held.
    stalled.stallPoolForTesting (false);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ (pixelAt (got, x, y), pixelAt (expected, x, y)) << x << "," << y;
    // Once the pool is free again it takes its bands.
    render (stalled);
    // How many bands the pool reaches before the caller does is a matter of timing, so the upper
    // limit is what can be stated.
    EXPECT_LE (stalled.bandsTakenBack(), 3);
}

TEST (TerrainRaster, NotANumberInsideAFrameWritesNothingOutsideTheBuffers)
{
    // Under the address sanitizer this catches any write outside the buffers.
    Raster raster (4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int factor : { 1, 2 })
    {
        raster.beginFrame (64, 48, factor);
        raster.addTriangle (vtx (nan, nan), vtx (nan, 20), vtx (10, nan));
        // The positions and depths of these corners are finite, so a check of those alone lets the
        // triangle through. The broken values sit in the first corner's colour, alpha and grid
        // terms.
        raster.addTriangle (vtx (5, 5, 1, nan, nan, nan, nan, nan, nan), vtx (60, 8, 1), vtx (20, 40, 1));
        raster.addTriangle (vtx (-1.0e20f, 5), vtx (1.0e20f, 6), vtx (3, 1.0e20f));
        juce::Image target;
        const auto r = raster.render (target);
        EXPECT_TRUE (juce::Rectangle<int> (0, 0, 64, 48).contains (r));
    }
}

TEST (TerrainRaster, ARenderInTwoHalvesEqualsOneAndANewFrameFinishesAnUnfinishedOne)
{
    std::mt19937 rng (23);
    const auto tris = randomTriangles (rng, 600, 16.0f, 200, 150, true);
    // Begins a frame and fills it without rendering, so each use below can choose how the render
    // is run.
    auto offer = [&] (Raster& raster, int factor)
    {
        raster.beginFrame (200, 150, factor);
        for (const auto& t : tris)
            raster.addTriangle (t.a, t.b, t.c);
    };
    for (int factor : { 1, 2 })
    {
        Raster whole (3), halves (3);
        juce::Image expected, got;
        offer (whole, factor);
        const auto expectedRegion = whole.render (expected);
        offer (halves, factor);
        // Pool threads may write to got from here until finishRender returns, so it isn't read or
        // changed in between.
        halves.startRender (got);
        // The caller's own drawing while the pool renders: another image, not the target.
        juce::Image other (juce::Image::ARGB, 64, 64, true);
        {
            juce::Graphics g (other);
            g.fillAll (juce::Colours::white);
        }
        EXPECT_EQ (halves.finishRender(), expectedRegion) << factor;
        EXPECT_TRUE (halves.finishRender().isEmpty()) << "a second finish has nothing to render";
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
                ASSERT_EQ (pixelAt (got, x, y), pixelAt (expected, x, y)) << factor << ": " << x << "," << y;

        // A frame begun while the last render is unfinished lets that render end first.
        halves.startRender (got);
        // beginFrame inside offer is what waits: without that the new triangles would replace
        // those the pool is still drawing.
        offer (halves, factor);
        halves.render (got);
        offer (whole, factor);
        whole.render (expected);
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
                ASSERT_EQ (pixelAt (got, x, y), pixelAt (expected, x, y)) << factor << " again: " << x << "," << y;
    }
}

TEST (TerrainRaster, BatchesAddedInOrderStoreWhatOneTriangleAfterAnotherStores)
{
    std::mt19937 rng (23);
    auto tris = randomTriangles (rng, 600, 16.0f, 200, 150, true);
    // Triangles every batch must drop as addTriangle does: not finite, degenerate, off the buffer.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Inserted from front to back, so they stand at 100, 200 and 300 of the final 603, inside the
    // batches and not at their ends.
    tris.insert (tris.begin() + 100, Tri { vtx (nan, 5), vtx (9, 9), vtx (4, 20) });
    tris.insert (tris.begin() + 200, Tri { vtx (5, 5), vtx (6, 6), vtx (7, 7) });
    tris.insert (tris.begin() + 300, Tri { vtx (-50, -50), vtx (-40, -45), vtx (-45, -30) });
    auto render = [] (Raster& raster, juce::Image& target) { raster.render (target); return target; };

    for (int factor : { 1, 2 })
    {
        Raster single (2);
        single.beginFrame (200, 150, factor);
        for (const auto& t : tris)
            single.addTriangle (t.a, t.b, t.c);
        juce::Image expectedImage;
        const auto expected = render (single, expectedImage);

        // Cut points: one batch, a few uneven ones, an empty one among them.
        for (const std::vector<size_t>& cuts : { std::vector<size_t> {}, std::vector<size_t> { 1, 250, 250, 599 } })
        {
            Raster batched (2);
            batched.beginFrame (200, 150, factor);
            size_t start = 0;
            auto bounds = cuts;
            bounds.push_back (tris.size());
            for (size_t end : bounds)
            {
                terrain::TriangleBatch batch;
                // Begun after beginFrame: the batch drops triangles off the buffer and needs the
                // size of this frame for that.
                batch.begin (batched);
                for (size_t i = start; i < end; ++i)
                    batch.addTriangle (tris[i].a, tris[i].b, tris[i].c);
                // Added in the order of the cuts, since at equal depth the earlier triangle stays.
                batched.addTriangles (batch);
                start = end;
            }
            EXPECT_EQ (batched.triangleCount(), single.triangleCount()) << factor;
            const auto box = batched.dirtyBox(), wanted = single.dirtyBox();
            EXPECT_EQ (std::make_tuple (box.minX, box.minY, box.maxX, box.maxY), std::make_tuple (wanted.minX, wanted.minY, wanted.maxX, wanted.maxY));
            juce::Image gotImage;
            const auto got = render (batched, gotImage);
            for (int y = 0; y < got.getHeight(); ++y)
                for (int x = 0; x < got.getWidth(); ++x)
                    ASSERT_EQ (pixelAt (got, x, y), pixelAt (expected, x, y)) << factor << " " << cuts.size() << " at " << x << "," << y;
        }
    }
}

TEST (TerrainRaster, RunTasksRunsEachTaskOnceAlsoOnAStalledPool)
{
    struct Case { int threads, tasks; bool stall; };
    // Fewer tasks than threads, one more than threads, and many more, so a thread has to come back
    // for further tasks.
    for (const auto& c : { Case { 1, 2, false }, Case { 3, 4, false }, Case { 8, 9, false }, Case { 8, 30, false }, Case { 3, 4, true },
                           Case { 2, 1, false } })
    {
        Raster raster (c.threads);
        if (c.stall)
            raster.stallPoolForTesting (true);
        // Repeated on one Raster, so a count or flag left over from a round shows in the next.
        for (int round = 0; round < 3; ++round)
        {
            // Atomics can't be copied or moved, so the vector is made at its final size; its
            // elements start at 0.
            std::vector<std::atomic<int>> runs ((size_t) c.tasks);
            std::vector<long> results ((size_t) c.tasks, 0);
            // runTasks returns after the last task has ended; the plain results and the locals
            // captured by reference depend on that.
            raster.runTasks (c.tasks, [&] (int i)
            {
                runs[(size_t) i].fetch_add (1);
                long s = 0;
                for (int k = 0; k <= 1000 * (i + 1); ++k)
                    s += k;
                results[(size_t) i] = s;   // each task writes its own slot; read after the call
            });
            for (int i = 0; i < c.tasks; ++i)
            {
                EXPECT_EQ (runs[(size_t) i].load(), 1) << c.threads << " " << i;
                // The sum of 0 to n is n * (n + 1) / 2. The largest n, 30000, gives 900030000
                // before halving, which fits a 32-bit long.
                const long n = 1000L * (i + 1);
                EXPECT_EQ (results[(size_t) i], n * (n + 1) / 2) << c.threads << " " << i;
            }
        }
        // Lets the pool go before the Raster is destroyed at the end of this pass.
        if (c.stall)
            raster.stallPoolForTesting (false);
    }
}
