// The 3D view's analyser terrain: the mesh of the live row and its history with its
// skirts, lit and fogged, through the rasteriser; the floor glow and the front outline.

#include "editor/eq_display/ScenePainter.h"

#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/SceneDrawing.h"
#include "editor/eq_display/TerrainHistory.h"
#include "editor/look/UiFont.h"

#include <algorithm>
#include <cmath>

using namespace scenedraw;

namespace
{
    // Points from the surface towards the light: up, left and to the front. Its length is about
    // 1.0007, so the dot products below use it without normalising.
    constexpr Vec lightDirection { -0.42f, 0.8f, -0.43f };
    // Scene units along z. The fog depth is 30 row spacings, so a row that far back is fully
    // fogged.
    constexpr float rowSpacing = 0.0234f, fogDepth = 0.702f;
}

// --- Terrain ----------------------------------------------------------------------------------

bool ScenePainter::terrainVertex (const Camera3D& c, const Vec& pos, float shade, float alpha, float gridU, float weight,
                                  float vertexScale, const Vec& light, const Vec& dark, terrain::Vertex& out) noexcept
{
    const Vec d { pos[0] - c.position[0], pos[1] - c.position[1], pos[2] - c.position[2] };
    // The distance along the view direction, not the straight distance to the camera, is what the
    // perspective divide needs.
    const float depth = dot (d, c.forward);
    // Vertices nearer than 0.06 or behind the camera are refused, not clipped, and leave out
    // unwritten. The negated test also refuses a NaN depth.
    if (! (depth >= 0.06f))
        return false;
    out.x = (dot (d, c.right) * c.scale / depth + c.centreX) * vertexScale;
    out.y = (c.centreY - dot (d, c.up) * c.scale / depth) * vertexScale;
    // The reciprocal varies linearly across a triangle on screen, which the depth itself does not;
    // larger means nearer.
    out.depth = 1.0f / depth;
    // Fog: the oldest rows sink into the dark colour and lose a little coverage.
    const float q = juce::jlimit (0.0f, 1.0f, pos[2] / fogDepth);
    // m runs from 1 at the front to 0 at full fog. Halfway, q = 0.5 gives 0.875 * 0.5 = 0.4375, so
    // the light's share drops to 0.6175 of the shade and coverage to about 0.9.
    const float m = (1.0f - 0.25f * q) * (1.0f - q);
    const float mix = (0.68f * m + 0.32f) * juce::jlimit (0.0f, 1.0f, shade);
    const float a = (0.18f * m + 0.82f) * alpha;
    // The colour is premultiplied by coverage, so a vertex with alpha 0 adds nothing.
    out.red = (dark[0] + (light[0] - dark[0]) * mix) * a;
    out.green = (dark[1] + (light[1] - dark[1]) * mix) * a;
    out.blue = (dark[2] + (light[2] - dark[2]) * mix) * a;
    out.alpha = a;
    out.gridU = gridU;
    out.lineWeight = (0.7f * m + 0.12f) * weight;
    return true;
}

// Builds the height grid first, then shades and batches it in parallel, then adds the skirts on
// the calling thread. Returns the number of triangles handed to the raster, or 0 when there are
// fewer than two columns or no camera or live row.
int ScenePainter::addTerrainMesh (const MeshInput& in, terrain::Raster& raster)
{
    const auto* history = in.history;
    const int rc = history != nullptr ? history->terrainRowCount : 0;
    int n = in.liveLength;
    // The grid has one column count for all rows, so it takes the shorter of the live row and the
    // recorded length.
    if (rc > 0)
        n = std::min (n, (int) history->terrainRowLength);
    n = std::min (n, TerrainHistory::rowColumns);
    if (n <= 1 || in.camera == nullptr || in.live == nullptr)
        return 0;
    const auto& cam = *in.camera;
    // The live row and rc history rows, with one interpolated row between neighbours: rc = 3 gives
    // 7 mesh rows. Even indices are real rows, odd ones lie halfway.
    const int M = 2 * rc + 1;
    const float progress = rc > 0 ? history->terrainProgress : 0.0f;
    auto source = [&] (int k) -> const float* { return k <= 0 ? in.live->data() : history->historyRow (k).data(); };
    // History rows slide back as progress grows. Row 1 at progress 1 lies at 0.0234, just where
    // row 2 lies at progress 0, so nothing jumps when a new row shifts the ages by one.
    auto rowDepth = [&] (int k) { return k <= 0 ? 0.0f : ((float) (k - 1) + progress) * rowSpacing; };

    meshHeights.resize ((size_t) (M * n));
    meshDepth.resize ((size_t) M);
    meshVertices.resize ((size_t) (M * n));
    meshValid.resize ((size_t) (M * n));
    std::vector<float> meshU ((size_t) M);
    auto H = [&] (int I, int J) -> float& { return meshHeights[(size_t) (I * n + J)]; };

    for (int I = 0; I < M; ++I)
    {
        const int K = I / 2;
        const float t = (I & 1) != 0 ? 0.5f : 0.0f;
        // Mesh row 3 has K = 1 and t = 0.5, so it lies midway between history rows 1 and 2. The
        // last mesh row is even and has no next row to lean towards.
        meshDepth[(size_t) I] = K < rc ? rowDepth (K) + t * (rowDepth (K + 1) - rowDepth (K)) : rowDepth (K);
        meshU[(size_t) I] = (float) K + t;
        // Indices beyond the ends repeat an end row: source gives the live row for -1, and
        // historyRow clamps ages past the oldest.
        const float* p0 = source (K - 1);
        const float* p1 = source (K);
        const float* p2 = source (K + 1);
        const float* p3 = source (K + 2);
        for (int J = 0; J < n; ++J)
        {
            const float P0 = p0[J], P1 = p1[J], P2 = p2[J], P3 = p3[J];
            // A Catmull-Rom spline through P1 and P2. At t = 0 it gives P1 exactly; at t = 0.5 it
            // is (9 * (P1 + P2) - P0 - P3) / 16.
            const float v = 0.5f * ((2 * P0 - 5 * P1 + 4 * P2 - P3) * t * t + (P2 - P0) * t + 2 * P1
                                    + (3 * P1 - P0 - 3 * P2 + P3) * t * t * t);
            // The spline can overshoot: 0, 1, 1, 0 gives 18 / 16 = 1.125 at the midpoint, which is
            // cut to 1.
            H (I, J) = juce::jlimit (0.0f, 1.0f, v);
        }
    }

    const float Hp = 0.9f * in.sceneHeight;
    // The divisor is fixed and doesn't follow n, so a row that stops early ends short of the right
    // side instead of being stretched.
    auto xOf = [] (int J) { return (float) J * 2.0f / 199.0f - 1.0f; };
    int offered = 0;
    auto offer = [&] (const terrain::Vertex& a, const terrain::Vertex& b, const terrain::Vertex& c)
    {
        raster.addTriangle (a, b, c);
        ++offered;
    };

    // The vertices and the quads' triangles in parts of rows on the raster's pool, in one
    // hand-over: each part shades the vertex rows of its quads and its own copy of the row
    // after its last (the next part's first), so no part waits for another; the batches go
    // to the raster in row order, so the frame holds the triangles one loop would have
    // offered.
    const int parts = std::clamp (raster.poolThreads() + 1, 1, std::max (1, M - 1));
    // Neighbouring parts share their bounds, so there are no gaps or overlaps: 10 strips in 4
    // parts give 0-2, 2-5, 5-7 and 7-10, ends excluded.
    auto rowsOfPart = [parts] (int part, int rows) { return std::make_pair (rows * part / parts, rows * (part + 1) / parts); };
    // Reads only the heights, depths and row coordinates finished above and writes only to out, so
    // parts can call it at the same time. The flag is a char because each part writes its own
    // bytes of the shared array.
    auto shadeVertex = [&] (int I, int J, terrain::Vertex& out) -> char
    {
        const float h = H (I, J);
        const int Jn = std::min (J + 1, n - 1), Jp = std::max (J - 1, 0);
        // A central difference, one-sided at the edge columns. With at least two columns the
        // divisor can't be zero.
        const float sx = (H (I, Jn) - H (I, Jp)) * Hp / (xOf (Jn) - xOf (Jp));
        // Two mesh rows are one real row, so the slope spans the real neighbours on both sides
        // where they exist.
        const int In = std::min (I + 2, M - 1), Ip = std::max (I - 2, 0);
        // At progress 0 the live row and history row 1 share depth 0, and a lone row has no
        // neighbour at all; the floor keeps the division finite.
        const float dz = std::max (meshDepth[(size_t) In] - meshDepth[(size_t) Ip], 1.0e-4f);
        const float sz = (H (In, J) - H (Ip, J)) * Hp / dz;
        const Vec N = normalised ({ -sx, 1.0f, -sz });
        const Vec pos { xOf (J), h * Hp, meshDepth[(size_t) I] };
        const Vec V = normalised ({ cam.position[0] - pos[0], cam.position[1] - pos[1], cam.position[2] - pos[2] }, 1.0e-4f);
        const float diffuse = std::max (dot (N, lightDirection), 0.0f);
        const Vec half = normalised ({ V[0] + lightDirection[0], V[1] + lightDirection[1], V[2] + lightDirection[2] });
        const float specular = std::pow (std::max (dot (N, half), 0.0f), 26.0f);
        const float shade = (0.7f * h + 0.3f) * diffuse * 0.5f + 0.05f + (0.75f * h + 0.25f) * 0.55f * specular + 0.32f * h * h;
        // Heights below 0.03 fade out, so 0.015 is half covered and silence leaves no flat sheet
        // on the floor.
        const float alpha = juce::jlimit (0.0f, 1.0f, h / 0.03f);
        // Grid lines fade on steep flanks.
        const float cSteep = Hp * std::max (std::abs (h - H (I, Jn)), std::abs (h - H (I, Jp))) / (2.0f / 199.0f) / 3.0f;
        const float weight = (0.75f * h + 0.55f) * N[1] * N[1] / (1.0f + cSteep * cSteep);
        return terrainVertex (cam, pos, shade, alpha, meshU[(size_t) I], weight, in.vertexScale, in.light, in.dark, out) ? 1 : 0;
    };

    seamVertices.resize ((size_t) (parts * n));
    seamValid.resize ((size_t) (parts * n));
    partOffered.assign ((size_t) parts, 0);
    // The list of batches only grows, so a later frame with fewer parts keeps the existing ones
    // for reuse.
    if (meshBatches.size() < (size_t) parts)
        meshBatches.resize ((size_t) parts);
    // The tasks capture locals by reference and their results are read right after, so this relies
    // on runTasks returning only when all parts are done.
    raster.runTasks (parts, [&] (int part)
    {
        const auto [first, end] = rowsOfPart (part, M - 1);
        const bool lastPart = part == parts - 1;
        // The last part also shades the final vertex row, which starts no quads and so belongs to
        // no other part.
        for (int I = first; I < end + (lastPart ? 1 : 0); ++I)
            for (int J = 0; J < n; ++J)
            {
                const auto idx = (size_t) (I * n + J);
                meshValid[idx] = shadeVertex (I, J, meshVertices[idx]);
            }
        const terrain::Vertex* seam = meshVertices.data() + (size_t) (end * n);
        const char* seamOk = meshValid.data() + (size_t) (end * n);
        // The row at end is written by the next part, perhaps at this moment, so this part shades
        // its own copy instead of reading it.
        if (! lastPart)
        {
            seam = seamVertices.data() + (size_t) (part * n);
            seamOk = seamValid.data() + (size_t) (part * n);
            for (int J = 0; J < n; ++J)
                seamValid[(size_t) (part * n + J)] = shadeVertex (end, J, seamVertices[(size_t) (part * n + J)]);
        }

        auto& batch = meshBatches[(size_t) part];
        batch.begin (raster);
        int count = 0;
        for (int r = first; r < end; ++r)
        {
            const terrain::Vertex* row = meshVertices.data() + (size_t) (r * n);
            const char* rowOk = meshValid.data() + (size_t) (r * n);
            const terrain::Vertex* next = r + 1 == end ? seam : row + n;
            const char* nextOk = r + 1 == end ? seamOk : rowOk + n;
            for (int c = 0; c + 1 < n; ++c)
            {
                // One refused corner drops the whole quad, as its vertex holds no usable position.
                if (! (rowOk[c] && rowOk[c + 1] && nextOk[c] && nextOk[c + 1]))
                    continue;
                if (row[c].alpha + row[c + 1].alpha + next[c].alpha + next[c + 1].alpha < 0.004f)
                    continue;
                // Both triangles share the diagonal from row[c] to next[c + 1], so they fill the
                // quad without a gap.
                batch.addTriangle (row[c], row[c + 1], next[c + 1]);
                batch.addTriangle (row[c], next[c + 1], next[c]);
                count += 2;
            }
        }
        partOffered[(size_t) part] = count;
    });
    for (int part = 0; part < parts; ++part)
    {
        raster.addTriangles (meshBatches[(size_t) part]);
        offered += partOffered[(size_t) part];
    }


    // Skirts close the sides down to the floor.
    auto skirt = [&] (int count, float base, auto&& pointOf)
    {
        terrain::Vertex top[2], bottom[2];
        bool valid[2] {};
        for (int i = 0; i < count; ++i)
        {
            Vec pos;
            float h = 0.0f;
            pointOf (i, pos, h);
            const float a = juce::jlimit (0.0f, 1.0f, h / 0.03f);
            const int s = i & 1;
            const bool t = terrainVertex (cam, pos, base + 0.18f * h, a * 0.92f, 0.0f, 0.0f, in.vertexScale, in.light, in.dark, top[s]);
            const bool b = terrainVertex (cam, { pos[0], 0.0f, pos[2] }, 0.0f, a * 0.85f, 0.0f, 0.0f, in.vertexScale, in.light, in.dark, bottom[s]);
            valid[s] = t && b;
            if (i == 0)
                continue;
            const int p = s ^ 1;
            if (! (valid[0] && valid[1]))
                continue;
            if (top[p].alpha + top[s].alpha + bottom[p].alpha + bottom[s].alpha < 0.004f)
                continue;
            offer (top[p], top[s], bottom[s]);
            offer (top[p], bottom[s], bottom[p]);
        }
    };
    // The front wall gets the highest base shade and the left one the next, in keeping with a
    // light from the front left; the back and right walls stay at 0.03.
    skirt (n, 0.0816f + 0.05f, [&] (int J, Vec& pos, float& h) { h = H (0, J); pos = { xOf (J), h * Hp, meshDepth[0] }; });
    // Without history the mesh is a single row with no quads, so the front wall alone is drawn.
    if (rc > 0)
    {
        skirt (n, 0.03f, [&] (int J, Vec& pos, float& h) { h = H (M - 1, J); pos = { xOf (J), h * Hp, meshDepth[(size_t) (M - 1)] }; });
        skirt (M, 0.0804f, [&] (int I, Vec& pos, float& h) { h = H (I, 0); pos = { -1.0f, h * Hp, meshDepth[(size_t) I] }; });
        skirt (M, 0.03f, [&] (int I, Vec& pos, float& h) { h = H (I, n - 1); pos = { xOf (n - 1), h * Hp, meshDepth[(size_t) I] }; });
    }
    return offered;
}

// Offers the frame's triangles and starts the rendering; drawTerrain collects the result. Until
// its finishRender returns, terrainImage belongs to the raster.
void ScenePainter::startTerrain (juce::Graphics& g, const Camera3D& c, float A)
{
    auto& model = display.model();
    const auto& history = display.terrain();
    const float W = (float) model.getWidth(), Hd = (float) model.getHeight();
    const auto colour = juce::Colour (model.analyzerColour());

    // The mesh through the rasteriser, at the physical pixel scale.
    const float s = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    terrainPixelScale = s;
    // Low-density screens get two samples per pixel in both directions; from a scale of 1.5 one is
    // enough.
    const int supersample = s < 1.5f ? 2 : 1;
    auto& r = raster();
    r.beginFrame (std::max (1, (int) std::ceil (s * W)), std::max (1, (int) std::ceil (s * Hd)), supersample);
    const auto light = Vec { colour.getRed() / 255.0f, colour.getGreen() / 255.0f, colour.getBlue() / 255.0f };
    const auto dark = Vec { 9.0f / 255.0f, 11.0f / 255.0f, 14.0f / 255.0f };
    // Moves a channel nearly halfway to white, so grid lines stand out from the terrain: 0 becomes
    // 120 and 255 stays 255.
    auto tint = [] (juce::uint8 v) { return std::trunc (255.0f - (255.0f - (float) v) * 0.526316f) / 255.0f; };
    r.lineColour[0] = tint (colour.getRed());
    r.lineColour[1] = tint (colour.getGreen());
    r.lineColour[2] = tint (colour.getBlue());

    MeshInput in;
    in.camera = &c;
    in.sceneHeight = A;
    // Takes display units to the raster's samples: at scale 1 with double sampling, x = 100
    // becomes 200.
    in.vertexScale = (float) supersample * s;
    in.light = light;
    in.dark = dark;
    // Fills liveRow and returns how many columns are valid, so it has to run before the mesh is
    // built.
    in.liveLength = history.sampleRow (liveRow);
    in.live = &liveRow;
    in.history = &history;
    trianglesOffered = addTerrainMesh (in, r);

    r.startRender (terrainImage);
}

// Draws from the floor up: glow, terrain image, outline. It needs the camera and height given to
// startTerrain, or the outline would part from the rendered front edge.
void ScenePainter::drawTerrain (juce::Graphics& g, const Camera3D& c, float A, double nyquist)
{
    auto& model = display.model();
    const auto& analyser = display.analyser();
    const float W = (float) model.getWidth();
    const float p = std::max (PlotArea::width (W), 1.0f);
    const auto colour = juce::Colour (model.analyzerColour());
    const bool silent = analyser.laneSilent[0];

    // Front outline samples of the live spectrum.
    juce::Path outline;
    int samples = 0;
    if (! silent)
        for (int l = 0; l < 220; ++l)
        {
            const float x = (float) l * p / 219.0f + PlotArea::leftEdge;
            const float f = model.xToFrequency (x);
            // The first sample is kept whatever the Nyquist frequency is; the line then ends where
            // the spectrum does.
            if (l > 0 && f >= nyquist)
                break;
            const float h = TerrainHistory::terrainHeight (f, analyser.spectrumAt (analyser.levelDb[0].data(), x, nyquist)) * 0.9f * A;
            // The plot's x maps to -1..1 at depth 0, and the height uses the mesh's factor of 0.9
            // * A, so the line follows the live row.
            const auto pt = SceneCamera::project (c, (x - PlotArea::leftEdge) / p * 2.0f - 1.0f, h, 0.0f);
            if (samples++ == 0)
                outline.startNewSubPath (pt);
            else
                outline.lineTo (pt);
        }

    // Floor glow.
    {
        const juce::Point<float> corners[] { SceneCamera::project (c, -1, 0, 0), SceneCamera::project (c, 1, 0, 0),
                                             SceneCamera::project (c, 1, 0, 0.9f), SceneCamera::project (c, -1, 0, 0.9f) };
        const float y0 = SceneCamera::project (c, 0, 0, 0).y, y1 = SceneCamera::project (c, 0, 0, 0.9f).y;
        // Seen edge-on, the floor's front and back can share one y; moving the end by 1 px keeps
        // the gradient from having zero length.
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.07f), 0.0f, y0, colour.withAlpha (0.0f), 0.0f, y1 != y0 ? y1 : y0 + 1.0f, false));
        g.setOpacity (1.0f);
        const float key[] { corners[0].x, corners[0].y, corners[1].x, corners[1].y, corners[2].x, corners[2].y, corners[3].x, corners[3].y };
        glowFills.begin();
        glowFills.fill (g, key, 8, [&] (juce::Path& floor)
        {
            floor.startNewSubPath (corners[0]);
            floor.lineTo (corners[1]);
            floor.lineTo (corners[2]);
            floor.lineTo (corners[3]);
            floor.closeSubPath();
        });
    }

    // The terrain the pool has been rendering since startTerrain.
    const float s = terrainPixelScale;
    // Must come before terrainImage is read. It returns the area written, and an empty one skips
    // the drawing.
    terrainWritten = raster().finishRender();
    if (! terrainWritten.isEmpty())
    {
        terrainDrawn = true;
        g.saveState();
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.setOpacity (1.0f);
        // The clipped image has its own origin, so the area's position is added back in display
        // units: x = 100 at scale 2 lands at 50.
        g.drawImageTransformed (terrainImage.getClippedImage (terrainWritten),
                                juce::AffineTransform::scale (1.0f / s).translated ((float) terrainWritten.getX() / s, (float) terrainWritten.getY() / s));
        g.restoreState();
    }

    // A single sample makes no line. The wide faint stroke goes first, as a glow under the narrow
    // bright one.
    if (! silent && samples > 1)
    {
        outlineDrawn = true;
        g.setColour (colour.withAlpha (0.16f));
        g.strokePath (outline, curveStroke (5.0f));
        g.setColour (lighten (colour, 0.588235f).withAlpha (0.97f));
        g.strokePath (outline, curveStroke (1.9f));
    }
}
