// The plot's backdrop and static scale: the cached backdrop image (gradient, soft light
// and the background picture or video frame), the lane highlight of two-lane views, and
// the grid rendered into a cached image: frequency lines with their labels under the
// plot, decibel lines with their labels right of it, once per lane.

#include "editor/eq_display/DisplayPainter.h"

#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayCurves.h"
#include "editor/eq_display/DisplayInput.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** g.fillRoundedRectangle, straight into the target's pixels where the context allows. */
    void fillRounded (juce::Graphics& g, juce::Rectangle<float> r, float corner)
    {
        // fillPath returns false where the context gives no direct access to the pixels; the path
        // is then filled by juce.
        juce::Path p;
        p.addRoundedRectangle (r, corner);
        if (! directraster::fillPath (g, p))
            g.fillPath (p);
    }

    /** g.drawRoundedRectangle, straight into the target's pixels where the context allows. */
    void strokeRounded (juce::Graphics& g, juce::Rectangle<float> r, float corner, float thickness)
    {
        juce::Path p, outline;
        p.addRoundedRectangle (r, corner);
        // The outline is made at the context's pixel scale, so its curves stay smooth on a dense
        // display.
        juce::PathStrokeType (thickness).createStrokedPath (outline, p, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
        if (g.getInternalContext().isClipEmpty() || outline.isEmpty())
            return;
        if (! directraster::fillPath (g, outline))
            g.fillPath (outline);
    }

    // A null label is not provided for. The painter compares hz with 10, 20000 and 25000 exactly
    // to treat those lines apart, so these table values and the comparisons must change together.
    struct GridLine { float hz; const char* label; };
    constexpr GridLine majorLines[] = { { 10.0f, "10" }, { 20.0f, "20" }, { 50.0f, "50" }, { 100.0f, "100" },
                                        { 200.0f, "200" }, { 500.0f, "500" }, { 1000.0f, "1k" }, { 2000.0f, "2k" },
                                        { 5000.0f, "5k" }, { 10000.0f, "10k" }, { 20000.0f, "20k" }, { 25000.0f, "25k" } };
    constexpr float minorLines[] = { 30, 40, 60, 70, 80, 90, 300, 400, 600, 700, 800, 900,
                                     3000, 4000, 6000, 7000, 8000, 9000, 15000 };

    // A range of 12 gives lines every 6 dB, 25 every 5 and 30 every 10. The caller casts the step
    // to int and divides by it, so it must stay a whole number above 0.
    float decibelStep (float range) noexcept
    {
        if (range <= 6.0f) return 3.0f;
        if (range <= 18.0f) return 6.0f;
        if (range <= 25.0f) return 5.0f;
        return 10.0f;
    }
}

void DisplayPainter::renderGridImage (float scale)
{
    const int W = model.getWidth(), H = model.getHeight();
    // An empty display returns before the dirty flag is cleared, so the grid is tried again at the
    // next paint.
    if (W <= 0 || H <= 0)
        return;
    gridScale = scale;
    display.shared.layersDirty = false;
    // curveLayerKey hashes this count, which makes the curve layer take over the new grid.
    ++gridRebuilds;
    gridImage = juce::Image (juce::Image::ARGB, std::max (1, juce::roundToInt ((float) W * scale)),
                             std::max (1, juce::roundToInt ((float) H * scale)), true);
    juce::Graphics g (gridImage);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setFont (makeUiFont (11.0f, 0.0f, false));

    const float width = (float) W, height = (float) H;
    const int laneCount = model.hasTwoLanes() ? 2 : 1;
    struct Span { float top, bottom; int lane; };
    Span lanes[2];
    if (laneCount == 1)
        lanes[0] = { PlotArea::topEdge, PlotArea::bottom (height), -1 };
    else
    {
        // With a top edge of 10 these fixed offsets give the same lane edges as drawBandAreas, so
        // a change to the edge or the gap has to be made in both places.
        lanes[0] = { PlotArea::topEdge, PlotArea::height (height) / 2.0f + 5.0f, 0 };
        lanes[1] = { PlotArea::height (height) / 2.0f + 15.0f, PlotArea::bottom (height), 1 };
    }
    // A logarithmic scale from 10 Hz to 25 kHz, a ratio of 2500. 500 Hz lies exactly in the
    // middle, as 50 is the square root of 2500. Rounding to whole units keeps the lines crisp at
    // scale 1.
    auto columnOf = [&] (float hz) {
        return (float) juce::roundToInt (std::log (hz / 10.0f) / std::log (2500.0f) * PlotArea::width (width)
                                         + PlotArea::leftEdge);
    };
    const juce::Colour dim (paletteTextDim);

    for (const auto& line : majorLines)
    {
        const float x = columnOf (line.hz);
        g.setColour (juce::Colour::fromRGBA (255, 255, 255, 17));
        // A very low display can leave a lane with no height or a negative one; it gets no line.
        for (int l = 0; l < laneCount; ++l)
            if (lanes[l].bottom > lanes[l].top)
                g.fillRect (x, lanes[l].top, 1.0f, lanes[l].bottom - lanes[l].top);
        if (line.hz == 20000.0f)
            continue;          // too close to 25k for a label of its own
        g.setColour (dim);
        const float y = height - 15.0f;
        // The outermost labels are aligned to the plot's edges instead of being centred over them.
        // The others use a box 40 wide that starts 19.5 left of x, so its middle is x + 0.5, the
        // centre of the line.
        if (line.hz == 10.0f)
            g.drawText (line.label, juce::Rectangle<float> (PlotArea::leftEdge, y, 40.0f, 12.0f),
                        juce::Justification::centredLeft, false);
        else if (line.hz == 25000.0f)
            g.drawText (line.label, juce::Rectangle<float> (PlotArea::right (width) - 40.0f, y, 40.0f, 12.0f),
                        juce::Justification::centredRight, false);
        else
            g.drawText (line.label, juce::Rectangle<float> (x - 19.5f, y, 40.0f, 12.0f), juce::Justification::centred, false);
    }
    g.setColour (juce::Colour::fromRGBA (255, 255, 255, 8));
    for (float hz : minorLines)
    {
        const float x = columnOf (hz);
        for (int l = 0; l < laneCount; ++l)
            if (lanes[l].bottom > lanes[l].top)
                g.fillRect (x, lanes[l].top, 1.0f, lanes[l].bottom - lanes[l].top);
    }

    // The step follows the range being moved to and the limits follow the current one, so the
    // spacing does not switch partway through a change of range.
    const float step = decibelStep (model.dbRangeTarget);
    // The small addition lets a range of 11.9995 count as 12, so rounding does not lose the
    // outermost lines.
    const int v = (int) std::floor (model.dbRange + 0.001f);
    const int s = (int) step;
    // The lowest multiple of the step within the range: for v = 14 and s = 6 it is -12. Starting
    // on a multiple ensures that 0 dB gets its line.
    const int first = -(v - v % s);
    const float fade = 1.0f - animation.phaseViewFade;
    // The phase view dims the lines to a quarter, from 17 to 4, and the labels to nothing. These
    // values are fixed in the image, so a new fade shows once the grid is rendered again.
    const auto lineAlpha = (juce::uint8) juce::roundToInt (17.0f * (1.0f - 0.75f * animation.phaseViewFade));
    for (int l = 0; l < laneCount; ++l)
    {
        const auto& lane = lanes[l];
        if (PlotArea::right (width) > PlotArea::leftEdge)
        {
            g.setColour (juce::Colour::fromRGBA (255, 255, 255, lineAlpha));
            g.fillRect (PlotArea::leftEdge, lane.top, PlotArea::width (width), 1.0f);
        }
        for (int db = first; db <= v; db += s)
        {
            const float y = (float) juce::roundToInt (model.gainToY ((float) db, lane.lane));
            // Lines within 15 units of the lane's top are left out together with their labels, as
            // they would crowd the lane's border.
            if (! (y > lane.top + 15.0f))
                continue;
            // The 0 dB line is brighter and keeps its strength while the phase view fades in.
            g.setColour (db == 0 ? juce::Colour::fromRGBA (255, 255, 255, 41) : juce::Colour::fromRGBA (255, 255, 255, lineAlpha));
            g.fillRect (PlotArea::leftEdge, y, PlotArea::width (width), 1.0f);
            if (fade >= 0.01f)
            {
                const juce::String text = db > 0 ? "+" + juce::String (db) : db < 0 ? "-" + juce::String (-db) : juce::String ("0");
                g.setColour ((db == 0 ? juce::Colour (paletteHighlight) : dim).withMultipliedAlpha (fade));
                g.drawText (text, juce::Rectangle<float> (width - 106.0f, y - 6.0f, 36.0f, 12.0f), juce::Justification::centredLeft, false);
            }
        }
    }
}

// The tint count fills the upper half, the opacity enters in steps of a thousandth, and the frame
// counter counts only if a frame is drawn. Frames that arrive while the picture is hidden
// therefore cause no new render. Adding 1 before doubling makes frame 0 differ from no frame.
std::uint64_t DisplayPainter::backdropKey (std::int32_t tintChanges, float opacity, bool withFrame, std::int32_t frameCounter) noexcept
{
    constexpr std::uint64_t spread = 0x9E3779B1u;
    return ((std::uint64_t) (std::uint32_t) tintChanges << 32)
         ^ ((std::uint64_t) std::lround (opacity * 1000.0f) * spread)
         ^ (withFrame ? 2u * ((std::uint64_t) (std::uint32_t) frameCounter + 1u) : std::uint64_t { 0 });
}

void DisplayPainter::drawBackdrop (juce::Graphics& g, const PaintFrame& f)
{
    const float width = f.width, height = f.height, scale = f.scale;
    const auto bounds = f.bounds;
    trace ("backdrop");
    // The counter is read before the frame: a frame handed over in between is drawn now
    // and drawn again at the next paint, never missed.
    const std::int32_t frameCount = display.shared.backgroundMedia.frameCounter();
    const juce::Image frame = display.shared.backgroundMedia.currentFrame();
    const float opacity = display.shared.backdropAmount;
    const bool useFrame = frame.isValid() && opacity > 0.001f;
    const auto key = backdropKey (display.shared.backdrop.changeCount, opacity, useFrame, frameCount);
    const int iw = std::max (1, juce::roundToInt (scale * width)), ih = std::max (1, juce::roundToInt (scale * height));
    auto& layer = backdropLayer;
    const bool sized = layer.image.isValid() && layer.image.getWidth() == iw && layer.image.getHeight() == ih;
    if (! (sized && layer.key == key && layer.scale == scale))
    {
        // Created without clearing, because the base image drawn below covers the whole layer.
        if (! sized)
            layer.image = createLayerImage (juce::Image::RGB, iw, ih, false);
        // The gradients under the picture change only with the tint: kept in an image of
        // their own, so that a new video frame costs a copy and the frame, not the fills.
        const auto c0 = display.shared.backdrop.tint (0xff040404u), c1 = display.shared.backdrop.tint (0xff151516u);
        // Both colours side by side in 64 bits, so a change of either one is noticed.
        const auto baseKey = ((std::uint64_t) c0.getARGB() << 32) | c1.getARGB();
        auto& base = backdropBase;
        if (! (base.image.isValid() && base.image.getWidth() == iw && base.image.getHeight() == ih
               && base.key == baseKey && base.scale == scale))
        {
            if (! (base.image.isValid() && base.image.getWidth() == iw && base.image.getHeight() == ih))
                base.image = createLayerImage (juce::Image::RGB, iw, ih, false);
            juce::Graphics bg (base.image);
            bg.addTransform (juce::AffineTransform::scale (scale));
            bg.setGradientFill (juce::ColourGradient (c1, 0.0f, 0.0f, c0, 0.0f, height, false));
            bg.fillRect (bounds);
            // A faint white light centred at 35 % of the height. It fades from an alpha of 18 to
            // nothing over a radius of three quarters of the height.
            bg.setGradientFill (juce::ColourGradient (juce::Colour (0x12ffffffu), width * 0.5f, height * 0.35f,
                                                      juce::Colour (0x00ffffffu), width * 0.5f, height * 1.1f, true));
            bg.fillRect (bounds);
            base.key = baseKey;
            base.scale = scale;
        }
        juce::Graphics lg (layer.image);
        // The base is already in physical pixels, so it is drawn before the scale is applied;
        // afterwards it would be enlarged a second time.
        lg.drawImageAt (base.image, 0, 0);
        lg.addTransform (juce::AffineTransform::scale (scale));
        if (useFrame)
        {
            lg.setOpacity (opacity);
            // A frame as wide as the display (video frames are decoded to its width) only
            // needs a crop: placed on whole pixels it is copied, not resampled, which
            // makes each new video frame several times cheaper to draw.
            auto place = juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination)
                             .getTransformToFit (frame.getBounds().toFloat(), juce::Rectangle<float> (0.0f, 0.0f, (float) model.getWidth(), (float) model.getHeight()));
            // A frame of 800 x 451 on a display of 800 x 400 fits at scale 1 with an offset of
            // -25.5, which is rounded to -26.
            if (std::abs (place.mat00 - 1.0f) < 1.0e-4f && std::abs (place.mat11 - 1.0f) < 1.0e-4f)
                place = juce::AffineTransform::translation (std::round (place.mat02), std::round (place.mat12));
            lg.drawImageTransformed (frame, place);
            lg.setOpacity (1.0f);
        }
        // Stored once the drawing is done, so that key and scale describe what the image now
        // holds.
        layer.key = key;
        layer.scale = scale;
    }
    drawLayerImage (g, layer.image, scale);
}

void DisplayPainter::drawLaneHighlight (juce::Graphics& g, const PaintFrame& f)
{
    // The selected band's lane is outlined, a hovered lane lit faintly.
    const float width = f.width, plotBottom = f.plotBottom;
    const auto& input = display.input();
    if (model.hasTwoLanes())
    {
        // With no selected band the lane is -1, which matches neither lane in the loop below;
        // hoveredLane starts from -1 for the same reason.
        const int selectedLane = model.selectedBand >= 0 && model.isUsed (model.selectedBand) ? model.laneOfBand (model.selectedBand) : -1;
        int hoveredLane = -1;
        // No lane lights up while a band is being dragged or the pointer is outside the plot.
        if (input.pointerInside && input.dragBand < 0 && input.pointerAt.x >= PlotArea::leftEdge
            && input.pointerAt.x <= PlotArea::right (width) && input.pointerAt.y >= PlotArea::topEdge
            && input.pointerAt.y <= plotBottom)
            hoveredLane = model.laneAtY (input.pointerAt.y);
        for (int lane = 0; lane < 2; ++lane)
        {
            const auto span = model.laneBounds (lane);
            const juce::Rectangle<float> r (PlotArea::leftEdge, span.top, PlotArea::width (width), span.bottom - span.top);
            // Selection comes first, so hovering over the selected lane adds no second fill.
            if (lane == selectedLane)
            {
                trace ("laneHighlight");
                g.setColour (paletteWithAlpha (paletteAccent, 0.035f));
                fillRounded (g, r, 4.0f);
                // Drawing the outline half a unit inside keeps its full width of 1 within the
                // lane's rectangle.
                g.setColour (paletteWithAlpha (paletteAccent, 0.15f));
                strokeRounded (g, r.reduced (0.5f), 4.0f, 1.0f);
            }
            else if (lane == hoveredLane)
            {
                trace ("laneHighlight");
                g.setColour (paletteWithAlpha (paletteAccent, 0.02f));
                fillRounded (g, r, 4.0f);
            }
        }
    }
}

void DisplayPainter::drawGrid (juce::Graphics& g, const PaintFrame& f)
{
    // This must run before drawBandAreaLayer, which hashes gridRebuilds and draws gridImage. A
    // scale that differs by 0.01 or less keeps the image and lets drawStretched fit it.
    if (display.shared.layersDirty || ! gridImage.isValid() || std::abs (f.scale - gridScale) > 0.01f)
        renderGridImage (f.scale);
    // If the grid belongs to the curve layer it is drawn there; drawing it here as well would
    // double its translucent lines.
    if (! f.gridInLayer)
    {
        trace ("grid");
        drawStretched (g, gridImage, f.width, f.height);
    }
}
