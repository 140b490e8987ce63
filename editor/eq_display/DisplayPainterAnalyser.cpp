// The analyser layer: filled spectrum shapes in a persistent software image, of which only
// the changed part is redrawn and composited, peak-hold fills and glowing live lines over
// it; the spectrum the curve snapshot publishes; the lane divider with its "-INF" label
// and the focus glow on the trace.

#include "editor/eq_display/DisplayPainter.h"

#include "editor/eq_display/DirectRaster.h"
#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayCurves.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/FocusGlow.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/SaturationMeasure.h"
#include "editor/eq_display/SceneDrawing.h"

#include "editor/look/PixelBlend.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "processor/EditorServices.h"
#include <cstdint>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
    /** The glow line's strokes, widest first, each brighter than the one before. */
    constexpr float glowWidths[TraceStrokes::maxStrokes] = { 9.0f, 4.4f, 2.0f };

    /** Fills one stroke of a glow line, whose colour fades out over the last 15 pixels
        above the bottom: `outline` the renderer's stroke outline, `coverage` its coverage
        where made ahead. */
    void fillWithBottomFade (juce::Graphics& g, const juce::Path& line, const juce::Path& outline, const PathCoverage* coverage,
                             juce::Colour colour, float bottom, directraster::GradientScratch& scratch)
    {
        // The clip test comes first so that a stroke wholly outside the repainted region costs no
        // gradient and no outline work.
        if (line.isEmpty() || g.getClipBounds().isEmpty())
            return;
        // The colour is full down to bottom - 16 and gone from bottom - 1 on, since a gradient
        // holds its end colours outside its two points. With bottom at 300 it is full at 284, half
        // at 291.5 and clear at 299, so the line doesn't end in a hard edge on the lane's floor.
        const juce::ColourGradient fade (colour, 0.0f, bottom - 16.0f, colour.withAlpha (0.0f), 0.0f, bottom - 1.0f, false);
        // Set up front for the fillPath fallback at the end; the direct raster gets the same
        // gradient as an argument, so both routes paint the same fade.
        g.setGradientFill (fade);
        // The renderer's own outline and coverage; the fade's rows filled straight into the
        // pixels where the context allows.
        if (g.getInternalContext().isClipEmpty() || outline.isEmpty())
            return;
        // A false result means the context can't be written to directly, and the stroke then goes
        // through the ordinary path fill. The coverage pointer may be null where none was made
        // ahead.
        if (! directraster::fillWithGradient (g, outline, fade, scratch, coverage))
            g.fillPath (outline);
    }

    directraster::GradientScratch& glowScratch()
    {
        static directraster::GradientScratch scratch;   // paint runs on the message thread only
        return scratch;
    }

    // Forces the alpha byte to full and keeps the rgb bits: 0x00336699 becomes 0xff336699. The
    // callers then put their own alpha on top, whatever alpha the model's colour carries.
    juce::Colour opaque (juce::uint32 argb) { return juce::Colour (argb | 0xff000000u); }

    /** The lower lane's analyser alpha (the main lane's fades with the focus). */
    constexpr float lowerLaneAlpha = 0.9f;

    /** The filled spectrum's colour, as fractions. */
    struct LayerShade
    {
        // The colour's alpha isn't kept; how strong the shade appears comes only from the alpha
        // handed to layerPixel for each pixel.
        explicit LayerShade (juce::Colour c) : red (c.getFloatRed()), green (c.getFloatGreen()), blue (c.getFloatBlue()) {}
        float red, green, blue;
    };

    /** Lays alpha a of the shade over a layer pixel: the pixel's alpha grows towards 1 by
        a of what is left, and its colour is the shade at that alpha. */
    inline void layerPixel (juce::PixelARGB& p, float a, const LayerShade& shade) noexcept
    {
        // Worked through: a stored alpha of 128 is 0.502, and laying 0.3 over it gives 0.502 +
        // 0.498 * 0.3 = 0.651, stored as 166.
        const float old = (float) p.getAlpha() * (1.0f / 255.0f);
        // The cap at 1 guards against rounding. The pixel's old colour is not read: where both
        // lanes cover a pixel, its alpha adds up but its hue becomes that of the lane drawn last.
        const float na = old <= 0.0f ? a : std::min (old + (1.0f - old) * a, 1.0f);
        // The channels below are multiplied by this level and not by 255, because the layer holds
        // premultiplied pixels: no colour channel may exceed the alpha.
        const float level = na * 255.0f;
       #if defined (__SSE2__)
        if (! directraster::enabled)
        {
            // One channel at a time (tests compare the two).
            p.setARGB ((juce::uint8) (level + 0.5f), (juce::uint8) (shade.red * level + 0.5f),
                       (juce::uint8) (shade.green * level + 0.5f), (juce::uint8) (shade.blue * level + 0.5f));
            return;
        }
        // The same single-precision products, sums and truncations as one at a time.
        const __m128 v = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (level), _mm_set_ps (1.0f, shade.red, shade.green, shade.blue)),
                                     _mm_set1_ps (0.5f));
        // This conversion cuts off the fraction, so the 0.5 added above turns it into rounding to
        // the nearest value, as the casts in the scalar branch do.
        const __m128i i = _mm_cvttps_epi32 (v);
        // Narrows four 32-bit values to 16 and then to 8 bits, both with saturation, so a value
        // slightly out of range is clamped and can't wrap round. Blue ends up in the lowest byte
        // and alpha in the highest.
        const __m128i bytes = _mm_packus_epi16 (_mm_packs_epi32 (i, i), _mm_setzero_si128());
        const auto packed = (juce::uint32) _mm_cvtsi128_si32 (bytes);
        // memcpy writes the packed value without reading the pixel object through an unrelated
        // type, which the aliasing rules forbid.
        std::memcpy (static_cast<void*> (&p), &packed, sizeof (packed));
       #else
        p.setARGB ((juce::uint8) (level + 0.5f), (juce::uint8) (shade.red * level + 0.5f),
                   (juce::uint8) (shade.green * level + 0.5f), (juce::uint8) (shade.blue * level + 0.5f));
       #endif
    }
}

// --- Steps of the paint -------------------------------------------------------------------

void DisplayPainter::publishSpectrumSnapshot (const PaintFrame& f)
{
    auto& snapshot = display.shared.curveSnapshot;
    // The flag is written before the early return, so a paint without a spectrum takes back the
    // claim of an earlier one. The array keeps its old values then and means something only while
    // the flag is true. Lane 0 alone decides and is published.
    snapshot.hasSpectrum = analyser.analyzerOn && ! analyser.laneSilent[0];
    if (! snapshot.hasSpectrum)
        return;
    for (int k = 0; k < columns; ++k)
    {
        // 319 is the last index of the 320 columns, so k = 0 falls on the plot's left edge and k =
        // 319 a full plot width to the right of it.
        const float x = PlotArea::width (f.width) * (float) k / 319.0f + PlotArea::leftEdge;
        const float y = analyser.spectrumY (x, f.nyquist, f.plotBottom, f.plotHeight);
        // Turns the y position back into a height fraction that doesn't depend on the window's
        // size: with the bottom at 300 and a height of 280, y = 160 gives 0.5. The floor of 1
        // avoids a division by zero in a collapsed plot.
        snapshot.spectrum[(size_t) k] = (f.plotBottom - y) / std::max (f.plotHeight, 1.0f);
    }
}

void DisplayPainter::drawFurtherTraces (juce::Graphics& g, const PaintFrame& f)
{
    if (! analyser.analyzerOn)
        return;
    drawAnalyzerTrace (g, f.upper.bottom, f.upperHeight, f.plotBottom, f.lowerHeight, f.nyquist);
    // The live path is handed on only when drawAnalyserLayer drew the main lane this paint,
    // because it sets liveTraceDrawn; this step therefore has to come after it. Null tells the
    // overlay there is no line to follow.
    drawTraceOverlay (g, ! analyser.analyzerPre && liveTraceDrawn ? &liveTracePath : nullptr, f.upper.bottom, f.upperHeight, f.nyquist);
    // A fade of a hundredth or less counts as gone, so the saturation overlay isn't entered for
    // something that can't be seen.
    if (analyser.satFade > 0.01f)
        display.saturation().drawSaturationOverlay (g, f.plotBottom, f.plotHeight, f.nyquist);
}

void DisplayPainter::drawLaneDivider (juce::Graphics& g, const PaintFrame& f)
{
    // Sets the labels' font for the layers after it, in every view.
    g.setFont (makeUiFont (9.5f, 0.2f, true));
    if (! model.hasTwoLanes())
        return;
    trace ("laneDivider");
    g.setColour (paletteWithAlpha (paletteAccent, 0.08f));
    // The line sits halfway down the plot, rounded to a whole row because drawHorizontalLine takes
    // an integer y.
    g.drawHorizontalLine (juce::roundToInt (f.plotHeight * 0.5f + PlotArea::topEdge), PlotArea::leftEdge,
                          PlotArea::right (f.width));
    // The label tells an empty lower lane with a running analyser from one whose analyser is
    // switched off.
    if (analyser.laneSilent[1] && analyser.analyzerOn)
        drawMinusInfLabel (g, 32.0f, f.lower.top + 14.0f);
}

namespace
{
    // One test for both startFocusGlow and drawFocusGlow: if the two conditions drifted apart,
    // haze would be begun for a glow that isn't drawn, or the other way round. A negative band
    // index stands for no focus band.
    bool focusGlowShows (const DisplayPainter::PaintFrame& f, int focusBand) noexcept
    {
        return f.focus > 0.01f && ! f.bypassed && focusBand >= 0;
    }
}

void DisplayPainter::startFocusGlow (const PaintFrame& f)
{
    // Takes the same lane bottom, height and Nyquist frequency that drawFocusGlow passes later in
    // the paint, so what is begun here belongs to the picture drawn there.
    if (focusGlowShows (f, animation.focusBand))
        display.focusGlow().startFocusGlow (f.upper.bottom, f.upperHeight, (float) f.nyquist);
}

void DisplayPainter::drawFocusGlow (juce::Graphics& g, const PaintFrame& f)
{
    // The selected band's region shimmers on the analyser, and the spectrum line burns
    // brighter over it.
    if (focusGlowShows (f, animation.focusBand))
    {
        trace ("focusGlow");
        auto& glow = display.focusGlow();
        glow.drawFocusGlow (g, f.upper.bottom, f.upperHeight, (float) f.nyquist);
        // liveTraceDrawn and liveTracePath are left by drawAnalyserLayer, which must have run
        // earlier in the same paint; with the main lane off there is no line to brighten.
        if (liveTraceDrawn)
        {
            // drawAnalyserLayer fills these two vectors only when it puts the glow's strokes on
            // the pool. Deriving them again from the same path gives the same points in either
            // mode.
            focusTraceLine (liveTracePath, focusTracePoints, focusThinPoints);
            glow.strokeTrace (g, focusThinPoints, f.focus);
        }
    }
    // Strokes begun for a glow that did not show are not left on the pool.
    display.focusGlow().finishTraceStrokes();
}

// --- Traces --------------------------------------------------------------------------------

namespace
{
    /** The trace's points from args.startX to args.endX on the 2-px grid from the plot's
        left edge, up to the Nyquist frequency: visit (x, y). */
    template<typename Visit>
    void forEachTracePoint (const DisplayModel& model, const DisplayAnalyser& analyser,
                            const DisplayPainter::TracePaintArgs& args, const float* levels, float bottom, float height,
                            Visit&& visit)
    {
        // The range may reach past the plot, since drawAnalyserLayer widens the clip by 14 pixels,
        // so its right end is cut back to the plot here.
        const float end = std::min (args.endX, PlotArea::right (args.width));
        bool first = true;
        // The start is rounded down to the 2-px grid: a startX of 7.5 pixels right of the edge
        // gives floor(3.75) = 3 steps, so 6 pixels. A clipped paint thus visits the very points a
        // whole paint does, and the line doesn't shift at the seams of a partial repaint. A start
        // left of the plot is pulled to its edge.
        for (float x = PlotArea::leftEdge + 2.0f * std::floor (std::max (args.startX - PlotArea::leftEdge, 0.0f) / 2.0f);
             x <= end; x += 2.0f)
        {
            // Tests the frequency halfway between the last point and this one, so the trace may
            // end up to a pixel past the Nyquist position. The first point is exempt, so a range
            // that starts beyond it still yields one point.
            if (! first && model.xToFrequency (x - 1.0f) >= (float) args.nyquist)
                break;
            const float level = analyser.spectrumAt (levels, x, args.nyquist);
            // Level 1 reaches 90 % of the lane's height: with bottom 300 and height 200, a level
            // of 0.5 lands at 300 - 90 = 210. drawSpectrumImage uses the same formula for its
            // columns, and the two must stay alike or the line leaves the edge of its filled
            // shape.
            visit (x, bottom - analyser.spectrumLevel01 (x, level) * height * 0.9f);
            first = false;
        }
    }
}

// Appends to both paths without clearing them, so callers pass empty ones. The line path stays
// open for stroking; the fill path is the same line closed down to the lane's bottom. If the range
// holds no point, both stay empty.
void DisplayPainter::buildTracePath (const TracePaintArgs& args, const float* levels, float bottom, float height,
                                     juce::Path& linePath, juce::Path& fillPath) const
{
    // A lineTo takes three floats in a juce::Path and the points are 2 px apart, so about 1.5
    // floats per pixel are needed. Three per pixel leaves room to spare and avoids growing the
    // path point by point.
    linePath.preallocateSpace ((int) (3.0f * args.width));
    fillPath.preallocateSpace ((int) (3.0f * args.width));
    bool first = true;
    float lastX = 0.0f;
    forEachTracePoint (model, analyser, args, levels, bottom, height,
                       [&] (float x, float y)
                       {
                           if (first)
                           {
                               // The fill starts on the bottom straight under the first point, and
                               // is closed from under the last one, so its sides are vertical.
                               fillPath.startNewSubPath (x, bottom);
                               fillPath.lineTo (x, y);
                               linePath.startNewSubPath (x, y);
                               first = false;
                           }
                           else
                           {
                               fillPath.lineTo (x, y);
                               linePath.lineTo (x, y);
                           }
                           lastX = x;
                       });
    if (! first)
    {
        fillPath.lineTo (lastX, bottom);
        fillPath.closeSubPath();
    }
}

float DisplayPainter::traceFillTop (const TracePaintArgs& args, const juce::Path& fillPath, const float* levels, float bottom,
                                    float height) const
{
    // The fill's corners lie on the bottom, so the top of its bounds is the highest trace point,
    // or the bottom itself for a flat line: the value the walk below would find, without sampling
    // the spectrum again.
    if (args.startX <= PlotArea::leftEdge && args.endX >= PlotArea::right (args.width))
        return fillPath.getBounds().getY();
    // Built for part of the plot only (a clipped paint): the top of the whole line's fill,
    // so that a part repainted shows the bytes of the whole paint.
    TracePaintArgs whole = args;
    // Only the x range is widened; width and Nyquist frequency stay, so the walk visits the points
    // a whole paint would. A gradient started from the visible part's own top would shift its
    // colours against the area around it.
    whole.startX = PlotArea::leftEdge;
    whole.endX = PlotArea::right (args.width);
    // Starting at the bottom gives a sensible result even if no point is visited or every one lies
    // on the floor.
    float top = bottom;
    forEachTracePoint (model, analyser, whole, levels, bottom, height, [&top] (float, float y) { top = std::min (top, y); });
    return top;
}

void DisplayPainter::fillUnderTrace (juce::Graphics& g, const juce::Path& fillPath, juce::Colour colour, float top, float bottom,
                                     float alpha, const PathCoverage* made) const
{
    if (fillPath.isEmpty())
        return;
    // A haze under the held peaks that is gone well before the bottom, so the filled
    // spectrum below stays readable; from the top of the whole line's fill.
    juce::ColourGradient haze (colour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)), 0.0f, top,
                               colour.withAlpha (0.0f), 0.0f, bottom, false);
    // The alpha drops to 12 % of its start after 35 % of the way and then slowly to nothing. For
    // the lower lane it starts at 0.9 * 0.34 = 0.306, so with top 100 and bottom 300 it is about
    // 0.037 at y = 170.
    haze.addColour (0.35, colour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha * 0.12f)));
    // Straight into the pixels where the context allows: a row's colour over its runs.
    if (directraster::fillWithGradient (g, fillPath, haze, gradientScratch, made))
        return;
    // Reached only where the direct raster declined; the ordinary fill makes its own coverage, so
    // `made` isn't used.
    g.setGradientFill (haze);
    g.fillPath (fillPath);
}

// First half of a pair: finishGlowStrokes has to be called on the same strokes before drawGlowLine
// reads them, with the pool on or off. Scale and clip are read from `g` here on the paint's
// thread, so `g` should be in the state in which the line will be drawn.
void DisplayPainter::startGlowStrokes (juce::Graphics& g, TraceStrokes& strokes, const juce::Path& line)
{
    TraceStrokes::Plan plan;
    std::copy (std::begin (glowWidths), std::end (glowWidths), plan.widths.begin());
    plan.count = TraceStrokes::maxStrokes;
    plan.pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Fills in the clip bounds and offset as well as giving the flag. Where it returns false, the
    // plan asks for outlines alone and the coverage is left to the fill.
    plan.withCoverage = directraster::coverageFrame (g, plan.clipBounds, plan.offset);
    strokes.prepare (line, plan);
    // Without the pool nothing more happens now: the strokes stay out of strokesOnPool, and
    // finishGlowStrokes makes them when they are needed.
    if (! glowStrokesOnPool)
        return;
    strokes.start (strokePoolOf());
    // This entry is how finishGlowStrokes knows that the strokes were started and must be waited
    // for, not made.
    strokesOnPool.push_back (&strokes);
}

// The finishing methods use strokePool without a null check. That holds because strokes and shapes
// are noted as queued only after this method has made the pool.
juce::ThreadPool& DisplayPainter::strokePoolOf()
{
    // The two lanes' glow strokes and the focus glow's at once.
    if (strokePool == nullptr)
        strokePool = std::make_unique<juce::ThreadPool> (3);
    return *strokePool;
}

void DisplayPainter::focusTraceLine (const juce::Path& line, std::vector<juce::Point<float>>& points,
                                     std::vector<juce::Point<float>>& thin)
{
    // The trace's points every 2 px, thinned to the ones a renderer needs (the line moves
    // by a twentieth of a pixel at most): the wide strokes cost far less.
    points.clear();
    // Other element types, such as a closing marker, carry no point of their own and are passed
    // over; a trace line consists of one start and its line segments.
    for (juce::Path::Iterator it (line); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });
    scenedraw::thinPolyline (points, 0.05f, thin);
}

// Pairs with fillUnderTrace through `job`: the caller later takes the fill path from the job in
// every case, but asks it for finished coverage only if this returned true.
bool DisplayPainter::startPeakFill (juce::Graphics& g, const TracePaintArgs& traceArgs, FillCoverage& job, const float* peaks,
                                    float bottom, float height)
{
    juce::Path line, fill;
    buildTracePath (traceArgs, peaks, bottom, height, line, fill);
    juce::Rectangle<int> clipBounds;
    juce::Point<int> offset;
    // The tests run left to right, so with the pool off or an empty fill coverageFrame isn't
    // asked, and the clip and offset stay empty.
    const bool covered = glowStrokesOnPool && ! fill.isEmpty() && directraster::coverageFrame (g, clipBounds, offset);
    // Runs even when no coverage is wanted, because drawAnalyserLayer reads the path back through
    // job.fill().
    job.prepare (fill, clipBounds, offset);
    if (covered)
        job.startOn (strokePoolOf());
    return covered;
}

// Makes the strokes ready by either route: those never started are made here on the calling
// thread, and started ones are completed and then struck off the list. Leaving an entry behind
// would make a later call wait for work that wasn't begun again.
void DisplayPainter::finishGlowStrokes (TraceStrokes& strokes)
{
    const auto started = std::find (strokesOnPool.begin(), strokesOnPool.end(), &strokes);
    if (started == strokesOnPool.end())
    {
        strokes.make();
        return;
    }
    strokes.finish (*strokePool);
    strokesOnPool.erase (started);
}

void DisplayPainter::drawGlowLine (juce::Graphics& g, const TraceStrokes& strokes, juce::Colour colour, float bottom,
                                   float p) const
{
    // The three strokes share the line's thinned points; their outlines and coverage were
    // made ahead (startGlowStrokes).
    const auto& line = strokes.thinned();
    auto& scratch = glowScratch();
    const auto rgb = colour.withAlpha (1.0f);
    // Moves a channel 37.5 % of its way towards white: 55 becomes 255 - 200 * 0.625 = 130, while
    // 255 stays as it is. Only the innermost stroke uses the lighter colour.
    auto toWhite = [] (juce::uint8 c) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) c) * 0.625f); };
    const juce::Colour light (toWhite (rgb.getRed()), toWhite (rgb.getGreen()), toWhite (rgb.getBlue()));
    // In the order of glowWidths, so the 9 px stroke gets the faintest alpha and the 2 px one the
    // strongest. At the lower lane's opacity of 0.9 they are 0.0675, 0.135 and 0.864.
    const juce::Colour colours[TraceStrokes::maxStrokes]
        = { rgb.withAlpha (juce::jlimit (0.0f, 1.0f, 0.075f * p)), rgb.withAlpha (juce::jlimit (0.0f, 1.0f, 0.15f * p)),
            light.withAlpha (juce::jlimit (0.0f, 1.0f, 0.96f * p)) };
    // Widest first, so that the narrow bright core is laid over its halo and not under it.
    for (int k = 0; k < TraceStrokes::maxStrokes; ++k)
        fillWithBottomFade (g, line, strokes.outline (k), strokes.coverage (k), colours[k], bottom, scratch);
}

void DisplayPainter::drawMinusInfLabel (juce::Graphics& g, float x, float y) const
{
    // The cast picks withAlpha's 0 to 255 version, not the one taking a fraction: 0xd9 is 217 of
    // 255, about 85 %.
    g.setColour (juce::Colour (paletteTextDim).withAlpha ((juce::uint8) 0xd9));
    // The box is centred on y and starts 12 pixels left of x; with drawLaneDivider's x of 32 the
    // text begins at 20.
    g.drawText ("-INF", juce::Rectangle<float> (x - 12.0f, y - 7.0f, 44.0f, 14.0f), juce::Justification::centredLeft, false);
}

// --- Filled spectrum ----------------------------------------------------------------------

/** One lane's pass over the analyser layer: the columns and rows it fills and how. */
struct DisplayPainter::SpectrumRaster
{
    // Columns c0 to c1 and rows rTop to rBottom are both inclusive and count grid cells of `block`
    // pixels a side, while iw and ih are the image's size in pixels.
    int c0, c1, rTop, rBottom, block, iw, ih;
    float s, rowDecay;
    juce::Colour colour;
    // The bitmap and the two arrays below are borrowed from drawSpectrumImage, so a raster must
    // not outlive that call. `columns` is indexed from c0, but `rowFade` by the absolute row.
    juce::Image::BitmapData& data;
    const SpectrumColumn* columns;
    const float* rowFade;
};

void DisplayPainter::drawSpectrumImage (SpectrumPaintArgs& args, const float* levels, float top, float bottom, float height,
                                        juce::Colour colour, float opacity)
{
    if (args.image == nullptr || ! args.image->isValid() || opacity <= 0.003f)
        return;
    // Opens the pixels for this one call. The paint's lane jobs use the other overload, because
    // they share a bitmap that is already open.
    juce::Image::BitmapData data (*args.image, juce::Image::BitmapData::readWrite);
    drawSpectrumImage (args, data, paintScratch, levels, top, bottom, height, colour, opacity);
}

// Everything that changes lies in `args`, `scratch` and the pixels, and the method is const: this
// is what lets the two lanes run on two threads, each with its own args and scratch.
void DisplayPainter::drawSpectrumImage (SpectrumPaintArgs& args, juce::Image::BitmapData& data, SpectrumScratch& scratch,
                                        const float* levels, float top, float bottom, float height, juce::Colour colour,
                                        float opacity) const
{
    if (args.image == nullptr || ! args.image->isValid() || opacity <= 0.003f)
        return;
    // At scale 2 with block 2 this is 1, so cells match component pixels and each is written as 2
    // x 2 image pixels; at scale 1.5 with block 1 there are 1.5 cells to a component pixel.
    const float s = args.scale / (float) args.block;          // grid cells per component pixel
    const int block = args.block;
    const int firstColumn = std::max (0, (int) std::ceil (PlotArea::leftEdge * s));
    const int lastColumn = std::min (args.columns - 1, (int) std::floor (PlotArea::right (args.width) * s));
    if (lastColumn < firstColumn)
        return;

    // One cell is added on each side of the dirty area, so that a cell it only touches is filled
    // too; the plot's edges still limit the result.
    const int c0 = std::max (firstColumn, (int) std::floor (args.dirty.getX() * s) - 1);
    const int c1 = std::min (lastColumn, (int) std::ceil (args.dirty.getRight() * s) + 1);
    const int rTop = std::max (0, (int) std::floor (std::max (args.dirty.getY(), top) * s) - 1);
    // Stops at the lane's bottom as well as at the dirty area and the image, so a lane doesn't
    // fill rows far below its own floor.
    const int rBottom = std::min (args.rows - 1, std::min ((int) std::ceil (args.dirty.getBottom() * s) + 1, (int) std::floor (bottom * s)));
    if (c1 < c0 || rBottom < rTop)
        return;

    // Each column's brightness looks at neighbours up to `reach` cells away, so the trace is
    // sampled that much further on both sides. With c0 = 10, c1 = 19 and a reach of 4, the samples
    // cover cells 6 to 23, and every neighbour index stays inside the array.
    const int reach = std::max (args.nearDistance, args.farDistance);
    const int from = c0 - reach, count = c1 - c0 + 1 + 2 * reach;
    auto& traceY = scratch.traceY;
    // The scratch vectors grow but don't shrink, so repeated paints reuse their memory. Entries
    // past `count` may be left from an earlier, wider pass and are not read.
    traceY.resize (std::max (traceY.size(), (size_t) count));
    for (int k = 0; k < count; ++k)
    {
        // Samples at the cell's centre, hence the half.
        const float x = ((float) (from + k) + 0.5f) / s;
        traceY[(size_t) k] = bottom - analyser.spectrumLevel01 (x, analyser.spectrumAt (levels, x, args.nyquist)) * height * 0.9f;
    }
    auto& rowFade = scratch.rowFade;
    rowFade.resize (std::max (rowFade.size(), (size_t) args.rows));
    // Fades the shape out over the lane's last 14 pixels. At one cell per pixel and bottom 300,
    // row 292 gets 7.5 / 14 = 0.54, and rows from 285 up keep their full strength.
    for (int i = rTop; i <= rBottom; ++i)
        rowFade[(size_t) i] = juce::jlimit (0.0f, 1.0f, (bottom - ((float) i + 0.5f) / s) / 14.0f);

    // The distance over which the fill falls to 1/e below the trace: 36 % of the lane's height,
    // but at least 30 pixels, so a low lane still shows a body. A height of 250 gives 90.
    const float D = std::max (0.36f * height, 30.0f);
    // The same falloff as a factor per row, so the loops multiply instead of calling exp for each
    // cell. With D = 90 and one cell per pixel it is about 0.989.
    const float rowDecay = std::exp (-1.0f / (s * D));
    auto& image = *args.image;
    const int iw = image.getWidth(), ih = image.getHeight();

    // Each column's start: the row under the trace it starts at, its strength and the
    // distance and decay there.
    const int numColumns = c1 - c0 + 1;
    auto& starts = scratch.columns;
    starts.resize (std::max (starts.size(), (size_t) numColumns));
    for (int c = c0; c <= c1; ++c)
    {
        auto& col = starts[(size_t) (c - c0)];
        const int k = c - from;
        const float y = traceY[(size_t) k];
        const float x = ((float) c + 0.5f) / s;
        // An inactive column gets nothing but this flag; its other fields may still hold an
        // earlier pass's values. The fill loops therefore have to test `active` before using them.
        col.active = y < bottom - 1.0f && model.xToFrequency (x) < (float) args.nyquist;
        if (! col.active)
            continue;
        const float mean = (traceY[(size_t) (k - args.nearDistance)] + traceY[(size_t) (k + args.nearDistance)]
                            + traceY[(size_t) (k - args.farDistance)] + traceY[(size_t) (k + args.farDistance)])
                           * 0.25f;
        // y grows downwards, so a column that stands above the mean of its four neighbours gives a
        // positive difference and is brightened: 5 pixels above gives 0.97 + 0.06 = 1.03. The
        // limits are reached about 12.5 pixels above and 10.8 below, so steep peaks don't glare.
        const float h = juce::jlimit (0.84f, 1.12f, 0.97f + 0.012f * (mean - y));
        // Sets the strongest alpha a column can have: at full opacity and the greatest lift it is
        // 0.3 * 1.12 = 0.336.
        col.base = 0.3f * opacity * h;
        // Begins one pixel above the trace so that the upper edge can be softened, or at rTop if
        // the trace lies higher than the rows being filled.
        col.startRow = std::max ((int) std::floor ((y - 1.0f) * s), rTop);
        // Distance from the trace to the row's centre, negative above it. For y = 100.3 at one
        // cell per pixel the start row is 99 and d = -0.8, which gives 0.6 of the base; the next
        // row, at d = 0.2, begins the falloff.
        col.d = ((float) col.startRow + 0.5f) / s - y;
        // Is 1 for a column that starts above its trace. If rTop cut the start off, it gives the
        // falloff already reached at that depth, so the part below the cut looks as if the rows
        // above had been walked.
        col.decay = std::exp (-std::max (col.d, 0.0f) / D);
    }

    const SpectrumRaster raster {
        c0, c1, rTop, rBottom, block, iw, ih, s, rowDecay, colour, data, starts.data(), rowFade.data()
    };
    // The vector passes take whole groups from the left and return the first column they left,
    // which the one-at-a-time loop continues from; together they cover each column once.
    fillSpectrumColumns (args, raster, fillSpectrumFourColumns (args, raster));
}

namespace
{
#if TAVI_PIXELBLEND_AVX2
    /** The filled spectrum eight neighbouring columns at a time, row by row, lane by lane
        the same single-precision steps as four at a time (callers check hasAvx2 first).
        Returns the first column it left; note (column, firstRow, lastRow) gets each column
        it drew into. */
    template<typename Column, typename Note>
    __attribute__ ((target ("avx2"))) int fillSpectrumEightColumns (const Column* columns, int c0, int c, int c1, int iw,
                                                                    int rBottom, float step, float rowDecay, const float* rowFade,
                                                                    float red, float green, float blue,
                                                                    juce::Image::BitmapData& data, Note&& note)
    {
        // Takes a group only if all eight columns lie in the range and in the image, since the
        // load and store below touch eight pixels at once. What remains goes to the narrower
        // loops.
        for (; c + 7 <= c1 && (c + 7) < iw; c += 8)
        {
            const auto* col = columns + (c - c0);
            bool any = false;
            int groupStart = rBottom + 1;
            alignas (32) std::int32_t starts[8];
            alignas (32) float ds[8], decays[8], bases[8];
            for (int i = 0; i < 8; ++i)
            {
                any = any || col[i].active;
                // An inactive column is given a start past the last row, so its `started` mask
                // stays false and nothing is written for it; the zeros replace its stale fields.
                starts[i] = col[i].active ? col[i].startRow : rBottom + 1;
                ds[i] = col[i].active ? col[i].d : 0.0f;
                decays[i] = col[i].active ? col[i].decay : 0.0f;
                bases[i] = col[i].active ? col[i].base : 0.0f;
                groupStart = std::min (groupStart, starts[i]);
            }
            if (! any)
                continue;
            const __m256i start = _mm256_load_si256 (reinterpret_cast<const __m256i*> (starts));
            __m256 d = _mm256_load_ps (ds), decay = _mm256_load_ps (decays);
            const __m256 base = _mm256_load_ps (bases);
            const __m256 one = _mm256_set1_ps (1.0f), zero = _mm256_setzero_ps(), half = _mm256_set1_ps (0.5f);
            // The sum is written out as in fillSpectrumColumns, and base is multiplied in the same
            // order, so that the rounding agrees.
            const __m256 nearBase = _mm256_mul_ps (_mm256_set1_ps (0.02f + 0.98f), base);
            const __m256 decayStep = _mm256_set1_ps (rowDecay), rowStep = _mm256_set1_ps (step);
            // The arguments run from the highest lane to the lowest, which puts blue in a pixel's
            // first byte and alpha in its last.
            const __m256 shadeVec = _mm256_set_ps (1.0f, red, green, blue, 1.0f, red, green, blue);
            int firstRow[8] = { -1, -1, -1, -1, -1, -1, -1, -1 }, lastRow[8] = { -1, -1, -1, -1, -1, -1, -1, -1 };
            for (int row = groupStart; row <= rBottom; ++row)
            {
                // There is a greater-than comparison for integers but no greater-or-equal, so row
                // + 1 > start stands for row >= start.
                const __m256 started = _mm256_castsi256_ps (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (row + 1), start));
                const __m256 near = _mm256_cmp_ps (d, zero, _CMP_LT_OQ);
                const __m256 aNear = _mm256_mul_ps (nearBase, _mm256_max_ps (_mm256_add_ps (one, _mm256_mul_ps (d, half)), zero));
                const __m256 aFar = _mm256_mul_ps (
                    _mm256_add_ps (_mm256_set1_ps (0.02f), _mm256_mul_ps (_mm256_set1_ps (0.98f), _mm256_min_ps (decay, one))),
                    base);
                __m256 a = _mm256_blendv_ps (aFar, aNear, near);
                const __m256 decaying = _mm256_andnot_ps (near, started);
                // Advances only where the column has started and lies at or under its trace, and
                // only after aFar has read the old value; fillSpectrumColumns multiplies at the
                // same point.
                decay = _mm256_blendv_ps (decay, _mm256_mul_ps (decay, decayStep), decaying);
                a = _mm256_mul_ps (a, _mm256_set1_ps (rowFade[row]));
                const __m256 writes = _mm256_and_ps (started, _mm256_cmp_ps (a, _mm256_set1_ps (0.004f), _CMP_GT_OQ));
                d = _mm256_blendv_ps (d, _mm256_add_ps (d, rowStep), started);
                const int mask = _mm256_movemask_ps (writes);
                // Skipping is allowed only here, after decay and d have moved on: leaving the row
                // any earlier would hold the columns' falloff back by a row.
                if (mask == 0)
                    continue;
                for (int i = 0; i < 8; ++i)
                    if ((mask >> i) & 1)
                    {
                        if (firstRow[i] < 0)
                            firstRow[i] = row;
                        lastRow[i] = row;
                    }
                auto* p = reinterpret_cast<__m256i*> (data.getLinePointer (row) + c * data.pixelStride);
                const __m256i before = _mm256_loadu_si256 (p);
                const __m256 old
                    = _mm256_mul_ps (_mm256_cvtepi32_ps (_mm256_srli_epi32 (before, 24)), _mm256_set1_ps (1.0f / 255.0f));
                const __m256 grown = _mm256_min_ps (_mm256_add_ps (old, _mm256_mul_ps (_mm256_sub_ps (one, old), a)), one);
                // A pixel that was still empty takes the new alpha as it is, the same case
                // layerPixel picks out.
                const __m256 clear = _mm256_cmp_ps (old, zero, _CMP_LE_OQ);
                const __m256 level = _mm256_mul_ps (_mm256_blendv_ps (grown, a, clear), _mm256_set1_ps (255.0f));
                // Within each half: pixels 0-3 below, 4-7 above, in order after the packs.
                const __m256i p0 = _mm256_cvttps_epi32 (
                    _mm256_add_ps (_mm256_mul_ps (_mm256_shuffle_ps (level, level, 0x00), shadeVec), half));
                const __m256i p1 = _mm256_cvttps_epi32 (
                    _mm256_add_ps (_mm256_mul_ps (_mm256_shuffle_ps (level, level, 0x55), shadeVec), half));
                const __m256i p2 = _mm256_cvttps_epi32 (
                    _mm256_add_ps (_mm256_mul_ps (_mm256_shuffle_ps (level, level, 0xaa), shadeVec), half));
                const __m256i p3 = _mm256_cvttps_epi32 (
                    _mm256_add_ps (_mm256_mul_ps (_mm256_shuffle_ps (level, level, 0xff), shadeVec), half));
                const __m256i after = _mm256_packus_epi16 (_mm256_packs_epi32 (p0, p1), _mm256_packs_epi32 (p2, p3));
                // Pixels outside the mask are written back with the bytes just read. That is
                // harmless only while nobody else draws in these rows, which is why lanes whose
                // rows could meet share one job.
                _mm256_storeu_si256 (p, _mm256_blendv_epi8 (before, after, _mm256_castps_si256 (writes)));
            }
            for (int i = 0; i < 8; ++i)
                if (firstRow[i] >= 0)
                    note (c + i, firstRow[i], lastRow[i]);
        }
        return c;
    }
#endif
}

// Turns a column's cell range into inclusive pixel bounds and widens the lane's changed area by
// it. With block 2, column 10 and rows 5 to 8 cover x 20 to 21 and y 10 to 17. A cell that hangs
// over the image's edge is cut to it.
void DisplayPainter::noteSpectrumColumn (SpectrumPaintArgs& args, const SpectrumRaster& raster, int c, int firstRow, int lastRow)
{
    const int block = raster.block;
    const int px = c * block;
    const int xEnd = std::min (px + block, raster.iw);
    args.minX = std::min (args.minX, px);
    args.maxX = std::max (args.maxX, xEnd - 1);
    args.minY = std::min (args.minY, firstRow * block);
    args.maxY = std::max (args.maxY, std::min (lastRow * block + block, raster.ih) - 1);
    args.drew = true;
}

int DisplayPainter::fillSpectrumFourColumns (SpectrumPaintArgs& args, const SpectrumRaster& raster)
{
    // Stays at the first column if the layer uses larger blocks, if the direct raster is off or if
    // there is no SSE2, and fillSpectrumColumns then does the whole range.
    int c = raster.c0;
#if defined(__SSE2__)
    const int c0 = raster.c0, c1 = raster.c1, rBottom = raster.rBottom, block = raster.block;
    const float s = raster.s, rowDecay = raster.rowDecay;
    const LayerShade shade (raster.colour);
    auto& data = raster.data;
    const int iw = raster.iw;
    // At the usual pixel scale, four neighbouring columns at a time, row by row, with the
    // same arithmetic per column as fillSpectrumColumns.
    if (block == 1 && directraster::enabled)
    {
        // The same quotient the one-at-a-time loop adds per row, so d takes the same values in all
        // loops.
        const float step = 1.0f / s;
#if TAVI_PIXELBLEND_AVX2
        // Whether the processor has AVX2 is asked at run time; the loop below then gets at most
        // the few columns that don't fill a group of eight.
        if (pixelblend::hasAvx2())
            c = fillSpectrumEightColumns (
                raster.columns, c0, c, c1, iw, rBottom, step, rowDecay, raster.rowFade, shade.red, shade.green, shade.blue, data,
                [&] (int column, int firstRow, int lastRow) { noteSpectrumColumn (args, raster, column, firstRow, lastRow); });
#endif
        for (; c + 3 <= c1 && (c + 3) < iw; c += 4)
        {
            const auto* col = raster.columns + (c - c0);
            if (! (col[0].active || col[1].active || col[2].active || col[3].active))
                continue;
            int groupStart = rBottom + 1;
            alignas (16) std::int32_t starts[4];
            alignas (16) float ds[4], decays[4], bases[4];
            for (int i = 0; i < 4; ++i)
            {
                starts[i] = col[i].active ? col[i].startRow : rBottom + 1;
                ds[i] = col[i].active ? col[i].d : 0.0f;
                decays[i] = col[i].active ? col[i].decay : 0.0f;
                bases[i] = col[i].active ? col[i].base : 0.0f;
                groupStart = std::min (groupStart, starts[i]);
            }
            const __m128i start = _mm_load_si128 (reinterpret_cast<const __m128i*> (starts));
            __m128 d = _mm_load_ps (ds), decay = _mm_load_ps (decays);
            const __m128 base = _mm_load_ps (bases);
            const __m128 one = _mm_set1_ps (1.0f), zero = _mm_setzero_ps();
            const __m128 nearBase = _mm_mul_ps (_mm_set1_ps (0.02f + 0.98f), base);
            const __m128 decayStep = _mm_set1_ps (rowDecay), rowStep = _mm_set1_ps (step);
            const __m128 shadeVec = _mm_set_ps (1.0f, shade.red, shade.green, shade.blue);
            int firstRow[4] = { -1, -1, -1, -1 }, lastRow[4] = { -1, -1, -1, -1 };
            for (int row = groupStart; row <= rBottom; ++row)
            {
                const __m128 started = _mm_castsi128_ps (_mm_cmpgt_epi32 (_mm_set1_epi32 (row + 1), start));
                const __m128 near = _mm_cmplt_ps (d, zero);
                const __m128 aNear = _mm_mul_ps (nearBase, _mm_max_ps (_mm_add_ps (one, _mm_mul_ps (d, _mm_set1_ps (0.5f))), zero));
                const __m128 aFar = _mm_mul_ps (_mm_add_ps (_mm_set1_ps (0.02f), _mm_mul_ps (_mm_set1_ps (0.98f), _mm_min_ps (decay, one))), base);
                // SSE2 has no blend instruction, so a choice by mask is made of and, and-not and
                // or, here and in the lines below.
                __m128 a = _mm_or_ps (_mm_and_ps (near, aNear), _mm_andnot_ps (near, aFar));
                const __m128 decaying = _mm_andnot_ps (near, started);
                decay = _mm_or_ps (_mm_and_ps (decaying, _mm_mul_ps (decay, decayStep)), _mm_andnot_ps (decaying, decay));
                a = _mm_mul_ps (a, _mm_set1_ps (raster.rowFade[row]));
                const __m128 writes = _mm_and_ps (started, _mm_cmpgt_ps (a, _mm_set1_ps (0.004f)));
                d = _mm_or_ps (_mm_and_ps (started, _mm_add_ps (d, rowStep)), _mm_andnot_ps (started, d));
                const int mask = _mm_movemask_ps (writes);
                // As in the wider loop, d and decay have already been stepped, so a row without
                // visible pixels can be left without disturbing the next.
                if (mask == 0)
                    continue;
                for (int i = 0; i < 4; ++i)
                    if ((mask >> i) & 1)
                    {
                        if (firstRow[i] < 0)
                            firstRow[i] = row;
                        lastRow[i] = row;
                    }
                auto* p = reinterpret_cast<__m128i*> (data.getLinePointer (row) + c * data.pixelStride);
                const __m128i before = _mm_loadu_si128 (p);
                const __m128 old = _mm_mul_ps (_mm_cvtepi32_ps (_mm_srli_epi32 (before, 24)), _mm_set1_ps (1.0f / 255.0f));
                const __m128 grown = _mm_min_ps (_mm_add_ps (old, _mm_mul_ps (_mm_sub_ps (one, old), a)), one);
                const __m128 clear = _mm_cmple_ps (old, zero);
                const __m128 level = _mm_mul_ps (_mm_or_ps (_mm_and_ps (clear, a), _mm_andnot_ps (clear, grown)), _mm_set1_ps (255.0f));
                const __m128 half = _mm_set1_ps (0.5f);
                const __m128i p0 = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (_mm_shuffle_ps (level, level, 0x00), shadeVec), half));
                const __m128i p1 = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (_mm_shuffle_ps (level, level, 0x55), shadeVec), half));
                const __m128i p2 = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (_mm_shuffle_ps (level, level, 0xaa), shadeVec), half));
                const __m128i p3 = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (_mm_shuffle_ps (level, level, 0xff), shadeVec), half));
                const __m128i after = _mm_packus_epi16 (_mm_packs_epi32 (p0, p1), _mm_packs_epi32 (p2, p3));
                const __m128i keep = _mm_castps_si128 (writes);
                // Keeps the old bytes where the mask is clear; all four pixels are stored, so
                // these rows must belong to this thread alone.
                _mm_storeu_si128 (p, _mm_or_si128 (_mm_and_si128 (keep, after), _mm_andnot_si128 (keep, before)));
            }
            for (int i = 0; i < 4; ++i)
                if (firstRow[i] >= 0)
                    noteSpectrumColumn (args, raster, c + i, firstRow[i], lastRow[i]);
        }
    }
   #endif
    // Without SSE2 the block above disappears and neither parameter would otherwise be used.
    juce::ignoreUnused (args, raster);
    return c;
}

void DisplayPainter::fillSpectrumColumns (SpectrumPaintArgs& args, const SpectrumRaster& raster, int c)
{
    const int c0 = raster.c0, c1 = raster.c1, rBottom = raster.rBottom, block = raster.block;
    const float s = raster.s, rowDecay = raster.rowDecay;
    const LayerShade shade (raster.colour);
    auto& data = raster.data;
    const int iw = raster.iw, ih = raster.ih;
    for (; c <= c1; ++c)
    {
        const auto& col = raster.columns[c - c0];
        if (! col.active)
            continue;
        const float base = col.base;
        const int startRow = col.startRow;
        float d = col.d;
        float decay = col.decay;
        const int px = c * block;
        const int xEnd = std::min (px + block, iw);
        int firstRow = -1, lastRow = -1;
        // d is stepped in the loop's header, so the `continue` for a faint row still moves it on.
        for (int row = startRow; row <= rBottom; ++row, d += 1.0f / s)
        {
            float a;
            if (d < 0.0f)
                a = (0.02f + 0.98f) * base * std::max (1.0f + d / 2.0f, 0.0f);
            else
            {
                // Reads the decay before stepping it, so the first row at or under the trace gets
                // the column's starting value. A small floor of 2 % of the base remains however
                // deep the row lies.
                a = (0.02f + 0.98f * std::min (decay, 1.0f)) * base;
                decay *= rowDecay;
            }
            a *= raster.rowFade[row];
            // 0.004 is about one step of an 8-bit alpha (0.004 * 255 = 1.02). Fainter cells are
            // left alone, which also keeps them out of the changed area.
            if (a <= 0.004f)
                continue;
            if (firstRow < 0)
                firstRow = row;
            lastRow = row;
            if (block == 1)
            {
                layerPixel (*reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (row) + px * data.pixelStride), a, shade);
                continue;
            }
            const int py = row * block;
            const int yEnd = std::min (py + block, ih);
            // Every pixel of the cell gets the same alpha. The ends are cut to the image, because
            // the grid is rounded up and its last row and column may hang over.
            for (int yy = py; yy < yEnd; ++yy)
            {
                auto* line = data.getLinePointer (yy) + px * data.pixelStride;
                for (int xx = px; xx < xEnd; ++xx, line += data.pixelStride)
                    layerPixel (*reinterpret_cast<juce::PixelARGB*> (line), a, shade);
            }
        }
        if (firstRow >= 0)
            noteSpectrumColumn (args, raster, c, firstRow, lastRow);
    }
}

bool DisplayPainter::AnalyserPlan::sameAs (const AnalyserPlan& o) const noexcept
{
    // Exact comparison is meant: both plans come from the same calculation on the same inputs, so
    // they agree to the bit when nothing moved, and a false mismatch merely has the shapes drawn
    // again.
    return scale == o.scale && upperBottom == o.upperBottom && upperHeight == o.upperHeight && lowerTop == o.lowerTop
           && plotBottom == o.plotBottom && lowerHeight == o.lowerHeight && nyquist == o.nyquist && focus == o.focus
           && clip == o.clip && visible == o.visible && lowerOn == o.lowerOn && mainOn == o.mainOn && mainAlpha == o.mainAlpha;
}

DisplayPainter::AnalyserPlan DisplayPainter::planAnalyser (juce::Rectangle<int> clip, float scale, float upperBottom,
                                                           float upperHeight, float lowerTop, float plotBottom, float lowerHeight,
                                                           double nyquist, float focus) const
{
    AnalyserPlan plan;
    plan.scale = scale;
    plan.upperBottom = upperBottom;
    plan.upperHeight = upperHeight;
    plan.lowerTop = lowerTop;
    plan.plotBottom = plotBottom;
    plan.lowerHeight = lowerHeight;
    plan.nyquist = nyquist;
    plan.focus = focus;
    plan.clip = clip;
    // A trace at level 1 ends a tenth of the lane's height below its top, and 14 pixels are
    // allowed above that for its glow. With a height of 200, a clip that ends higher than topEdge
    // + 6 shows nothing of the analyser.
    plan.visible = (float) clip.getBottom() >= upperHeight * 0.1f + PlotArea::topEdge - 14.0f;
    // A silent lane stays on while its peaks are active, so the held peaks can still be shown
    // after the signal stops.
    plan.lowerOn
        = plan.visible && analyser.analyzerOn && model.hasTwoLanes() && (! analyser.laneSilent[1] || analyser.peakActive[1]);
    plan.mainOn = plan.visible && analyser.analyzerOn && (! analyser.laneSilent[0] || analyser.peakActive[0]);
    // Dims the main lane as the focus rises: 1 without focus, 0.59 at half and 0.18 at full.
    plan.mainAlpha = 1.0f - 0.82f * focus;
    return plan;
}

void DisplayPainter::startAnalyserShapes (juce::Graphics& g, const PaintFrame& f)
{
    // Clears up shapes begun earlier and not collected, because beginAnalyserShapes resets the
    // lanes and the pixels that a running job would still be using.
    finishAnalyserShapes();
    juce::Rectangle<int> clip;
    {
        // The clip drawAnalyserLayer will meet.
        juce::Graphics::ScopedSaveState keep (g);
        // The saved state is put back on this return too, so the caller's clip is unchanged. With
        // nothing visible no shapes are begun.
        if (! clipToVisibleRegion (g, f))
            return;
        clip = g.getClipBounds();
    }
    beginAnalyserShapes (
        planAnalyser (clip, f.scale, f.upper.bottom, f.upperHeight, f.lower.top, f.plotBottom, f.lowerHeight, f.nyquist, f.focus),
        spectrumShapesOnPool);
}

// The previous shapes must have been finished before this is called; both callers see to it.
// Nothing is composited here: finishAnalyserShapes completes the lanes and reports what they drew.
void DisplayPainter::beginAnalyserShapes (const AnalyserPlan& plan, bool onPool)
{
    shapesPlan = plan;
    shapesBegun = true;
    shapesPaint = paintCount;
    // Reset before the early return below, so that a paint with both lanes off can't count a lane
    // from an earlier paint as drawn.
    for (auto& lane : spectrumShapes)
    {
        lane.wanted = lane.ownJob = lane.queued = false;
        lane.then = nullptr;
    }

    // 2. Layer image
    const float width = (float) model.getWidth(), scale = plan.scale;
    // At least one pixel each way, since a component without a size still needs a valid image.
    const int iw = std::max (1, juce::roundToInt (scale * width)), ih = std::max (1, juce::roundToInt (scale * (float) model.getHeight()));
    if (analyserLayer.getWidth() != iw || analyserLayer.getHeight() != ih)
    {
        // The new image starts cleared, so the rectangle remembered for the old one has nothing
        // left to erase and is emptied.
        analyserLayer = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType());
        analyserDrawn = {};
    }
    // analyserDrawn is left as it stands here: the old shapes are still in the layer, and the next
    // paint with a lane on needs the rectangle to clear them.
    if (! (plan.lowerOn || plan.mainOn))
        return;

    // 3. Subsampling
    const int s = analyserBlock (scale);
    const float e = scale / (float) s;
    SpectrumPaintArgs args;
    args.image = &analyserLayer;
    // Rounded up, so a partial cell at the edge counts: 1001 pixels in blocks of 2 make 501
    // columns.
    args.columns = (iw + s - 1) / s;
    args.rows = (ih + s - 1) / s;
    args.scale = scale;
    args.block = s;
    args.width = width;
    // The whole component and not the clip: the layer gets the full shapes even when only a part
    // is repainted.
    args.dirty = display.component.getLocalBounds().toFloat();
    // About 2 and 4 component pixels in grid cells, so the brightening of peaks looks alike at
    // different scales: 2 and 4 at one cell per pixel, 3 and 6 at 1.5.
    args.nearDistance = std::max (1, juce::roundToInt (e * 2.0f));
    args.farDistance = std::max (2, juce::roundToInt (e * 4.0f));
    args.nyquist = plan.nyquist;
    // The minima start past the image and the maxima at -1, so the first column noted sets all
    // four bounds.
    args.minX = iw;
    args.minY = ih;

    // 6. Clear exactly what the last frame drew.
    const auto stale = analyserDrawn.getIntersection (analyserLayer.getBounds());
    // layerPixel adds to the alpha it finds, so without this the shapes would grow denser with
    // every paint.
    if (! stale.isEmpty())
    {
        // Row by row: Image::clear makes a context and fills through its clip.
        const juce::Image::BitmapData data (analyserLayer, stale.getX(), stale.getY(), stale.getWidth(), stale.getHeight(),
                                            juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < data.height; ++y)
            std::memset (data.getLinePointer (y), 0, (size_t) (data.width * data.pixelStride));
    }
    analyserDrawn = {};
    analyserMainAlpha = plan.mainAlpha;

    // 7. Shapes: the lower lane's first. The pixels are opened here, once: the lanes' jobs
    // share them.
    spectrumPixels = std::make_unique<juce::Image::BitmapData> (analyserLayer, juce::Image::BitmapData::readWrite);
    auto& lower = spectrumShapes[0];
    auto& main = spectrumShapes[1];
    auto setUp =
        [&] (SpectrumShapes& lane, bool on, int level, float top, float bottom, float height, juce::Colour colour, float opacity)
    {
        lane.painter = this;
        lane.args = args;
        lane.data = spectrumPixels.get();
        // Points into the analyser's own levels without copying them, so they must hold still
        // until finishAnalyserShapes has returned.
        lane.levels = analyser.levelDb[(size_t) level].data();
        lane.top = top;
        lane.bottom = bottom;
        lane.height = height;
        lane.colour = colour;
        lane.opacity = opacity;
        lane.wanted = lane.ownJob = on;
    };
    setUp (lower, plan.lowerOn, 1, plan.lowerTop, plan.plotBottom, plan.lowerHeight, opaque (model.analyzerColourDim()),
           lowerLaneAlpha);
    setUp (main, plan.mainOn, 0, PlotArea::topEdge, plan.upperBottom, plan.upperHeight, opaque (model.analyzerColour()),
           plan.mainAlpha);
    if (plan.lowerOn && plan.mainOn)
    {
        // The rows each lane may fill (as drawSpectrumImage bounds them, widened by one):
        // lanes that could meet are drawn one after the other in one job.
        const float cells = scale / (float) s;
        // With one cell per pixel, a lane from 10 to 149 gives rows 8 to 151 and one from 150 to
        // 300 gives 148 to 302. They overlap, so these two would share a job.
        auto rowsOf = [&] (float top, float bottom)
        { return juce::Range<int> ((int) std::floor (top * cells) - 2, (int) std::floor (bottom * cells) + 2); };
        if (rowsOf (lower.top, lower.bottom).intersects (rowsOf (main.top, main.bottom)))
        {
            // The main lane gives up its own job but stays wanted: it is drawn straight after the
            // lower one, and its bounds still count when the changed part is worked out.
            lower.then = &main;
            main.ownJob = false;
        }
    }
    // Starting waits until both lanes and the link between them are set up, because a pool thread
    // may begin drawing at once.
    if (onPool)
        for (auto& lane : spectrumShapes)
            if (lane.ownJob)
            {
                lane.start (strokePoolOf());
                lane.queued = true;
            }
}

void DisplayPainter::SpectrumShapes::draw()
{
    // Each lane uses its own args and scratch, but the pixels are shared; running one after the
    // other is what makes overlapping rows come out in a fixed order.
    for (auto* lane = this; lane != nullptr; lane = lane->then)
        painter->drawSpectrumImage (lane->args, *lane->data, lane->scratch, lane->levels, lane->top, lane->bottom, lane->height,
                                    lane->colour, lane->opacity);
}

bool DisplayPainter::finishAnalyserShapes()
{
    // A second call in the same paint does nothing and returns false, so callers needn't know
    // whether shapes are pending.
    if (! shapesBegun)
        return false;
    shapesBegun = false;
    for (auto& lane : spectrumShapes)
    {
        if (lane.ownJob)
        {
            // A queued lane is finished through the pool; one that was set up without it is drawn
            // here and now. A lane linked behind another has no job of its own and is done with
            // that one.
            if (lane.queued)
                lane.finish (*strokePool);
            else
                lane.draw();
        }
        lane.ownJob = lane.queued = false;
    }
    // Closed only after both lanes are done, since they draw through this one bitmap, and before
    // the layer is read for compositing.
    spectrumPixels.reset();

    // 8. Changed part
    bool drew = false;
    int minX = analyserLayer.getWidth(), minY = analyserLayer.getHeight(), maxX = -1, maxY = -1;
    // Tests `wanted` as well as `drew`, because a lane that is off keeps the args of the last
    // paint it took part in.
    for (const auto& lane : spectrumShapes)
        if (lane.wanted && lane.args.drew)
        {
            drew = true;
            minX = std::min (minX, lane.args.minX);
            minY = std::min (minY, lane.args.minY);
            maxX = std::max (maxX, lane.args.maxX);
            maxY = std::max (maxY, lane.args.maxY);
        }
    if (! (drew && maxX >= minX && maxY >= minY))
        return false;
    // Kept for two uses: drawAnalyserLayer composites just this part, and the next
    // beginAnalyserShapes clears it.
    analyserDrawn
        = juce::Rectangle<int> (minX, minY, maxX - minX + 1, maxY - minY + 1).getIntersection (analyserLayer.getBounds());
    return true;
}

void DisplayPainter::drawAnalyserLayer (juce::Graphics& g, float scale, float upperBottom, float upperHeight, float lowerTop,
                                        float plotBottom, float lowerHeight, double nyquist, float focus)
{
    trace ("analyser");
    const float width = (float) model.getWidth();
    // 1. Trace range and visibility
    const auto clip = g.getClipBounds();
    // The range goes 14 pixels past the clip on both sides, more than half of the widest stroke
    // (4.5), so line ends and joins outside the clip don't show at its edge.
    const TracePaintArgs traceArgs { width, (float) clip.getX() - 14.0f, (float) clip.getRight() + 14.0f, nyquist };

    // 2.-5. Layer, lanes and alphas; the shapes begun at the paint's start are taken where
    // they were planned for these arguments and this clip, and begun here otherwise.
    const auto plan = planAnalyser (clip, scale, upperBottom, upperHeight, lowerTop, plotBottom, lowerHeight, nyquist, focus);
    // The paint number is compared too: shapes from an earlier paint may have the same plan but
    // were drawn from that paint's levels.
    if (! (shapesBegun && shapesPaint == paintCount && shapesPlan.sameAs (plan)))
    {
        // Must come before the new start, so that no pool job is still writing to the layer when
        // it is cleared and opened again.
        finishAnalyserShapes();
        beginAnalyserShapes (plan, false);
    }
    const bool lowerOn = plan.lowerOn, mainOn = plan.mainOn;
    const float am = plan.mainAlpha, al = lowerLaneAlpha;

    // The live lines first: their glow strokes are made on the pool while the shapes are
    // drawn.
    if (lowerOn)
    {
        // buildTracePath appends, so last paint's line has to go first.
        lowerTracePath.clear();
        juce::Path fill;
        buildTracePath (traceArgs, analyser.levelDb[1].data(), plotBottom, lowerHeight, lowerTracePath, fill);
        startGlowStrokes (g, lowerGlowStrokes, lowerTracePath);
    }
    // Lane 0's live path, which the focus glow and the trace overlay use
    liveTracePath.clear();
    liveFillPath.clear();
    buildTracePath (traceArgs, analyser.levelDb[0].data(), upperBottom, upperHeight, liveTracePath, liveFillPath);
    // The path is built even with the main lane off; this flag tells drawFocusGlow and
    // drawFurtherTraces whether it belongs to something on screen.
    liveTraceDrawn = mainOn;
    if (mainOn)
        startGlowStrokes (g, upperGlowStrokes, liveTracePath);
    // Bypass isn't considered here although focusGlowShows does, so strokes may be begun that are
    // not shown; drawFocusGlow collects them at its end in any case.
    if (mainOn && focus > 0.01f && animation.focusBand >= 0 && glowStrokesOnPool)
    {
        // The focus glow's brighter strokes along the same line, for drawFocusGlow.
        focusTraceLine (liveTracePath, focusTracePoints, focusThinPoints);
        display.focusGlow().startTraceStrokes (g, focusThinPoints, focus, strokePoolOf());
    }

    // The held peaks' fills, covered on the pool with the strokes.
    bool lowerPeakMade = false, upperPeakMade = false;
    // Begun after the lines but drawn before them further down: the coverage can be made while
    // this thread finishes the shapes.
    if (lowerOn)
        lowerPeakMade = startPeakFill (g, traceArgs, lowerPeakFill, analyser.peakDb[1].data(), plotBottom, lowerHeight);
    if (mainOn)
        upperPeakMade = startPeakFill (g, traceArgs, upperPeakFill, analyser.peakDb[0].data(), upperBottom, upperHeight);

    // 6.-8. The shapes drawn, and their part of the layer composited.
    if (finishAnalyserShapes())
    {
        // Images are drawn with the opacity of the current colour, so one left from an earlier
        // layer would thin the shapes.
        g.setOpacity (1.0f);
        // At scale 1 layer and component pixels coincide and the part can be blended straight in.
        // Otherwise it is first moved to its place in layer pixels and then shrunk, in that order:
        // at scale 2 a part starting at x = 40 lands at 20.
        if (scale == 1.0f)
        {
            if (! directraster::blendImage (g, analyserLayer, analyserDrawn))
                g.drawImageAt (analyserLayer.getClippedImage (analyserDrawn), analyserDrawn.getX(), analyserDrawn.getY());
        }
        else
            g.drawImageTransformed (
                analyserLayer.getClippedImage (analyserDrawn),
                juce::AffineTransform::translation ((float) analyserDrawn.getX(), (float) analyserDrawn.getY())
                    .scaled (1.0f / scale));
    }

    // 9. Lower lane traces
    if (lowerOn)
    {
        // Null where startPeakFill left the coverage to the fill; fillUnderTrace then has it made
        // as it draws.
        const PathCoverage* made = lowerPeakMade ? &lowerPeakFill.finished() : nullptr;
        const float top = traceFillTop (traceArgs, lowerPeakFill.fill(), analyser.peakDb[1].data(), plotBottom, lowerHeight);
        fillUnderTrace (g, lowerPeakFill.fill(), opaque (model.analyzerColourDim()), top, plotBottom, al * 0.34f, made);
        // The outlines and coverage have to be complete before drawGlowLine reads them. The line
        // comes after the haze so that it lies on top.
        finishGlowStrokes (lowerGlowStrokes);
        drawGlowLine (g, lowerGlowStrokes, opaque (model.analyzerColourDim()), plotBottom, al);
    }

    // 10. Main lane traces
    if (mainOn)
    {
        // The main lane follows the lower one, so its haze and line win where the two meet. Both
        // are scaled by the focus-dimmed alpha: at full focus the haze starts at 0.18 * 0.36 =
        // 0.065.
        const PathCoverage* made = upperPeakMade ? &upperPeakFill.finished() : nullptr;
        const float top = traceFillTop (traceArgs, upperPeakFill.fill(), analyser.peakDb[0].data(), upperBottom, upperHeight);
        fillUnderTrace (g, upperPeakFill.fill(), opaque (model.analyzerColour()), top, upperBottom, am * 0.36f, made);
        finishGlowStrokes (upperGlowStrokes);
        drawGlowLine (g, upperGlowStrokes, opaque (model.analyzerColour()), upperBottom, am);
    }
}
