// The band nodes with their state rings, badges and place tags; the preview of the band a
// click would create (a blend of the five shapes the click can choose between); and the
// readout card of one band's numbers.

#include "editor/eq_display/EqDisplay.h"

#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "processor/TAVIAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float twoPi = 6.28318530717958647692f;

    // Circles are given by centre and radius here, while JUCE wants the surrounding box.
    void fillCircle (juce::Graphics& g, float x, float y, float r) { g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r); }
    void strokeCircle (juce::Graphics& g, float x, float y, float r, float line) { g.drawEllipse (x - r, y - r, 2.0f * r, 2.0f * r, line); }

    // The gradient's second point lies r to the right of the centre and so sets its radius. The
    // colour is fully transparent exactly at the circle's edge, which hides the edge.
    void radialGlow (juce::Graphics& g, float x, float y, float r, juce::Colour centre)
    {
        g.setGradientFill (juce::ColourGradient (centre, x, y, centre.withAlpha (0.0f), x + r, y, true));
        fillCircle (g, x, y, r);
    }

    // Expects an input from 0 to 1; the caller clamps it first.
    float smoothstep (float v) { return v * v * (3.0f - 2.0f * v); }
}

// --- New-band preview ----------------------------------------------------------------------

void EqDisplay::drawNewBandPreview (juce::Graphics& g, const std::array<float, BandCurveTables::columns>& columnX,
                                    float width, float height)
{
    const bool committing = addHintFadingOut;
    const float fade = addHintVisibility;
    // While hovering, the preview needs both some visibility and the pointer inside. During the
    // fade-out after a click neither matters, so it can finish after the pointer has left.
    if (! (fade > 0.01f || committing) || ! (pointerInside || committing))
        return;
    if (! committing && ! (fade > 0.01f))
        return;

    // 1. Animation values
    const float p = addHintRamp;
    float A, W, S, Z = 1.0f;
    juce::Point<float> at;
    const bool popIn = pickingEnded && ! committing;
    if (committing)
    {
        // The fade-out works from the stored visibility and point, not the live ones, so pointer
        // movement cannot drag the fading preview along.
        const float f0 = addHintFadeVisibility;
        // Equals p² (5 - 4p): 0 at p = 0 and 1 at p = 1, with a swell to about 1.16 near p = 0.83.
        // The alpha on the next lines is at its full value from p = 0.625 upwards.
        Z = p * p * (4.0f * (1.0f - p) + 1.0f);
        W = (f0 * 0.8f + 0.2f) * Z;
        A = f0 * 0.45f * std::min (p * 1.6f, 1.0f);
        S = (f0 * 0.4f + 0.6f) * Z;
        at = addHintFadePoint;
    }
    else
    {
        A = fade * 0.45f;
        W = fade * 0.8f + 0.2f;
        // The easing is held at zero or above because S scales the node's radii.
        S = popIn ? std::max (easeOutBack (p), 0.0f) : fade * 0.4f + 0.6f;
        at = pointerAt;
    }

    // 2. Lane clip
    const int lane = hasTwoLanes() ? laneAtY (at.y) : -1;
    // A lane of -1 stands for the undivided plot, as in drawBandAreas.
    const auto span = laneBounds (lane);
    g.saveState();
    g.reduceClipRegion (juce::Rectangle<float> (0.0f, span.top, width, span.bottom - span.top).toNearestInt());

    // 3.-5. Blend of the five shapes
    const float zeroY = gainToY (0.0f, lane);
    const float frequency = xToFrequency (at.x);
    // The pointer's height sets the gain, limited to 25 dB and reduced by W while the preview is
    // not fully shown.
    const float g0 = juce::jlimit (-25.0f, 25.0f, yToGain (at.y, lane)) * W;
    // The order of the slots in typePreviewFade: slot 0 holds the weight of shape 3, slot 1 that
    // of shape 1, and so on. Both arrays must keep the same order.
    static constexpr int shapes[5] = { 3, 1, 0, 2, 4 };
    std::array<float, columns> blend {};
    float weightSum = 0.0f, nodeYSum = 0.0f;
    for (int i = 0; i < 5; ++i)
    {
        const float w = typePreviewFade[(size_t) i];
        if (w < 0.002f)
            continue;
        // Shapes 3 and 4 are computed without gain, so the pointer's height has no effect on them,
        // and their node sits on the 0 dB line.
        const bool cut = shapes[i] == 3 || shapes[i] == 4;
        const float gain = cut ? 0.0f : g0;
        computeBandCurve (shapes[i], gain, frequency, 1.0f, (float) slopePositionOf (7.0f), curveScratch.data(), nullptr);
        for (int k = 0; k < columns; ++k)
            blend[(size_t) k] += curveScratch[(size_t) k] * w;
        weightSum += w;
        // The node's height is blended with the same weights as the curve, so it glides between
        // the pointer's level and the 0 dB line as the shape changes.
        nodeYSum += (cut ? zeroY : juce::jlimit (span.top, span.bottom, gainToY (gain, lane))) * w;
    }
    // If no shape has a usable weight, there is nothing to divide by. The saved graphics state
    // must still be restored before leaving.
    if (weightSum <= 0.0f)
    {
        g.restoreState();
        return;
    }
    const float nodeX = frequencyToX (frequency), nodeY = nodeYSum / weightSum;

    // 6. Curve and area
    juce::Path line;
    for (int k = 0; k < columns; ++k)
    {
        // Dividing by the weight sum makes this an average, so weights of 0.6 and 0.2 do not
        // weaken the curve. W is needed here as well, because the shapes without gain have not
        // been reduced by it yet.
        const float y = gainToY (blend[(size_t) k] / weightSum * W, lane);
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
    // If flipping pushes the badge out at the left or top, it is held 4 px inside.
    bx = std::max (bx, 4.0f);
    by = std::max (by, 4.0f);
    g.saveState();
    if (committing || popIn)
    {
        // Scaling is centred on the node, so the badge appears to grow out of it or shrink into
        // it. The floor of 0.001 keeps the transform invertible.
        const float s = committing ? std::max (Z, 0.001f) : std::max (S, 0.001f);
        g.addTransform (juce::AffineTransform::scale (s, s, nodeX, nodeY));
    }
    // The limit is applied before the cast because a larger number would wrap around in a byte.
    g.setColour (juce::Colour (0x101012u).withAlpha ((juce::uint8) std::min (juce::roundToInt (A * 224.0f), 255)));
    g.fillRoundedRectangle (bx, by, 38.0f, 22.0f, 6.0f);
    g.setColour (paletteWithAlpha (paletteAccent, A * 0.14f));
    g.drawRoundedRectangle (bx + 0.5f, by + 0.5f, 37.0f, 21.0f, 6.0f, 1.0f);
    // The five icons share one rectangle and are weighted by their share of the blend, so a change
    // of shape shows as a crossfade.
    for (int i = 0; i < 5; ++i)
        drawBandTypeIcon (g, shapes[i], { bx + 9.0f, by + 6.0f, 20.0f, 10.0f },
                          std::min (typePreviewFade[(size_t) i] / weightSum, 1.0f) * A, juce::Colour (paletteAccent));
    g.restoreState();
    g.restoreState();
}

// --- Band markers --------------------------------------------------------------------------

float EqDisplay::markerPop (float a) noexcept
{
    // From 0.55 on, the curve below has already arrived at 1. It starts at 1 - 2.4 + 1.4 = 0 and
    // overshoots to about 1.07 near a = 0.34, so the node pops out slightly too large and settles.
    if (a >= 0.55f)
        return 1.0f;
    const float u = std::min (a / 0.55f, 1.0f) - 1.0f;
    return 1.0f + 2.4f * u * u * u + 1.4f * u * u;
}

// Opacity is complete after a sixth of the appearance, well before the size has settled. Inactive
// bands stop at 40 %.
float EqDisplay::markerAlpha (float a, bool active) noexcept
{
    return (active ? 1.0f : 0.4f) * std::min (a * 6.0f, 1.0f);
}

// Bands are drawn one after the other with glows and rings beneath the node and text tags above
// it, so a later band may cover an earlier one's tags.
void EqDisplay::drawBandMarkers (juce::Graphics& g, bool bypassed, float focus)
{
    const float width = (float) getWidth();
    const auto tagFont = makeUiFont (10.0f, 0.35f, true);
    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        if (bandValue (b, "used") < 0.5f)
            continue;
        const int lane = laneOfBand (b);
        // With two lanes, a band that belongs to neither has no place to be drawn.
        if (hasTwoLanes() && lane < 0)
            continue;

        // 1. Node
        const bool active = bandValue (b, "on") > 0.5f && ! bandLaneIsOff (b);
        const float x = bandX (b);
        // The gain is limited to the visible range, so the node of a stronger band waits at the
        // edge instead of leaving the plot.
        const float y = gainToY (juce::jlimit (-dbRange, dbRange, nodeGain[i]), lane);
        const juce::Colour grey (bandShade (b));

        // 2. Pop and alpha
        const float a = nodeAppear[i];
        // r includes the pop, so everything based on it grows with the node. The burst and depth
        // rings use the plain nodeRadius and are not affected.
        const float r = nodeRadius[i] * std::max (markerPop (a), 0.0f);
        const float ai = markerAlpha (a, active);

        // 3. Burst ring
        if (a < 1.0f)
        {
            // Runs fast at first and then slows: at a = 0.5, k is 0.875, so the ring has already
            // travelled 12.25 of its 14 px and its alpha is down to about 0.04.
            const float k = 1.0f - (1.0f - a) * (1.0f - a) * (1.0f - a);
            g.setColour (grey.withAlpha ((1.0f - k) * 0.35f));
            strokeCircle (g, x, y, nodeRadius[i] + 3.0f + 14.0f * k, 1.5f);
        }

        // 4. Depth ring (3D view with its camera flat)
        if (view3D)
        {
            // The parameter pointer may be null, which counts as no depth. A value of 50 gives d =
            // 0.5 and a ring 14 px outside the node.
            const float d = sdepthParams[i] != nullptr ? juce::jlimit (0.0f, 1.0f, readRaw (sdepthParams[i]) * 0.01f) : 0.0f;
            if (d > 0.001f)
            {
                const float R = nodeRadius[i] + 4.0f + 20.0f * d;
                radialGlow (g, x, y, R, grey.withAlpha ((0.6f * d + 0.4f) * ai * 0.22f));
                g.setColour (grey.withAlpha (juce::jlimit (0.0f, 1.0f, (0.65f * d + 0.35f) * ai * 0.55f)));
                strokeCircle (g, x, y, R, 1.0f);
            }
        }

        // 5. Focus halo
        if (b == focusBand && focus > 0.01f && ! bypassed)
            radialGlow (g, x, y, 28.0f, paletteWithAlpha (paletteAccent, focus * 0.4f * 0.25f));

        // 6. Hover glow
        if (nodeHighlight[i] > 0.01f)
        {
            g.setColour (grey.withAlpha (juce::jlimit (0.0f, 1.0f, ai * 0.14f * nodeHighlight[i])));
            fillCircle (g, x, y, r + 4.0f);
        }

        // 7. Saturation ring
        if (satGlow[i] > 0.001f)
            drawSaturationAura (g, b, x, y, r, ai);

        // Besides drawing its own ring, this flag moves the pick ring and the LFO arc outwards so
        // they clear the dynamics ring at r + 3.5.
        const bool dynamics = (readRaw (dynParams[i]) > 0.5f || readRaw (specParams[i]) > 0.5f) && bandHasGain (b);

        // 8. Pick ring
        if (picked[i])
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
        if (readRaw (lfoParams[i]) > 0.5f && (modFreqOctaves[i] != 0.0f || modGainOffset[i] != 0.0f || modQOctaves[i] != 0.0f))
        {
            // Reached only if the LFO is on and currently shifts frequency, gain or Q, so an LFO
            // without effect shows no arc.
            const float R = dynamics ? r + 7.0f : r + 4.5f;
            // The phase is an atomic, and a relaxed load is enough since no other data is read in
            // dependence on it. JUCE measures arc angles clockwise from the top, so a phase of
            // 0.25 starts the arc at the right; it is 1.2 radians long, about 69 degrees.
            const float phase = processor.analysis.bands[i].lfoPhase.load (std::memory_order_relaxed) * twoPi;
            juce::Path arc;
            arc.addCentredArc (x, y, R, R, 0.0f, phase, phase + 1.2f, true);
            g.setColour (grey.withAlpha (ai * 0.8f));
            g.strokePath (arc, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // 11. Node
        g.setColour (grey.withAlpha (ai));
        fillCircle (g, x, y, r);
        // The rim contrasts with the node: dark shades get the accent colour, lighter ones the
        // shadow colour.
        g.setColour (juce::Colour (grey.getBrightness() < 0.4f ? paletteAccent : paletteShadow).withAlpha (ai * 0.55f));
        strokeCircle (g, x, y, r, 1.5f);

        // Badges and tags wait until the pop has ended, at the same 0.55 as in markerPop, so they
        // do not jitter along with r.
        if (a < 0.55f)
            continue;

        // 12. SOLO badge
        if (readRaw (soloParams[i]) > 0.5f)
        {
            // The badge normally sits up and to the left of the node. It changes to the right or
            // to below where it would come closer than 10 px to the display's edge.
            const float w = tagFont.getStringWidthFloat ("SOLO") + 12.0f;
            float bx = x - 4.0f - w;
            if (bx < 10.0f) bx = x + r + 4.0f;
            float by = y - 18.0f;
            if (by < 10.0f) by = y + r + 2.0f;
            g.setColour (paletteWithAlpha (paletteText, 0.95f));
            g.fillRoundedRectangle (bx, by, w, 16.0f, 8.0f);
            g.setFont (tagFont);
            g.setColour (paletteWithAlpha (paletteShadow, 0.9f));
            g.drawText ("SOLO", juce::Rectangle<float> (bx, by, w, 16.0f), juce::Justification::centred, false);
        }

        // 13. Place tag
        const int place = placeParams[i] != nullptr ? juce::jlimit (0, 4, (int) std::lround (readRaw (placeParams[i]))) : 2;
        const float h = placeFlash[i];
        // Place 2 is the ordinary case, also assumed without a parameter, and its tag shows only
        // while the flash lasts. The other places keep a tag permanently.
        if (place == 2 && h <= 0.0f)
            continue;
        static const char* const shortTexts[5] = { "L", "R", "", "M", "S" };
        static const char* const longTexts[5] = { "LEFT", "RIGHT", "STEREO", "MID", "SIDE" };
        const juce::String shortText (shortTexts[place]), longText (longTexts[place]);
        const bool hasShort = shortText.isNotEmpty();
        // As the flash runs out, the tag stays long until h falls below 0.35 and then shrinks
        // smoothly to its short form.
        const float e = smoothstep (juce::jlimit (0.0f, 1.0f, h / 0.35f));
        const float shortW = tagFont.getStringWidthFloat (shortText), longW = tagFont.getStringWidthFloat (longText);
        // The width follows the text between both forms: 6 px short, 26 px long and e = 0.5 give
        // 16 + 10 = 26. The minimum of 16 keeps a single letter in a round tag.
        const float w = hasShort ? std::max (shortW + (longW - shortW) * e + 10.0f, 16.0f) : std::max (longW + 10.0f, 16.0f);
        // A tag with a short form is at full strength even without a flash. The one without fades
        // in and out with h, complete from a sixth upwards.
        const float ta = std::min (h * 6.0f + (hasShort ? 1.0f : 0.0f), 1.0f) * (active ? 1.0f : 0.45f);
        float tx = x + r + 3.0f;
        // The tag changes sides before it enters the 114 px margin at the right.
        if (tx + w > width - 114.0f) tx = x - 3.0f - w;
        float ty = y - 18.0f;
        if (ty < 10.0f) ty = y + r + 2.0f;
        g.saveState();
        // Only the top fifth of the flash enlarges the tag, up to 1.22 at h = 1. The scaling is
        // centred on the tag, so it does not shift.
        const float grow = 1.0f + 0.22f * std::max ((h - 0.8f) / 0.2f, 0.0f);
        g.addTransform (juce::AffineTransform::scale (grow, grow, tx + w * 0.5f, ty + 8.0f));
        g.setColour (juce::Colour (0x101012u).withAlpha ((juce::uint8) std::min (juce::roundToInt (ta * 230.0f), 255)));
        g.fillRoundedRectangle (tx, ty, w, 16.0f, 8.0f);
        g.setColour (paletteWithAlpha (paletteAccent, (h * 0.4f + 0.3f) * ta));
        g.drawRoundedRectangle (tx + 0.5f, ty + 0.5f, std::max (w - 1.0f, 0.0f), 15.0f, 8.0f, 1.0f);
        g.setFont (tagFont);
        g.setColour (paletteWithAlpha (paletteText, ta));
        // The words are swapped halfway through the change of width, when neither fits exactly.
        g.drawText (e > 0.5f || ! hasShort ? longText : shortText, juce::Rectangle<float> (tx, ty, w, 16.0f),
                    juce::Justification::centred, false);
        g.restoreState();
    }
}

// --- Readout card --------------------------------------------------------------------------

void EqDisplay::drawBandReadout (juce::Graphics& g)
{
    // 1. Only a shown readout of a band in use
    g.setFont (g.getCurrentFont().withHeight (11.0f));
    const float f = readoutFade;
    // A negative readoutBand is ruled out before it is passed on as a band number, and the negated
    // comparison also hides the card if the fade is NaN.
    if (! readoutsOn || ! (f > 0.01f) || readoutBand < 0 || bandValue (readoutBand, "used") <= 0.5f)
        return;

    // 2. Cells
    readoutFont = g.getCurrentFont();
    // buildBandReadout fills in the card's rectangle and the cells and returns how many are in
    // use; only those are drawn. readoutFont is set beforehand and also serves to undo the size
    // changes below.
    juce::Rectangle<float> card;
    std::array<ReadoutCell, 4> cells;
    const int count = buildBandReadout (readoutBand, card, cells);

    // 3. Card
    g.setColour (juce::Colour (0x000000u).withAlpha ((juce::uint8) std::min (juce::roundToInt (f * 235.0f), 255)));
    g.fillRect (card);
    g.setColour (juce::Colour (bandShadeDim (readoutBand)).withMultipliedAlpha (f));
    g.drawRect (card, 1.0f);

    // 4. Cells
    const float q = qFlash;
    // The text box is widened on both sides by 2 px, rising to 14 px with the flash, so enlarged
    // digits are not cut short with an ellipsis. It stays centred on the cell.
    const float J = 12.0f * q + 2.0f;
    for (int n = 0; n < count; ++n)
    {
        const auto& cell = cells[(size_t) n];
        // A value counts as marked while it is hovered or dragged, but only in the card of the
        // band concerned.
        const bool marked = (cell.kind == hoverValueKind && readoutBand == hoverValueBand)
                         || (cell.kind == valueDragKind && readoutBand == valueDragBand);
        const juce::Rectangle<float> highlight (cell.x - 5.0f, cell.y + 3.0f, std::max (cell.width + 10.0f, 0.0f),
                                                std::max (cell.height - 6.0f, 0.0f));
        juce::Colour text (paletteText);
        // Kind 3 is left out of this highlight and keeps the plain text colour.
        if (marked && cell.kind != 3)
        {
            g.setColour (paletteWithAlpha (paletteAccent, f * 0.18f));
            g.fillRect (highlight);
            text = juce::Colour (paletteAccent);
        }
        text = text.withMultipliedAlpha (f);
        // At a full flash the text grows by 16 %, from 11 to 12.76.
        if (cell.kind == 2 && q > 0.01f)
            g.setFont (readoutFont.withHeight (juce::jlimit (0.1f, 10000.0f, 11.0f * (1.0f + 0.16f * q))));
        // The absolute value makes the text grow by up to 5 % whichever way the gain moved. The
        // patch is painted over an existing highlight, but before the text.
        if (cell.kind == 1 && gainFlash > 0.01f)
        {
            g.setColour (paletteWithAlpha (paletteAccent, gainFlash * f));
            g.fillRoundedRectangle (highlight, 3.0f);
            g.setFont (readoutFont.withHeight (juce::jlimit (0.1f, 10000.0f, 11.0f * (1.0f + 0.05f * gainFlash * std::abs (gainFlashSign)))));
        }
        if (cell.kind == 3 && slopeFlash > 0.01f)
        {
            g.setColour (paletteWithAlpha (paletteAccent, slopeFlash * f));
            g.fillRoundedRectangle (highlight, 3.0f);
            text = paletteWithAlpha (paletteText, f);
            g.setFont (readoutFont.withHeight (juce::jlimit (0.1f, 10000.0f, 11.0f * (1.0f + 0.05f * slopeFlash * std::abs (slopeFlashSign)))));
        }
        g.setColour (text);
        g.drawText (cell.text, juce::Rectangle<float> (cell.x - J, cell.y, std::max (cell.width + 2.0f * J, 0.0f), std::max (cell.height, 0.0f)),
                    juce::Justification::centred, true);

        // A thin light bar sweeps below the value. It is clipped to just outside the cell so it
        // does not run under its neighbours.
        if (cell.kind == 0 && freqFlash > 0.01f)
        {
            g.saveState();
            g.reduceClipRegion (juce::Rectangle<float> (cell.x - 3.0f, cell.y, std::max (cell.width + 6.0f, 0.0f), std::max (cell.height, 0.0f)).toNearestInt());
            const float v = 0.4f * cell.width;
            // The bar travels from fully left of the cell to fully right of it: for x = 100 and
            // width 50, v is 20 and x0 goes from 80 at phase 0 to 150 at phase 1.
            const float x0 = (cell.width + v) * freqFlashPhase + cell.x - v;
            const auto mid = paletteWithAlpha (paletteAccent, freqFlash * 0.55f * f);
            juce::ColourGradient bar (juce::Colours::white.withAlpha (0.0f), x0, 0.0f, juce::Colours::white.withAlpha (0.0f), x0 + v, 0.0f, false);
            bar.addColour (0.5, mid);
            g.setGradientFill (bar);
            g.fillRect (juce::Rectangle<float> (x0, card.getBottom() - 4.0f - 0.75f, v, 1.5f));
            g.restoreState();
        }
        // Undoes any enlargement by a flash, so the next cell starts from the normal size.
        g.setFont (readoutFont);

        // Dividers stand in front of every cell but the first, and only if the card is tall enough
        // to leave 4 px free above and below.
        if (n > 0 && card.getBottom() - 4.0f > card.getY() + 4.0f)
        {
            g.setColour (paletteWithAlpha (paletteAccent, f * 0.18f));
            // The position is cut to a whole number so the one-pixel divider stays sharp while the
            // cells move by fractions.
            g.fillRect (juce::Rectangle<float> ((float) (int) (cell.x - 7.0f), card.getY() + 4.0f, 1.0f, card.getHeight() - 8.0f));
        }
    }
}
