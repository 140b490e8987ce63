// The harmonic markers over the analyser (columns under the trace, dots, numbers of the
// set in focus) and the label box of the harmonic under the pointer.

#include "editor/eq_display/HarmonicMarkers.h"

#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayInput.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/DisplayShared.h"
#include "editor/eq_display/OverlayDrawing.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

#include <algorithm>
#include <cmath>

using overlaydraw::alphaByte;
using overlaydraw::white;

// Paints the sets in two passes: the first finds the loudest visible harmonic, the second draws
// each harmonic relative to it. A harmonic gets a column in every lane that shows a trace, then
// one glow, dot and number at a single point, taken from the first such lane or, without a trace,
// from its level.
void HarmonicMarkers::drawHarmonicsLayer (juce::Graphics& g)
{
    if (harmonicFade < 0.005f || finder.sets.empty())
        return;

    const int most = mostHarmonics();
    const int w = model.getWidth(), h = model.getHeight();

    // Taken across all sets, so that a quiet note looks quieter than a loud one instead of each
    // set being scaled to itself.
    float loudest = -200.0f;
    for (const auto& set : finder.sets)
        for (int k = 1; k <= most; ++k)
            if (harmonicVisibility (set, k) > 0.05f)
                loudest = std::max (loudest, set.slots[(size_t) k].level);

    // Restores the clip region on return, so what is painted later is not confined to the plot.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (10, 10, PlotArea::width (w), PlotArea::height (h));

    // The harmonic under the pointer decides the focus. After the pointer leaves, the label's set
    // keeps it until the label has faded, so the other sets stay dimmed as long as the box is
    // visible.
    std::int32_t focusSet = -1;
    if (input.hoverHarmonicNumber >= 1)
        focusSet = input.hoverHarmonic;
    else if (harmonicLabelFade > 0.01f)
        focusSet = label.set;

    const bool lanes[2] = { laneShowsAnalyser (0), laneShowsAnalyser (1) };
    const auto numberFont = makeUiFont (8.5f, 0.0f, true);

    for (const auto& set : finder.sets)
    {
        const bool emphasised = set.id == focusSet || set.id == input.activeHarmonicSet;
        // Without a focus nothing is dimmed; with one, the sets that are neither in focus nor
        // active drop to 55 %.
        const float dim = focusSet < 0 || emphasised ? 1.0f : 0.55f;
        float previousLabelLeft = 1.0e9f;

        // Runs from the highest harmonic down, so the numbers are placed from right to left and
        // previousLabelLeft is the limit for the next one. Its large start value lets the first
        // number fit.
        for (int k = most; k >= 1; --k)
        {
            const auto& slot = set.slots[(size_t) k];
            // The nearer a band treats this frequency, the weaker the marker; at a full amount it
            // is skipped below.
            const float s = harmonicVisibility (set, k) * harmonicFade * (1.0f - input.fixedAmountNear (slot.frequency));
            if (s < 0.01f)
                continue;
            const float x = harmonicX (slot.frequency);
            if (x < -2.0f || x > (float) w - 102.0f)
                continue;

            const bool hovered = set.id == input.hoverHarmonic && k == input.hoverHarmonicNumber;
            const bool selected = set.id == input.activeHarmonicSet && k == input.activeHarmonicNumber;
            const bool lit = hovered || selected;
            // 24 dB below the loudest gives 0.5; from about 42 dB below, the lower limit of 0.12
            // holds.
            const float weight = std::clamp ((slot.level - loudest) / 48.0f + 1.0f, 0.12f, 1.0f);
            // A hovered or selected harmonic ignores its level and the dimming. Otherwise a weight
            // of 0.5 gives 0.675 of s, or 0.37 in a dimmed set.
            const float a = lit ? s : (0.65f * weight + 0.35f) * s * dim;

            const float hw = harmonicHalfWidth (set, k, most);
            bool shown = false, pointSet = false;
            juce::Point<float> point;
            for (int lane = 0; lane < 2; ++lane)
            {
                if (! lanes[lane])
                    continue;
                const float factor = lit ? 0.42f : 0.24f;
                const float bottom = laneBottom (lane);
                float bestTop = 1.0e9f;
                juce::Point<float> lanePoint;
                // Each pass paints a strip one pixel wide. It samples the trace at both edges, and
                // adjoining strips share an edge, so the line on top has no gaps.
                for (int c = (int) std::floor (x - hw); c <= (int) std::ceil (x + hw) - 1; ++c)
                {
                    const float y1 = traceYAt ((float) c, lane), y2 = traceYAt ((float) c + 1.0f, lane);
                    const float top = std::min (y1, y2), low = std::max (y1, y2);
                    // Full strength up to 60 % of the half width plus half a pixel, then a linear
                    // fall to 0, which gives the column soft sides.
                    const float p = std::clamp ((1.0f - std::abs ((float) c + 0.5f - x) / (hw + 0.5f)) * 2.5f, 0.0f, 1.0f);
                    if (p > 0.02f)
                    {
                        g.setColour (white (p * factor * a));
                        // The max keeps the height from going negative where the trace lies at or
                        // below the lane's bottom.
                        g.fillRect ((float) c, top, 1.0f, std::max (0.0f, bottom - top));
                        if (a > 0.12f)
                        {
                            g.setColour (white (0.07f * a * p));
                            // A faint wider strip around the trace, drawn before the sharp line so
                            // that the line stays on top.
                            g.fillRect ((float) c - 1.5f, top - 2.5f, 4.0f, low - top + 5.0f);
                        }
                        g.setColour (white (std::min (p * a, 1.0f)));
                        // Covers the whole rise of the trace within this strip plus 0.85 px above
                        // and below, so steep parts stay connected and flat ones keep a visible
                        // thickness.
                        g.fillRect ((float) c, top - 0.85f, 1.0f, low - top + 1.7f);
                    }
                    if (top < bestTop)
                    {
                        bestTop = top;
                        // The point sits on whichever edge of the strip is higher, so the dot
                        // rests on the peak of the trace.
                        lanePoint = { y1 <= y2 ? (float) c : (float) c + 1.0f, top };
                    }
                }
                // Only the first lane showing a trace sets the point; the other gets its column
                // but no second dot or number.
                if (bestTop < 1.0e9f && ! pointSet)
                {
                    point = lanePoint;
                    pointSet = true;
                }
                shown = true;
            }
            if (! shown)
                point = { x, levelToY (slot.frequency, slot.level) };

            // Glow
            const float glowRadius = hovered ? 14.0f : ((selected || ! shown) ? 10.0f : 0.0f);
            if (glowRadius > 0.0f)
            {
                const float ga = (shown ? 0.4f : 0.5f) * (lit ? s : a);
                juce::ColourGradient grad (white (ga), point.x, point.y, white (0.0f), point.x + glowRadius, point.y, true);
                g.setGradientFill (grad);
                g.fillEllipse (point.x - glowRadius, point.y - glowRadius, 2.0f * glowRadius, 2.0f * glowRadius);
            }

            // Dot
            const float r = 0.6f * weight + 1.5f;
            g.setColour (white (std::min (0.95f * a + (lit ? 0.1f : 0.0f), 1.0f)));
            // The fundamental is a larger dot with a ring around it; the others are small squares
            // that turn round when lit.
            if (k == 1)
            {
                const float rr = r + 0.5f;
                g.fillEllipse (point.x - rr, point.y - rr, 2.0f * rr, 2.0f * rr);
                g.drawEllipse (point.x - 4.6f, point.y - 4.6f, 9.2f, 9.2f, 1.2f);
            }
            else if (lit)
                g.fillEllipse (point.x - r, point.y - r, 2.0f * r, 2.0f * r);
            else
                g.fillRect (point.x - 0.8f * r, point.y - 0.8f * r, 1.6f * r, 1.6f * r);
            if (selected)
            {
                g.setColour (white (0.85f * s));
                g.drawEllipse (point.x - 6.5f, point.y - 6.5f, 13.0f, 13.0f, 1.0f);
            }

            // Number
            if (emphasised && s > 0.2f)
            {
                const float width = k < 10 ? 8.0f : 13.0f;
                // A number needs 2 px of space to the one on its right: a single digit at x = 100
                // ends at 104 and is drawn if that one starts beyond 106. A lit harmonic gets its
                // number even when it overlaps.
                if (point.x + 2.0f + width * 0.5f < previousLabelLeft || lit)
                {
                    g.setFont (numberFont);
                    g.setColour (white (0.9f * s));
                    const float top = point.y - (k == 1 ? 19.0f : 16.0f);
                    g.drawText (k == 1 ? juce::String ("F") : juce::String (k),
                                juce::Rectangle<float> (point.x - 10.0f, top, 20.0f, 10.0f), juce::Justification::centred, false);
                    // Moved only when a number was drawn, so a skipped one takes no space from the
                    // next.
                    previousLabelLeft = point.x - width * 0.5f;
                }
            }
        }
    }
}

juce::StringArray HarmonicMarkers::labelCells (const HarmonicSet& set, int number)
{
    // Clamped to stay inside the 33 slots; the "H" cell prints the number as it was passed.
    const auto& slot = set.slots[(size_t) std::clamp (number, 0, 32)];
    // Clarity is printed as a whole percentage: 0.873 becomes 87 %.
    return { formatFrequency (slot.frequency), "H" + juce::String (number), juce::String (slot.level, 1) + " dB",
             juce::String ((int) std::lround (set.clarity * 100.0f)) + " %" };
}

void HarmonicMarkers::drawHarmonicLabel (juce::Graphics& g)
{
    if (harmonicLabelFade < 0.01f || harmonicFade < 0.01f)
        return;
    // Looked up by id on each paint, because the set may have gone while its label was still
    // fading.
    const auto* set = finder.findSet (label.set);
    if (set == nullptr || label.number < 1 || label.number > 32)
        return;
    const float a = harmonicFade * harmonicLabelFade;
    const auto& slot = set->slots[(size_t) label.number];
    const int w = model.getWidth();

    const auto cells = labelCells (*set, label.number);
    const juce::Font cellFont (11.0f);
    float widths[4], sum = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        // The text is centred in its cell, so the 14 px leave 7 on each side.
        widths[i] = cellFont.getStringWidthFloat (cells[i]) + 14.0f;
        sum += widths[i];
    }
    const float bw = std::max (120.0f, sum + 10.0f), bh = 36.0f;

    const float ax = harmonicX (slot.frequency);
    float ay = levelToY (slot.frequency, slot.level);
    // Uses the first lane with a trace, as the dot does, so box and dot refer to the same lane.
    for (int lane = 0; lane < 2; ++lane)
        if (laneShowsAnalyser (lane))
        {
            ay = traceYAt (ax, lane);
            break;
        }
    // The right limit is applied last and wins when the display is too narrow for both.
    const float bx = std::min (std::max (ax - bw * 0.5f, 12.0f), (float) w - 116.0f - bw);
    // Normally the box ends 22 px above the trace. When the top limit pushes it too close, it goes
    // below: a trace at y = 50 gives a box from 12 to 48, beyond the allowed 42, so it moves to
    // 72.
    float by = std::max (ay - 58.0f, 12.0f);
    if (by + bh > ay - 8.0f)
        by = ay + 22.0f;

    const juce::Rectangle<float> box (bx, by, bw, bh);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) std::min (255L, std::lround (235.0f * a))));
    g.fillRect (box);
    g.setColour (white (0.9f * a));
    g.drawRect (box, 1.0f);

    g.setFont (makeUiFont (8.0f, 0.25f, true));
    g.setColour (white (a));
    g.drawText (harmonicTitle (label.number), juce::Rectangle<float> (bx, by + 3.0f, bw, 12.0f), juce::Justification::centred, false);

    g.setFont (cellFont);
    // Centres the row of cells, which is narrower than the box by at least 10 px.
    float cx = bx + (bw - sum) * 0.5f;
    for (int i = 0; i < 4; ++i)
    {
        // A separator stands at the left of each cell except the first.
        if (i > 0)
        {
            g.setColour (white (0.18f * a));
            g.fillRect (cx, by + 15.0f + 3.0f, 1.0f, 13.0f);
        }
        g.setColour ((i == 0 ? juce::Colour (0xFFFFFFFFu) : juce::Colour (0xFFEEEEEEu)).withAlpha (alphaByte (a)));
        g.drawText (cells[i], juce::Rectangle<float> (cx, by + 15.0f, widths[i], 19.0f), juce::Justification::centred, false);
        cx += widths[i];
    }
}
