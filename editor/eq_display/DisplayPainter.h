#pragma once

#include <juce_graphics/juce_graphics.h>

#include "editor/eq_display/BandCurves.h"
#include "editor/eq_display/ClaimedJob.h"
#include "editor/eq_display/DirectRaster.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/TraceStrokes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DisplayAnalyser;
class DisplayCurves;
struct DisplayContext;
class InteractionAnimation;

/** The display's layers, drawn in the order the display's paint lists them, with the
    caches that keep a paint cheap: the backdrop, grid and curve layer images with their
    keys, the analyser layer and its last drawn rectangle, and the band curve cache.
    Paint only reads the state the frame update leaves, except these caches, the
    published curve snapshot and the paint timing.

    The layers are in files by what they draw: backdrop, grid and lanes; the analyser;
    band curves and areas; markers, preview and readout; the overlays still to come. */
class DisplayPainter
{
public:
    static constexpr int numBands = 100;
    static constexpr int columns = BandCurveTables::columns;

    explicit DisplayPainter (DisplayContext&);
    ~DisplayPainter();

    // --- One paint -------------------------------------------------------------------------
    /** Adds the paint's duration (capped at 100 ms) into the moving average on leaving
        paint by any path. */
    struct PaintTimer
    {
        explicit PaintTimer (double& average, double (*clock)() = nullptr) noexcept;
        ~PaintTimer();
        double& average;
        double (*clock)();
        double start;
    };

    /** The values one paint computes once and every layer reads. */
    struct PaintFrame
    {
        float width = 0.0f, height = 0.0f;
        double rate = 44100.0;
        bool bypassed = false;
        juce::Rectangle<float> bounds;
        float scale = 1.0f;
        // The 2D view's plot and lanes
        float plotBottom = 0.0f, plotHeight = 0.0f;
        double nyquist = 22050.0;
        DisplayModel::LaneSpan upper, lower;
        float upperHeight = 0.0f, lowerHeight = 0.0f;
        float focus = 0.0f;                       // focus band strength, 0 without one
        bool gridInLayer = true;                  // the grid goes into the curve layer
        float shade = 1.0f;                       // band areas dim while the phase view shows
        juce::Rectangle<int> plotClip;
    };

    /** The layers' image type follows the window's renderer; a change drops the cached
        backdrop and curve layers. */
    void checkRenderer();
    PaintFrame frameValues (juce::Graphics&) const;
    /** The 2D view's plot, lanes and focus strength. */
    void planPlot (PaintFrame&) const;

    // --- Layers, in paint order -------------------------------------------------------------
    void drawBackdrop (juce::Graphics&, const PaintFrame&);
    /** The strip of the level meter on the right is never painted; false when nothing
        else is visible. */
    bool clipToVisibleRegion (juce::Graphics&, const PaintFrame&) const;
    void draw3DView (juce::Graphics&);
    void publishSpectrumSnapshot (const PaintFrame&);
    void drawLaneHighlight (juce::Graphics&, const PaintFrame&);
    void drawAnalyserLayer (juce::Graphics&, float scale, float upperBottom, float upperHeight, float lowerTop,
                            float plotBottom, float lowerHeight, double nyquist, float focus);
    void drawFurtherTraces (juce::Graphics&, const PaintFrame&);
    void drawLaneDivider (juce::Graphics&, const PaintFrame&);
    /** Hands the focus band's haze to the glow's pool when drawFocusGlow will draw it. */
    void startFocusGlow (const PaintFrame&);
    void drawFocusGlow (juce::Graphics&, const PaintFrame&);
    void drawGrid (juce::Graphics&, const PaintFrame&);
    void drawModuleOverlays (juce::Graphics&);
    /** The column positions (paintColumnX) for the frame's size and the curves' rate. */
    void placeColumns (const PaintFrame&);
    void beginPlotClip (juce::Graphics&, const PaintFrame&);
    void updateBandCurves (bool bypassed);
    void publishSummedResponse (const PaintFrame&);
    void drawBandAreaLayer (juce::Graphics&, const PaintFrame&);
    void drawResponseAndPhase (juce::Graphics&, const PaintFrame&);
    void drawOtherLaneDim (juce::Graphics&, const PaintFrame&);
    void drawDynamicRangePreview (juce::Graphics&, const PaintFrame&);
    void drawFocusCurve (juce::Graphics&, const PaintFrame&);
    void drawNewBandPreview (juce::Graphics&, const std::array<float, columns>& columnX, float width, float height);
    void endPlotClip (juce::Graphics&);
    void drawPhaseOverlayLayer (juce::Graphics&, const PaintFrame&);
    void drawPointerLine (juce::Graphics&, const PaintFrame&);
    void drawBoxPick (juce::Graphics&) const;
    void drawBandMarkers (juce::Graphics&, bool bypassed, float focus);
    void drawTopOverlays (juce::Graphics&);
    /** The backdrop (and the 2D grid) again under the controls that lie over the display,
        last of all, so the plot never shows through them. */
    void restoreCoveredArea (juce::Graphics&, const PaintFrame&, bool withGrid);

    // --- Parts of the layers ----------------------------------------------------------------
    void renderGridImage (float scale);
    std::uint64_t curveLayerKey (float shade, bool gridInLayer, bool bypassed, float focus) const noexcept;

    /** What one paint hands to the band areas of a lane. */
    struct BandAreaArgs
    {
        const std::array<float, columns>* columnX = nullptr;
        float opacity = 1.0f;
        bool bypassed = false;
    };
    void drawBandAreas (const BandAreaArgs&, juce::Graphics&, int lane);

    /** The trace range of one paint. */
    struct TracePaintArgs
    {
        float width = 0.0f, startX = 0.0f, endX = 0.0f;
        double nyquist = 22050.0;
    };

    /** The analyser layer target of one paint with its change bounds. */
    struct SpectrumPaintArgs
    {
        juce::Image* image = nullptr;
        int columns = 0, rows = 0;
        float scale = 1.0f;
        int block = 1;
        float width = 0.0f;
        juce::Rectangle<float> dirty;
        int nearDistance = 1, farDistance = 2;
        double nyquist = 22050.0;
        int minX = 0, minY = 0, maxX = -1, maxY = -1;
        bool drew = false;
    };

    void buildTracePath (const TracePaintArgs&, const float* levels, float bottom, float height,
                         juce::Path& linePath, juce::Path& fillPath) const;
    /** The top of the fill under the whole line of `levels`, which `fillPath` was built from
        over args's range (the same with any clip). */
    float traceFillTop (const TracePaintArgs& args, const juce::Path& fillPath, const float* levels, float bottom,
                        float height) const;
    /** The haze under a line, fading from `top` (traceFillTop) to `bottom`. */
    void fillUnderTrace (juce::Graphics&, const juce::Path& fillPath, juce::Colour, float top, float bottom, float alpha,
                         const PathCoverage* made = nullptr) const;
    /** Builds lane `peaks`'s fill under its held peaks into `job` and, with the glow strokes
        on the pool, starts its coverage there for the clip `g` has now; false where the
        coverage is left to the fill. */
    bool startPeakFill (juce::Graphics&, const TracePaintArgs&, FillCoverage& job, const float* peaks, float bottom,
                        float height);
    /** Sets a live line's glow strokes to be made (on the stroke pool, unless
        glowStrokesOnPool is off) for the clip `g` has now. */
    void startGlowStrokes (juce::Graphics&, TraceStrokes&, const juce::Path& line);
    /** The pool the strokes are made on, made on first asking: its threads wake twice a
        second each while it lives, so it is asked for only when there is work for it. */
    juce::ThreadPool& strokePoolOf();
    bool hasStrokePool() const noexcept { return strokePool != nullptr; }
    /** A live line's points and those thinned for the focus glow's wide strokes. */
    static void focusTraceLine (const juce::Path& line, std::vector<juce::Point<float>>& points,
                                std::vector<juce::Point<float>>& thin);
    /** Returns once the strokes are made (here, where no pool thread had begun them). */
    void finishGlowStrokes (TraceStrokes&);
    void drawGlowLine (juce::Graphics&, const TraceStrokes&, juce::Colour, float bottom, float opacity) const;
    /** Where each column of the filled spectrum starts, for one lane's drawing. */
    struct SpectrumColumn
    {
        bool active = false;
        float base = 0.0f, d = 0.0f, decay = 0.0f;
        int startRow = 0;
    };
    /** One lane's working rows and columns for its filled spectrum. */
    struct SpectrumScratch
    {
        std::vector<float> traceY, rowFade;
        std::vector<SpectrumColumn> columns;
    };
    void drawSpectrumImage (SpectrumPaintArgs&, const float* levels, float top, float bottom, float height,
                            juce::Colour, float opacity);
    /** The same into `data`, the pixels of args.image the caller holds open, with a lane's
        own scratch: two lanes over rows apart may be drawn at once on two threads. */
    void drawSpectrumImage (SpectrumPaintArgs&, juce::Image::BitmapData& data, SpectrumScratch&, const float* levels, float top,
                            float bottom, float height, juce::Colour, float opacity) const;
    struct SpectrumRaster;
    /** Fills four neighbouring columns at a time where the layer allows; the first column
        left over. */
    static int fillSpectrumFourColumns (SpectrumPaintArgs&, const SpectrumRaster&);
    static void fillSpectrumColumns (SpectrumPaintArgs&, const SpectrumRaster&, int firstColumn);

    /** Draws this paint's filled spectrum into the analyser layer on the stroke pool (unless
        spectrumShapesOnPool is off), so that it is made while the backdrop is drawn; the
        arguments are those drawAnalyserLayer will get, `g` has the clip the paint starts
        with. drawAnalyserLayer takes the shapes only where it meets the same arguments
        and clip, and draws them itself otherwise. */
    void startAnalyserShapes (juce::Graphics&, const PaintFrame&);
    /** Returns once the shapes begun are drawn (on the pool, or here where no pool thread
        had begun them; call before the pool goes), leaving in analyserDrawn the part of the
        layer they drew; true when they drew anything. */
    bool finishAnalyserShapes();
    static void noteSpectrumColumn (SpectrumPaintArgs&, const SpectrumRaster&, int column, int firstRow, int lastRow);
    void drawMinusInfLabel (juce::Graphics&, float x, float y) const;
    void drawSaturationAura (juce::Graphics&, int band, float x, float y, float nodeRadius, float opacity) const;
    void drawBandReadout (juce::Graphics&);

    // Later layers: each draws nothing until its display exists.
    void drawAnalyzerTrace (juce::Graphics&, float, float, float, float, double);
    void drawTraceOverlay (juce::Graphics&, const juce::Path*, float, float, double);
    void drawHarmonicsLayer (juce::Graphics&);
    void drawResonances (juce::Graphics&);
    void drawMaskOverlay (juce::Graphics&);
    void drawResonanceOverlay (juce::Graphics&);
    void drawSummedResponse (juce::Graphics&, const std::array<float, columns>&);
    void drawHarmonicMarkers (juce::Graphics&);
    void drawResonanceFixMarker (juce::Graphics&);
    void drawSoloChip (juce::Graphics&);
    void drawTerrain3D (juce::Graphics&);
    void drawCameraPresetButtons (juce::Graphics&);
    void drawDepthHint (juce::Graphics&);

    // --- Rules ------------------------------------------------------------------------------
    static constexpr std::uint64_t hashStart = 0x14650fb0739d0383ull;
    static std::uint64_t hashWord (std::uint64_t key, std::uint64_t word) noexcept { return (key ^ word) * 0x100000001b3ull; }
    static std::uint64_t hashFloat (std::uint64_t key, float value) noexcept;
    /** The backdrop layer is drawn again only when this moves: the tint's change count,
        the background opacity, and the frame counter while a frame shows. */
    static std::uint64_t backdropKey (std::int32_t tintChanges, float opacity, bool withFrame, std::int32_t frameCounter) noexcept;
    /** The layers are native images unless there is no window or it draws in software. */
    static bool rendererIsNative (bool hasPeer, const juce::String& engineName) noexcept;
    /** The block size of the analyser shapes at a pixel scale: the integer scale from 2 up,
        else 1. */
    static int analyserBlock (float scale) noexcept;
    /** A new node's size factor as it appears (0..1): grows from 0 with a slight
        overshoot, 1 from 0.55 on. */
    static float markerPop (float appear) noexcept;
    /** A node's alpha: 40 % while off or in a switched-off lane, faded in until 1/6. */
    static float markerAlpha (float appear, bool active) noexcept;
    juce::Image createLayerImage (juce::Image::PixelFormat, int width, int height, bool clear) const;

    // --- State ------------------------------------------------------------------------------
    /** A cached layer image with the key and pixel scale it was rendered for. */
    struct CachedLayer
    {
        juce::Image image;
        std::uint64_t key = 0;
        float scale = 0.0f;
    };

    /** The inputs of a band's last computed curve. */
    struct CurveInputs
    {
        std::int32_t shape = 0;
        double gain = 0.0;
        float frequency = 0.0f, q = 0.0f, slope = 0.0f;
        double rate = 0.0;
        bool valid = false;
    };

    bool useNativeImages = false;
    CachedLayer backdropLayer, curveLayer;
    /** The curve layer's tiles that hold pixels (software layers: only those are drawn). */
    juce::RectangleList<int> curveLayerTiles;
    /** The backdrop's gradients without the picture, keyed by their two tinted colours. */
    CachedLayer backdropBase;
    std::uint64_t previousCurveKey = 0;
    float previousCurveScale = 0.0f;
    std::int32_t curveKeyChanges = 0;
    juce::Image analyserLayer;
    juce::Rectangle<int> analyserDrawn;
    juce::Image gridImage;
    float gridScale = 1.0f;
    std::int64_t gridRebuilds = 0;
    std::array<std::array<float, columns>, numBands> bandCurves {};
    std::array<CurveInputs, numBands> bandCurveCache {};
    std::array<bool, numBands> bandCurveValid {};
    std::array<float, columns> paintColumnX {};
    std::array<float, columns> curveScratch {};
    juce::Path liveTracePath, liveFillPath, lowerTracePath;
    /** The two lanes' glow strokes, made while the analyser's shapes are drawn. */
    TraceStrokes upperGlowStrokes, lowerGlowStrokes;
    /** The two lanes' peak fills and their coverage, made with the glow strokes. */
    FillCoverage upperPeakFill, lowerPeakFill;
    /** Makes the glow strokes on the paint's own thread when false (tests compare the two). */
    bool glowStrokesOnPool = true;
    /** Draws the filled spectrum on the paint's own thread, in drawAnalyserLayer, when false
        (tests compare the two). */
    bool spectrumShapesOnPool = true;
    /** The live path's points, and those thinned for the focus band's wide strokes. */
    std::vector<juce::Point<float>> focusTracePoints, focusThinPoints;
    bool liveTraceDrawn = false;
    /** The main lane's analyser alpha of the latest paint that drew the analyser. */
    float analyserMainAlpha = 1.0f;
    /** The focus band's three glow strokes: their outlines and coverage kept while its
        curve, the lane and the pixel scale hold still (the colour is the frame's). */
    keptcoverage::KeptFills focusCurveFills;
    std::vector<float> focusCurveKey;
    /** Strokes the focus curve afresh on every paint (tests compare the two). */
    bool keepFocusCurve = true;
    /** The nodes' place tags' bodies and rims, in drawing order, their outlines kept while
        a tag stays where it was at the same size. */
    keptcoverage::KeptFills placeTagFills;
    /** Fills the place tags' outlines made afresh on every paint (tests compare the two). */
    bool keepPlaceTags = true;
    /** Number of band curves paint evaluated (cache misses), for the cache's tests. */
    std::int64_t curveEvaluations = 0;
    /** Paints so far and the moving average of their duration in ms. */
    std::int32_t paintCount = 0;
    double paintMsAverage = 0.0;
    /** When set, paint appends the name of every layer it draws, in order. */
    std::vector<juce::String>* paintTrace = nullptr;
    /** Where paint reads the renderer's name; the window's peer when empty (tests fake it). */
    std::function<juce::String()> rendererName;

private:
    void trace (const char* layer) const;
    static void drawLayerImage (juce::Graphics&, const juce::Image&, float scale);
    static void drawStretched (juce::Graphics&, const juce::Image&, float width, float height);
    /** A curve of the 320 columns as a path on a lane's dB axis. */
    juce::Path curvePath (const float* curve, int lane) const;
    void clipToLane (juce::Graphics&, int lane) const;

    DisplayContext& display;
    DisplayModel& model;
    DisplayCurves& curves;
    const DisplayAnalyser& analyser;
    const InteractionAnimation& animation;
    /** The peak fills' colour table, kept from frame to frame. */
    mutable directraster::GradientScratch gradientScratch;
    /** What a paint's filled spectrum is drawn from: drawAnalyserLayer's arguments, the
        clip bounds it meets, and the lanes and main alpha they give. */
    struct AnalyserPlan
    {
        float scale = 0.0f, upperBottom = 0.0f, upperHeight = 0.0f, lowerTop = 0.0f, plotBottom = 0.0f, lowerHeight = 0.0f;
        double nyquist = 0.0;
        float focus = 0.0f;
        juce::Rectangle<int> clip;
        bool visible = false, lowerOn = false, mainOn = false;
        float mainAlpha = 1.0f;

        bool sameAs (const AnalyserPlan&) const noexcept;
    };
    AnalyserPlan planAnalyser (juce::Rectangle<int> clip, float scale, float upperBottom, float upperHeight, float lowerTop,
                               float plotBottom, float lowerHeight, double nyquist, float focus) const;
    /** Sizes the layer, clears what the last frame drew and sets the lanes' shapes up for
        `plan`, starting them on the pool when `onPool`. */
    void beginAnalyserShapes (const AnalyserPlan&, bool onPool);

    /** One lane's filled spectrum as a piece of the paint's work on the stroke pool; where
        its rows meet the other lane's, that one is drawn after it in the same job. */
    class SpectrumShapes : public ClaimedJob
    {
    public:
        SpectrumShapes()
            : ClaimedJob ("spectrum shapes")
        {
        }
        const DisplayPainter* painter = nullptr;
        SpectrumPaintArgs args;
        juce::Image::BitmapData* data = nullptr;
        const float* levels = nullptr;
        float top = 0.0f, bottom = 0.0f, height = 0.0f, opacity = 0.0f;
        juce::Colour colour;
        SpectrumScratch scratch;
        SpectrumShapes* then = nullptr;
        /** Drawn this paint, by its own job (`queued` on the pool, else by the paint) or
            after the other lane. */
        bool wanted = false, ownJob = false, queued = false;

        /** Draws this lane (and the one after it) on the calling thread. */
        void draw();

    protected:
        void work() override { draw(); }
    };
    /** The lower lane's shapes, then the main lane's. */
    std::array<SpectrumShapes, 2> spectrumShapes;
    /** The analyser layer's pixels, held open while the shapes are drawn. */
    std::unique_ptr<juce::Image::BitmapData> spectrumPixels;
    AnalyserPlan shapesPlan;
    bool shapesBegun = false;
    /** The paint (paintCount) the shapes were begun in. */
    std::int32_t shapesPaint = -1;
    /** The scratch of shapes drawn straight into a layer (drawSpectrumImage). */
    SpectrumScratch paintScratch;
    /** The strokes started on the pool and not yet finished. */
    std::vector<TraceStrokes*> strokesOnPool;
    /** Declared after the strokes: the pool's threads stop before the jobs go. */
    std::unique_ptr<juce::ThreadPool> strokePool;

    JUCE_DECLARE_NON_COPYABLE (DisplayPainter)
};
