// The 3D view's frame: scene box and grid, the analyser terrain through the rasteriser
// with its floor glow and front outline, curtains, summed response, nodes and labels,
// and the camera buttons and depth hint drawn over the display.

#include "editor/eq_display/ScenePainter.h"

#include "editor/eq_display/EqDisplay.h"
#include "editor/look/UiFont.h"
#include "processor/TAVIAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
    using Vec = std::array<float, 3>;
    float dot (const Vec& a, const Vec& b) noexcept { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    Vec normalised (Vec v, float floorLength = 1.0e-12f) noexcept
    {
        const float l = std::max (std::sqrt (dot (v, v)), floorLength);
        return { v[0] / l, v[1] / l, v[2] / l };
    }

    constexpr Vec lightDirection { -0.42f, 0.8f, -0.43f };
    constexpr float rowSpacing = 0.0234f, fogDepth = 0.702f;

    /** Moves a colour towards white: each channel c becomes trunc(255 - (255 - c) k). */
    juce::Colour lighten (juce::Colour c, float k) noexcept
    {
        auto ch = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * k); };
        return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
    }

    juce::Colour white (float a) { return juce::Colours::white.withAlpha (a); }
    juce::Colour black (float a) { return juce::Colours::black.withAlpha (a); }

    const juce::PathStrokeType curveStroke (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded);
    }
}

ScenePainter::ScenePainter (EqDisplay& d) : display (d) {}
ScenePainter::~ScenePainter() = default;

terrain::Raster& ScenePainter::raster()
{
    if (rasterPart == nullptr)
        rasterPart = std::make_unique<terrain::Raster>();
    return *rasterPart;
}

void ScenePainter::trace (const juce::String& what) const
{
    if (sceneTrace != nullptr)
        sceneTrace->push_back (what);
}

float ScenePainter::gainStep (float r) noexcept
{
    return r <= 6.5f ? 2.0f : r <= 12.5f ? 3.0f : 6.0f;
}

void ScenePainter::drawSceneLine (juce::Graphics& g, const Camera3D& c, float ax, float ay, float az, float bx, float by, float bz,
                                  float thickness) const
{
    const auto a = SceneCamera::project (c, ax, ay, az), b = SceneCamera::project (c, bx, by, bz);
    g.drawLine (a.x, a.y, b.x, b.y, thickness);
}

// --- The frame --------------------------------------------------------------------------------

void ScenePainter::drawTerrain3D (juce::Graphics& g)
{
    auto& model = display.model();
    captureCurveSnapshot (display);
    const auto cam = display.camera().build();
    const float A = display.camera().sceneHeight();
    const double nyquist = model.sampleRate() * 0.5;
    const bool bypassed = model.bypassed();

    trianglesOffered = 0;
    outlineDrawn = terrainDrawn = false;
    terrainWritten = {};

    drawGridAndBox (g, cam, A);
    if (display.analyser().analyzerOn)
        drawTerrain (g, cam, A, nyquist);
    drawCurtainsAndNodes (g, cam, A, bypassed);
    drawLabels (g, cam, A);
}

void ScenePainter::drawGridAndBox (juce::Graphics& g, const Camera3D& c, float A) const
{
    const auto& cam = display.camera();
    const float r = std::max (display.model().dbRange, 1.0f);
    // The walls fade out as the camera looks down.
    const float aS = juce::jlimit (0.0f, 1.0f, (1.25f - cam.pitch) / 0.4f);

    for (float f : { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f })
    {
        const float x = cam.frequencyToSceneX (f);
        const float a = (f == 100.0f || f == 1000.0f || f == 10000.0f) ? 0.1f : 0.055f;
        g.setColour (white (a));
        drawSceneLine (g, c, x, 0, 0, x, 0, 0.9f, 1.0f);
        if (aS > 0.0f)
        {
            g.setColour (white (a * aS));
            drawSceneLine (g, c, x, 0, 0.9f, x, A, 0.9f, 1.0f);
        }
    }

    if (aS > 0.0f)
    {
        trace ("gainGrid");
        const float step = gainStep (r);
        for (float v = -std::floor (r / step) * step; v <= r + 0.01f; v += step)
        {
            g.setColour (white ((std::abs (v) < 0.01f ? 0.16f : 0.055f) * aS));
            const float y = cam.gainToSceneHeight (v);
            drawSceneLine (g, c, -1, y, 0.9f, 1, y, 0.9f, 1.0f);
            drawSceneLine (g, c, -1, y, 0, -1, y, 0.9f, 1.0f);
            drawSceneLine (g, c, 1, y, 0, 1, y, 0.9f, 1.0f);
        }
    }

    g.setColour (white (0.05f));
    for (float z : { 0.225f, 0.45f, 0.675f })
        drawSceneLine (g, c, -1, 0, z, 1, 0, z, 1.0f);
    g.setColour (white (0.14f));
    drawSceneLine (g, c, -1, 0, 0, 1, 0, 0, 1.0f);
    drawSceneLine (g, c, -1, 0, 0.9f, 1, 0, 0.9f, 1.0f);
    drawSceneLine (g, c, -1, 0, 0, -1, 0, 0.9f, 1.0f);
    drawSceneLine (g, c, 1, 0, 0, 1, 0, 0.9f, 1.0f);
    if (aS > 0.0f)
    {
        trace ("walls");
        g.setColour (white (0.14f * aS));
        drawSceneLine (g, c, -1, A, 0.9f, 1, A, 0.9f, 1.0f);
        drawSceneLine (g, c, -1, 0, 0.9f, -1, A, 0.9f, 1.0f);
        drawSceneLine (g, c, 1, 0, 0.9f, 1, A, 0.9f, 1.0f);
        drawSceneLine (g, c, -1, A, 0, -1, A, 0.9f, 1.0f);
        drawSceneLine (g, c, 1, A, 0, 1, A, 0.9f, 1.0f);
        drawSceneLine (g, c, -1, 0, 0, -1, A, 0, 1.0f);
        drawSceneLine (g, c, 1, 0, 0, 1, A, 0, 1.0f);
    }
}

// --- Terrain ----------------------------------------------------------------------------------

bool ScenePainter::terrainVertex (const Camera3D& c, const Vec& pos, float shade, float alpha, float gridU, float weight,
                                  float vertexScale, const Vec& light, const Vec& dark, terrain::Vertex& out) noexcept
{
    const Vec d { pos[0] - c.position[0], pos[1] - c.position[1], pos[2] - c.position[2] };
    const float depth = dot (d, c.forward);
    if (! (depth >= 0.06f))
        return false;
    out.x = (dot (d, c.right) * c.scale / depth + c.centreX) * vertexScale;
    out.y = (c.centreY - dot (d, c.up) * c.scale / depth) * vertexScale;
    out.depth = 1.0f / depth;
    // Fog: the oldest rows sink into the dark colour and lose a little coverage.
    const float q = juce::jlimit (0.0f, 1.0f, pos[2] / fogDepth);
    const float m = (1.0f - 0.25f * q) * (1.0f - q);
    const float mix = (0.68f * m + 0.32f) * juce::jlimit (0.0f, 1.0f, shade);
    const float a = (0.18f * m + 0.82f) * alpha;
    out.red = (dark[0] + (light[0] - dark[0]) * mix) * a;
    out.green = (dark[1] + (light[1] - dark[1]) * mix) * a;
    out.blue = (dark[2] + (light[2] - dark[2]) * mix) * a;
    out.alpha = a;
    out.gridU = gridU;
    out.lineWeight = (0.7f * m + 0.12f) * weight;
    return true;
}

int ScenePainter::addTerrainMesh (const MeshInput& in, terrain::Raster& raster)
{
    const auto* history = in.history;
    const int rc = history != nullptr ? history->terrainRowCount : 0;
    int n = in.liveLength;
    if (rc > 0)
        n = std::min (n, (int) history->terrainRowLength);
    n = std::min (n, TerrainHistory::rowColumns);
    if (n <= 1 || in.camera == nullptr || in.live == nullptr)
        return 0;
    const auto& cam = *in.camera;
    const int M = 2 * rc + 1;
    const float progress = rc > 0 ? history->terrainProgress : 0.0f;
    auto source = [&] (int k) -> const float* { return k <= 0 ? in.live->data() : history->historyRow (k).data(); };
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
        meshDepth[(size_t) I] = K < rc ? rowDepth (K) + t * (rowDepth (K + 1) - rowDepth (K)) : rowDepth (K);
        meshU[(size_t) I] = (float) K + t;
        const float* p0 = source (K - 1);
        const float* p1 = source (K);
        const float* p2 = source (K + 1);
        const float* p3 = source (K + 2);
        for (int J = 0; J < n; ++J)
        {
            const float P0 = p0[J], P1 = p1[J], P2 = p2[J], P3 = p3[J];
            const float v = 0.5f * ((2 * P0 - 5 * P1 + 4 * P2 - P3) * t * t + (P2 - P0) * t + 2 * P1
                                    + (3 * P1 - P0 - 3 * P2 + P3) * t * t * t);
            H (I, J) = juce::jlimit (0.0f, 1.0f, v);
        }
    }

    const float Hp = 0.9f * in.sceneHeight;
    auto xOf = [] (int J) { return (float) J * 2.0f / 199.0f - 1.0f; };
    int offered = 0;
    auto offer = [&] (const terrain::Vertex& a, const terrain::Vertex& b, const terrain::Vertex& c)
    {
        raster.addTriangle (a, b, c);
        ++offered;
    };

    for (int I = 0; I < M; ++I)
        for (int J = 0; J < n; ++J)
        {
            const float h = H (I, J);
            const int Jn = std::min (J + 1, n - 1), Jp = std::max (J - 1, 0);
            const float sx = (H (I, Jn) - H (I, Jp)) * Hp / (xOf (Jn) - xOf (Jp));
            const int In = std::min (I + 2, M - 1), Ip = std::max (I - 2, 0);
            const float dz = std::max (meshDepth[(size_t) In] - meshDepth[(size_t) Ip], 1.0e-4f);
            const float sz = (H (In, J) - H (Ip, J)) * Hp / dz;
            const Vec N = normalised ({ -sx, 1.0f, -sz });
            const Vec pos { xOf (J), h * Hp, meshDepth[(size_t) I] };
            const Vec V = normalised ({ cam.position[0] - pos[0], cam.position[1] - pos[1], cam.position[2] - pos[2] }, 1.0e-4f);
            const float diffuse = std::max (dot (N, lightDirection), 0.0f);
            const Vec half = normalised ({ V[0] + lightDirection[0], V[1] + lightDirection[1], V[2] + lightDirection[2] });
            const float specular = std::pow (std::max (dot (N, half), 0.0f), 26.0f);
            const float shade = (0.7f * h + 0.3f) * diffuse * 0.5f + 0.05f + (0.75f * h + 0.25f) * 0.55f * specular + 0.32f * h * h;
            const float alpha = juce::jlimit (0.0f, 1.0f, h / 0.03f);
            // Grid lines fade on steep flanks.
            const float cSteep = Hp * std::max (std::abs (h - H (I, Jn)), std::abs (h - H (I, Jp))) / (2.0f / 199.0f) / 3.0f;
            const float weight = (0.75f * h + 0.55f) * N[1] * N[1] / (1.0f + cSteep * cSteep);
            const auto idx = (size_t) (I * n + J);
            meshValid[idx] = terrainVertex (cam, pos, shade, alpha, meshU[(size_t) I], weight, in.vertexScale, in.light, in.dark,
                                            meshVertices[idx]) ? 1 : 0;
        }

    auto at = [&] (int I, int J) -> const terrain::Vertex& { return meshVertices[(size_t) (I * n + J)]; };
    auto ok = [&] (int I, int J) { return meshValid[(size_t) (I * n + J)] != 0; };
    for (int r = 0; r + 1 < M; ++r)
        for (int c = 0; c + 1 < n; ++c)
        {
            if (! (ok (r, c) && ok (r, c + 1) && ok (r + 1, c) && ok (r + 1, c + 1)))
                continue;
            if (at (r, c).alpha + at (r, c + 1).alpha + at (r + 1, c).alpha + at (r + 1, c + 1).alpha < 0.004f)
                continue;
            offer (at (r, c), at (r, c + 1), at (r + 1, c + 1));
            offer (at (r, c), at (r + 1, c + 1), at (r + 1, c));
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
    skirt (n, 0.0816f + 0.05f, [&] (int J, Vec& pos, float& h) { h = H (0, J); pos = { xOf (J), h * Hp, meshDepth[0] }; });
    if (rc > 0)
    {
        skirt (n, 0.03f, [&] (int J, Vec& pos, float& h) { h = H (M - 1, J); pos = { xOf (J), h * Hp, meshDepth[(size_t) (M - 1)] }; });
        skirt (M, 0.0804f, [&] (int I, Vec& pos, float& h) { h = H (I, 0); pos = { -1.0f, h * Hp, meshDepth[(size_t) I] }; });
        skirt (M, 0.03f, [&] (int I, Vec& pos, float& h) { h = H (I, n - 1); pos = { xOf (n - 1), h * Hp, meshDepth[(size_t) I] }; });
    }
    return offered;
}

void ScenePainter::drawTerrain (juce::Graphics& g, const Camera3D& c, float A, double nyquist)
{
    auto& model = display.model();
    const auto& analyser = display.analyser();
    const auto& history = display.terrain();
    const float W = (float) model.getWidth(), Hd = (float) model.getHeight();
    const float p = std::max (W - 124.0f, 1.0f);
    const auto colour = juce::Colour (model.analyzerColour());
    const bool silent = analyser.laneSilent[0];

    // Front outline samples of the live spectrum.
    juce::Path outline;
    int samples = 0;
    if (! silent)
        for (int l = 0; l < 220; ++l)
        {
            const float x = (float) l * p / 219.0f + 10.0f;
            const float f = model.xToFrequency (x);
            if (l > 0 && f >= nyquist)
                break;
            const float h = TerrainHistory::terrainHeight (f, analyser.spectrumAt (analyser.levelDb[0].data(), x, nyquist)) * 0.9f * A;
            const auto pt = SceneCamera::project (c, (x - 10.0f) / p * 2.0f - 1.0f, h, 0.0f);
            if (samples++ == 0)
                outline.startNewSubPath (pt);
            else
                outline.lineTo (pt);
        }

    // Floor glow.
    {
        juce::Path floor;
        floor.startNewSubPath (SceneCamera::project (c, -1, 0, 0));
        floor.lineTo (SceneCamera::project (c, 1, 0, 0));
        floor.lineTo (SceneCamera::project (c, 1, 0, 0.9f));
        floor.lineTo (SceneCamera::project (c, -1, 0, 0.9f));
        floor.closeSubPath();
        const float y0 = SceneCamera::project (c, 0, 0, 0).y, y1 = SceneCamera::project (c, 0, 0, 0.9f).y;
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.07f), 0.0f, y0, colour.withAlpha (0.0f), 0.0f, y1 != y0 ? y1 : y0 + 1.0f, false));
        g.setOpacity (1.0f);
        g.fillPath (floor);
    }

    // The mesh through the rasteriser, at the physical pixel scale.
    const float s = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    const int supersample = s < 1.5f ? 2 : 1;
    auto& r = raster();
    r.beginFrame (std::max (1, (int) std::ceil (s * W)), std::max (1, (int) std::ceil (s * Hd)), supersample);
    const auto light = Vec { colour.getRed() / 255.0f, colour.getGreen() / 255.0f, colour.getBlue() / 255.0f };
    const auto dark = Vec { 9.0f / 255.0f, 11.0f / 255.0f, 14.0f / 255.0f };
    auto tint = [] (juce::uint8 v) { return std::trunc (255.0f - (255.0f - (float) v) * 0.526316f) / 255.0f; };
    r.lineColour[0] = tint (colour.getRed());
    r.lineColour[1] = tint (colour.getGreen());
    r.lineColour[2] = tint (colour.getBlue());

    MeshInput in;
    in.camera = &c;
    in.sceneHeight = A;
    in.vertexScale = (float) supersample * s;
    in.light = light;
    in.dark = dark;
    in.liveLength = history.sampleRow (liveRow);
    in.live = &liveRow;
    in.history = &history;
    trianglesOffered = addTerrainMesh (in, r);

    terrainWritten = r.render (terrainImage);
    if (! terrainWritten.isEmpty())
    {
        terrainDrawn = true;
        g.saveState();
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.setOpacity (1.0f);
        g.drawImageTransformed (terrainImage.getClippedImage (terrainWritten),
                                juce::AffineTransform::scale (1.0f / s).translated ((float) terrainWritten.getX() / s, (float) terrainWritten.getY() / s));
        g.restoreState();
    }

    if (! silent && samples > 1)
    {
        outlineDrawn = true;
        g.setColour (colour.withAlpha (0.16f));
        g.strokePath (outline, curveStroke (5.0f));
        g.setColour (lighten (colour, 0.588235f).withAlpha (0.97f));
        g.strokePath (outline, curveStroke (1.9f));
    }
}

// --- Curtains, sum and nodes --------------------------------------------------------------------

void ScenePainter::drawCurtainsAndNodes (juce::Graphics& g, const Camera3D& c, float /*A*/, bool bypassed)
{
    auto& model = display.model();
    const auto& cam = display.camera();
    const auto& painter = display.painter();
    const auto& freq = display.curves().columnFreq;
    const auto& input = display.input();
    constexpr int columns = BandCurveTables::columns;

    bandOrder.clear();
    for (int b = 0; b < DisplayModel::numBands; ++b)
        if (model.isUsed (b))
            bandOrder.push_back (b);
    // Deepest first, so nearer curtains and nodes paint over farther ones.
    std::stable_sort (bandOrder.begin(), bandOrder.end(), [&] (int a, int b) { return cam.bandDepth (a) > cam.bandDepth (b); });

    std::array<float, columns> sceneX {}, sum {};
    for (int k = 0; k < columns; ++k)
        sceneX[(size_t) k] = cam.frequencyToSceneX (freq[(size_t) k]);
    const float zeroHeight = cam.gainToSceneHeight (0.0f);

    for (int b : bandOrder)
    {
        if (! painter.bandCurveValid[(size_t) b])
            continue;
        trace ("curtain " + juce::String (b));
        const auto& curve = painter.bandCurves[(size_t) b];
        const float z = 0.9f * cam.bandDepth (b);
        juce::Path line, area;
        area.startNewSubPath (SceneCamera::project (c, sceneX[0], zeroHeight, z));
        for (int k = 0; k < columns; ++k)
        {
            sum[(size_t) k] += curve[(size_t) k];
            const auto pt = SceneCamera::project (c, sceneX[(size_t) k], cam.gainToSceneHeight (curve[(size_t) k]), z);
            if (k == 0)
                line.startNewSubPath (pt);
            else
                line.lineTo (pt);
            area.lineTo (pt);
        }
        area.lineTo (SceneCamera::project (c, sceneX[(size_t) columns - 1], zeroHeight, z));
        area.closeSubPath();
        const bool selected = b == model.selectedBand;
        g.setColour (juce::Colour (bandShade (b)).withAlpha (selected ? 0.16f : 0.05f));
        g.fillPath (area);
        g.setColour (black (0.5f));
        g.strokePath (line, curveStroke (selected ? 4.0f : 3.0f));
        g.setColour (juce::Colour (bandShadeDim (b)).withAlpha (selected ? 1.0f : 0.8f));
        g.strokePath (line, curveStroke (selected ? 1.8f : 1.25f));
    }

    // The summed response at the front.
    {
        juce::Path path;
        for (int k = 0; k < columns; ++k)
        {
            const auto pt = SceneCamera::project (c, sceneX[(size_t) k], cam.gainToSceneHeight (sum[(size_t) k]), 0.0f);
            if (k == 0)
                path.startNewSubPath (pt);
            else
                path.lineTo (pt);
        }
        g.setColour (white (bypassed ? 0.02f : 0.06f));
        g.strokePath (path, curveStroke (8.0f));
        g.setColour (black (bypassed ? 0.3f : 0.6f));
        g.strokePath (path, curveStroke (5.0f));
        g.setColour (white (bypassed ? 0.35f : 1.0f));
        g.strokePath (path, curveStroke (2.4f));
    }

    // Nodes with their depth and drop lines.
    for (int b : bandOrder)
    {
        const auto i = (size_t) b;
        const float depth = cam.bandDepth (b);
        const float x = cam.frequencyToSceneX (model.nodeFrequency[i]);
        const float y = cam.nodeSceneHeight (b);
        const float z = 0.9f * depth;
        const bool active = model.isOn (b) && ! model.bandLaneIsOff (b);
        const float e = (active ? 1.0f : 0.4f) * std::min (model.nodeAppear[i] * 6.0f, 1.0f);
        const auto grey = juce::Colour (bandShade (b));
        if (z > 0.001f)
        {
            g.setColour (grey.withAlpha (e * 0.5f));
            drawSceneLine (g, c, x, y, 0.0f, x, y, z, 1.2f);
        }
        g.setColour (white (e * 0.1f));
        drawSceneLine (g, c, x, y, z, x, 0.0f, z, 1.0f);

        const auto centre = SceneCamera::project (c, x, y, z);
        const float d = std::max (SceneCamera::depthOf (c, x, y, z), 0.05f);
        const float s = juce::jlimit (0.6f, 1.4f, 3.15f / d);
        const float P = s * model.nodeRadius[i];
        if (depth > 0.001f)
        {
            const float G = depth * 20.0f * s + P + 4.0f;
            g.setGradientFill (juce::ColourGradient (grey.withAlpha (e * 0.22f), centre.x, centre.y, grey.withAlpha (0.0f), centre.x + G, centre.y, true));
            g.fillEllipse (centre.x - G, centre.y - G, 2.0f * G, 2.0f * G);
        }
        g.setColour (black (e * 0.55f));
        g.fillEllipse (centre.x - P - 1.5f, centre.y - P - 1.5f, 2.0f * (P + 1.5f), 2.0f * (P + 1.5f));
        g.setColour (grey.withAlpha (e));
        g.fillEllipse (centre.x - P, centre.y - P, 2.0f * P, 2.0f * P);
        const bool selected = b == model.selectedBand;
        if (selected || model.picked[i] || b == input.hoverBand)
        {
            g.setColour (white (selected ? 0.9f : 0.45f));
            g.drawEllipse (centre.x - P - 3.0f, centre.y - P - 3.0f, 2.0f * (P + 3.0f), 2.0f * (P + 3.0f), selected ? 1.6f : 1.0f);
        }
    }
}

void ScenePainter::drawLabels (juce::Graphics& g, const Camera3D& c, float A) const
{
    const auto& cam = display.camera();
    g.setColour (white (0.42f));
    g.setFont (makeUiFont (10.5f, 0.0f, false));

    if (std::abs (cam.yaw) <= 1.0f)
    {
        static constexpr std::pair<float, const char*> labels[] { { 50.0f, "50" }, { 100.0f, "100" }, { 200.0f, "200" }, { 500.0f, "500" },
                                                                  { 1000.0f, "1k" }, { 2000.0f, "2k" }, { 5000.0f, "5k" }, { 10000.0f, "10k" } };
        for (const auto& [f, text] : labels)
        {
            const float x = cam.frequencyToSceneX (f);
            const auto lo = SceneCamera::project (c, x, 0, 0), hi = SceneCamera::project (c, x, A, 0);
            const auto& low = lo.y >= hi.y ? lo : hi;
            g.drawText (text, juce::Rectangle<float> (low.x - 20.0f, low.y + 5.0f, 40.0f, 13.0f), juce::Justification::centred, true);
        }
    }

    if (cam.pitch < 1.2f)
    {
        const float r = std::max (display.model().dbRange, 1.0f);
        const float step = gainStep (r);
        const float s = cam.yaw > 0.0f ? -1.0f : 1.0f;
        for (float v = -std::floor (r / step) * step; v <= r + 0.01f; v += step)
        {
            const float y = cam.gainToSceneHeight (v);
            const int whole = (int) std::lround (v);
            const juce::String text = v > 0.0f ? "+" + juce::String (whole) : juce::String (whole);
            trace ("gainLabel " + text);
            const auto nearAnchor = std::abs (cam.yaw) > 1.0f ? cam.edgePoint (-s, y, -s < 0.0f) : SceneCamera::project (c, -s, y, 0.0f);
            const auto farAnchor = cam.edgePoint (s, y, s < 0.0f);
            const auto& leftAnchor = -s < 0.0f ? nearAnchor : farAnchor;
            const auto& rightAnchor = -s < 0.0f ? farAnchor : nearAnchor;
            g.drawText (text, juce::Rectangle<float> (leftAnchor.x - 34.0f, leftAnchor.y - 7.0f, 28.0f, 14.0f), juce::Justification::centredRight, true);
            g.drawText (text, juce::Rectangle<float> (rightAnchor.x + 6.0f, rightAnchor.y - 7.0f, 28.0f, 14.0f), juce::Justification::centredLeft, true);
        }
    }
}

// --- Camera buttons and depth hint ------------------------------------------------------------

std::array<juce::Rectangle<float>, 4> ScenePainter::buttonAreasFor (float W, float H) noexcept
{
    const float x0 = W - 114.0f - 12.0f - 294.0f, y = H - 56.0f;
    return { juce::Rectangle<float> (x0, y, 58.0f, 22.0f), juce::Rectangle<float> (x0 + 64.0f, y, 66.0f, 22.0f),
             juce::Rectangle<float> (x0 + 136.0f, y, 72.0f, 22.0f), juce::Rectangle<float> (x0 + 214.0f, y, 80.0f, 22.0f) };
}

void ScenePainter::drawCameraPresetButtons (juce::Graphics& g)
{
    const auto& model = display.model();
    const auto& input = display.input();
    cameraButtonAreas = buttonAreasFor ((float) model.getWidth(), (float) model.getHeight());
    const auto T = lighten (juce::Colour (model.analyzerColour()), 0.740741f);
    static constexpr const char* labels[4] { "3D", "TOP", "LEFT", "RIGHT" };

    for (int i = 0; i < 4; ++i)
    {
        const auto r = cameraButtonAreas[(size_t) i];
        const bool current = buttonPresets[(size_t) i] == display.camera().preset;
        const bool hovered = input.pointerInside && r.contains (input.pointerAt);

        juce::Colour top = current ? T.withAlpha (0.36f) : white (hovered ? 0.17f : 0.09f);
        juce::Colour bottom = current ? T.withAlpha (0.1f) : white (hovered ? 0.06f : 0.02f);
        g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, 11.0f);
        if (current)
        {
            g.setColour (T.withAlpha (0.16f));
            g.drawRoundedRectangle (r.expanded (2.0f), 13.0f, 3.0f);
        }
        g.setColour (current ? T.withAlpha (0.9f) : white (hovered ? 0.36f : 0.14f));
        g.drawRoundedRectangle (r.reduced (0.5f), 11.0f, 1.0f);
        g.setColour (white (current ? 0.22f : 0.1f));
        g.drawLine (r.getX() + 8.8f, r.getY() + 1.5f, r.getRight() - 8.8f, r.getY() + 1.5f, 1.0f);

        // The icon in a 12 px cell.
        const float cx = r.getX() + 10.0f + 6.0f, cy = r.getCentreY();
        juce::Path icon;
        if (i == 0)
        {
            const float hw = 5.196f, hh = 6.0f;
            icon.startNewSubPath (cx, cy - hh);
            icon.lineTo (cx + hw, cy - hh * 0.5f);
            icon.lineTo (cx + hw, cy + hh * 0.5f);
            icon.lineTo (cx, cy + hh);
            icon.lineTo (cx - hw, cy + hh * 0.5f);
            icon.lineTo (cx - hw, cy - hh * 0.5f);
            icon.closeSubPath();
            icon.startNewSubPath (cx, cy);
            icon.lineTo (cx, cy + hh);
            icon.startNewSubPath (cx, cy);
            icon.lineTo (cx + hw, cy - hh * 0.5f);
            icon.startNewSubPath (cx, cy);
            icon.lineTo (cx - hw, cy - hh * 0.5f);
        }
        else
        {
            icon.addRoundedRectangle (cx - 5.0f, cy - 5.0f, 10.0f, 10.0f, 1.5f);
            if (i == 1)
            {
                icon.startNewSubPath (cx - 5.0f, cy);
                icon.lineTo (cx + 5.0f, cy);
                icon.startNewSubPath (cx, cy - 5.0f);
                icon.lineTo (cx, cy + 5.0f);
            }
        }
        const auto iconColour = current ? lighten (T, 0.714286f) : white (hovered ? 0.85f : 0.5f);
        g.setColour (iconColour);
        g.strokePath (icon, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        if (i >= 2)
            g.fillRect (juce::Rectangle<float> (i == 2 ? cx - 5.0f : cx + 1.0f, cy - 5.0f, 4.0f, 10.0f));

        g.setFont (makeUiFont (9.5f, 0.16f, true));
        g.setColour (current ? lighten (T, 0.645161f) : white (hovered ? 0.88f : 0.58f));
        g.drawText (labels[i], juce::Rectangle<float> (r.getX() + 25.0f, r.getY(), std::max (0.0f, r.getRight() - 13.0f - (r.getX() + 25.0f)), r.getHeight()),
                    juce::Justification::centred, true);

        if (current)
        {
            const float dx = r.getRight() - 9.0f;
            g.setColour (T.withAlpha (0.35f));
            g.fillEllipse (dx - 4.0f, cy - 4.0f, 8.0f, 8.0f);
            g.setColour (lighten (T, 0.625f));
            g.fillEllipse (dx - 2.0f, cy - 2.0f, 4.0f, 4.0f);
        }
    }
}

void ScenePainter::drawDepthHint (juce::Graphics& g)
{
    const auto& model = display.model();
    const bool active = model.altHeld3D || display.input().depthDragBand >= 0;
    const auto T = lighten (juce::Colour (model.analyzerColour()), 0.740741f);
    const auto font = makeUiFont (9.0f, 0.14f, true);
    const float wH = font.getStringWidthFloat ("HOLD"), wT = font.getStringWidthFloat ("TO ADJUST BAND DEPTH");
    const float y = (float) model.getHeight() - 56.0f;
    const float w = wH + 11.0f + 6.0f + 30.0f + 6.0f + wT + 11.0f;
    const juce::Rectangle<float> pill (22.0f, y, w, 22.0f);

    g.setColour (black (0.45f));
    g.fillRoundedRectangle (pill, 11.0f);
    g.setGradientFill (juce::ColourGradient (active ? T.withAlpha (0.3f) : white (0.08f), 0.0f, y,
                                             active ? T.withAlpha (0.08f) : white (0.02f), 0.0f, y + 22.0f, false));
    g.fillRoundedRectangle (pill, 11.0f);
    if (active)
    {
        g.setColour (T.withAlpha (0.16f));
        g.drawRoundedRectangle (juce::Rectangle<float> (20.0f, y - 2.0f, w + 4.0f, 26.0f), 13.0f, 3.0f);
    }
    g.setColour (active ? T.withAlpha (0.85f) : white (0.13f));
    g.drawRoundedRectangle (juce::Rectangle<float> (22.5f, y + 0.5f, w - 1.0f, 21.0f), 11.0f, 1.0f);
    g.setColour (white (active ? 0.22f : 0.1f));
    g.drawLine (30.8f, y + 1.5f, 22.0f + w - 8.8f, y + 1.5f, 1.0f);

    const auto text = active ? lighten (T, 0.645161f) : white (0.58f);
    g.setFont (font);
    g.setColour (text);
    g.drawText ("HOLD", juce::Rectangle<float> (33.0f, y, wH + 1.0f, 22.0f), juce::Justification::centredLeft, false);

    const float kx = wH + 6.0f + 33.0f;
    g.setColour (active ? T.withAlpha (0.55f) : white (0.16f));
    g.fillRoundedRectangle (juce::Rectangle<float> (kx, y + 4.0f, 30.0f, 14.0f), 3.0f);
    g.setColour (active ? lighten (T, 0.666667f).withAlpha (0.9f) : white (0.38f));
    g.drawRoundedRectangle (juce::Rectangle<float> (kx + 0.5f, y + 4.5f, 29.0f, 13.0f), 3.0f, 1.0f);
    g.setColour (white (active ? 0.35f : 0.14f));
    g.drawLine (kx + 3.0f, y + 16.5f, kx + 27.0f, y + 16.5f, 1.0f);
    g.setFont (makeUiFont (8.0f, 0.12f, true));
    g.setColour (white (active ? 1.0f : 0.85f));
    g.drawText ("ALT", juce::Rectangle<float> (kx, y + 3.5f, 30.0f, 14.0f), juce::Justification::centred, false);

    g.setFont (font);
    g.setColour (text);
    g.drawText ("TO ADJUST BAND DEPTH", juce::Rectangle<float> (kx + 36.0f, y, wT + 1.0f, 22.0f), juce::Justification::centredLeft, false);
}
