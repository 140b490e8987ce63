// The markers and what sits on top of them: the preview of the band a click would create
// (a blend of the five shapes the click can choose between), the pointer line, the box
// pick with its badge, the band nodes with their state rings, badges and place tags, the
// saturation aura around a node, the readout card of one band's numbers, and the overlays
// drawn last.

#include "editor/eq_display/DisplayPainter.h"

#include "dsp/eq/BandTypes.h"
#include "editor/eq_display/BandShapeDrawing.h"
#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayCurves.h"
#include "editor/eq_display/DisplayInput.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/NodeAnimation.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/RightClickRing.h"
#include "editor/look/KeptCoverage.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "processor/AnalysisData.h"
#include "processor/EditorServices.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
    constexpr float twoPi = 6.28318530717958647692f;

    /** Draws under the clip narrowed to `area`, which holds all the drawing does. The
        software renderer sizes a fill's coverage by its clip: the whole plot for a node a
        few pixels across, unless the clip is narrowed. In a context drawing at whole-pixel
        offsets through a clip of rectangles the narrowed clip leaves every pixel as it was
        (the same edges within the same rows, and nothing drawn outside the area); in any
        other the drawing goes through the clip as it is. */
    template<typename Draw>
    void withinArea (juce::Graphics& g, juce::Rectangle<float> area, Draw&& draw)
    {
        auto* state = keptcoverage::softwareStateOf (g);
        if (state == nullptr || ! state->transform.isOnlyTranslated
            || dynamic_cast<keptcoverage::SoftwareState::RectangleListRegionType*> (state->clip.get()) == nullptr)
        {
            draw();
            return;
        }
        juce::Graphics::ScopedSaveState keep (g);
        if (g.reduceClipRegion (area.getSmallestIntegerContainer().expanded (2)))
            draw();
    }

    void fillCircle (juce::Graphics& g, float x, float y, float r)
    {
        const juce::Rectangle<float> area (x - r, y - r, 2.0f * r, 2.0f * r);
        withinArea (g, area, [&] { g.fillEllipse (area); });
    }

    void strokeCircle (juce::Graphics& g, float x, float y, float r, float line)
    {
        const juce::Rectangle<float> area (x - r, y - r, 2.0f * r, 2.0f * r);
        withinArea (g, area.expanded (line), [&] { g.drawEllipse (area, line); });
    }

    void radialGlow (juce::Graphics& g, float x, float y, float r, juce::Colour centre)
    {
        g.setGradientFill (juce::ColourGradient (centre, x, y, centre.withAlpha (0.0f), x + r, y, true));
        fillCircle (g, x, y, r);
    }

    float smoothstep (float v) { return v * v * (3.0f - 2.0f * v); }
}

// --- New-band preview ----------------------------------------------------------------------

void DisplayPainter::drawNewBandPreview (juce::Graphics& g, const std::array<float, BandCurveTables::columns>& columnX,
                                         float width, float height)
{
    trace ("preview");
    const auto& input = display.input();
    const bool committing = animation.addHintFadingOut;
    const float fade = animation.addHintVisibility;
    if (! (fade > 0.01f || committing) || ! (input.pointerInside || committing))
        return;
    if (! committing && ! (fade > 0.01f))
        return;

    // 1. Animation values
    const float p = animation.addHintRamp;
    float A, W, S, Z = 1.0f;
    juce::Point<float> at;
    const bool popIn = animation.pickingEnded && ! committing;
    if (committing)
    {
        const float f0 = animation.addHintFadeVisibility;
        Z = p * p * (4.0f * (1.0f - p) + 1.0f);
        W = (f0 * 0.8f + 0.2f) * Z;
        A = f0 * 0.45f * std::min (p * 1.6f, 1.0f);
        S = (f0 * 0.4f + 0.6f) * Z;
        at = animation.addHintFadePoint;
    }
    else
    {
        A = fade * 0.45f;
        W = fade * 0.8f + 0.2f;
        S = popIn ? std::max (easeOutBack (p), 0.0f) : fade * 0.4f + 0.6f;
        at = input.pointerAt;
    }

    // 2. Lane clip
    const int lane = model.hasTwoLanes() ? model.laneAtY (at.y) : -1;
    const auto span = model.laneBounds (lane);
    g.saveState();
    g.reduceClipRegion (juce::Rectangle<float> (0.0f, span.top, width, span.bottom - span.top).toNearestInt());

    // 3.-5. Blend of the five shapes
    const float zeroY = model.gainToY (0.0f, lane);
    const float frequency = model.xToFrequency (at.x);
    const float g0 = juce::jlimit (-25.0f, 25.0f, model.yToGain (at.y, lane)) * W;
    static constexpr int shapes[5] = { BandShape::lowCut, BandShape::lowShelf, BandShape::bell, BandShape::highShelf,
                                       BandShape::highCut };
    std::array<float, columns> blend {};
    float weightSum = 0.0f, nodeYSum = 0.0f;
    for (int i = 0; i < 5; ++i)
    {
        const float w = animation.typePreviewFade[(size_t) i];
        if (w < 0.002f)
            continue;
        const bool cut = isCutBandType (shapes[i]);
        const float gain = cut ? 0.0f : g0;
        curves.computeBandCurve (shapes[i], gain, frequency, 1.0f, (float) slopePositionOf (7.0f), curveScratch.data(), nullptr);
        for (int k = 0; k < columns; ++k)
            blend[(size_t) k] += curveScratch[(size_t) k] * w;
        weightSum += w;
        nodeYSum += (cut ? zeroY : juce::jlimit (span.top, span.bottom, model.gainToY (gain, lane))) * w;
    }
    if (weightSum <= 0.0f)
    {
        g.restoreState();
        return;
    }
    const float nodeX = model.frequencyToX (frequency), nodeY = nodeYSum / weightSum;

    // 6. Curve and area
    juce::Path line;
    for (int k = 0; k < columns; ++k)
    {
        const float y = model.gainToY (blend[(size_t) k] / weightSum * W, lane);
        if (k == 0) line.startNewSubPath (columnX[0], y); else line.lineTo (columnX[(size_t) k], y);
    }
    juce::Path area (line);
    area.lineTo (columnX[columns - 1], zeroY);
    area.lineTo (columnX[0], zeroY);
    area.closeSubPath();
    g.setColour (paletteWithAlpha (paletteAccent, A * 0.06f));
    g.fillPath (area);
    g.setColour (paletteWithAlpha (paletteAccent, A * 0.55f));
    g.strokePath (line, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // 7. Node
    g.setColour (paletteWithAlpha (paletteAccent, A * 0.1f));
    fillCircle (g, nodeX, nodeY, 12.0f * S);
    g.setColour (paletteWithAlpha (paletteAccent, A * 0.65f));
    strokeCircle (g, nodeX, nodeY, 7.0f * S, 1.4f);

    // 8.-9. Badge of the shape icons
    float bx = nodeX + 16.0f + 38.0f > width - 80.0f ? nodeX - 16.0f - 38.0f : nodeX + 16.0f;
    float by = nodeY + 14.0f + 22.0f > height - 4.0f ? nodeY - 14.0f - 22.0f : nodeY + 14.0f;
    bx = std::max (bx, 4.0f);
    by = std::max (by, 4.0f);
    g.saveState();
    if (committing || popIn)
    {
        const float s = committing ? std::max (Z, 0.001f) : std::max (S, 0.001f);
        g.addTransform (juce::AffineTransform::scale (s, s, nodeX, nodeY));
    }
    g.setColour (juce::Colour (0x101012u).withAlpha ((juce::uint8) std::min (juce::roundToInt (A * 224.0f), 255)));
    g.fillRoundedRectangle (bx, by, 38.0f, 22.0f, 6.0f);
    g.setColour (paletteWithAlpha (paletteAccent, A * 0.14f));
    g.drawRoundedRectangle (bx + 0.5f, by + 0.5f, 37.0f, 21.0f, 6.0f, 1.0f);
    for (int i = 0; i < 5; ++i)
        drawBandTypeIcon (g, shapes[i], { bx + 9.0f, by + 6.0f, 20.0f, 10.0f },
                          std::min (animation.typePreviewFade[(size_t) i] / weightSum, 1.0f) * A, juce::Colour (paletteAccent));
    g.restoreState();
    g.restoreState();
}

// --- Band markers --------------------------------------------------------------------------

float DisplayPainter::markerPop (float a) noexcept
{
    if (a >= 0.55f)
        return 1.0f;
    const float u = std::min (a / 0.55f, 1.0f) - 1.0f;
    return 1.0f + 2.4f * u * u * u + 1.4f * u * u;
}

float DisplayPainter::markerAlpha (float a, bool active) noexcept
{
    return (active ? 1.0f : 0.4f) * std::min (a * 6.0f, 1.0f);
}

void DisplayPainter::drawBandMarkers (juce::Graphics& g, bool bypassed, float focus)
{
    trace ("markers");
    const float width = (float) model.getWidth();
    const auto tagFont = makeUiFont (10.0f, 0.35f, true);
    placeTagFills.begin();
    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        if (! model.isUsed (b))
            continue;
        const int lane = model.laneOfBand (b);
        if (model.hasTwoLanes() && lane < 0)
            continue;

        // 1. Node
        const bool active = model.isOn (b) && ! model.bandLaneIsOff (b);
        const float x = model.bandX (b);
        const float y = model.gainToY (juce::jlimit (-model.dbRange, model.dbRange, model.nodeGain[i]), lane);
        const juce::Colour grey (bandShade (b));

        // 2. Pop and alpha
        const float a = model.nodeAppear[i];
        const float r = model.nodeRadius[i] * std::max (markerPop (a), 0.0f);
        const float ai = markerAlpha (a, active);

        // 3. Burst ring
        if (a < 1.0f)
        {
            const float k = 1.0f - (1.0f - a) * (1.0f - a) * (1.0f - a);
            g.setColour (grey.withAlpha ((1.0f - k) * 0.35f));
            strokeCircle (g, x, y, model.nodeRadius[i] + 3.0f + 14.0f * k, 1.5f);
        }

        // 4. Depth ring (3D view with its camera flat)
        if (model.view3D)
        {
            const float d = model.depth01 (b);
            if (d > 0.001f)
            {
                const float R = model.nodeRadius[i] + 4.0f + 20.0f * d;
                radialGlow (g, x, y, R, grey.withAlpha ((0.6f * d + 0.4f) * ai * 0.22f));
                g.setColour (grey.withAlpha (juce::jlimit (0.0f, 1.0f, (0.65f * d + 0.35f) * ai * 0.55f)));
                strokeCircle (g, x, y, R, 1.0f);
            }
        }

        // 5. Focus halo
        if (b == animation.focusBand && focus > 0.01f && ! bypassed)
            radialGlow (g, x, y, 28.0f, paletteWithAlpha (paletteAccent, focus * 0.4f * 0.25f));

        // 6. Hover glow
        if (model.nodeHighlight[i] > 0.01f)
        {
            g.setColour (grey.withAlpha (juce::jlimit (0.0f, 1.0f, ai * 0.14f * model.nodeHighlight[i])));
            fillCircle (g, x, y, r + 4.0f);
        }

        // 7. Saturation ring
        if (animation.satGlow[i] > 0.001f)
            drawSaturationAura (g, b, x, y, r, ai);

        const bool dynamics = model.bandShowsDynamics (b);

        // 8. Pick ring
        if (model.picked[i])
        {
            const float R = dynamics ? r + 7.5f : r + 4.5f;
            radialGlow (g, x, y, R + 9.0f, paletteWithAlpha (paletteAccent, 0.22f));
            g.setColour (paletteWithAlpha (paletteAccent, 0.92f));
            strokeCircle (g, x, y, R, 1.4f);
        }

        // 9. Dynamics ring
        if (dynamics)
        {
            g.setColour (grey.withAlpha (ai * 0.55f));
            strokeCircle (g, x, y, r + 3.5f, 1.0f);
        }

        // 10. LFO arc
        if (model.lfoOn (b) && (model.modFreqOctaves[i] != 0.0f || model.modGainOffset[i] != 0.0f || model.modQOctaves[i] != 0.0f))
        {
            const float R = dynamics ? r + 7.0f : r + 4.5f;
            const float phase = model.processor.analysis.bands[i].lfoPhase.load (std::memory_order_relaxed) * twoPi;
            juce::Path arc;
            arc.addCentredArc (x, y, R, R, 0.0f, phase, phase + 1.2f, true);
            g.setColour (grey.withAlpha (ai * 0.8f));
            g.strokePath (arc, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // 11. Node
        g.setColour (grey.withAlpha (ai));
        fillCircle (g, x, y, r);
        g.setColour (juce::Colour (grey.getBrightness() < 0.4f ? paletteAccent : paletteShadow).withAlpha (ai * 0.55f));
        strokeCircle (g, x, y, r, 1.5f);

        if (a < 0.55f)
            continue;

        // 12. SOLO badge
        if (model.soloOn (b))
        {
            const float w = tagFont.getStringWidthFloat ("SOLO") + 12.0f;
            float bx = x - 4.0f - w;
            if (bx < PlotArea::leftEdge)
                bx = x + r + 4.0f;
            float by = y - 18.0f;
            if (by < PlotArea::topEdge)
                by = y + r + 2.0f;
            g.setColour (paletteWithAlpha (paletteText, 0.95f));
            withinArea (g, { bx, by, w, 16.0f }, [&] { g.fillRoundedRectangle (bx, by, w, 16.0f, 8.0f); });
            g.setFont (tagFont);
            g.setColour (paletteWithAlpha (paletteShadow, 0.9f));
            g.drawText ("SOLO", juce::Rectangle<float> (bx, by, w, 16.0f), juce::Justification::centred, false);
        }

        // 13. Place tag
        const int place = juce::jlimit (0, 4, model.place (b));
        const float h = animation.placeFlash[i];
        if (place == BandPlace::stereo && h <= 0.0f)
            continue;
        static const char* const shortTexts[5] = { "L", "R", "", "M", "S" };
        static const char* const longTexts[5] = { "LEFT", "RIGHT", "STEREO", "MID", "SIDE" };
        const juce::String shortText (shortTexts[place]), longText (longTexts[place]);
        const bool hasShort = shortText.isNotEmpty();
        const float e = smoothstep (juce::jlimit (0.0f, 1.0f, h / 0.35f));
        const float shortW = tagFont.getStringWidthFloat (shortText), longW = tagFont.getStringWidthFloat (longText);
        const float w = hasShort ? std::max (shortW + (longW - shortW) * e + 10.0f, 16.0f) : std::max (longW + 10.0f, 16.0f);
        const float ta = std::min (h * 6.0f + (hasShort ? 1.0f : 0.0f), 1.0f) * (active ? 1.0f : 0.45f);
        float tx = x + r + 3.0f;
        if (tx + w > PlotArea::right (width))
            tx = x - 3.0f - w;
        float ty = y - 18.0f;
        if (ty < PlotArea::topEdge)
            ty = y + r + 2.0f;
        g.saveState();
        const float grow = 1.0f + 0.22f * std::max ((h - 0.8f) / 0.2f, 0.0f);
        g.addTransform (juce::AffineTransform::scale (grow, grow, tx + w * 0.5f, ty + 8.0f));
        // The tag's body and rim as g.fillRoundedRectangle and g.drawRoundedRectangle draw
        // them, their outlines kept while the tag stays where it was at the same size.
        const float accuracy = g.getInternalContext().getPhysicalPixelScaleFactor();
        auto keptTag = [&] (float part, auto&& make)
        {
            const float key[] = { part, tx, ty, w, accuracy };
            if (keepPlaceTags)
                placeTagFills.fill (g, key, (int) std::size (key), make);
            else
            {
                juce::Path outline;
                make (outline);
                g.fillPath (outline);
            }
        };
        g.setColour (juce::Colour (0x101012u).withAlpha ((juce::uint8) std::min (juce::roundToInt (ta * 230.0f), 255)));
        withinArea (g, { tx, ty, w, 16.0f },
                    [&] {
                        keptTag (0.0f, [&] (juce::Path& o)
                                 { o.addRoundedRectangle (juce::Rectangle<float> (tx, ty, w, 16.0f), 8.0f); });
                    });
        g.setColour (paletteWithAlpha (paletteAccent, (h * 0.4f + 0.3f) * ta));
        withinArea (g, { tx, ty, w, 16.0f },
                    [&]
                    {
                        keptTag (1.0f,
                                 [&] (juce::Path& o)
                                 {
                                     juce::Path rim;
                                     rim.addRoundedRectangle (
                                         juce::Rectangle<float> (tx + 0.5f, ty + 0.5f, std::max (w - 1.0f, 0.0f), 15.0f), 8.0f);
                                     juce::PathStrokeType (1.0f).createStrokedPath (o, rim, {}, accuracy);
                                 });
                    });
        g.setFont (tagFont);
        g.setColour (paletteWithAlpha (paletteText, ta));
        g.drawText (e > 0.5f || ! hasShort ? longText : shortText, juce::Rectangle<float> (tx, ty, w, 16.0f),
                    juce::Justification::centred, false);
        g.restoreState();
    }
}

// --- Readout card --------------------------------------------------------------------------

void DisplayPainter::drawBandReadout (juce::Graphics& g)
{
    const auto& input = display.input();
    // 1. Only a shown readout of a band in use
    g.setFont (g.getCurrentFont().withHeight (11.0f));
    const float f = animation.readoutFade;
    if (! model.readoutsOn || ! (f > 0.01f) || animation.readoutBand < 0 || ! model.isUsed (animation.readoutBand))
        return;

    // 2. Cells
    model.readoutFont = g.getCurrentFont();
    juce::Rectangle<float> card;
    std::array<ReadoutCell, 4> cells;
    const int count = model.buildBandReadout (animation.readoutBand, card, cells);

    // 3. Card
    g.setColour (juce::Colour (0x000000u).withAlpha ((juce::uint8) std::min (juce::roundToInt (f * 235.0f), 255)));
    g.fillRect (card);
    g.setColour (juce::Colour (bandShadeDim (animation.readoutBand)).withMultipliedAlpha (f));
    g.drawRect (card, 1.0f);

    // 4. Cells
    const float q = display.nodeAnimation().qFlash;
    const float J = 12.0f * q + 2.0f;
    for (int n = 0; n < count; ++n)
    {
        const auto& cell = cells[(size_t) n];
        const bool marked = (cell.kind == input.hoverValueKind && animation.readoutBand == input.hoverValueBand)
                         || (cell.kind == input.valueDragKind && animation.readoutBand == input.valueDragBand);
        const juce::Rectangle<float> highlight (cell.x - 5.0f, cell.y + 3.0f, std::max (cell.width + 10.0f, 0.0f),
                                                std::max (cell.height - 6.0f, 0.0f));
        juce::Colour text (paletteText);
        if (marked && cell.kind != ReadoutKind::slope)
        {
            g.setColour (paletteWithAlpha (paletteAccent, f * 0.18f));
            g.fillRect (highlight);
            text = juce::Colour (paletteAccent);
        }
        text = text.withMultipliedAlpha (f);
        if (cell.kind == ReadoutKind::q && q > 0.01f)
            g.setFont (model.readoutFont.withHeight (juce::jlimit (0.1f, 10000.0f, 11.0f * (1.0f + 0.16f * q))));
        if (cell.kind == ReadoutKind::gain && animation.gainFlash > 0.01f)
        {
            g.setColour (paletteWithAlpha (paletteAccent, animation.gainFlash * f));
            g.fillRoundedRectangle (highlight, 3.0f);
            g.setFont (model.readoutFont.withHeight (juce::jlimit (0.1f, 10000.0f, 11.0f * (1.0f + 0.05f * animation.gainFlash * std::abs (animation.gainFlashSign)))));
        }
        if (cell.kind == ReadoutKind::slope && animation.slopeFlash > 0.01f)
        {
            g.setColour (paletteWithAlpha (paletteAccent, animation.slopeFlash * f));
            g.fillRoundedRectangle (highlight, 3.0f);
            text = paletteWithAlpha (paletteText, f);
            g.setFont (model.readoutFont.withHeight (juce::jlimit (0.1f, 10000.0f, 11.0f * (1.0f + 0.05f * animation.slopeFlash * std::abs (animation.slopeFlashSign)))));
        }
        g.setColour (text);
        g.drawText (cell.text, juce::Rectangle<float> (cell.x - J, cell.y, std::max (cell.width + 2.0f * J, 0.0f), std::max (cell.height, 0.0f)),
                    juce::Justification::centred, true);

        if (cell.kind == ReadoutKind::frequency && animation.freqFlash > 0.01f)
        {
            g.saveState();
            g.reduceClipRegion (juce::Rectangle<float> (cell.x - 3.0f, cell.y, std::max (cell.width + 6.0f, 0.0f), std::max (cell.height, 0.0f)).toNearestInt());
            const float v = 0.4f * cell.width;
            const float x0 = (cell.width + v) * animation.freqFlashPhase + cell.x - v;
            const auto mid = paletteWithAlpha (paletteAccent, animation.freqFlash * 0.55f * f);
            juce::ColourGradient bar (juce::Colours::white.withAlpha (0.0f), x0, 0.0f, juce::Colours::white.withAlpha (0.0f), x0 + v, 0.0f, false);
            bar.addColour (0.5, mid);
            g.setGradientFill (bar);
            g.fillRect (juce::Rectangle<float> (x0, card.getBottom() - 4.0f - 0.75f, v, 1.5f));
            g.restoreState();
        }
        g.setFont (model.readoutFont);

        if (n > 0 && card.getBottom() - 4.0f > card.getY() + 4.0f)
        {
            g.setColour (paletteWithAlpha (paletteAccent, f * 0.18f));
            g.fillRect (juce::Rectangle<float> ((float) (int) (cell.x - 7.0f), card.getY() + 4.0f, 1.0f, card.getHeight() - 8.0f));
        }
    }
}

// --- Pointer line, box pick and saturation aura ----------------------------------------------

void DisplayPainter::drawPointerLine (juce::Graphics& g, const PaintFrame& f)
{
    // Sets the font height for the layers after it.
    g.setFont (g.getCurrentFont().withHeight (11.0f));
    if (animation.pointerLineFade > 0.01f)
    {
        trace ("pointerLine");
        const float x = display.input().pointerAt.x;
        juce::Path line, dashed;
        line.startNewSubPath (x, PlotArea::topEdge);
        line.lineTo (x, f.plotBottom);
        const float dashes[] = { 3.0f, 4.0f };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (paletteWithAlpha (paletteAccent, animation.pointerLineFade * 0.16f));
        g.fillPath (dashed);
    }
}

void DisplayPainter::drawBoxPick (juce::Graphics& g) const
{
    const auto& input = display.input();
    if (! input.boxActive)
        return;
    const auto area = juce::Rectangle<float>::leftTopRightBottom (std::min (input.boxStart.x, input.boxEnd.x), std::min (input.boxStart.y, input.boxEnd.y),
                                                                  std::max (input.boxStart.x, input.boxEnd.x), std::max (input.boxStart.y, input.boxEnd.y));
    if (area.getWidth() < 1.0f && area.getHeight() < 1.0f)
        return;

    g.setColour (juce::Colour (0x0dffffff));
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (juce::Colour (0x8cffffff));
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, std::max (0.0f, area.getWidth() - 1.0f),
                            std::max (0.0f, area.getHeight() - 1.0f), 3.0f, 1.0f);

    const int count = model.countPickedBands();
    if (count < 1)
        return;
    const auto font = makeUiFont (9.0f, 0.25f, true);
    const juce::String text = juce::String (count) + (count == 1 ? " BAND" : " BANDS");
    const float bw = std::ceil (font.getStringWidthFloat (text)) + 12.0f, bh = 15.0f;
    float x = input.boxEnd.x + 8.0f, y = input.boxEnd.y + 8.0f;
    if (y + bh > PlotArea::bottom ((float) model.getHeight()))
        y = input.boxEnd.y - 8.0f - bh;
    if (x + bw > PlotArea::right ((float) model.getWidth()))
        x = input.boxEnd.x - 8.0f - bw;
    const juce::Rectangle<float> badge (x, y, bw, bh);
    g.setColour (juce::Colour (0xe6101012));
    g.fillRoundedRectangle (badge, 7.5f);
    g.setColour (juce::Colour (0x73ffffff));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, bw - 1.0f, 14.0f, 7.5f, 1.0f);
    g.setColour (juce::Colour (0xffeeeeee));
    g.setFont (font);
    g.drawText (text, badge, juce::Justification::centred, false);
}

void DisplayPainter::drawSaturationAura (juce::Graphics& g, int band, float x, float y, float r, float a) const
{
    if (band < 0 || band >= numBands)
        return;
    const float d = animation.satGlow[(size_t) band];
    const auto smooth = [] (float v) { return v * v * (3.0f - 2.0f * v); };
    const float k = a * smooth (juce::jlimit (0.0f, 1.0f, d / 0.15f));
    if (k <= 0.002f)
        return;
    const float h = (float) band * 0.37f + animation.satPhase;
    auto alphaOf = [] (float v) { return juce::jlimit (0.0f, 1.0f, v); };

    // Halo
    const float R = 26.0f * d + r + 10.0f;
    juce::ColourGradient halo (juce::Colours::white.withAlpha (alphaOf ((0.3f * d + 0.1f) * k)), x, y,
                               juce::Colours::white.withAlpha (0.0f), x + R, y, true);
    halo.addColour (0.45, juce::Colours::white.withAlpha (alphaOf ((0.12f * d + 0.04f) * k)));
    g.setGradientFill (halo);
    g.fillEllipse (x - R, y - R, 2.0f * R, 2.0f * R);

    // Two wavy rings
    const float B = 0.8f * d + 1.0f, F = 0.45f * d, E = 2.4f * d + 0.6f, D = 2.3f * d + 0.5f;
    for (int ring = 0; ring < 2; ++ring)
    {
        const float H = E * (ring == 0 ? 1.0f : -0.7f) * h * twoPi * 0.25f;
        const float M = ring == 0 ? 7.0f : 11.0f, N = ring == 0 ? 17.0f : 25.0f;
        const float K = ring == 0 ? D : 0.8f * D;
        const float J = r + 8.0f + 4.0f * d + (5.0f * d + 6.0f) * (float) ring;
        juce::Path path;
        for (int j = 0; j <= 160; ++j)
        {
            const float t = twoPi * (float) j / 160.0f;
            const float radius = J + K * (std::tanh (B * std::sin (M * t + H)) / std::tanh (B)
                                          + F * std::sin (N * t - 1.7f * H + (float) ring)) / (F + 1.0f);
            const float px = x + radius * std::cos (t), py = y + radius * std::sin (t);
            if (j == 0) path.startNewSubPath (px, py);
            else path.lineTo (px, py);
        }
        path.closeSubPath();
        const float p = ring == 0 ? (0.48f * d + 0.22f) * k : (0.3f * d + 0.1f) * k;
        g.setColour (juce::Colours::white.withAlpha (alphaOf (0.3f * p)));
        g.strokePath (path, juce::PathStrokeType (2.5f * d + 4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (juce::Colours::white.withAlpha (alphaOf (p)));
        g.strokePath (path, juce::PathStrokeType (0.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

// --- On top -----------------------------------------------------------------------------------

void DisplayPainter::drawTopOverlays (juce::Graphics& g)
{
    trace ("readout");
    drawBandReadout (g);
    drawHarmonicMarkers (g);
    drawResonanceFixMarker (g);
    if (display.ring().ringFade > 0.0f)
    {
        trace ("ring");
        display.ring().drawRightClickRing (g);
    }
    if (animation.soloMode >= 0)
        drawSoloChip (g);
    if (model.view3D)
    {
        // The 3D view with its camera flat keeps its camera buttons.
        drawCameraPresetButtons (g);
        drawDepthHint (g);
    }
}
