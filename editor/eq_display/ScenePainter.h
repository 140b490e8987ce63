#pragma once

#include <juce_graphics/juce_graphics.h>

#include "editor/eq_display/SceneCamera.h"
#include "editor/eq_display/TerrainHistory.h"
#include "editor/eq_display/terrain/Raster.h"
#include "editor/look/KeptCoverage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct DisplayContext;

/** The 3D view's frame: the scene box with its frequency and gain grid, the analyser
    terrain (the live spectrum in front, its history receding, lit and fogged, rendered
    by the software rasteriser and drawn 1:1 on physical pixels), its floor glow and
    bright front outline, the band curtains deepest first, the summed response, the nodes
    with their depth and drop lines, the labels; and over the display the row of camera
    buttons and the hint about band depth. Message thread. */
class ScenePainter
{
public:
    explicit ScenePainter (DisplayContext&);
    ~ScenePainter();

    /** Starts the frame's terrain (its mesh built and handed to the pool) so the pool
        renders while the display draws its backdrop; drawTerrain3D then goes on from
        there (it starts the terrain itself when this was not called). */
    void startFrame (juce::Graphics&);
    void drawTerrain3D (juce::Graphics&);
    void drawCameraPresetButtons (juce::Graphics&);
    void drawDepthHint (juce::Graphics&);

    /** The camera buttons' rectangles as last drawn (presets 0, 1, 3, 4 in order). */
    std::array<juce::Rectangle<float>, 4> cameraButtonAreas {};
    static constexpr std::array<int, 4> buttonPresets { CameraPreset::perspective, CameraPreset::top, CameraPreset::left,
                                                        CameraPreset::right };
    /** Lays the buttons out for a display size (what drawCameraPresetButtons stores). */
    static std::array<juce::Rectangle<float>, 4> buttonAreasFor (float width, float height) noexcept;

    /** The rasteriser, made at the first 3D frame (its pool starts with it). */
    terrain::Raster& raster();
    bool hasRaster() const noexcept { return rasterPart != nullptr; }
    /** Makes the rasteriser anew with a pool of that many threads (benchmarks). */
    void useRasterThreads (int threads) { rasterPart = std::make_unique<terrain::Raster> (threads); }

    // --- The terrain mesh ----------------------------------------------------------------
    /** What one frame's mesh is built from. */
    struct MeshInput
    {
        const Camera3D* camera = nullptr;
        float sceneHeight = 1.0f;
        float vertexScale = 1.0f;                 // scene screen pixels to buffer pixels
        std::array<float, 3> light {}, dark {};  // 0..1
        const TerrainHistory::Row* live = nullptr;
        int liveLength = 0;
        const TerrainHistory* history = nullptr;
    };
    /** Builds the mesh and its skirts and offers their triangles to the raster; returns
        how many it offered. */
    int addTerrainMesh (const MeshInput&, terrain::Raster&);

    /** One terrain vertex: projection, fog and the premultiplied colour; false when it
        lies behind or too near the camera (depth below 0.06). */
    static bool terrainVertex (const Camera3D&, const std::array<float, 3>& position, float shade, float alpha, float gridU,
                               float weight, float vertexScale, const std::array<float, 3>& light,
                               const std::array<float, 3>& dark, terrain::Vertex& out) noexcept;

    // --- What the last frame did (tests) ------------------------------------------------
    int trianglesOffered = 0;
    bool outlineDrawn = false, terrainDrawn = false;
    juce::Rectangle<int> terrainWritten;
    /** When set, the frame names the parts it draws, in order ("walls", "gainGrid",
        "curtain 3", "gainLabel +6", ...). */
    std::vector<juce::String>* sceneTrace = nullptr;
    /** How many outlines the frames so far made anew rather than kept (tests). */
    int outlinesRemade() const noexcept { return curvesRemade + boxFills.remade + glowFills.remade + nodeFills.remade; }

private:
    void trace (const juce::String&) const;
    void drawSceneLine (juce::Graphics&, keptcoverage::KeptFills&, const Camera3D&, float ax, float ay, float az, float bx, float by, float bz, float thickness);
    void drawGridAndBox (juce::Graphics&, const Camera3D&, float A);
    /** Builds the terrain mesh and starts its render on the pool. */
    void startTerrain (juce::Graphics&, const Camera3D&, float A);
    /** The floor glow, the rendered terrain (once the pool is done) and the front outline. */
    void drawTerrain (juce::Graphics&, const Camera3D&, float A, double nyquist);
    /** The curtains' order, areas and stroke outlines and the sum's outlines, drawn by
        drawCurtainsAndNodes (nothing is drawn here). */
    void prepareCurtains (juce::Graphics&, const Camera3D&);
    void drawCurtainsAndNodes (juce::Graphics&, const Camera3D&, float A, bool bypassed);
    void drawLabels (juce::Graphics&, const Camera3D&, float A) const;
    /** The gain grid's step and values for the display range. */
    static float gainStep (float range) noexcept;

    DisplayContext& display;
    std::unique_ptr<terrain::Raster> rasterPart;
    juce::Image terrainImage;
    float terrainPixelScale = 1.0f;           // physical pixels per editor pixel of the frame being rendered
    bool terrainStarted = false;              // startFrame started the terrain of paint number startedPaint
    std::int32_t startedPaint = 0;
    TerrainHistory::Row liveRow {};
    std::vector<float> meshHeights, meshDepth;
    std::vector<terrain::Vertex> meshVertices;
    std::vector<char> meshValid;
    std::vector<terrain::Vertex> seamVertices;  // each mesh part's copy of the row after its last
    std::vector<char> seamValid;
    std::vector<int> partOffered;
    std::vector<terrain::TriangleBatch> meshBatches;   // the mesh's parts, kept for their storage
    std::vector<int> bandOrder;
    /** Outlines and their coverage, kept while the projected curve they were made from,
        the selection and the device transform stay (a frame where only the spectrum
        moved fills them again without remaking them). */
    struct KeptCurve
    {
        std::vector<juce::Point<float>> from;
        bool selected = false;
        float accuracy = 0.0f;
        juce::AffineTransform transform;
        bool made = false;
    };
    struct CurtainPaths
    {
        int band = 0;
        bool selected = false;
        juce::Path area, shadow, line;
        keptcoverage::Coverage areaCoverage, shadowCoverage, lineCoverage;
        KeptCurve madeFrom;
    };
    std::vector<CurtainPaths> curtains;     // kept between frames
    size_t curtainCount = 0;
    std::array<juce::Path, 3> sumOutlines;  // glow, shadow and line
    std::array<keptcoverage::Coverage, 3> sumCoverage;
    KeptCurve sumMadeFrom;
    int curvesRemade = 0;
    /** Whether a kept curve still matches, and if not, records what it is now made from. */
    static bool keepCurve (KeptCurve&, const std::vector<juce::Point<float>>& from, bool selected, float accuracy,
                           const juce::AffineTransform&);
    /** Fills a kept outline from its coverage when the device transform is the one it was
        made for, else as fillPath. */
    static void fillKept (juce::Graphics&, const keptcoverage::Coverage&, const juce::AffineTransform& madeFor, const juce::Path&);
    // The box and grid lines, floor glow and nodes, in the order drawn: each frame goes
    // through them in that order, and a shape that stayed is filled from its kept coverage.
    keptcoverage::KeptFills boxFills, glowFills, nodeFills;
    std::vector<juce::Point<float>> curvePoints, thinPoints;   // a curve's projected columns, and those drawn
};
