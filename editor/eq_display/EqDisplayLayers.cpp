// The analyser layer (filled spectrum shapes in a persistent software image, of which only
// the changed part is redrawn and composited; peak-hold fills and glowing live lines over
// it), the trace and spectrum drawing it is built from, and the band areas with their
// curves and lane totals.

#include "editor/eq_display/EqDisplay.h"

#include "editor/look/SharedDrawing.h"
#include "processor/TAVIAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** Strokes a path whose colour fades out over the last 15 pixels above the bottom. */
    void strokeWithBottomFade (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float bottom, float width)
    {
        // Without points or a visible area there is nothing to stroke, so the gradient is not even
        // built.
        if (path.isEmpty() || g.getClipBounds().isEmpty())
            return;
        // Both gradient points share x = 0, so the ramp is vertical. Above its first point the
        // colour stays constant: with bottom = 300 the line is at full strength down to y = 284
        // and has vanished from y = 299.
        g.setGradientFill (juce::ColourGradient (colour, 0.0f, bottom - 16.0f, colour.withAlpha (0.0f), 0.0f, bottom - 1.0f, false));
        g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
    }

    // Forces the alpha byte to ff, so a palette value stored without alpha still paints. Strength
    // is then applied separately by the callers through an opacity or alpha argument.
    juce::Colour opaque (juce::uint32 argb) { return juce::Colour (argb | 0xff000000u); }

    /** A band's line: 38 % where its curve is flat, full where it leaves 0 dB by 4 x norm. */
    juce::ColourGradient curveMagnitudeGradient (const float* curve, const std::array<float, BandCurveTables::columns>& columnX,
                                                 float norm, juce::Colour rgb, float opacity)
    {
        constexpr int n = BandCurveTables::columns;
        // The span is held to at least one pixel because it is the divisor for the stop positions
        // below.
        const float x0 = columnX[0], span = std::max (columnX[n - 1] - x0, 1.0f);
        juce::ColourGradient gradient;
        gradient.point1 = { x0, 0.0f };
        gradient.point2 = { x0 + span, 0.0f };
        gradient.isRadial = false;
        // A stop on every third column is enough because each one takes the largest deviation
        // within three columns on either side. The windows overlap, so a narrow peak between two
        // stops still brightens the line. Column 0 yields position 0, where JUCE expects a
        // gradient's first colour.
        for (int i = 0; i < n - 1; i += 3)
        {
            float m = 0.0f;
            for (int j = std::max (i - 3, 0); j <= std::min (i + 3, n - 1); ++j)
                m = std::max (m, std::abs (curve[j]));
            // The ratio is eased by 3e² - 2e³. With norm 0.36 the line is full at 1.44 dB; at 0.72
            // dB, e is 0.5, the eased value is 0.5 and the alpha is 0.38 + 0.31 = 0.69 before
            // opacity.
            const float e = juce::jlimit (0.0f, 1.0f, m / (4.0f * norm));
            gradient.addColour (juce::jlimit (0.0, 1.0, (double) ((columnX[(size_t) i] - x0) / span)),
                                rgb.withAlpha (juce::jlimit (0.0f, 1.0f, (0.38f + 0.62f * e * e * (3.0f - 2.0f * e)) * opacity)));
        }
        // Stepping by three can stop short of the last column, so the colour reached there is
        // repeated at the very end.
        gradient.addColour (1.0, gradient.getColourAtPosition (0.9999));
        return gradient;
    }
}

// --- Traces --------------------------------------------------------------------------------

void EqDisplay::buildTracePath (const TracePaintArgs& args, const float* levels, float bottom, float height,
                                juce::Path& linePath, juce::Path& fillPath) const
{
    // A path point takes three floats and points are 2 px apart, so this reserves more than the
    // loop can use and avoids regrowing the paths while they are built.
    linePath.preallocateSpace ((int) (3.0f * args.width));
    fillPath.preallocateSpace ((int) (3.0f * args.width));
    // The trace keeps 114 px free at the right edge, however far the clip reaches.
    const float end = std::min (args.endX, args.width - 114.0f);
    bool first = true;
    float lastX = 0.0f;
    // Start is snapped down to the fixed grid 10, 12, 14 and so on, so that a partial repaint
    // samples the same x positions as a full one and the pieces join without a step. For startX =
    // 37 this gives 10 + 2 x floor(13.5) = 36.
    for (float x = 10.0f + 2.0f * std::floor (std::max (args.startX - 10.0f, 0.0f) / 2.0f); x <= end; x += 2.0f)
    {
        // The check uses the middle of the step just taken, so the trace may end up to one pixel
        // beyond Nyquist. The first point is exempt.
        if (! first && xToFrequency (x - 1.0f) >= (float) args.nyquist)
            break;
        const float level = spectrumAt (levels, x, args.nyquist);
        // y grows downwards, so a louder level gives a smaller y. A level value of 1 reaches 90 %
        // of the lane height, leaving headroom at the top.
        const float y = bottom - spectrumLevel01 (x, level) * height * 0.9f;
        if (first)
        {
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
    }
    // If no point was made, both paths stay empty, which fillUnderTrace and strokeWithBottomFade
    // test for. Otherwise the fill drops to the bottom under its last point, so its outline
    // encloses the area below the trace.
    if (! first)
    {
        fillPath.lineTo (lastX, bottom);
        fillPath.closeSubPath();
    }
}

void EqDisplay::fillUnderTrace (juce::Graphics& g, const juce::Path& fillPath, juce::Colour colour, float bottom, float alpha) const
{
    if (fillPath.isEmpty())
        return;
    // A haze under the held peaks that is gone well before the bottom, so the filled
    // spectrum below stays readable.
    const float top = fillPath.getBounds().getY();
    // The gradient starts at the highest point of the path itself, not at the lane's top, so a
    // quiet spectrum still gets its strongest tint along its peaks. An alpha of 0.306 is down to
    // about 0.037 after 35 % of the way.
    juce::ColourGradient haze (colour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)), 0.0f, top,
                               colour.withAlpha (0.0f), 0.0f, bottom, false);
    haze.addColour (0.35, colour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha * 0.12f)));
    g.setGradientFill (haze);
    g.fillPath (fillPath);
}

// Builds the glow from three strokes of the same path, widest and faintest first, so the thin
// light core ends up on top. The alpha of the colour passed in is discarded; p alone sets the
// strength.
void EqDisplay::drawGlowLine (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float bottom, float p) const
{
    const auto rgb = colour.withAlpha (1.0f);
    strokeWithBottomFade (g, path, rgb.withAlpha (juce::jlimit (0.0f, 1.0f, 0.075f * p)), bottom, 9.0f);
    strokeWithBottomFade (g, path, rgb.withAlpha (juce::jlimit (0.0f, 1.0f, 0.15f * p)), bottom, 4.4f);
    // Keeps 62.5 % of a channel's distance from white: 55 becomes 255 - 200 x 0.625 = 130, while
    // 255 stays as it is.
    auto toWhite = [] (juce::uint8 c) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) c) * 0.625f); };
    const juce::Colour light (toWhite (rgb.getRed()), toWhite (rgb.getGreen()), toWhite (rgb.getBlue()));
    strokeWithBottomFade (g, path, light.withAlpha (juce::jlimit (0.0f, 1.0f, 0.96f * p)), bottom, 2.0f);
}

// y is the vertical centre of the 14 px text box, and the box begins 12 px to the left of x.
void EqDisplay::drawMinusInfLabel (juce::Graphics& g, float x, float y) const
{
    g.setColour (juce::Colour (paletteTextDim).withAlpha ((juce::uint8) 0xd9));
    g.drawText ("-INF", juce::Rectangle<float> (x - 12.0f, y - 7.0f, 44.0f, 14.0f), juce::Justification::centredLeft, false);
}

// --- Filled spectrum ----------------------------------------------------------------------

void EqDisplay::drawSpectrumImage (SpectrumPaintArgs& args, const float* levels, float top, float bottom, float height,
                                   juce::Colour colour, float opacity)
{
    // Below this opacity every cell would fall under the alpha threshold further down, so the
    // image is not locked at all.
    if (args.image == nullptr || ! args.image->isValid() || opacity <= 0.003f)
        return;
    // Example: at scale 2 with blocks of 2 image pixels, s is 1 and one grid cell covers one
    // component pixel. Dividing a cell position by s gives component pixels again.
    const float s = args.scale / (float) args.block;          // grid cells per component pixel
    const int block = args.block;
    const int firstColumn = std::max (0, (int) std::ceil (10.0f * s));
    const int lastColumn = std::min (args.columns - 1, (int) std::floor ((args.width - 114.0f) * s));
    if (lastColumn < firstColumn)
        return;

    // The dirty area is widened by one cell on every side to cover rounding, then limited to the
    // plot columns and to the rows between top and bottom.
    const int c0 = std::max (firstColumn, (int) std::floor (args.dirty.getX() * s) - 1);
    const int c1 = std::min (lastColumn, (int) std::ceil (args.dirty.getRight() * s) + 1);
    const int rTop = std::max (0, (int) std::floor (std::max (args.dirty.getY(), top) * s) - 1);
    const int rBottom = std::min (args.rows - 1, std::min ((int) std::ceil (args.dirty.getBottom() * s) + 1, (int) std::floor (bottom * s)));
    if (c1 < c0 || rBottom < rTop)
        return;

    // Trace heights are computed beyond both ends of the painted columns because the shading below
    // looks at neighbours up to reach cells away. For columns 10 to 20 and a reach of 4, from is 6
    // and count is 19, so the lookups run from index 0 to 18 and stay inside the buffer.
    const int reach = std::max (args.nearDistance, args.farDistance);
    const int from = c0 - reach, count = c1 - c0 + 1 + 2 * reach;
    // The scratch buffers only ever grow, which spares an allocation per frame. Entries past count
    // may be left from an earlier call and are not read.
    traceYScratch.resize (std::max (traceYScratch.size(), (size_t) count));
    for (int k = 0; k < count; ++k)
    {
        // Heights are taken at the middle of the cell, hence the added half.
        const float x = ((float) (from + k) + 0.5f) / s;
        traceYScratch[(size_t) k] = bottom - spectrumLevel01 (x, spectrumAt (levels, x, args.nyquist)) * height * 0.9f;
    }
    rowFadeScratch.resize (std::max (rowFadeScratch.size(), (size_t) args.rows));
    // Fades the shape out towards the lane's bottom: a row centre 7 px above it gets 0.5, and from
    // 14 px upwards the factor is 1.
    for (int i = rTop; i <= rBottom; ++i)
        rowFadeScratch[(size_t) i] = juce::jlimit (0.0f, 1.0f, (bottom - ((float) i + 0.5f) / s) / 14.0f);

    // D is the depth in pixels over which the fill falls to about 37 % of its strength: 108 px for
    // a 300 px lane, never under 30. One row is 1/s pixels, so multiplying by rowDecay per row
    // replaces an exp call per cell.
    const float D = std::max (0.36f * height, 30.0f);
    const float rowDecay = std::exp (-1.0f / (s * D));
    const float red = colour.getFloatRed(), green = colour.getFloatGreen(), blue = colour.getFloatBlue();
    auto& image = *args.image;
    const int iw = image.getWidth(), ih = image.getHeight();
    // Read access is needed as well as write access, since new cells are blended with what the
    // image already holds. The pixels are treated as PixelARGB below, so the image must have the
    // ARGB format that drawAnalyserLayer gives it.
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int c = c0; c <= c1; ++c)
    {
        const int k = c - from;
        const float y = traceYScratch[(size_t) k];
        const float x = ((float) c + 0.5f) / s;
        // The negated comparison also skips a column whose height is NaN. Columns lying on the
        // bottom line or at Nyquist and above stay empty.
        if (! (y < bottom - 1.0f) || xToFrequency (x) >= (float) args.nyquist)
            continue;
        // Compares the column with two neighbours on each side. Because y grows downwards, a mean
        // larger than y marks a ridge, which is brightened, and a smaller one marks a dip, which
        // is darkened.
        const float mean = (traceYScratch[(size_t) (k - args.nearDistance)] + traceYScratch[(size_t) (k + args.nearDistance)]
                            + traceYScratch[(size_t) (k - args.farDistance)] + traceYScratch[(size_t) (k + args.farDistance)]) * 0.25f;
        // A column standing 5 px above its neighbours' mean gets 0.97 + 0.06 = 1.03. The upper
        // limit is reached at 12.5 px.
        const float h = juce::jlimit (0.84f, 1.12f, 0.97f + 0.012f * (mean - y));
        const float base = 0.3f * opacity * h;

        // Starts up to a pixel above the trace so the loop can lay down a soft upper edge, but not
        // above the rows allowed by the dirty area.
        const int startRow = std::max ((int) std::floor ((y - 1.0f) * s), rTop);
        // d is the distance in pixels from the trace down to the row's centre, negative while the
        // row is still above it. The decay starts at no more than 1 for that reason.
        float d = ((float) startRow + 0.5f) / s - y;
        float decay = std::exp (-std::max (d, 0.0f) / D);
        for (int row = startRow; row <= rBottom; ++row, d += 1.0f / s)
        {
            float a;
            // Above the trace the strength falls linearly and would reach zero 2 px up; half a
            // pixel above, it is 0.75. The decay is not stepped here, so the fall begins at the
            // trace itself.
            if (d < 0.0f)
                a = (0.02f + 0.98f) * base * std::max (1.0f + d / 2.0f, 0.0f);
            else
            {
                a = (0.02f + 0.98f * std::min (decay, 1.0f)) * base;
                decay *= rowDecay;
            }
            a *= rowFadeScratch[(size_t) row];
            // Barely visible cells are left out, which also keeps the recorded bounds tight and so
            // the area to clear and composite small.
            if (a <= 0.004f)
                continue;
            const int px = c * block, py = row * block;
            // The grid is rounded up to cover the image, so the last cell may hang over the edge:
            // at width 1001 with blocks of 2, cell 500 starts at 1000 and has only one column of
            // pixels.
            const int xEnd = std::min (px + block, iw), yEnd = std::min (py + block, ih);
            for (int yy = py; yy < yEnd; ++yy)
            {
                auto* line = data.getLinePointer (yy) + px * data.pixelStride;
                for (int xx = px; xx < xEnd; ++xx, line += data.pixelStride)
                {
                    auto* p = reinterpret_cast<juce::PixelARGB*> (line);
                    const float old = (float) p->getAlpha() * (1.0f / 255.0f);
                    // Alphas combine as in normal over-blending: 0.2 already there plus a new 0.3
                    // gives 0.2 + 0.8 x 0.3 = 0.44.
                    const float na = old <= 0.0f ? a : std::min (old + (1.0f - old) * a, 1.0f);
                    const float k = na * 255.0f;
                    // PixelARGB holds premultiplied values, so the channels are scaled by the
                    // combined alpha. The pixel takes this call's colour outright; only the alpha
                    // accumulates. Since the alpha is capped at 1, adding 0.5 for rounding cannot
                    // overflow a byte.
                    p->setARGB ((juce::uint8) (k + 0.5f), (juce::uint8) (red * k + 0.5f),
                                (juce::uint8) (green * k + 0.5f), (juce::uint8) (blue * k + 0.5f));
                }
            }
            // Bounds are kept in image pixels with inclusive maxima and carry over between calls,
            // so two lanes drawn with the same args end up in one rectangle.
            args.minX = std::min (args.minX, px);
            args.maxX = std::max (args.maxX, std::min (px + block, iw) - 1);
            args.minY = std::min (args.minY, py);
            args.maxY = std::max (args.maxY, std::min (py + block, ih) - 1);
            args.drew = true;
        }
    }
}

// Renders the active lanes into one image, composites that once, then strokes the traces directly
// into g so that the lines lie over the fills. Between frames, analyserDrawn remembers which image
// pixels are occupied; it has to stay in step with the image, or old shapes would remain visible.
void EqDisplay::drawAnalyserLayer (juce::Graphics& g, float scale, float upperBottom, float upperHeight, float lowerTop,
                                   float plotBottom, float lowerHeight, double nyquist, float focus)
{
    const float width = (float) getWidth();
    // 1. Trace range and visibility
    const auto clip = g.getClipBounds();
    // The range reaches 14 px beyond the clip on both sides because strokes up to 9 px wide, and
    // their joins, spill into the clip from points outside it.
    const TracePaintArgs traceArgs { width, (float) clip.getX() - 14.0f, (float) clip.getRight() + 14.0f, nyquist };
    // A full-level trace peaks a tenth of the lane height below its top at 10. For an upperHeight
    // of 300 that is y = 40; less the 14 px margin, a clip that ends above y = 26 needs no
    // analyser drawing.
    const bool visible = (float) clip.getBottom() >= upperHeight * 0.1f + 10.0f - 14.0f;

    // 2. Layer image
    const int iw = std::max (1, juce::roundToInt (scale * width)), ih = std::max (1, juce::roundToInt (scale * (float) getHeight()));
    // A change of size or display scale replaces the image. The new one starts cleared, so the
    // remembered rectangle is reset with it.
    if (analyserLayer.getWidth() != iw || analyserLayer.getHeight() != ih)
    {
        // The software type keeps the pixels in ordinary memory, where drawSpectrumImage writes
        // them directly.
        analyserLayer = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType());
        analyserDrawn = {};
    }

    // 3. Subsampling
    const int s = analyserBlock (scale);
    const float e = scale / (float) s;
    SpectrumPaintArgs args;
    args.image = &analyserLayer;
    // Rounded up, so a partial block at the right or lower edge still counts as a cell.
    args.columns = (iw + s - 1) / s;
    args.rows = (ih + s - 1) / s;
    args.scale = scale;
    args.block = s;
    args.width = width;
    args.dirty = getLocalBounds().toFloat();
    // The neighbour distances are 2 and 4 component pixels turned into cells. The minimums keep
    // the near and far neighbours apart on a coarse grid.
    args.nearDistance = std::max (1, juce::roundToInt (e * 2.0f));
    args.farDistance = std::max (2, juce::roundToInt (e * 4.0f));
    args.nyquist = nyquist;
    // Starting at the image size means the first painted cell sets the real minimum.
    args.minX = iw;
    args.minY = ih;

    // 4.-5. Lanes and alphas
    const bool lowerOn = visible && analyzerOn && hasTwoLanes() && (! laneSilent[1] || peakActive[1]);
    // A silent lane is still drawn while its peak hold is active, so the held peaks can finish.
    const bool mainOn = visible && analyzerOn && (! laneSilent[0] || peakActive[0]);
    // Focus dims lane 0 only: at full focus its alpha drops from 1 to 0.18, while the lower lane
    // stays at 0.9.
    const float am = 1.0f - 0.82f * focus, al = 0.9f;

    if (lowerOn || mainOn)
    {
        // 6. Clear exactly what the last frame drew.
        const auto stale = analyserDrawn.getIntersection (analyserLayer.getBounds());
        // The clear has to come before the shapes, because they blend with existing pixels and
        // would otherwise build up frame by frame. If neither lane is on, image and rectangle are
        // left alone together, nothing is composited, and the next frame that draws does the
        // clearing.
        if (! stale.isEmpty())
            analyserLayer.clear (stale);
        analyserDrawn = {};
        analyserMainAlpha = am;

        // 7. Shapes
        if (lowerOn)
            drawSpectrumImage (args, levelDb[1].data(), lowerTop, plotBottom, lowerHeight, opaque (analyzerColourDim()), al);
        if (mainOn)
            drawSpectrumImage (args, levelDb[0].data(), 10.0f, upperBottom, upperHeight, opaque (analyzerColour()), am);

        // 8. Changed part
        if (args.drew && args.maxX >= args.minX && args.maxY >= args.minY)
        {
            // The maxima are inclusive, hence the added 1 in width and height.
            analyserDrawn = juce::Rectangle<int> (args.minX, args.minY, args.maxX - args.minX + 1, args.maxY - args.minY + 1)
                                .getIntersection (analyserLayer.getBounds());
            g.setOpacity (1.0f);
            // The clipped image refers to the same pixels instead of copying them, so only the
            // occupied part is composited at little cost.
            const auto part = analyserLayer.getClippedImage (analyserDrawn);
            // At scale 1 image and component pixels coincide, so no resampling is needed.
            if (scale == 1.0f)
                g.drawImageAt (part, analyserDrawn.getX(), analyserDrawn.getY());
            else
                g.drawImageTransformed (part, juce::AffineTransform::translation ((float) analyserDrawn.getX(), (float) analyserDrawn.getY())
                                                  .scaled (1.0f / scale));
        }
    }

    // 9. Lower lane traces
    if (lowerOn)
    {
        juce::Path line, fill;
        buildTracePath (traceArgs, peakDb[1].data(), plotBottom, lowerHeight, line, fill);
        fillUnderTrace (g, fill, opaque (analyzerColourDim()), plotBottom, al * 0.34f);
        // buildTracePath appends to the paths it is given, so they are emptied before the live
        // levels follow the peaks.
        line.clear();
        fill.clear();
        buildTracePath (traceArgs, levelDb[1].data(), plotBottom, lowerHeight, line, fill);
        drawGlowLine (g, line, opaque (analyzerColourDim()), plotBottom, al);
    }

    // 10. Lane 0's live path, which the focus glow and the trace overlay use
    liveTracePath.clear();
    liveFillPath.clear();
    // Built even when lane 0 is not shown; liveTraceDrawn records whether the line really went on
    // screen.
    buildTracePath (traceArgs, levelDb[0].data(), upperBottom, upperHeight, liveTracePath, liveFillPath);
    liveTraceDrawn = mainOn;

    // 11. Main lane traces
    if (mainOn)
    {
        juce::Path line, fill;
        buildTracePath (traceArgs, peakDb[0].data(), upperBottom, upperHeight, line, fill);
        fillUnderTrace (g, fill, opaque (analyzerColour()), upperBottom, am * 0.36f);
        // The live line reuses the path built in step 10 and comes after the peak haze so that it
        // is not tinted by it.
        drawGlowLine (g, liveTracePath, opaque (analyzerColour()), upperBottom, am);
    }
}

// --- Band areas ---------------------------------------------------------------------------

void EqDisplay::drawBandAreas (const BandAreaArgs& args, juce::Graphics& g, int lane)
{
    const float width = (float) getWidth(), height = (float) getHeight();
    float top = 10.0f, bottom = height - 22.0f;
    const bool twoLanes = hasTwoLanes() && lane >= 0;
    if (twoLanes)
    {
        // m is the middle of the plot, and the lanes keep 5 px away from it on either side. At
        // height 432, m is 210, which gives 10 to 205 for lane 0 and 215 to 410 for the other. A
        // negative lane means the whole plot.
        const float m = 10.0f + (height - 32.0f) / 2.0f;
        top = lane == 0 ? 10.0f : m + 5.0f;
        bottom = lane == 0 ? m - 5.0f : height - 22.0f;
    }
    const auto& xs = *args.columnX;
    const float opacity = args.opacity;
    // A lane that is off takes no bands, so its total stays a flat zero line, drawn dimly.
    const bool off = twoLanes && laneIsOff (lane);
    const auto backdropColour = backdrop.tint (0xff040404u);

    g.saveState();
    // The clip keeps curves that leave the gain range from running into the other lane or the
    // margins.
    g.reduceClipRegion (juce::Rectangle<float> (0.0f, top, width, bottom - top).toNearestInt());
    const float zeroY = gainToY (0.0f, lane);

    // The bands are picked once and the list is reused by all the passes below, so areas, curves
    // and totals agree. A band appears at most once, so numBands entries suffice.
    std::array<int, numBands> taking {};
    int count = 0;
    if (! off)
        for (int b = 0; b < numBands; ++b)
            if (bandCurveValid[(size_t) b] && (! twoLanes || laneOfBand (b) == lane))
                taking[(size_t) count++] = b;

    auto pathOf = [&] (const float* curve)
    {
        juce::Path p;
        // Three floats per point, plus room for the lines that turn the curve into a closed area.
        p.preallocateSpace (3 * columns + 9);
        for (int k = 0; k < columns; ++k)
        {
            const float y = gainToY (curve[k], lane);
            if (k == 0) p.startNewSubPath (xs[0], y); else p.lineTo (xs[(size_t) k], y);
        }
        return p;
    };
    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    const auto rounded = juce::PathStrokeType::rounded;

    // 1. Areas, summed into the lane's total
    std::array<float, columns> total {};
    const float glow = focusGlow();
    for (int n = 0; n < count; ++n)
    {
        const int b = taking[(size_t) n];
        const auto& curve = bandCurves[(size_t) b];
        // The curves are in dB, so adding them column by column gives the response of the bands in
        // series.
        for (int k = 0; k < columns; ++k)
            total[(size_t) k] += curve[(size_t) k];
        auto area = pathOf (curve.data());
        // The outline returns along the 0 dB line, so a boost fills down to it and a cut fills up
        // to it.
        area.lineTo (xs[columns - 1], zeroY);
        area.lineTo (xs[0], zeroY);
        area.closeSubPath();
        float alpha = 0.055f;
        // The selected band has a stronger fill, but if it is also the focus band the fill gives
        // way to the glow, from 0.22 down to 0.10 at full glow.
        if (b == selectedBand)
            alpha = b == focusBand ? 0.22f - 0.12f * glow : 0.22f;
        g.setColour (juce::Colour (bandShade (b)).withAlpha (alpha * opacity));
        g.fillPath (area);
    }

    // 2. Band curves
    const float norm = std::max (dbRange * 0.012f, 0.15f);
    // A separate pass, so that no band's area covers another band's line. Under each line lies a
    // wider stroke in the backdrop colour, which sets crossing curves apart.
    for (int n = 0; n < count; ++n)
    {
        const int b = taking[(size_t) n];
        const bool selected = b == selectedBand;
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
        // Three strokes from wide to narrow: a faint halo, a dark separator, then the line itself.
        // They come after the band curves so the total stays on top.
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
    if (readRaw (ttOnParam) > 0.5f && bright)
    {
        std::array<float, columns> transient {}, tonal {}, split {};
        bool differs = false;
        for (int n = 0; n < count; ++n)
        {
            const int b = taking[(size_t) n];
            const auto i = (size_t) b;
            const int mode = (int) std::lround (readRaw (ttModeParams[i]));
            const float t = readRaw (ttTParams[i]), nOffset = readRaw (ttNParams[i]);
            const bool hasGain = bandHasGain (b);
            // The node's gain and its live offsets are limited together before scaling, so this is
            // the gain being applied at the moment and not just the set value.
            const float base = juce::jlimit (-25.0f, 25.0f, nodeGain[i] + dynGainOffset[i] + modGainOffset[i]) * nodeScale[i];
            const auto spec = makeCreativeFilterSpec (b);
            const int shape = effectiveBandType (b);
            // A band counts as split if it is restricted to one part, or if it has a gain and one
            // of the two offsets is not zero. If no band does, both sums would equal the total and
            // nothing is drawn.
            differs = differs || mode == 1 || mode == 2 || (hasGain && (t != 0.0f || nOffset != 0.0f));
            // With no offset the band's existing curve is added as it is. Otherwise it is computed
            // afresh with the offset added to the gain, limited to 36 dB: base 20 and offset 20
            // give 36. The result goes through split, which is overwritten on every use.
            auto addPart = [&] (std::array<float, columns>& sum, float offset)
            {
                if (hasGain && offset != 0.0f)
                {
                    computeBandCurve (shape, juce::jlimit (-36.0f, 36.0f, offset + base), modulatedFrequency (b), modulatedQ (b),
                                      nodeSteepness[i], split.data(), &spec);
                    for (int k = 0; k < columns; ++k) sum[(size_t) k] += split[(size_t) k];
                }
                else
                    for (int k = 0; k < columns; ++k) sum[(size_t) k] += bandCurves[i][(size_t) k];
            };
            // Mode 1 leaves a band out of the tonal sum and mode 2 leaves it out of the transient
            // sum; other modes feed both.
            if (mode != 2) addPart (transient, t);
            if (mode != 1) addPart (tonal, nOffset);
        }
        if (differs)
        {
            // Dash and gap lengths in pixels: long dashes for the transient total, near-dots for
            // the tonal one, which tells them apart in the same colour.
            const float patterns[2][2] = { { 6.0f, 4.0f }, { 1.5f, 3.5f } };
            for (int which = 0; which < 2; ++which)
            {
                const auto path = pathOf (which == 0 ? transient.data() : tonal.data());
                g.setColour (backdropColour.withAlpha (0.5f * opacity));
                g.strokePath (path, juce::PathStrokeType (3.2f, curved, rounded));
                juce::Path dashed;
                // createDashedStroke returns the outlines of the dashes, so the result is filled
                // and not stroked again.
                juce::PathStrokeType (1.6f).createDashedStroke (dashed, path, patterns[which], 2);
                g.setColour (juce::Colour (paletteAccent).withAlpha (0.85f * opacity));
                g.fillPath (dashed);
            }
        }
    }
    g.restoreState();
}
