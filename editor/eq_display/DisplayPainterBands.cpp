// The band curves and areas: the plot clip and the column positions, the band curve
// cache, the published summed response, the band areas with their lane totals drawn
// directly or through the cached curve layer, and the selected band's overlays (the other
// lane dimmed, the dynamic range preview, the focus band's curve).

#include "editor/eq_display/DisplayPainter.h"

#include "dsp/eq/BandTypes.h"
#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayCurves.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/LayerTiles.h"
#include "editor/eq_display/PhaseView.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/WidthDisplay.h"
#include "editor/look/SharedDrawing.h"
#include "processor/AnalysisData.h"
#include "processor/EditorServices.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** A band's line: 38 % where its curve is flat, full where it leaves 0 dB by 4 x norm. */
    juce::ColourGradient curveMagnitudeGradient (const float* curve, const std::array<float, BandCurveTables::columns>& columnX,
                                                 float norm, juce::Colour rgb, float opacity)
    {
        // The gradient runs across the plot from the first column to the last, so each stop's
        // position is a column's share of that span. The y of both points is 0, which makes the
        // colour depend on x alone.
        constexpr int n = BandCurveTables::columns;
        // A span of at least 1 keeps the division below defined when the columns fall together, as
        // in a plot with no width.
        const float x0 = columnX[0], span = std::max (columnX[n - 1] - x0, 1.0f);
        juce::ColourGradient gradient;
        gradient.point1 = { x0, 0.0f };
        gradient.point2 = { x0 + span, 0.0f };
        gradient.isRadial = false;
        // A stop is set at every third column, and the window reaches three columns to both sides,
        // so neighbouring windows overlap and a narrow peak between two stops still brightens the
        // line. Column 0 gives the stop at position 0 that a juce gradient needs.
        for (int i = 0; i < n - 1; i += 3)
        {
            float m = 0.0f;
            for (int j = std::max (i - 3, 0); j <= std::min (i + 3, n - 1); ++j)
                m = std::max (m, std::abs (curve[j]));
            // With norm 0.15 a curve 0.3 dB from zero gives e = 0.5; the smoothstep below keeps
            // 0.5, so the opacity is 0.38 + 0.31 = 0.69 of the full value. From 0.6 dB on it is
            // full.
            const float e = juce::jlimit (0.0f, 1.0f, m / (4.0f * norm));
            gradient.addColour (juce::jlimit (0.0, 1.0, (double) ((columnX[(size_t) i] - x0) / span)),
                                rgb.withAlpha (juce::jlimit (0.0f, 1.0f, (0.38f + 0.62f * e * e * (3.0f - 2.0f * e)) * opacity)));
        }
        // The loop ends before the last column, so the final stop repeats the last colour that was
        // set and the line keeps its strength up to the right edge.
        gradient.addColour (1.0, gradient.getColourAtPosition (0.9999));
        return gradient;
    }
}

// --- Steps of the paint -------------------------------------------------------------------

void DisplayPainter::placeColumns (const PaintFrame& f)
{
    // The column positions, and the curves' tables following the rate.
    curves.setCurveSampleRate (f.rate);
    // The band paths, the layer key and the published curve read these positions, so they must be
    // placed before those steps run.
    for (int k = 0; k < columns; ++k)
        paintColumnX[(size_t) k] = model.frequencyToX (curves.columnFreq[(size_t) k]);
}

// Pushes one graphics state that endPlotClip pops. drawBandAreaLayer pops and replaces this state
// midway to lift the clip, so a further state left open between the two calls would be popped in
// its place.
void DisplayPainter::beginPlotClip (juce::Graphics& g, const PaintFrame& f)
{
    // The plot clip holds until endPlotClip.
    g.saveState();
    g.reduceClipRegion (f.plotClip);
}

void DisplayPainter::endPlotClip (juce::Graphics& g)
{
    // After drawBandAreaLayer this may pop the state that method pushed again, which carries the
    // same clip.
    g.restoreState();
}

// Refreshes bandCurves and bandCurveValid, which the areas, the layer key and the published sum
// read. A band that is skipped keeps its old curve and record, so it can come back without an
// evaluation if its values are unchanged; until then bandCurveValid keeps the leftover out of the
// drawing.
void DisplayPainter::updateBandCurves (bool bypassed)
{
    const double rate = curves.tables.curveRate;
    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        bandCurveValid[i] = false;
        if (bypassed || ! model.isOn (b) || ! model.isUsed (b) || model.bandLaneIsOff (b))
            continue;

        const int shape = model.effectiveBandType (b);
        const bool hasGain = model.shapeHasGain (shape);
        // The three gains are limited together before the node's scale applies: 20 + 8 + 0 dB
        // becomes 25, and at scale 0.5 the curve is computed for 12.5 dB. A shape without gain
        // gets a constant 0, so moving its gain does not spoil the cached record.
        const double gain = hasGain ? (double) juce::jlimit (-25.0f, 25.0f, model.dynGainOffset[i] + model.nodeGain[i] + model.modGainOffset[i])
                                          * (double) model.nodeScale[i]
                                    : 0.0;
        const float frequency = model.modulatedFrequency (b), q = model.modulatedQ (b), slope = model.nodeSteepness[i];
        // A relaxed load is enough for the count itself, as it orders no other memory access.
        const int extra = model.processor.analysis.bands[i].specCount.load (std::memory_order_relaxed);
        auto& record = bandCurveCache[i];

        // The comparison is exact, so the smallest move of a parameter gives a new curve. The
        // record does not hold the creative filter's spec or the extra stages, hence those bands
        // are evaluated at each paint. Testing the count here also stops a record stored before
        // the stages appeared from being reused once they are there.
        const bool reuse = extra <= 0 && shape < BandShape::creativeBase && record.valid && record.shape == shape && record.gain == gain
                        && record.frequency == frequency && record.q == q && record.slope == slope && record.rate == rate;
        if (! reuse)
        {
            auto* curve = bandCurves[i].data();
            const auto spec = model.makeCreativeFilterSpec (b);
            curves.computeBandCurve (shape, (float) gain, frequency, q, slope, curve, &spec);
            ++curveEvaluations;
            // A creative shape without gain was given 0 dB above, so the node's scale reaches it
            // only through this multiplication of the finished curve.
            if (shape >= BandShape::creativeBase && model.nodeScale[i] < 0.999f)
                for (int k = 0; k < columns; ++k)
                    curve[k] *= model.nodeScale[i];
            // When stages were added the record is stored as not valid. Without that, a count
            // falling back to 0 would let the next paint reuse a curve that still contains them.
            const bool added = hasGain && curves.addBandExtraStages (b, curve);
            record = { shape, gain, frequency, q, slope, rate, shape < BandShape::creativeBase && ! added };
        }
        bandCurveValid[i] = true;
    }
}

// Condenses what the cached curve layer shows into one number. Whatever newly affects the grid or
// the areas in that layer must be hashed here too, or the old image stays on screen. The render
// scale is left out because drawBandAreaLayer compares it beside the key.
std::uint64_t DisplayPainter::curveLayerKey (float shade, bool gridInLayer, bool bypassed, float focus) const noexcept
{
    const float width = (float) model.getWidth(), height = (float) model.getHeight();
    std::uint64_t k = hashStart;
    for (float v : { width, height, PlotArea::topEdge, PlotArea::bottom (height), model.dbRange, shade })
        k = hashFloat (k, v);
    k = hashWord (k, gridInLayer ? 1u : 0u);
    // The layer contains a copy of the grid, so a grid rendered again has to change the key even
    // if no curve moved.
    k = hashWord (k, (std::uint64_t) gridRebuilds);
    k = hashWord (k, model.hasTwoLanes() ? 1u : 0u);
    k = hashWord (k, bypassed ? 1u : 0u);
    k = hashWord (k, (std::uint64_t) model.laneMode);
    // The offset of 2 turns the -1 of no selection into 1 and band 0 into 2, so the two cases hash
    // differently and stay small positive numbers.
    k = hashWord (k, (std::uint64_t) (model.selectedBand + 2));
    k = hashWord (k, (std::uint64_t) (animation.focusBand + 2));
    k = hashFloat (k, focus);
    // The areas' dark base takes the background's colour (the colour itself: a new video
    // frame of the same mood leaves the layer as it is).
    k = hashWord (k, (std::uint64_t) display.shared.backdrop.tint (0xff040404u).getARGB());
    // Lane -1 is the undivided plot, 0 and 1 the two lanes. The heights of 0 dB and 10 dB stand
    // for a lane's gain scale: a shift moves both, a new range changes their distance.
    for (int lane = -1; lane <= 1; ++lane)
    {
        const auto span = model.laneBounds (lane);
        k = hashWord (k, model.laneIsOff (lane) ? 1u : 0u);
        for (float v : { model.gainToY (0.0f, lane), model.gainToY (10.0f, lane), span.top, span.bottom })
            k = hashFloat (k, v);
    }
    // First, middle and last column stand in for the whole row of positions. The indices are
    // fixed, so they have to follow a change of the column count.
    for (int c : { 0, 160, 319 })
        k = hashFloat (k, paintColumnX[(size_t) c]);
    // A hidden band adds just its 0, so the leftover values in its curve cannot cause a new
    // render. For a shown band the whole curve is hashed, which catches changes that have no
    // parameter of their own here, such as extra stages.
    for (int b = 0; b < numBands; ++b)
    {
        const bool shown = bandCurveValid[(size_t) b];
        k = hashWord (k, shown ? 1u : 0u);
        if (! shown)
            continue;
        k = hashWord (k, (std::uint64_t) (model.laneOfBand (b) + 2));
        k = hashWord (k, bandShade (b));
        k = hashWord (k, bandShadeDim (b));
        for (float v : bandCurves[(size_t) b])
            k = hashFloat (k, v);
    }
    return k;
}

// Writes the sum of the valid band curves in plot-relative units, so a reader can draw it at
// another size: x is 0 at the left edge and 1 at the right, y is 0 at the top and 1 at the bottom.
// It uses lane -1 even in a two-lane view, so bands of both lanes are added into one curve.
// updateBandCurves and placeColumns must have run for this paint.
void DisplayPainter::publishSummedResponse (const PaintFrame& f)
{
    auto& snapshot = display.shared.curveSnapshot;
    const float zero = model.gainToY (0.0f, -1);
    for (int k = 0; k < columns; ++k)
    {
        float sum = 0.0f;
        for (int b = 0; b < numBands; ++b)
            if (bandCurveValid[(size_t) b])
                sum += bandCurves[(size_t) b][(size_t) k];
        // A column 200 units right of the left edge in a plot 800 wide becomes 0.25. The lower
        // limit of 1 avoids a division by zero in an empty plot.
        snapshot.curveX[(size_t) k]
            = (paintColumnX[(size_t) k] - PlotArea::leftEdge) / std::max (PlotArea::width (f.width), 1.0f);
        snapshot.curveY[(size_t) k] = (model.gainToY (sum, -1) - PlotArea::topEdge) / std::max (f.plotHeight, 1.0f);
    }
    snapshot.zeroDbY = (zero - PlotArea::topEdge) / std::max (f.plotHeight, 1.0f);
    // Goes up at each publish, after the values are written, whether or not the curve moved.
    ++snapshot.generation;
}

void DisplayPainter::drawBandAreaLayer (juce::Graphics& g, const PaintFrame& f)
{
    // Drawn directly while the tonal/transient split is on; otherwise through the curve
    // layer, which holds the grid too and is rendered again only when its key changes.
    const float width = f.width, height = f.height, scale = f.scale, focus = f.focus, shade = f.shade;
    const bool bypassed = f.bypassed, gridInLayer = f.gridInLayer;
    const auto& plotClip = f.plotClip;
    // The arguments hold a pointer to paintColumnX, not a copy, so the column positions must stay
    // put while the areas are drawn.
    BandAreaArgs areaArgs { &paintColumnX, 1.0f, bypassed };
    auto drawAreas = [&] (juce::Graphics& target)
    {
        // In a two-lane view a band is drawn in the lane it belongs to; one whose lane is -1
        // matches neither pass and is left out.
        if (model.hasTwoLanes())
        {
            drawBandAreas (areaArgs, target, 0);
            drawBandAreas (areaArgs, target, 1);
        }
        else
            drawBandAreas (areaArgs, target, -1);
    };
    if (! gridInLayer)
    {
        trace ("bandAreas");
        drawAreas (g);
    }
    else
    {
        const auto key = curveLayerKey (shade, gridInLayer, bypassed, focus);
        // Counts paints in a row whose key or scale moved. In a drag the first paint gives 1 and
        // still renders the layer, the second gives 2 and draws directly; the first unchanged
        // paint resets it to 0 and renders the layer once. The cap of 1000 keeps the counter from
        // growing without end.
        curveKeyChanges = key == previousCurveKey && scale == previousCurveScale ? 0 : std::min (curveKeyChanges + 1, 1000);
        previousCurveKey = key;
        previousCurveScale = scale;

        if (useNativeImages && curveKeyChanges >= 2)
        {
            // The key moves on every paint: drawing directly is cheaper than rendering an
            // image that the next paint throws away.
            trace ("curveLayerDirect");
            // Marks the layer as not current, so it is rendered anew when the key settles, even if
            // the key has returned to the one it was last rendered for.
            curveLayer.key = 0;
            // Pops the plot clip so that the grid's labels outside the plot are drawn too. Grid
            // and areas are then composed in a transparency layer and laid over the backdrop as
            // one picture, as the cached image would be. The inner clip is saved and restored
            // within that layer, because the states must nest.
            g.restoreState();
            g.beginTransparencyLayer (1.0f);
            drawStretched (g, gridImage, width, height);
            g.saveState();
            g.reduceClipRegion (plotClip);
            drawAreas (g);
            g.restoreState();
            g.endTransparencyLayer();
            // Puts back the clipped state that was popped, which the later steps and endPlotClip
            // count on.
            g.saveState();
            g.reduceClipRegion (plotClip);
        }
        else
        {
            trace ("curveLayer");
            // The image is sized in physical pixels: a display 800 wide at scale 1.5 gets 1200. At
            // least one pixel per side keeps the image valid for an empty display.
            const int iw = std::max (1, juce::roundToInt (scale * width)), ih = std::max (1, juce::roundToInt (scale * height));
            auto& layer = curveLayer;
            const bool sized = layer.image.isValid() && layer.image.getWidth() == iw && layer.image.getHeight() == ih;
            if (! (sized && layer.key == key && layer.scale == scale))
            {
                // An image of the right size is kept and wiped. The layer is transparent where
                // nothing is drawn, so without the wipe the previous curves would remain under the
                // new ones.
                if (sized)
                    layer.image.clear (layer.image.getBounds());
                else
                    layer.image = createLayerImage (juce::Image::ARGB, iw, ih, true);
                juce::Graphics lg (layer.image);
                lg.addTransform (juce::AffineTransform::scale (scale));
                // The grid goes in before the clip is reduced, as its labels lie outside the plot;
                // the areas that follow are held inside it.
                drawStretched (lg, gridImage, width, height);
                lg.reduceClipRegion (plotClip);
                drawAreas (lg);
                layer.key = key;
                layer.scale = scale;
                // The tiles describe the content of this one rendering, so they are dropped with
                // it and searched again only for the path that draws by tiles.
                curveLayerTiles.clear();
                if (! useNativeImages)
                    layertiles::findTiles (layer.image, scale, curveLayerTiles);
            }
            // The grid reaches its labels outside the plot: lift the plot clip for it.
            g.restoreState();
            if (useNativeImages)
                drawLayerImage (g, layer.image, scale);
            else
                layertiles::drawTiles (g, layer.image, curveLayerTiles, scale);
            g.saveState();
            g.reduceClipRegion (plotClip);
        }
    }
}

void DisplayPainter::drawResponseAndPhase (juce::Graphics& g, const PaintFrame& f)
{
    // The summed response (the totals are the band areas' own), the stereo width glow and
    // the phase view.
    drawSummedResponse (g, paintColumnX);
    display.widthDisplay().drawWidthGlow (g, paintColumnX.data());
    auto& phase = display.phaseView();
    // While the view is faded out its sum is not refreshed by a draw, so it is marked invalid and
    // cannot be taken for that of the current paint.
    if (animation.phaseViewFade > 0.001f)
    {
        trace ("phaseView");
        phase.drawPhaseView (g, f.rate, f.bypassed, paintColumnX.data());
    }
    else
        phase.phaseSumValid = false;
}

void DisplayPainter::drawOtherLaneDim (juce::Graphics& g, const PaintFrame& f)
{
    // In a two-lane view the lane the selected band is not in steps back.
    const int selected = model.selectedBand;
    const bool selectedUsed = selected >= 0 && model.isUsed (selected);
    const int selectedLane = selectedUsed ? model.laneOfBand (selected) : -1;
    if (model.hasTwoLanes() && selectedUsed && selectedLane >= 0)
    {
        trace ("otherLaneDim");
        // 1 - selectedLane swaps 0 and 1. It relies on the test above, since a lane of -1 would
        // give 2.
        const auto other = model.laneBounds (1 - selectedLane);
        g.setColour (paletteWithAlpha (paletteShadow, 0.22f));
        const juce::Rectangle<float> area (PlotArea::leftEdge, other.top, PlotArea::width (f.width), other.bottom - other.top);
        // fillRectangle reports whether it could write the pixels itself; if not, the normal juce
        // fill does the work.
        if (! directraster::fillRectangle (g, area))
            g.fillRect (area);
    }
}

void DisplayPainter::drawDynamicRangePreview (juce::Graphics& g, const PaintFrame& f)
{
    // A band with dynamics on shows, dashed, where its gain can reach.
    const int selected = model.selectedBand;
    const bool selectedUsed = selected >= 0 && model.isUsed (selected);
    const int selectedLane = selectedUsed ? model.laneOfBand (selected) : -1;
    // The return comes before saveState, so the graphics states stay balanced. In a two-lane view
    // a band without a lane has no gain scale to be drawn on.
    if (f.bypassed || ! selectedUsed || ! model.isOn (selected) || ! model.bandHasGain (selected) || ! model.dynamicsOn (selected)
        || (model.hasTwoLanes() && selectedLane < 0))
        return;
    trace ("dynamicRange");
    const auto i = (size_t) selected;
    g.saveState();
    clipToLane (g, selectedLane);
    // The reach is the band's set gain plus its dynamic range, limited like the live gain: 12 + 18
    // dB is shown as 25. Frequency and Q are the node's set values, without modulation, so the
    // preview stands still while the band moves.
    const float gain = juce::jlimit (-25.0f, 25.0f, model.dynamicRange (selected) + model.nodeGain[i]);
    const auto spec = model.makeCreativeFilterSpec (selected);
    // Writes to curveScratch and leaves the cached band curves alone. drawFocusCurve uses the same
    // buffer, so the path has to be built before that method runs.
    curves.computeBandCurve (model.effectiveBandType (selected), gain, model.nodeFrequency[i], model.nodeQ[i],
                             (float) slopePositionOf (3.0f), curveScratch.data(), &spec);
    const auto path = curvePath (curveScratch.data(), selectedLane);
    juce::Path dashed;
    const float dashes[] = { 4.0f, 4.0f };
    // createDashedStroke delivers the outlines of the dashes, 4 units on and 4 off, which is why
    // the result is filled and not stroked.
    juce::PathStrokeType (1.1f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (dashed, path, dashes, 2);
    g.setColour (juce::Colour (bandShadeDim (selected)).withAlpha (f.shade * 0.45f));
    g.fillPath (dashed);
    g.restoreState();
}

void DisplayPainter::drawFocusCurve (juce::Graphics& g, const PaintFrame& f)
{
    // The focus band's own curve glows over the areas.
    const int band = animation.focusBand;
    // Written as a negated comparison, the test also returns for a focus that is not a number.
    if (! (f.focus > 0.01f) || f.bypassed || band < 0 || ! model.isOn (band) || (model.hasTwoLanes() && model.laneOfBand (band) < 0))
        return;
    trace ("focusCurve");
    const auto i = (size_t) band;
    const int lane = model.laneOfBand (band);
    g.saveState();
    clipToLane (g, lane);
    const int shape = model.effectiveBandType (band);
    // The same sum, limit and scale as in updateBandCurves, so the glow follows the gain that the
    // band's cached curve was computed for.
    const float gain = DisplayModel::shapeHasGain (shape)
                           ? juce::jlimit (-25.0f, 25.0f, model.dynGainOffset[i] + model.nodeGain[i] + model.modGainOffset[i]) * model.nodeScale[i]
                           : 0.0f;
    const auto spec = model.makeCreativeFilterSpec (band);
    curves.computeBandCurve (shape, gain, model.modulatedFrequency (band), model.modulatedQ (band), model.nodeSteepness[i],
                             curveScratch.data(), &spec);
    const auto path = curvePath (curveScratch.data(), lane);
    // Three strokes from wide and faint to narrow and strong build the glow. At full focus and
    // shade the narrow one reaches 0.486 x 0.25, about 0.12 opacity.
    const float alphas[3] = { 0.0243f, 0.05832f, 0.486f }, widths[3] = { 16.0f, 7.0f, 1.8f };
    // The outlines follow the curve's points, the stroke's width and the renderer's
    // accuracy; the fade and the focus strength go into the colour. What g.strokePath
    // draws, its outline made again only when one of them moves.
    const float accuracy = g.getInternalContext().getPhysicalPixelScaleFactor();
    focusCurveFills.begin();
    for (int pass = 0; pass < 3; ++pass)
    {
        g.setColour (paletteWithAlpha (paletteAccent, f.focus * alphas[pass] * 0.25f * f.shade));
        const juce::PathStrokeType stroke (widths[pass], juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        // Without kept outlines the stroke is made anew on each pass; the colour set above serves
        // both ways.
        if (! keepFocusCurve)
        {
            g.strokePath (path, stroke);
            continue;
        }
        // The key is the stroke width, the accuracy and x and y for each column, so it follows a
        // resize or a new dB range as well as the curve itself. Clearing keeps the vector's memory
        // for the next pass.
        focusCurveKey.clear();
        focusCurveKey.insert (focusCurveKey.end(), { widths[pass], accuracy });
        for (int k = 0; k < columns; ++k)
            focusCurveKey.insert (focusCurveKey.end(),
                                  { paintColumnX[(size_t) k], model.gainToY (curveScratch[(size_t) k], lane) });
        // The lambda refers to the local path and stroke, so it may run only during this call.
        focusCurveFills.fill (g, focusCurveKey.data(), (int) focusCurveKey.size(),
                              [&] (juce::Path& outline) { stroke.createStrokedPath (outline, path, {}, accuracy); });
    }
    g.restoreState();
}

juce::Path DisplayPainter::curvePath (const float* curve, int lane) const
{
    juce::Path p;
    // A juce path stores three numbers for a start or line point, so this holds the whole curve
    // without growing.
    p.preallocateSpace (3 * columns + 3);
    for (int k = 0; k < columns; ++k)
    {
        const float x = paintColumnX[(size_t) k], y = model.gainToY (curve[k], lane);
        if (k == 0) p.startNewSubPath (x, y); else p.lineTo (x, y);
    }
    return p;
}

// Limits the height to the lane, rounded to whole pixels, and leaves the sides to the clip already
// in force. The clip can only shrink, so callers save the graphics state first and restore it
// afterwards.
void DisplayPainter::clipToLane (juce::Graphics& g, int lane) const
{
    const auto span = model.laneBounds (lane);
    g.reduceClipRegion (
        juce::Rectangle<float> (0.0f, span.top, (float) display.component.getWidth(), span.bottom - span.top).toNearestInt());
}

// --- Band areas ---------------------------------------------------------------------------

void DisplayPainter::drawBandAreas (const BandAreaArgs& args, juce::Graphics& g, int lane)
{
    const float width = (float) model.getWidth(), height = (float) model.getHeight();
    float top = PlotArea::topEdge, bottom = PlotArea::bottom (height);
    const bool twoLanes = model.hasTwoLanes() && lane >= 0;
    if (twoLanes)
    {
        // Both lanes give up 5 units at the middle, which leaves a gap of 10: in a plot 400 high
        // the upper lane ends 195 below the top edge and the lower one starts at 205.
        const float m = PlotArea::topEdge + PlotArea::height (height) / 2.0f;
        top = lane == 0 ? PlotArea::topEdge : m + 5.0f;
        bottom = lane == 0 ? m - 5.0f : PlotArea::bottom (height);
    }
    const auto& xs = *args.columnX;
    const float opacity = args.opacity;
    const bool off = twoLanes && model.laneIsOff (lane);
    const auto backdropColour = display.shared.backdrop.tint (0xff040404u);

    g.saveState();
    g.reduceClipRegion (juce::Rectangle<float> (0.0f, top, width, bottom - top).toNearestInt());
    const float zeroY = model.gainToY (0.0f, lane);

    std::array<int, numBands> taking {};
    int count = 0;
    // A lane that is off takes no band, so its total stays flat at 0 dB and is drawn dimmed
    // further down. Lane -1 takes all valid bands.
    if (! off)
        for (int b = 0; b < numBands; ++b)
            if (bandCurveValid[(size_t) b] && (! twoLanes || model.laneOfBand (b) == lane))
                taking[(size_t) count++] = b;

    // The path is left open so that it can be stroked as a line or closed into an area; the spare
    // room covers the two corner points and the closing mark.
    auto pathOf = [&] (const float* curve)
    {
        juce::Path p;
        p.preallocateSpace (3 * columns + 9);
        for (int k = 0; k < columns; ++k)
        {
            const float y = model.gainToY (curve[k], lane);
            if (k == 0) p.startNewSubPath (xs[0], y); else p.lineTo (xs[(size_t) k], y);
        }
        return p;
    };
    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    const auto rounded = juce::PathStrokeType::rounded;

    // 1. Areas, summed into the lane's total
    std::array<float, columns> total {};
    const float glow = animation.focusGlow();
    for (int n = 0; n < count; ++n)
    {
        const int b = taking[(size_t) n];
        const auto& curve = bandCurves[(size_t) b];
        for (int k = 0; k < columns; ++k)
            total[(size_t) k] += curve[(size_t) k];
        auto area = pathOf (curve.data());
        // The area is closed along the 0 dB line, so a boost is filled below its curve and a cut
        // above it.
        area.lineTo (xs[columns - 1], zeroY);
        area.lineTo (xs[0], zeroY);
        area.closeSubPath();
        float alpha = 0.055f;
        // The selected band stands out at 0.22 against 0.055. If it is also the focus band, its
        // fill sinks to 0.10 at full glow.
        if (b == model.selectedBand)
            alpha = b == animation.focusBand ? 0.22f - 0.12f * glow : 0.22f;
        g.setColour (juce::Colour (bandShade (b)).withAlpha (alpha * opacity));
        g.fillPath (area);
    }

    // 2. Band curves
    const float norm = std::max (model.dbRange * 0.012f, 0.15f);
    // A second loop, so that no band's area covers another band's line. The dark, wider stroke
    // goes first and sets the coloured one off from what lies under it.
    for (int n = 0; n < count; ++n)
    {
        const int b = taking[(size_t) n];
        const bool selected = b == model.selectedBand;
        const auto& curve = bandCurves[(size_t) b];
        const auto path = pathOf (curve.data());
        g.setGradientFill (curveMagnitudeGradient (curve.data(), xs, norm, backdropColour, 0.55f * opacity));
        g.strokePath (path, juce::PathStrokeType (selected ? 4.0f : 3.2f, curved, rounded));
        g.setGradientFill (curveMagnitudeGradient (curve.data(), xs, norm, juce::Colour (bandShadeDim (b)), (selected ? 1.0f : 0.9f) * opacity));
        g.strokePath (path, juce::PathStrokeType (selected ? 1.8f : 1.25f, curved, rounded));
    }

    // 3. The lane's total
    const bool bright = ! off && ! args.bypassed;
    {
        // Drawn even when no band was taken: a bypassed or empty lane still shows its line at 0
        // dB. The order matters, as the dark stroke must cover the middle of the glow and lie
        // under the bright line.
        const auto path = pathOf (total.data());
        const juce::Colour glowColour (paletteAccent);
        g.setColour (glowColour.withAlpha ((bright ? 0.06f : 0.02f) * opacity));
        g.strokePath (path, juce::PathStrokeType (8.0f, curved, rounded));
        g.setColour (backdropColour.withAlpha ((bright ? 0.6f : 0.3f) * opacity));
        g.strokePath (path, juce::PathStrokeType (5.0f, curved, rounded));
        g.setColour (glowColour.withAlpha ((bright ? 1.0f : 0.35f) * opacity));
        g.strokePath (path, juce::PathStrokeType (2.4f, curved, rounded));
    }

    // 4. Transient and tonal totals while the split is on and some band treats them apart
    if (model.splitOn() && bright)
    {
        std::array<float, columns> transient {}, tonal {}, split {};
        bool differs = false;
        for (int n = 0; n < count; ++n)
        {
            const int b = taking[(size_t) n];
            const auto i = (size_t) b;
            const int mode = model.splitMode (b);
            const float t = model.splitTransient (b), nOffset = model.splitTonal (b);
            const bool hasGain = model.bandHasGain (b);
            const float base = juce::jlimit (-25.0f, 25.0f, model.nodeGain[i] + model.dynGainOffset[i] + model.modGainOffset[i]) * model.nodeScale[i];
            const auto spec = model.makeCreativeFilterSpec (b);
            const int shape = model.effectiveBandType (b);
            // Stays false if all bands treat both parts alike. The two sums would then equal the
            // lane's total, and nothing more is drawn.
            differs = differs || mode == SplitSource::transient || mode == SplitSource::tonal
                      || (hasGain && (t != 0.0f || nOffset != 0.0f));
            auto addPart = [&] (std::array<float, columns>& sum, float offset)
            {
                // The offset is added to the live gain with a wider limit of 36 dB: 25 + 6 gives
                // 31. Without an offset the cached curve is added as it is, which saves an
                // evaluation.
                if (hasGain && offset != 0.0f)
                {
                    curves.computeBandCurve (shape, juce::jlimit (-36.0f, 36.0f, offset + base), model.modulatedFrequency (b), model.modulatedQ (b),
                                             model.nodeSteepness[i], split.data(), &spec);
                    for (int k = 0; k < columns; ++k) sum[(size_t) k] += split[(size_t) k];
                }
                else
                    for (int k = 0; k < columns; ++k) sum[(size_t) k] += bandCurves[i][(size_t) k];
            };
            // A band set to one part goes into that part's sum alone; in other modes it goes into
            // both, each with its own offset.
            if (mode != SplitSource::tonal)
                addPart (transient, t);
            if (mode != SplitSource::transient)
                addPart (tonal, nOffset);
        }
        if (differs)
        {
            // Long dashes mark the transient total, short ones the tonal total, as both have the
            // same colour.
            const float patterns[2][2] = { { 6.0f, 4.0f }, { 1.5f, 3.5f } };
            for (int which = 0; which < 2; ++which)
            {
                const auto path = pathOf (which == 0 ? transient.data() : tonal.data());
                g.setColour (backdropColour.withAlpha (0.5f * opacity));
                g.strokePath (path, juce::PathStrokeType (3.2f, curved, rounded));
                juce::Path dashed;
                juce::PathStrokeType (1.6f).createDashedStroke (dashed, path, patterns[which], 2);
                g.setColour (juce::Colour (paletteAccent).withAlpha (0.85f * opacity));
                g.fillPath (dashed);
            }
        }
    }
    g.restoreState();
}
