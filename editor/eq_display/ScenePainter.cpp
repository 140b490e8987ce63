// The 3D view's frame: the scene box and grid, then the terrain (ScenePainterTerrain.cpp),
// the band curtains deepest first, the summed response, the nodes and the labels. The
// camera buttons and the depth hint are in ScenePainterControls.cpp.

#include "editor/eq_display/ScenePainter.h"

#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayCurves.h"
#include "editor/eq_display/DisplayInput.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/DisplayPainter.h"
#include "editor/eq_display/SceneCamera.h"
#include "editor/eq_display/SceneDrawing.h"
#include "editor/look/UiFont.h"

#include <algorithm>
#include <cmath>

using namespace scenedraw;

namespace
{
    // How far a drawn curve may stray from its columns, in editor pixels: a twentieth of
    // a pixel, a tenth of a device pixel at twice the size, below what antialiasing shows.
    constexpr float drawnLineTolerance = 0.05f;
}

// The context is held by reference, so it has to outlive the painter.
ScenePainter::ScenePainter (DisplayContext& d)
    : display (d)
{
}
ScenePainter::~ScenePainter() = default;

terrain::Raster& ScenePainter::raster()
{
    // A rasteriser already put in place by useRasterThreads is kept; a default one is made just
    // when there is none. The returned reference dangles once useRasterThreads replaces the
    // object.
    if (rasterPart == nullptr)
        rasterPart = std::make_unique<terrain::Raster>();
    return *rasterPart;
}

void ScenePainter::trace (const juce::String& what) const
{
    // The list belongs to whoever set the pointer, which is why this const method can append to
    // it. Null means no tracing.
    if (sceneTrace != nullptr)
        sceneTrace->push_back (what);
}

float ScenePainter::gainStep (float r) noexcept
{
    // The step widens with the range to keep the number of grid lines moderate: a range of 6 gives
    // step 2 and seven lines, 12 gives step 3 and nine, 30 gives step 6 and eleven.
    return r <= 6.5f ? 2.0f : r <= 12.5f ? 3.0f : 6.0f;
}

void ScenePainter::drawSceneLine (juce::Graphics& g, keptcoverage::KeptFills& kept, const Camera3D& c, float ax, float ay, float az,
                                  float bx, float by, float bz, float thickness)
{
    // Perspective keeps straight lines straight, so projecting the two ends is enough. The
    // thickness stays in screen pixels and does not shrink with depth.
    const auto a = SceneCamera::project (c, ax, ay, az), b = SceneCamera::project (c, bx, by, bz);
    kept.line (g, a, b, thickness);
}

bool ScenePainter::keepCurve (KeptCurve& kept, const std::vector<juce::Point<float>>& from, bool selected, float accuracy,
                              const juce::AffineTransform& transform)
{
    // The match is exact, with the long point comparison last so that a cheap mismatch skips it.
    // Any change of camera, range, size or gain that moves a projected point shows up there, so
    // those need no test of their own.
    if (kept.made && kept.selected == selected && kept.accuracy == accuracy && kept.transform == transform && kept.from == from)
        return true;
    // The new key is stored before the outlines exist, so after a false result the caller has to
    // remake all of them; otherwise the next frame would take stale outlines for current ones.
    kept.from = from;
    kept.selected = selected;
    kept.accuracy = accuracy;
    kept.transform = transform;
    kept.made = true;
    return false;
}

void ScenePainter::fillKept (juce::Graphics& g, const keptcoverage::Coverage& coverage, const juce::AffineTransform& madeFor,
                             const juce::Path& outline)
{
    auto* state = keptcoverage::softwareStateOf (g);
    // Coverage is tied to the device pixels it was made for. Under another transform, without a
    // software renderer or with no coverage made, the path itself is filled.
    if (state != nullptr && coverage != nullptr && keptcoverage::deviceTransformOf (state) == madeFor)
        keptcoverage::fillCoverage (g, state, coverage, outline);
    else
        g.fillPath (outline);
}

// --- The frame --------------------------------------------------------------------------------

void ScenePainter::startFrame (juce::Graphics& g)
{
    trianglesOffered = 0;
    // Cleared before the early return, so a frame with the analyser off cannot pass for one whose
    // terrain is under way.
    terrainStarted = false;
    if (! display.analyser().analyzerOn)
        return;
    // drawTerrain3D builds its camera again from the same state, so the camera must not move
    // between the two calls, or the terrain would not line up with the box and curtains.
    const auto cam = display.camera().build();
    startTerrain (g, cam, display.camera().sceneHeight());
    terrainStarted = true;
    // The paint number ties the started terrain to this paint. If drawTerrain3D is not reached, a
    // later paint sees a different number and starts its own.
    startedPaint = display.painter().paintCount;
}

void ScenePainter::drawTerrain3D (juce::Graphics& g)
{
    auto& model = display.model();
    captureCurveSnapshot (display);
    const auto cam = display.camera().build();
    const float A = display.camera().sceneHeight();
    const double nyquist = model.sampleRate() * 0.5;
    const bool bypassed = model.bypassed();

    outlineDrawn = terrainDrawn = false;
    terrainWritten = {};

    // The terrain's mesh goes to the rasteriser's pool first (before the backdrop when the
    // display called startFrame), so the box and grid are drawn and the curtains' outlines
    // made while the pool renders it.
    const bool terrainShown = display.analyser().analyzerOn;
    // The terrain counts as started only if startFrame did so during this very paint. The triangle
    // count is reset inside this branch alone, so a count made since startFrame survives.
    if (! (terrainStarted && startedPaint == display.painter().paintCount))
    {
        trianglesOffered = 0;
        if (terrainShown)
            startTerrain (g, cam, A);
    }
    // The started terrain is used up here; a second call within the same paint has to start
    // another.
    terrainStarted = false;
    drawGridAndBox (g, cam, A);
    // Has to run before drawCurtainsAndNodes, which reads the band order, curtain count and
    // outlines left here. The terrain is drawn in between, so curtains, sum and nodes lie over it.
    prepareCurtains (g, cam);
    if (terrainShown)
        drawTerrain (g, cam, A, nyquist);
    drawCurtainsAndNodes (g, cam, A, bypassed);
    drawLabels (g, cam, A);
}

void ScenePainter::drawGridAndBox (juce::Graphics& g, const Camera3D& c, float A)
{
    boxFills.begin();
    const auto& cam = display.camera();
    // The floor of 1 dB keeps a zero or tiny range usable: the step is then 2 and the loop below
    // draws the 0 dB line alone.
    const float r = std::max (display.model().dbRange, 1.0f);
    // The walls fade out as the camera looks down.
    const float aS = juce::jlimit (0.0f, 1.0f, (1.25f - cam.pitch) / 0.4f);

    for (float f : { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f })
    {
        // Each frequency gets a line across the floor and, while the walls show, one up the back
        // wall. The decades 100, 1k and 10k are drawn brighter.
        const float x = cam.frequencyToSceneX (f);
        const float a = (f == 100.0f || f == 1000.0f || f == 10000.0f) ? 0.1f : 0.055f;
        g.setColour (white (a));
        drawSceneLine (g, boxFills, c, x, 0, 0, x, 0, 0.9f, 1.0f);
        if (aS > 0.0f)
        {
            g.setColour (white (a * aS));
            drawSceneLine (g, boxFills, c, x, 0, 0.9f, x, A, 0.9f, 1.0f);
        }
    }

    if (aS > 0.0f)
    {
        trace ("gainGrid");
        const float step = gainStep (r);
        // Starting at a whole multiple of the step makes the loop hit 0 dB: a range of 20 has step
        // 6 and runs from -18 to 18. The extra 0.01 keeps the top line despite rounding.
        for (float v = -std::floor (r / step) * step; v <= r + 0.01f; v += step)
        {
            // The 0 dB line stands out at about three times the brightness of the others; it is
            // compared with a tolerance because v is a running float.
            g.setColour (white ((std::abs (v) < 0.01f ? 0.16f : 0.055f) * aS));
            const float y = cam.gainToSceneHeight (v);
            drawSceneLine (g, boxFills, c, -1, y, 0.9f, 1, y, 0.9f, 1.0f);
            drawSceneLine (g, boxFills, c, -1, y, 0, -1, y, 0.9f, 1.0f);
            drawSceneLine (g, boxFills, c, 1, y, 0, 1, y, 0.9f, 1.0f);
        }
    }

    g.setColour (white (0.05f));
    // These are the quarters of the 0.9 depth, so a band at depth 0.25 stands on the first of
    // them.
    for (float z : { 0.225f, 0.45f, 0.675f })
        drawSceneLine (g, boxFills, c, -1, 0, z, 1, 0, z, 1.0f);
    g.setColour (white (0.14f));
    drawSceneLine (g, boxFills, c, -1, 0, 0, 1, 0, 0, 1.0f);
    drawSceneLine (g, boxFills, c, -1, 0, 0.9f, 1, 0, 0.9f, 1.0f);
    drawSceneLine (g, boxFills, c, -1, 0, 0, -1, 0, 0.9f, 1.0f);
    drawSceneLine (g, boxFills, c, 1, 0, 0, 1, 0, 0.9f, 1.0f);
    if (aS > 0.0f)
    {
        trace ("walls");
        g.setColour (white (0.14f * aS));
        drawSceneLine (g, boxFills, c, -1, A, 0.9f, 1, A, 0.9f, 1.0f);
        drawSceneLine (g, boxFills, c, -1, 0, 0.9f, -1, A, 0.9f, 1.0f);
        drawSceneLine (g, boxFills, c, 1, 0, 0.9f, 1, A, 0.9f, 1.0f);
        drawSceneLine (g, boxFills, c, -1, A, 0, -1, A, 0.9f, 1.0f);
        drawSceneLine (g, boxFills, c, 1, A, 0, 1, A, 0.9f, 1.0f);
        drawSceneLine (g, boxFills, c, -1, 0, 0, -1, A, 0, 1.0f);
        drawSceneLine (g, boxFills, c, 1, 0, 0, 1, A, 0, 1.0f);
    }
}

// --- Curtains, sum and nodes --------------------------------------------------------------------

void ScenePainter::prepareCurtains (juce::Graphics& g, const Camera3D& c)
{
    auto& model = display.model();
    const auto& cam = display.camera();
    const auto& painter = display.painter();
    const auto& freq = display.curves().columnFreq;
    constexpr int columns = BandCurveTables::columns;
    // What Graphics::strokePath passes the stroker, so the outlines made here fill alike.
    const float accuracy = g.getInternalContext().getPhysicalPixelScaleFactor();

    // The order is rebuilt each frame and shared with the node pass. The sort is stable, so bands
    // of equal depth stay in band order and do not swap from frame to frame.
    bandOrder.clear();
    for (int b = 0; b < DisplayModel::numBands; ++b)
        if (model.isUsed (b))
            bandOrder.push_back (b);
    // Deepest first, so nearer curtains and nodes paint over farther ones.
    std::stable_sort (bandOrder.begin(), bandOrder.end(), [&] (int a, int b) { return cam.bandDepth (a) > cam.bandDepth (b); });

    // The sum starts at 0 dB in every column, so with no valid band curve the response is a flat
    // line at zero height.
    std::array<float, columns> sceneX {}, sum {};
    for (int k = 0; k < columns; ++k)
        sceneX[(size_t) k] = cam.frequencyToSceneX (freq[(size_t) k]);
    const float zeroHeight = cam.gainToSceneHeight (0.0f);

    auto* state = keptcoverage::softwareStateOf (g);
    const auto transform = keptcoverage::deviceTransformOf (state);
    // Without a software renderer the coverage stays null, which sends fillKept to its plain path
    // fill.
    auto cover = [state, &transform] (const juce::Path& p) { return state != nullptr ? keptcoverage::coverageOf (p, transform) : keptcoverage::Coverage(); };

    curtainCount = 0;
    juce::Path line;
    auto lineThrough = [&]
    {
        line.clear();
        for (size_t k = 0; k < thinPoints.size(); ++k)
        {
            if (k == 0)
                line.startNewSubPath (thinPoints[k]);
            else
                line.lineTo (thinPoints[k]);
        }
    };
    for (int b : bandOrder)
    {
        // A band without a valid curve gets no curtain and adds nothing to the sum, but it stays
        // in bandOrder and still gets its node.
        if (! painter.bandCurveValid[(size_t) b])
            continue;
        const auto& curve = painter.bandCurves[(size_t) b];
        const float z = 0.9f * cam.bandDepth (b);
        curvePoints.clear();
        for (int k = 0; k < columns; ++k)
        {
            // Gains in dB add up where filters in series multiply: +3 from one band and -1.5 from
            // another give +1.5.
            sum[(size_t) k] += curve[(size_t) k];
            curvePoints.push_back (SceneCamera::project (c, sceneX[(size_t) k], cam.gainToSceneHeight (curve[(size_t) k]), z));
        }
        // The curtain's foot at 0 dB is its first and last point's column at that depth.
        curvePoints.push_back (SceneCamera::project (c, sceneX[0], zeroHeight, z));
        // The foot points are appended before the comparison, so a shift of the 0 dB line alone
        // also makes the curtain anew.
        curvePoints.push_back (SceneCamera::project (c, sceneX[(size_t) columns - 1], zeroHeight, z));
        // The list grows but does not shrink; curtainCount says how many entries belong to this
        // frame. The reference below is taken after the growth, which could move the entries.
        if (curtains.size() <= curtainCount)
            curtains.emplace_back();
        auto& curtain = curtains[curtainCount++];
        curtain.band = b;
        curtain.selected = b == model.selectedBand;
        // Slots go by drawing order, not by band. Band and selection are set before this test, so
        // kept outlines are still painted in the right band's shade.
        if (keepCurve (curtain.madeFrom, curvePoints, curtain.selected, accuracy, transform))
            continue;
        ++curvesRemade;
        // The foot points are saved and cut off, so that thinning and stroking see the curve's own
        // columns and the stroke does not run down to the foot.
        const auto footStart = curvePoints[(size_t) columns], footEnd = curvePoints[(size_t) columns + 1];
        curvePoints.resize ((size_t) columns);
        thinPolyline (curvePoints, drawnLineTolerance, thinPoints);
        lineThrough();
        // The area runs from the left foot along the curve to the right foot, and closing it draws
        // the 0 dB line at the band's depth. Cuts therefore fill below that line and boosts above
        // it.
        auto& area = curtain.area;
        area.clear();
        area.startNewSubPath (footStart);
        for (const auto& pt : thinPoints)
            area.lineTo (pt);
        area.lineTo (footEnd);
        area.closeSubPath();
        // The wider shadow shows on both sides of the line drawn over it: 4 against 1.8 leaves 1.1
        // pixels each side when selected.
        curveStroke (curtain.selected ? 4.0f : 3.0f).createStrokedPath (curtain.shadow, line, {}, accuracy);
        curveStroke (curtain.selected ? 1.8f : 1.25f).createStrokedPath (curtain.line, line, {}, accuracy);
        curtain.areaCoverage = cover (curtain.area);
        curtain.shadowCoverage = cover (curtain.shadow);
        curtain.lineCoverage = cover (curtain.line);
    }

    // The summed response at the front.
    curvePoints.clear();
    for (int k = 0; k < columns; ++k)
        curvePoints.push_back (SceneCamera::project (c, sceneX[(size_t) k], cam.gainToSceneHeight (sum[(size_t) k]), 0.0f));
    // The sum has no selected state, hence the constant false. Returning here is fine because the
    // three sum outlines are the last thing this method makes.
    if (keepCurve (sumMadeFrom, curvePoints, false, accuracy, transform))
        return;
    ++curvesRemade;
    thinPolyline (curvePoints, drawnLineTolerance, thinPoints);
    lineThrough();
    curveStroke (8.0f).createStrokedPath (sumOutlines[0], line, {}, accuracy);
    curveStroke (5.0f).createStrokedPath (sumOutlines[1], line, {}, accuracy);
    curveStroke (2.4f).createStrokedPath (sumOutlines[2], line, {}, accuracy);
    for (size_t i = 0; i < sumOutlines.size(); ++i)
        sumCoverage[i] = cover (sumOutlines[i]);
}

void ScenePainter::drawCurtainsAndNodes (juce::Graphics& g, const Camera3D& c, float /*A*/, bool bypassed)
{
    auto& model = display.model();
    const auto& cam = display.camera();
    const auto& input = display.input();

    // Bounded by curtainCount, since entries beyond it are left over from earlier frames with more
    // curtains.
    for (size_t i = 0; i < curtainCount; ++i)
    {
        const auto& curtain = curtains[i];
        const int b = curtain.band;
        trace ("curtain " + juce::String (b));
        const bool selected = curtain.selected;
        const auto& madeFor = curtain.madeFrom.transform;
        g.setColour (juce::Colour (bandShade (b)).withAlpha (selected ? 0.16f : 0.05f));
        fillKept (g, curtain.areaCoverage, madeFor, curtain.area);
        g.setColour (black (0.5f));
        fillKept (g, curtain.shadowCoverage, madeFor, curtain.shadow);
        g.setColour (juce::Colour (bandShadeDim (b)).withAlpha (selected ? 1.0f : 0.8f));
        fillKept (g, curtain.lineCoverage, madeFor, curtain.line);
    }

    // The summed response at the front.
    g.setColour (white (bypassed ? 0.02f : 0.06f));
    fillKept (g, sumCoverage[0], sumMadeFrom.transform, sumOutlines[0]);
    g.setColour (black (bypassed ? 0.3f : 0.6f));
    fillKept (g, sumCoverage[1], sumMadeFrom.transform, sumOutlines[1]);
    g.setColour (white (bypassed ? 0.35f : 1.0f));
    fillKept (g, sumCoverage[2], sumMadeFrom.transform, sumOutlines[2]);

    // Nodes with their depth and drop lines.
    nodeFills.begin();
    // Nodes come in a pass of their own after the curtains and the sum, so no curve covers a node,
    // however deep its band lies.
    for (int b : bandOrder)
    {
        const auto i = (size_t) b;
        const float depth = cam.bandDepth (b);
        const float x = cam.frequencyToSceneX (model.nodeFrequency[i]);
        const float y = cam.nodeSceneHeight (b);
        const float z = 0.9f * depth;
        const bool active = model.isOn (b) && ! model.bandLaneIsOff (b);
        // A new node reaches full strength once nodeAppear is a sixth: at 0.1 the factor is 0.6,
        // or 0.24 for an inactive band.
        const float e = (active ? 1.0f : 0.4f) * std::min (model.nodeAppear[i] * 6.0f, 1.0f);
        const auto grey = juce::Colour (bandShade (b));
        // The depth line joins the node to its place at the front plane; for a band at the front
        // it would have no length.
        if (z > 0.001f)
        {
            g.setColour (grey.withAlpha (e * 0.5f));
            drawSceneLine (g, nodeFills, c, x, y, 0.0f, x, y, z, 1.2f);
        }
        g.setColour (white (e * 0.1f));
        // The drop line ends on the box's floor, the bottom of the gain range, not at 0 dB.
        drawSceneLine (g, nodeFills, c, x, y, z, x, 0.0f, z, 1.0f);

        const auto centre = SceneCamera::project (c, x, y, z);
        // The floor matters for a node at or behind the camera, where the quotient would be
        // infinite or negative. Size is 1 at depth 3.15 and 0.7 at 4.5; the limits apply nearer
        // than 2.25 and beyond 5.25.
        const float d = std::max (SceneCamera::depthOf (c, x, y, z), 0.05f);
        const float s = juce::jlimit (0.6f, 1.4f, 3.15f / d);
        const float P = s * model.nodeRadius[i];
        if (depth > 0.001f)
        {
            // The glow widens with the band's depth: depth 0.5, scale 1 and radius 7 give 10 + 7 +
            // 4 = 21 pixels. The gradient reaches zero at that radius, so the ellipse has no
            // visible edge.
            const float G = depth * 20.0f * s + P + 4.0f;
            g.setGradientFill (juce::ColourGradient (grey.withAlpha (e * 0.22f), centre.x, centre.y, grey.withAlpha (0.0f), centre.x + G, centre.y, true));
            nodeFills.ellipse (g, { centre.x - G, centre.y - G, 2.0f * G, 2.0f * G });
        }
        // This disc is 1.5 pixels larger than the grey one painted over it, which leaves a dark
        // rim.
        g.setColour (black (e * 0.55f));
        nodeFills.ellipse (g, { centre.x - P - 1.5f, centre.y - P - 1.5f, 2.0f * (P + 1.5f), 2.0f * (P + 1.5f) });
        g.setColour (grey.withAlpha (e));
        nodeFills.ellipse (g, { centre.x - P, centre.y - P, 2.0f * P, 2.0f * P });
        const bool selected = b == model.selectedBand;
        // Selection wins over picked and hovered: a band that is several of these gets the one
        // bright, thick ring.
        if (selected || model.picked[i] || b == input.hoverBand)
        {
            g.setColour (white (selected ? 0.9f : 0.45f));
            nodeFills.ring (g, { centre.x - P - 3.0f, centre.y - P - 3.0f, 2.0f * (P + 3.0f), 2.0f * (P + 3.0f) }, selected ? 1.6f : 1.0f);
        }
    }
}

void ScenePainter::drawLabels (juce::Graphics& g, const Camera3D& c, float A) const
{
    const auto& cam = display.camera();
    g.setColour (white (0.42f));
    g.setFont (makeUiFont (10.5f, 0.0f, false));

    // Beyond 1 rad of yaw the frequency axis is foreshortened and its labels would crowd together.
    if (std::abs (cam.yaw) <= 1.0f)
    {
        static constexpr std::pair<float, const char*> labels[] { { 50.0f, "50" }, { 100.0f, "100" }, { 200.0f, "200" }, { 500.0f, "500" },
                                                                  { 1000.0f, "1k" }, { 2000.0f, "2k" }, { 5000.0f, "5k" }, { 10000.0f, "10k" } };
        for (const auto& [f, text] : labels)
        {
            const float x = cam.frequencyToSceneX (f);
            const auto lo = SceneCamera::project (c, x, 0, 0), hi = SceneCamera::project (c, x, A, 0);
            // The lower of the two points on screen is taken, y growing downwards, so the text
            // hangs below the front face whichever of its edges is lower.
            const auto& low = lo.y >= hi.y ? lo : hi;
            g.drawText (text, juce::Rectangle<float> (low.x - 20.0f, low.y + 5.0f, 40.0f, 13.0f), juce::Justification::centred, true);
        }
    }

    // Looking down, the gain heights collapse onto each other, so their labels are left out; the
    // values match the grid lines of drawGridAndBox.
    if (cam.pitch < 1.2f)
    {
        const float r = std::max (display.model().dbRange, 1.0f);
        const float step = gainStep (r);
        // The sign picks which side wall counts as near: with yaw 0.5, s is -1, so the near labels
        // sit at x = 1 and the far ones at x = -1.
        const float s = cam.yaw > 0.0f ? -1.0f : 1.0f;
        for (float v = -std::floor (r / step) * step; v <= r + 0.01f; v += step)
        {
            const float y = cam.gainToSceneHeight (v);
            const int whole = (int) std::lround (v);
            const juce::String text = v > 0.0f ? "+" + juce::String (whole) : juce::String (whole);
            trace ("gainLabel " + text);
            // Up to 1 rad of yaw the near labels stay on the front edge. Beyond that, the front or
            // back edge is taken, whichever lies further out on screen, as for the far labels.
            const auto nearAnchor = std::abs (cam.yaw) > 1.0f ? cam.edgePoint (-s, y, -s < 0.0f) : SceneCamera::project (c, -s, y, 0.0f);
            const auto farAnchor = cam.edgePoint (s, y, s < 0.0f);
            // Near and far are sorted into left and right by the sign of their scene x, so each
            // text is aligned towards the box.
            const auto& leftAnchor = -s < 0.0f ? nearAnchor : farAnchor;
            const auto& rightAnchor = -s < 0.0f ? farAnchor : nearAnchor;
            // The box is 28 wide and starts 34 to the left, so both label columns keep a gap of 6
            // pixels to their edge.
            g.drawText (text, juce::Rectangle<float> (leftAnchor.x - 34.0f, leftAnchor.y - 7.0f, 28.0f, 14.0f), juce::Justification::centredRight, true);
            g.drawText (text, juce::Rectangle<float> (rightAnchor.x + 6.0f, rightAnchor.y - 7.0f, 28.0f, 14.0f), juce::Justification::centredLeft, true);
        }
    }
}
