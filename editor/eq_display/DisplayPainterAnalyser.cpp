// The analyser layer: filled spectrum shapes in a persistent software image, of which only
// the changed part is redrawn and composited, peak-hold fills and glowing live lines over
// it; the spectrum the curve snapshot publishes; the lane divider with its "-INF" label
// and the focus glow on the trace.

#include "editor/eq_display/DisplayPainter.h"

#include "editor/eq_display/EqDisplay.h"
#include "editor/eq_display/SceneDrawing.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "processor/TAVIAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** Strokes a path whose colour fades out over the last 15 pixels above the bottom. */
    void strokeWithBottomFade (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float bottom, float width)
    {
        if (path.isEmpty() || g.getClipBounds().isEmpty())
            return;
        g.setGradientFill (juce::ColourGradient (colour, 0.0f, bottom - 16.0f, colour.withAlpha (0.0f), 0.0f, bottom - 1.0f, false));
        g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded));
    }

    juce::Colour opaque (juce::uint32 argb) { return juce::Colour (argb | 0xff000000u); }
}

// --- Steps of the paint -------------------------------------------------------------------

void DisplayPainter::publishSpectrumSnapshot (const PaintFrame& f)
{
    auto& snapshot = display.curveSnapshot;
    snapshot.hasSpectrum = analyser.analyzerOn && ! analyser.laneSilent[0];
    if (! snapshot.hasSpectrum)
        return;
    for (int k = 0; k < columns; ++k)
    {
        const float x = (f.width - 124.0f) * (float) k / 319.0f + 10.0f;
        const float y = analyser.spectrumY (x, f.nyquist, f.plotBottom, f.plotHeight);
        snapshot.spectrum[(size_t) k] = (f.plotBottom - y) / std::max (f.plotHeight, 1.0f);
    }
}

void DisplayPainter::drawFurtherTraces (juce::Graphics& g, const PaintFrame& f)
{
    if (! analyser.analyzerOn)
        return;
    drawAnalyzerTrace (g, f.upper.bottom, f.upperHeight, f.plotBottom, f.lowerHeight, f.nyquist);
    drawTraceOverlay (g, ! analyser.analyzerPre && liveTraceDrawn ? &liveTracePath : nullptr, f.upper.bottom, f.upperHeight, f.nyquist);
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
    g.drawHorizontalLine (juce::roundToInt (f.plotHeight * 0.5f + 10.0f), 10.0f, f.width - 114.0f);
    if (analyser.laneSilent[1] && analyser.analyzerOn)
        drawMinusInfLabel (g, 32.0f, f.lower.top + 14.0f);
}

void DisplayPainter::drawFocusGlow (juce::Graphics& g, const PaintFrame& f)
{
    // The selected band's region shimmers on the analyser, and the spectrum line burns
    // brighter over it.
    if (f.focus > 0.01f && ! f.bypassed && animation.focusBand >= 0)
    {
        trace ("focusGlow");
        auto& glow = display.focusGlow();
        glow.drawFocusGlow (g, f.upper.bottom, f.upperHeight, (float) f.nyquist);
        if (liveTraceDrawn)
        {
            // The trace's points every 2 px, thinned to the ones a renderer needs (the line
            // moves by a twentieth of a pixel at most): the wide strokes cost far less.
            focusTracePoints.clear();
            for (juce::Path::Iterator it (liveTracePath); it.next();)
                if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
                    focusTracePoints.push_back ({ it.x1, it.y1 });
            scenedraw::thinPolyline (focusTracePoints, 0.05f, focusThinPoints);
            glow.strokeTrace (g, focusThinPoints, f.focus);
        }
    }
}

// --- Traces --------------------------------------------------------------------------------

void DisplayPainter::buildTracePath (const TracePaintArgs& args, const float* levels, float bottom, float height,
                                     juce::Path& linePath, juce::Path& fillPath) const
{
    linePath.preallocateSpace ((int) (3.0f * args.width));
    fillPath.preallocateSpace ((int) (3.0f * args.width));
    const float end = std::min (args.endX, args.width - 114.0f);
    bool first = true;
    float lastX = 0.0f;
    for (float x = 10.0f + 2.0f * std::floor (std::max (args.startX - 10.0f, 0.0f) / 2.0f); x <= end; x += 2.0f)
    {
        if (! first && model.xToFrequency (x - 1.0f) >= (float) args.nyquist)
            break;
        const float level = analyser.spectrumAt (levels, x, args.nyquist);
        const float y = bottom - analyser.spectrumLevel01 (x, level) * height * 0.9f;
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
    if (! first)
    {
        fillPath.lineTo (lastX, bottom);
        fillPath.closeSubPath();
    }
}

void DisplayPainter::fillUnderTrace (juce::Graphics& g, const juce::Path& fillPath, juce::Colour colour, float bottom, float alpha) const
{
    if (fillPath.isEmpty())
        return;
    // A haze under the held peaks that is gone well before the bottom, so the filled
    // spectrum below stays readable.
    const float top = fillPath.getBounds().getY();
    juce::ColourGradient haze (colour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)), 0.0f, top,
                               colour.withAlpha (0.0f), 0.0f, bottom, false);
    haze.addColour (0.35, colour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha * 0.12f)));
    g.setGradientFill (haze);
    g.fillPath (fillPath);
}

void DisplayPainter::drawGlowLine (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float bottom, float p) const
{
    const auto rgb = colour.withAlpha (1.0f);
    strokeWithBottomFade (g, path, rgb.withAlpha (juce::jlimit (0.0f, 1.0f, 0.075f * p)), bottom, 9.0f);
    strokeWithBottomFade (g, path, rgb.withAlpha (juce::jlimit (0.0f, 1.0f, 0.15f * p)), bottom, 4.4f);
    auto toWhite = [] (juce::uint8 c) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) c) * 0.625f); };
    const juce::Colour light (toWhite (rgb.getRed()), toWhite (rgb.getGreen()), toWhite (rgb.getBlue()));
    strokeWithBottomFade (g, path, light.withAlpha (juce::jlimit (0.0f, 1.0f, 0.96f * p)), bottom, 2.0f);
}

void DisplayPainter::drawMinusInfLabel (juce::Graphics& g, float x, float y) const
{
    g.setColour (juce::Colour (paletteTextDim).withAlpha ((juce::uint8) 0xd9));
    g.drawText ("-INF", juce::Rectangle<float> (x - 12.0f, y - 7.0f, 44.0f, 14.0f), juce::Justification::centredLeft, false);
}

// --- Filled spectrum ----------------------------------------------------------------------

void DisplayPainter::drawSpectrumImage (SpectrumPaintArgs& args, const float* levels, float top, float bottom, float height,
                                        juce::Colour colour, float opacity)
{
    if (args.image == nullptr || ! args.image->isValid() || opacity <= 0.003f)
        return;
    const float s = args.scale / (float) args.block;          // grid cells per component pixel
    const int block = args.block;
    const int firstColumn = std::max (0, (int) std::ceil (10.0f * s));
    const int lastColumn = std::min (args.columns - 1, (int) std::floor ((args.width - 114.0f) * s));
    if (lastColumn < firstColumn)
        return;

    const int c0 = std::max (firstColumn, (int) std::floor (args.dirty.getX() * s) - 1);
    const int c1 = std::min (lastColumn, (int) std::ceil (args.dirty.getRight() * s) + 1);
    const int rTop = std::max (0, (int) std::floor (std::max (args.dirty.getY(), top) * s) - 1);
    const int rBottom = std::min (args.rows - 1, std::min ((int) std::ceil (args.dirty.getBottom() * s) + 1, (int) std::floor (bottom * s)));
    if (c1 < c0 || rBottom < rTop)
        return;

    const int reach = std::max (args.nearDistance, args.farDistance);
    const int from = c0 - reach, count = c1 - c0 + 1 + 2 * reach;
    traceYScratch.resize (std::max (traceYScratch.size(), (size_t) count));
    for (int k = 0; k < count; ++k)
    {
        const float x = ((float) (from + k) + 0.5f) / s;
        traceYScratch[(size_t) k] = bottom - analyser.spectrumLevel01 (x, analyser.spectrumAt (levels, x, args.nyquist)) * height * 0.9f;
    }
    rowFadeScratch.resize (std::max (rowFadeScratch.size(), (size_t) args.rows));
    for (int i = rTop; i <= rBottom; ++i)
        rowFadeScratch[(size_t) i] = juce::jlimit (0.0f, 1.0f, (bottom - ((float) i + 0.5f) / s) / 14.0f);

    const float D = std::max (0.36f * height, 30.0f);
    const float rowDecay = std::exp (-1.0f / (s * D));
    const float red = colour.getFloatRed(), green = colour.getFloatGreen(), blue = colour.getFloatBlue();
    auto& image = *args.image;
    const int iw = image.getWidth(), ih = image.getHeight();
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int c = c0; c <= c1; ++c)
    {
        const int k = c - from;
        const float y = traceYScratch[(size_t) k];
        const float x = ((float) c + 0.5f) / s;
        if (! (y < bottom - 1.0f) || model.xToFrequency (x) >= (float) args.nyquist)
            continue;
        const float mean = (traceYScratch[(size_t) (k - args.nearDistance)] + traceYScratch[(size_t) (k + args.nearDistance)]
                            + traceYScratch[(size_t) (k - args.farDistance)] + traceYScratch[(size_t) (k + args.farDistance)]) * 0.25f;
        const float h = juce::jlimit (0.84f, 1.12f, 0.97f + 0.012f * (mean - y));
        const float base = 0.3f * opacity * h;

        const int startRow = std::max ((int) std::floor ((y - 1.0f) * s), rTop);
        float d = ((float) startRow + 0.5f) / s - y;
        float decay = std::exp (-std::max (d, 0.0f) / D);
        const int px = c * block;
        const int xEnd = std::min (px + block, iw);
        int firstRow = -1, lastRow = -1;
        for (int row = startRow; row <= rBottom; ++row, d += 1.0f / s)
        {
            float a;
            if (d < 0.0f)
                a = (0.02f + 0.98f) * base * std::max (1.0f + d / 2.0f, 0.0f);
            else
            {
                a = (0.02f + 0.98f * std::min (decay, 1.0f)) * base;
                decay *= rowDecay;
            }
            a *= rowFadeScratch[(size_t) row];
            if (a <= 0.004f)
                continue;
            if (firstRow < 0)
                firstRow = row;
            lastRow = row;
            const int py = row * block;
            const int yEnd = std::min (py + block, ih);
            for (int yy = py; yy < yEnd; ++yy)
            {
                auto* line = data.getLinePointer (yy) + px * data.pixelStride;
                for (int xx = px; xx < xEnd; ++xx, line += data.pixelStride)
                {
                    auto* p = reinterpret_cast<juce::PixelARGB*> (line);
                    const float old = (float) p->getAlpha() * (1.0f / 255.0f);
                    const float na = old <= 0.0f ? a : std::min (old + (1.0f - old) * a, 1.0f);
                    const float level = na * 255.0f;
                    p->setARGB ((juce::uint8) (level + 0.5f), (juce::uint8) (red * level + 0.5f),
                                (juce::uint8) (green * level + 0.5f), (juce::uint8) (blue * level + 0.5f));
                }
            }
        }
        // The changed part, once per column.
        if (firstRow >= 0)
        {
            args.minX = std::min (args.minX, px);
            args.maxX = std::max (args.maxX, xEnd - 1);
            args.minY = std::min (args.minY, firstRow * block);
            args.maxY = std::max (args.maxY, std::min (lastRow * block + block, ih) - 1);
            args.drew = true;
        }
    }
}

void DisplayPainter::drawAnalyserLayer (juce::Graphics& g, float scale, float upperBottom, float upperHeight, float lowerTop,
                                        float plotBottom, float lowerHeight, double nyquist, float focus)
{
    trace ("analyser");
    const float width = (float) model.getWidth();
    // 1. Trace range and visibility
    const auto clip = g.getClipBounds();
    const TracePaintArgs traceArgs { width, (float) clip.getX() - 14.0f, (float) clip.getRight() + 14.0f, nyquist };
    const bool visible = (float) clip.getBottom() >= upperHeight * 0.1f + 10.0f - 14.0f;

    // 2. Layer image
    const int iw = std::max (1, juce::roundToInt (scale * width)), ih = std::max (1, juce::roundToInt (scale * (float) model.getHeight()));
    if (analyserLayer.getWidth() != iw || analyserLayer.getHeight() != ih)
    {
        analyserLayer = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType());
        analyserDrawn = {};
    }

    // 3. Subsampling
    const int s = analyserBlock (scale);
    const float e = scale / (float) s;
    SpectrumPaintArgs args;
    args.image = &analyserLayer;
    args.columns = (iw + s - 1) / s;
    args.rows = (ih + s - 1) / s;
    args.scale = scale;
    args.block = s;
    args.width = width;
    args.dirty = display.getLocalBounds().toFloat();
    args.nearDistance = std::max (1, juce::roundToInt (e * 2.0f));
    args.farDistance = std::max (2, juce::roundToInt (e * 4.0f));
    args.nyquist = nyquist;
    args.minX = iw;
    args.minY = ih;

    // 4.-5. Lanes and alphas
    const bool lowerOn = visible && analyser.analyzerOn && model.hasTwoLanes() && (! analyser.laneSilent[1] || analyser.peakActive[1]);
    const bool mainOn = visible && analyser.analyzerOn && (! analyser.laneSilent[0] || analyser.peakActive[0]);
    const float am = 1.0f - 0.82f * focus, al = 0.9f;

    if (lowerOn || mainOn)
    {
        // 6. Clear exactly what the last frame drew.
        const auto stale = analyserDrawn.getIntersection (analyserLayer.getBounds());
        if (! stale.isEmpty())
            analyserLayer.clear (stale);
        analyserDrawn = {};
        analyserMainAlpha = am;

        // 7. Shapes
        if (lowerOn)
            drawSpectrumImage (args, analyser.levelDb[1].data(), lowerTop, plotBottom, lowerHeight, opaque (model.analyzerColourDim()), al);
        if (mainOn)
            drawSpectrumImage (args, analyser.levelDb[0].data(), 10.0f, upperBottom, upperHeight, opaque (model.analyzerColour()), am);

        // 8. Changed part
        if (args.drew && args.maxX >= args.minX && args.maxY >= args.minY)
        {
            analyserDrawn = juce::Rectangle<int> (args.minX, args.minY, args.maxX - args.minX + 1, args.maxY - args.minY + 1)
                                .getIntersection (analyserLayer.getBounds());
            g.setOpacity (1.0f);
            const auto part = analyserLayer.getClippedImage (analyserDrawn);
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
        buildTracePath (traceArgs, analyser.peakDb[1].data(), plotBottom, lowerHeight, line, fill);
        fillUnderTrace (g, fill, opaque (model.analyzerColourDim()), plotBottom, al * 0.34f);
        line.clear();
        fill.clear();
        buildTracePath (traceArgs, analyser.levelDb[1].data(), plotBottom, lowerHeight, line, fill);
        drawGlowLine (g, line, opaque (model.analyzerColourDim()), plotBottom, al);
    }

    // 10. Lane 0's live path, which the focus glow and the trace overlay use
    liveTracePath.clear();
    liveFillPath.clear();
    buildTracePath (traceArgs, analyser.levelDb[0].data(), upperBottom, upperHeight, liveTracePath, liveFillPath);
    liveTraceDrawn = mainOn;

    // 11. Main lane traces
    if (mainOn)
    {
        juce::Path line, fill;
        buildTracePath (traceArgs, analyser.peakDb[0].data(), upperBottom, upperHeight, line, fill);
        fillUnderTrace (g, fill, opaque (model.analyzerColour()), upperBottom, am * 0.36f);
        drawGlowLine (g, liveTracePath, opaque (model.analyzerColour()), upperBottom, am);
    }
}
