// The faceplate's painting: a static layer cached as an image (panel, texture, edges,
// screws, bezels, wells), a legend layer drawn only where it meets the repainted area
// (texts, scales, meter faces), and a value layer (needles, lit segments, lamps) from the
// ballistics of the frame tick; then, over the children, the value bubble of the knob
// under the pointer and the remove button.

#include "editor/rack/RackModule.h"

#include "editor/look/SharedDrawing.h"
#include "editor/rack/RackNames.h"
#include "editor/rack/RackStyle.h"
#include "editor/units/RackKindRows.h"
#include "processor/EditorServices.h"

#include <cmath>

// Both the printed marks and the needles go through this table, so a needle points at the mark of
// its value as long as both use it. Worked example: 4 dB falls between 3 (0.68) and 5 (0.55) and
// gives 0.68 - 0.13 * 1 / 2 = 0.615. Negative and non-finite readings count as 0 dB, the rest
// position.
float grNeedlePosition (float reductionDb) noexcept
{
    // The two arrays run in parallel: `db` must rise strictly, since the interpolation divides by
    // the difference of neighbours, and its last entry must equal the upper clamp below, so that
    // the loop finds an interval for whatever x it gets.
    static constexpr float db[] = { 0.0f, 1.0f, 2.0f, 3.0f, 5.0f, 7.0f, 10.0f, 20.0f };
    static constexpr float pos[] = { 1.0f, 0.86f, 0.76f, 0.68f, 0.55f, 0.45f, 0.33f, 0.0f };
    const float x = std::isfinite (reductionDb) ? juce::jlimit (0.0f, 20.0f, reductionDb) : 0.0f;
    for (int i = 1; i < 8; ++i)
        if (x <= db[i])
            return pos[i - 1] + (pos[i] - pos[i - 1]) * (x - db[i - 1]) / (db[i] - db[i - 1]);
    return 0.0f;
}

namespace
{
    using R = juce::Rectangle<float>;

    juce::Colour white (float a) { return juce::Colours::white.withAlpha (a); }
    juce::Colour black (float a) { return juce::Colours::black.withAlpha (a); }

    // A negative n shrinks the box. The size stops at zero, so a small box shrunk too far becomes
    // empty instead of getting a negative width.
    R grown (R r, float n) { return { r.getX() - n, r.getY() - n, juce::jmax (0.0f, r.getWidth() + 2 * n), juce::jmax (0.0f, r.getHeight() + 2 * n) }; }

    // Text too long for the box is cut without an ellipsis. The call leaves its colour and font
    // set in g, so a caller that draws a shape afterwards has to set its own colour first.
    void text (juce::Graphics& g, const juce::String& t, R box, juce::Colour c, juce::Font f,
               juce::Justification j = juce::Justification::centred)
    {
        g.setColour (c);
        g.setFont (f);
        g.drawText (t, box, j, false);
    }

    // Both gradient points share one x, so the blend runs straight down from the top edge of r to
    // its bottom edge, whatever the width.
    juce::ColourGradient verticalIn (R r, juce::Colour top, juce::Colour bottom)
    {
        return juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false);
    }

    /** The LED thresholds (dB) of the kinds with a horizontal LED bar; none for the others. */
    rackkinds::LedSteps ledThresholds (int kind)
    {
        return rackkinds::row (kind).faceplate.ledSteps;
    }

    // Reduction in dB at which the segments of a band's column light, from the bottom up. A
    // segment is lit when its threshold is at or below the reading: 3.2 dB lights four (0.5, 1, 2
    // and 3). The lowest entry must stay above 0, because a switched-out module is drawn with a
    // reading of 0 and has to come out dark.
    constexpr float bandThresholds[8] { 0.5f, 1, 2, 3, 4.5f, 6, 9, 12 };

    bool isNeedleKind (int k)
    {
        return rackkinds::row (k).faceplate.meter == rackkinds::Meter::needle;
    }
    bool isLampKind (int k)
    {
        return rackkinds::row (k).faceplate.meter == rackkinds::Meter::lamp;
    }
    const char* lampCaption (int k)
    {
        return rackkinds::row (k).faceplate.lampCaption;
    }

    /** The geometry of a needle meter in its rectangle. */
    struct NeedleMeter
    {
        // Must stay declared ahead of `pivot` and `length`: members are initialised in declaration
        // order, and both are computed from the finished window.
        R window;
        juce::Point<float> pivot;
        float length;
        float span;    // half the needle's swing in radians

        // The pivot lies below the visible window, so that just the upper part of the swing shows.
        // With a window 40 px high the pivot is 22 px under its bottom edge and the needle 51.2 px
        // long, so an upright tip ends 29.2 px above that edge. A rectangle smaller than its
        // insets gives an empty window.
        NeedleMeter (R r, float inset, float halfSwing)
            : window (r.getX() + inset, r.getY() + inset, juce::jmax (r.getWidth() - 2 * inset, 0.0f),
                      juce::jmax (r.getHeight() - 2 * inset, 0.0f)),
              pivot (window.getCentreX(), window.getBottom() + 0.55f * window.getHeight()),
              length (1.28f * window.getHeight()), span (halfSwing) {}

        // Angles count clockwise from straight up: position 0 is -span at the left, 0.5 is upright
        // and 1 is +span at the right. As 1 means no reduction, the needle rests at the right and
        // falls to the left. With a span of 0.62, 10 dB (position 0.33) stands at 0.33 * 1.24 -
        // 0.62 = -0.21.
        float angleOf (float p) const { return p * 2.0f * span - span; }
        // Sine for x and negated cosine for y match the clockwise-from-the-top angles that JUCE
        // uses for arcs, so `ray` and `arc` can be given the same angles.
        juce::Point<float> at (float a, float radius) const { return { pivot.x + radius * std::sin (a), pivot.y - radius * std::cos (a) }; }
        juce::Line<float> ray (float a, float r1, float r2) const { return { at (a, r1), at (a, r2) }; }

        void arc (juce::Graphics& g, float radius, float from, float to, float thickness) const
        {
            juce::Path p;
            p.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, from, to, true);
            g.strokePath (p, juce::PathStrokeType (thickness));
        }
    };

    // Listed from left to right as they appear on the dial. They are the same values as the
    // breakpoints in `grNeedlePosition`, so a mark lands exactly on a tabulated position and the
    // readings between two marks are spread evenly.
    constexpr int scaleMarks[] { 20, 10, 7, 5, 3, 2, 1, 0 };
}

namespace legend
{
    // The knob's travel covers 270 degrees, with the gap at the bottom: 0 is 135 degrees left of
    // the top, 0.5 the top, and 1 is 135 degrees right of it.
    float knobAngle (float p) { return p * 1.5f * juce::MathConstants<float>::pi - 0.75f * juce::MathConstants<float>::pi; }

    // Uses the same angle convention as the needle meters: 0 points up and positive angles go
    // clockwise.
    juce::Point<float> aroundKnob (const FaceplateKnob& e, float a, float radius)
    {
        return { e.x + radius * std::sin (a), e.y - radius * std::cos (a) };
    }

    bool smallScale (const RackModule& m) { return m.kind == ModuleKind::rms160Compressor; }
    juce::Font scaleFont (const RackModule& m) { return rackFont (smallScale (m) ? 5.0f : 5.6f, 0.0f); }

    /** Where a knob's scale label i stands on its travel, 0..1. */
    float scalePosition (const FaceplateKnob& e, int i)
    {
        const int n = e.scaleLabels.size();
        float p;
        // Without a parameter there is no range to place values on, so the labels are spread
        // evenly: with five of them, label 2 stands at 0.5. The lower bound of 1 on the divisor
        // keeps a single label at 0 instead of dividing by zero.
        if (e.knob->parameter == nullptr)
            p = (float) i / (float) juce::jmax (n - 1, 1);
        else
        {
            // The tick values of the entry win; an index beyond their end falls back to the knob's
            // snap values, and one beyond those to 0. A label list longer than both therefore puts
            // its surplus labels at the position of the plain value 0.
            const float plain = i < (int) e.tickValues.size() ? e.tickValues[(size_t) i]
                              : i < (int) e.knob->snapValues.size() ? e.knob->snapValues[(size_t) i] : 0.0f;
            // Snapping comes before the conversion, so a label stands where the parameter can
            // really rest, and a plain value outside the range is moved inside it before it
            // becomes a position.
            const auto& range = e.knob->parameter->getNormalisableRange();
            p = range.convertTo0to1 (range.snapToLegalValue (plain));
        }
        // A reversed knob runs the other way, so its scale is mirrored: a label at 0.25 moves to
        // 0.75.
        return e.knob->reversed ? 1.0f - p : p;
    }

    // The box is centred on a point outside the rim, in the direction of the label's tick. On a 30
    // px knob with the normal scale that point is 15 + 8.8 = 23.8 px from the knob's centre.
    // `knobLegend` draws in this box and `faceplateItems` measures in it, so a change here moves
    // both together.
    R scaleLabelBox (const RackModule& m, const FaceplateKnob& e, int i)
    {
        const float r = e.diameter * 0.5f;
        const auto c = aroundKnob (e, knobAngle (scalePosition (e, i)), smallScale (m) ? r + 7.0f : r + 8.8f);
        return { c.x - 11.0f, c.y - 3.5f, 22.0f, 7.0f };
    }

    // A height set on the entry takes precedence. Otherwise the length of the caption decides: up
    // to nine characters get the larger size, longer ones the smaller.
    juce::Font captionFont (const FaceplateKnob& e)
    {
        return e.labelHeight > 0.0f ? rackFont (e.labelHeight, 0.03f) : rackFont (e.label.length() < 10 ? 6.4f : 5.4f, 0.08f);
    }

    // The box starts 3.5 px below the rim, plus the entry's shift: a 30 px knob centred at y = 100
    // with no shift has its caption box from 118.5 to 126.5.
    R captionBox (const FaceplateKnob& e)
    {
        return { e.x - 30.0f, e.y + e.diameter * 0.5f + 3.5f + e.labelShift, 60.0f, 8.0f };
    }

    juce::Font switchFont() { return rackFont (5.8f, 0.08f); }
    // Leaves 1 px between label and switch, as `lowerLabelBox` does on the other side. Both boxes
    // reach 18 px to either side of the switch's centre, further than a 16 px switch itself.
    R upperLabelBox (R b) { return { b.getCentreX() - 18.0f, b.getY() - 8.0f, 36.0f, 7.0f }; }
    R lowerLabelBox (R b) { return { b.getCentreX() - 18.0f, b.getBottom() + 1.0f, 36.0f, 7.0f }; }

}

// Geometry and fonts come from the `legend` functions that the painter uses too, which keeps the
// reported places equal to the drawn ones. A new text or a moved one needs its box there, not a
// copy of the numbers here. The entries' `knob` and `sw` pointers are used without a null check,
// so they have to be set beforehand.
std::vector<FaceplateItem> faceplateItems (const RackModule& m)
{
    std::vector<FaceplateItem> items;
    int owner = 0;
    for (const auto& e : m.knobEntries)
    {
        ++owner;
        const float r = e.diameter * 0.5f;
        items.push_back ({ "knob " + e.label, { e.x - r, e.y - r, 2.0f * r, 2.0f * r }, owner, true });
        if (e.label.isNotEmpty())
            items.push_back ({ "caption " + e.label, textInkBounds (e.label, legend::captionBox (e), legend::captionFont (e)), owner });
        // Labels with empty text are passed over because they leave no ink, although `knobLegend`
        // still draws their ticks. The index i must remain the position in the full list, since it
        // also selects the tick value.
        for (int i = 0; i < e.scaleLabels.size(); ++i)
            if (e.scaleLabels[i].isNotEmpty())
                items.push_back ({ "scale " + e.label + " " + e.scaleLabels[i],
                                   textInkBounds (e.scaleLabels[i], legend::scaleLabelBox (m, e, i), legend::scaleFont (m)), owner });
    }
    for (const auto& e : m.switchEntries)
    {
        ++owner;
        const auto b = e.sw->getBounds().toFloat();
        items.push_back ({ "switch " + e.upperLabel, b, owner });
        if (e.upperLabel.isNotEmpty())
            items.push_back ({ "upper " + e.upperLabel, textInkBounds (e.upperLabel, legend::upperLabelBox (b), legend::switchFont()), owner });
        if (e.lowerLabel.isNotEmpty())
            items.push_back ({ "lower " + e.lowerLabel, textInkBounds (e.lowerLabel, legend::lowerLabelBox (b), legend::switchFont()), owner });
    }
    // The owner number is raised only for areas that exist, so the numbering has no gaps on kinds
    // without a display or model readout. The three areas count as separate controls.
    for (auto [what, area] : { std::pair { "display", m.displayBounds }, std::pair { "second display", m.display2Bounds },
                               std::pair { "model", m.modelBounds } })
        if (! area.isEmpty())
            items.push_back ({ what, area, ++owner });
    // The lamp area is 28 px square at (2, 264); taking 10 px off each side leaves the 8 px disc
    // at (12, 274), which is the disc that `RackModule::paint` fills.
    items.push_back ({ "IN lamp", RackModule::inLampArea().reduced (10.0f, 10.0f), ++owner });
    items.push_back ({ "EDIT", m.editArea().toFloat(), ++owner });
    return items;
}

// A short-lived helper built for one drawing pass from the module, a graphics context in faceplate
// pixels, the faceplate width and the area to draw. It is an aggregate: the first four members are
// given in order and `accent` fills itself from `m`, so `m` has to stay first and a new member
// without a default would have to be added to the places that build one.
struct RackModulePainter
{
    RackModule& m;
    juce::Graphics& g;
    float w;
    // The repainted area that `meets` tests against. Painters that draw into a cached image get
    // the full faceplate or a huge rectangle instead, since a picture that outlives the current
    // repaint must not be cut to it.
    R clip;
    juce::Colour accent = rackAccentColour (m.processor);

    // The 2 px margin keeps strokes and glyph edges that spill slightly over their box: a box
    // ending at x = 78 still counts as met by an area that starts at x = 79.
    bool meets (R box) const { return clip.intersects (grown (box, 2.0f)); }

    // --- Static layer ----------------------------------------------------------------------

    void staticLayer()
    {
        // This picture is kept by `RackModule::paint` until the screen scale changes or the image
        // is dropped. Anything drawn here may therefore depend on the kind, the bay, the face
        // colour and the layout areas, but not on a parameter, a meter value or the pointer: such
        // a change would not show up.
        const R panel (0.5f, 0.5f, w - 1.0f, 299.0f);
        g.setGradientFill (juce::ColourGradient (m.faceColour.brighter (0.18f), 0, 0, m.faceColour.darker (0.1f), 0, 300, false));
        g.fillRoundedRectangle (panel, 2.0f);

        if (m.kind == ModuleKind::rms160Compressor)
        {
            // Specks and glow are clipped to the rounded panel so that its corners stay clear. The
            // saved state ends with this block, and the edges and screws that follow are drawn
            // without the clip.
            juce::Graphics::ScopedSaveState save (g);
            juce::Path outline;
            outline.addRoundedRectangle (panel, 2.0f);
            g.reduceClipRegion (outline);
            juce::Random random (0x5045);   // any fixed seed: the same specks on every faceplate
            for (int i = 0; i < 900; ++i)
            {
                // Declarators are evaluated from left to right, so the three numbers have a fixed
                // order. Calls placed directly among the arguments of `fillRect` could run in a
                // different order from one compiler to the next and give another pattern.
                const float r1 = random.nextFloat(), r2 = random.nextFloat(), r3 = random.nextFloat();
                g.setColour (white (0.01f + 0.028f * r1));
                g.fillRect (1.0f + (w - 2.0f) * r2, 1.0f + 298.0f * r3, 0.6f, 0.6f);
            }
            // A radial glow centred at y = 75; the second point lies 135 px below it and sets the
            // radius at which the light has faded to nothing.
            g.setGradientFill (juce::ColourGradient (white (0.05f), w * 0.5f, 75.0f, white (0.0f), w * 0.5f, 210.0f, true));
            g.fillRect (R (0, 0, w, 300));
        }
        else
        {
            // Seeded by the kind alone, so modules of one kind show the same brushed lines in
            // whichever bay they sit, and a redraw at another scale repeats them.
            juce::Random random ((juce::int64) m.kind * 7919 + 13);
            const auto c = m.faceColour;
            // Perceived brightness from 0 to 1; the weights add up to 1, so a grey of 0.6 comes
            // out as 0.6. Faces above 0.5 get dark lines and the others light ones, so that the
            // texture shows on both.
            const float perceived = std::sqrt (0.241f * c.getFloatRed() * c.getFloatRed() + 0.691f * c.getFloatGreen() * c.getFloatGreen()
                                               + 0.068f * c.getFloatBlue() * c.getFloatBlue());
            const auto line = perceived > 0.5f ? juce::Colours::black : juce::Colours::white;
            for (float y = 1.0f; y < 299.0f; y += 1.3f)
            {
                // One random number per line sets its strength, between 0.8 and 3.8 percent
                // opacity, so the texture stays faint under the printed text.
                g.setColour (line.withAlpha (juce::jmin (random.nextFloat(), 1.0f) * 0.03f + 0.008f));
                g.fillRect (1.0f, y, w - 2.0f, 0.5f);
            }
        }

        // Light along the top and left and dark along the bottom and right make the panel look
        // raised.
        g.setColour (white (0.2f));
        g.fillRect (1.0f, 0.5f, w - 2.0f, 0.8f);
        g.fillRect (0.5f, 1.0f, 0.8f, 298.0f);
        g.setColour (black (0.55f));
        g.fillRect (1.0f, 298.7f, w - 2.0f, 0.8f);
        g.fillRect (w - 1.3f, 1.0f, 0.8f, 298.0f);

        // Bay and kind together turn the screw slots, so neighbouring modules do not look stamped.
        // Bay 1 with kind 2 gives (37 + 22) * 0.37 = 21.83 radians, to which `screw` calls add an
        // offset by x position. The angle goes only into sine and cosine, so it needs no wrapping.
        const float A = (float) (37 * m.bay + 11 * (int) m.kind) * 0.37f;
        screw (10.0f, 8.0f, A + 0.1f * 10.0f);
        screw (w - 10.0f, 8.0f, A + 0.1f * (w - 10.0f));
        screw (10.0f, 292.0f, A - 0.13f * 10.0f);
        screw (w - 10.0f, 292.0f, A - 0.13f * (w - 10.0f));

        const auto& db = m.displayBounds;
        if (ledThresholds (m.kind).count > 0)
        {
            g.setColour (black (0.65f));
            g.fillRoundedRectangle (grown (db, 2.0f), 2.0f);
        }
        // The x positions are the left edges of the two 8 px lamps. `legendLayer` and `valueLayer`
        // derive the same ones from `lampBounds` (left + 4 and right - 12), so all three places
        // have to change together or the lamps leave their bezels.
        if (m.kind == ModuleKind::rms160Compressor)
            for (const float x : { m.lampBounds.getX() + 4.0f, m.lampBounds.getRight() - 12.0f })
            {
                const float y = m.lampBounds.getCentreY() - 4.0f;
                const juce::Point<float> c (x + 4.0f, y + 4.0f);
                g.setColour (black (0.6f));
                g.fillEllipse (c.x - 6.6f, c.y + 0.6f - 6.6f, 13.2f, 13.2f);
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff0f0f0u), 0, y - 2.0f, juce::Colour (0xff5a5a5au), 0, y + 10.0f, false));
                g.fillEllipse (c.x - 6.2f, c.y - 6.2f, 12.4f, 12.4f);
                g.setColour (juce::Colour (0xff050505u));
                g.fillEllipse (c.x - 4.8f, c.y - 4.8f, 9.6f, 9.6f);
            }
        if (isLampKind (m.kind))
        {
            g.setColour (juce::Colour (0xff2a2a2au));
            g.fillEllipse (grown (db, 3.0f));
            const auto ring = grown (db, 2.5f);
            g.setGradientFill (verticalIn (ring, juce::Colour (0xffd8d8d8u), juce::Colour (0xff4a4a4au)));
            g.drawEllipse (ring, 1.4f);
        }
        // The wells are 2 px wider on each side than the columns that `valueLayer` draws, which
        // start at 18 + 38.67 * i. For i = 2 the well spans 93.34 to 105.34 and the column 95.34
        // to 103.34.
        if (m.kind == ModuleKind::multiband)
            for (int i = 0; i < 4; ++i)
            {
                g.setColour (black (0.6f));
                g.fillRoundedRectangle (16.0f + 38.67f * (float) i, db.getY() - 2.0f, 12.0f, db.getHeight() + 4.0f, 2.0f);
            }
        // The readout's housing is built from the outside in: shadow, frame, then dark glass. Its
        // text depends on a parameter and so belongs to `legendLayer`. Kinds without a readout
        // leave the area empty and skip this.
        if (m.modelBounds.getWidth() > 0.0f && m.modelBounds.getHeight() > 0.0f)
        {
            const auto& mb = m.modelBounds;
            g.setColour (black (0.55f));
            g.fillRoundedRectangle (grown (mb, 1.6f).translated (0.0f, 0.6f), 2.5f);
            g.setGradientFill (verticalIn (grown (mb, 1.2f), juce::Colour (0xff4a4a4au), juce::Colour (0xff121212u)));
            g.fillRoundedRectangle (grown (mb, 1.2f), 2.5f);
            g.setGradientFill (verticalIn (mb, juce::Colour (0xff0e0e0eu), juce::Colour (0xff040404u)));
            g.fillRoundedRectangle (mb, 1.8f);
        }
        // The socket of the IN lamp. It is 11 px wide and shares its centre (16, 278) with the 8
        // px disc that `RackModule::paint` lays on top, which leaves a dark rim of 1.5 px.
        g.setColour (black (0.6f));
        g.fillEllipse (10.5f, 272.5f, 11.0f, 11.0f);
        g.setColour (black (0.5f));
        g.fillRoundedRectangle (w - 40.0f, 272.8f, 28.0f, 12.0f, 2.0f);
        // The drawn button is 1 px smaller on each side than `editArea()`. The hover highlight in
        // `RackModule::paint` and the EDIT text repeat this rectangle and have to move with it.
        const R edit (w - 40.0f, 272.0f, 28.0f, 12.0f);
        g.setGradientFill (verticalIn (edit, juce::Colour (0xff4a4a4au), juce::Colour (0xff1b1b1bu)));
        g.fillRoundedRectangle (edit, 2.0f);
    }

    // Angle 0 sets the slot upright and positive angles turn it clockwise. The slot runs through
    // the centre with 0.78 * 3.4 = 2.65 px to either side, so it stays inside the head.
    void screw (float x, float y, float angle)
    {
        const float r = 3.4f;
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
        g.fillEllipse (x - 4.0f, y + 1.0f - 4.0f, 8.0f, 8.0f);
        const R head (x - 3.4f, y - 3.4f, 6.8f, 6.8f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe2e2e2u), head.getX(), head.getY(),
                                                 juce::Colour (0xff6a6a6au), head.getRight(), head.getBottom(), false));
        g.fillEllipse (head);
        const juce::Point<float> d (std::sin (angle) * 0.78f * r, -std::cos (angle) * 0.78f * r);
        g.setColour (juce::Colour (0xff2a2a2au));
        g.drawLine (juce::Line<float> ({ x - d.x, y - d.y }, { x + d.x, y + d.y }), 0.38f * r);
    }

    // --- Legend layer ------------------------------------------------------------------------

    juce::String modelText() const
    {
        // `paramValue` answers 0 for a parameter that does not exist, so in that case the readout
        // falls back to the first name of the kind's list.
        const auto v = [this] (const char* s) { return m.paramValue (s); };
        switch ((int) m.kind)
        {
            case ModuleKind::opto2a:
            {
                // The names stand in the order of the parameter's choice index. The clamp bounds
                // the index by the array, so its upper limit has to follow when a name is added;
                // the two tables below work the same way.
                static const char* const t[] { "MK1", "GRAY", "SILVER", "TC", "LEGACY", "LA-3A" };
                return t[juce::jlimit (0, 5, (int) v ("o_model"))];
            }
            case ModuleKind::fet76:
            {
                static const char* const t[] { "REV A", "REV E", "AE", "CLASSIC", "LN LEGACY", "SE LEGACY" };
                return t[juce::jlimit (0, 5, (int) v ("f_model"))];
            }
            case ModuleKind::fc670:
            {
                static const char* const t[] { "660", "670", "670 LEGACY" };
                return t[juce::jlimit (0, 2, (int) v ("k_model"))];
            }
            case ModuleKind::tl17: return (int) v ("u_model") == 0 ? "175-B" : "176";
            case ModuleKind::tp610: return v ("z_model") > 0.5f ? "610-B" : "610-A";
            // Rounded rather than truncated, so a value stored as 2.9999 reads as 3.
            case ModuleKind::dl88: return "IR " + juce::String ((int) std::lround (v ("y_ir")));
            default: return {};
        }
    }

    void needleFace (R r)
    {
        // Inset and half swing must equal those in `needle()`, or the needle would no longer point
        // at the marks drawn here. The same bond ties `backlitFace` to `backlitNeedle`, with 2.5
        // and 0.55.
        const NeedleMeter nm (r, 2.0f, 0.62f);
        g.setColour (black (0.6f));
        g.fillRoundedRectangle (r.translated (0.0f, 1.0f), 3.0f);
        g.setGradientFill (verticalIn (r, juce::Colour (0xff5c5c5cu), juce::Colour (0xff141414u)));
        g.fillRoundedRectangle (r, 3.0f);
        const bool light = m.kind == ModuleKind::variMuCompressor;
        g.setGradientFill (verticalIn (nm.window, juce::Colour (light ? 0xff1c1c1cu : 0xff121212u),
                                       juce::Colour (light ? 0xff0c0c0cu : 0xff060606u)));
        g.fillRoundedRectangle (nm.window, 2.0f);

        // The arc and the outer numbers can run past the window, so they are clipped. The clip is
        // the window rounded outwards to whole pixels; it ends with the function.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (nm.window.getSmallestIntegerContainer());
        g.setColour (juce::Colour (0xff6a6a6au));
        nm.arc (g, 0.86f * nm.length, -0.62f, 0.62f, 0.8f);
        g.setFont (rackFont (6.0f, 0.0f));
        for (int mark : scaleMarks)
        {
            // The mark goes through the same mapping as a live reading: 3 dB gives position 0.68
            // and so 0.68 * 1.24 - 0.62 = 0.22 radians, right of the centre.
            const float a = nm.angleOf (grNeedlePosition ((float) mark));
            const bool major = mark == 0 || mark == 10 || mark == 20;
            g.setColour (juce::Colour (mark >= 10 ? 0xfff4f4f4u : 0xffb4b4b4u));
            g.drawLine (nm.ray (a, 0.86f * nm.length, (major ? 0.97f : 0.93f) * nm.length), 0.8f);
            const auto c = nm.at (a, 1.05f * nm.length);
            g.drawText (juce::String (mark), R (c.x - 8.0f, c.y - 4.5f, 16.0f, 9.0f), juce::Justification::centred, false);
        }
        const auto& I = nm.window;
        text (g, "GR dB", R (I.getX(), I.getY() + 0.58f * I.getHeight(), I.getWidth(), 0.42f * I.getHeight()),
              juce::Colour (0xff9a9a9au), rackFont (5.6f, 0.16f));
    }

    /** The backlit meter's face in four layers: the halo and the wash scale with the
        light g, the frame and the scale do not. */
    enum class BacklitLayer { halo, frame, wash, scale };

    void backlitFace (R r, BacklitLayer layer, float glow)
    {
        const NeedleMeter nm (r, 2.5f, 0.55f);
        const auto& I = nm.window;
        const juce::Point<float> low (I.getCentreX(), I.getBottom() + 0.15f * I.getHeight());
        switch (layer)
        {
            case BacklitLayer::halo:
                // Six overlapping boxes from the widest to the narrowest, growing stronger
                // inwards, so that the light builds up towards the meter. At full light the widest
                // has an opacity of 0.01 and the innermost 0.075 * (5/6)² + 0.01 = 0.062.
                for (int k = 6; k >= 1; --k)
                {
                    const float f = 1.0f - (float) k / 6.0f;
                    g.setColour (white (0.075f * glow * f * f + 0.01f * glow));
                    g.fillRoundedRectangle (grown (r, 1.6f * (float) k + 1.2f), 1.6f * (float) k + 3.5f);
                }
                break;
            case BacklitLayer::frame:
                g.setColour (black (0.65f));
                g.fillRoundedRectangle (r.getX() - 1.2f, r.getY(), r.getWidth() + 2.4f, r.getHeight() + 2.4f, 3.5f);
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3c3c3cu), 0, r.getY() - 1.0f, juce::Colour (0xff050505u), 0, r.getBottom() + 1.0f, false));
                g.fillRoundedRectangle (grown (r, 1.2f), 3.5f);
                g.setColour (juce::Colour (0xff020202u));
                g.fillRoundedRectangle (grown (I, 1.3f), 2.2f);
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xff161616u), low, juce::Colour (0xff050505u), { I.getX() - 4.0f, I.getY() - 4.0f }, true));
                g.fillRoundedRectangle (I, 1.6f);
                break;
            case BacklitLayer::wash:
            {
                juce::ColourGradient wash (white (0.5f * glow), low, white (0.06f * glow), { I.getX() - 4.0f, I.getY() - 4.0f }, true);
                // The middle stop lies below the 0.28 that a straight blend from 0.5 to 0.06 would
                // have there, so the light drops faster near the lamp at the bottom.
                wash.addColour (0.5, white (0.24f * glow));
                g.setGradientFill (wash);
                g.fillRoundedRectangle (I, 1.6f);
                break;
            }
            case BacklitLayer::scale:
            {
                juce::Graphics::ScopedSaveState save (g);
                g.reduceClipRegion (I.getSmallestIntegerContainer());
                g.setColour (juce::Colour (0xffe6e6e6u).withAlpha (0.7f));
                nm.arc (g, 0.84f * nm.length, -0.55f, 0.55f, 0.7f);
                g.setColour (white (0.9f));
                // The thick arc covers the stretch between the 20 dB and the 10 dB mark, from
                // -0.55 to 0.33 * 1.1 - 0.55 = -0.187 radians.
                nm.arc (g, 0.875f * nm.length, -0.55f, nm.angleOf (grNeedlePosition (10.0f)), 1.8f);
                g.setFont (rackFont (6.0f, 0.0f));
                g.setColour (juce::Colour (0xffe6e6e6u));
                for (int mark : scaleMarks)
                {
                    const float a = nm.angleOf (grNeedlePosition ((float) mark));
                    const bool major = mark == 0 || mark == 10 || mark == 20;
                    g.drawLine (nm.ray (a, 0.84f * nm.length, (major ? 0.95f : 0.91f) * nm.length), major ? 0.9f : 0.7f);
                    const auto c = nm.at (a, 1.05f * nm.length);
                    g.drawText (juce::String (mark), R (c.x - 8.0f, c.y - 4.5f, 16.0f, 9.0f), juce::Justification::centred, false);
                }
                text (g, "GR dB", R (I.getX(), I.getY() + 0.58f * I.getHeight(), I.getWidth(), 0.42f * I.getHeight()),
                      juce::Colour (0xffe6e6e6u).withAlpha (0.8f), rackFont (5.6f, 0.16f));
                // Drawn last in this layer so that it darkens the arc, marks and numbers towards
                // the corners as well, not just the glass beneath them.
                g.setGradientFill (juce::ColourGradient (black (0.0f), { I.getCentreX(), I.getBottom() }, black (0.3f), I.getTopLeft(), true));
                g.fillRect (I);
                break;
            }
        }
    }

    /** A meter face from its cached layers, drawn once per area and screen scale: the
        meters repaint every frame while they move, and their faces do not change. The
        backlit meter's halo and wash are drawn at full light and laid on with its light. */
    void meterFace (R r, int index)
    {
        const float scale = juce::jlimit (0.5f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
        auto& face = m.meterFaces[(size_t) index];
        const bool backlit = m.kind == ModuleKind::rms160Compressor;
        // Area and scale are the whole key of the cache, so a face must not depend on anything
        // else that changes while the module lives. Layer 1 stands for the set in the validity
        // test because both types of meter draw it.
        if (face.area != r || std::abs (face.scale - scale) > 0.01f || ! face.layers[1].isValid())
        {
            face.area = r;
            face.scale = scale;
            for (int layer = 0; layer < 4; ++layer)
            {
                // Layers that this type of meter does not use are emptied and skipped; the drawing
                // below asks for them only on the backlit meter.
                face.layers[(size_t) layer] = {};
                if (! backlit && layer != 1)
                    continue;
                // Each layer's own extent: the halo reaches 11 px out, the frame's shadow
                // 2.4 px, the wash and the scale stay inside the window.
                const auto extent = ! backlit ? grown (r, 3.0f)
                                  : layer == 0 ? grown (r, 12.0f)
                                  : layer == 1 ? grown (r, 4.0f)
                                               : grown (r, -1.5f);
                // The origin is rounded down and the far edge up to whole faceplate pixels, so
                // nothing is cut off and the image can be put back at an exact position. An extent
                // from 7.3 to 73.3 becomes origin 7 and width 67, which is 134 image pixels at
                // scale 2.
                const juce::Point<int> origin ((int) std::floor (extent.getX()), (int) std::floor (extent.getY()));
                const int wide = (int) std::ceil (extent.getRight()) - origin.x;
                const int high = (int) std::ceil (extent.getBottom()) - origin.y;
                juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) wide * scale)),
                                   juce::jmax (1, juce::roundToInt ((float) high * scale)), true);
                juce::Graphics ig (image);
                // Moves the layer's origin to the image's corner first and then enlarges, so the
                // face functions can go on drawing in faceplate pixels. `lay` below applies the
                // inverse.
                ig.addTransform (juce::AffineTransform::translation ((float) -origin.x, (float) -origin.y).scaled (scale));
                RackModulePainter painter { m, ig, w, { -1.0e6f, -1.0e6f, 2.0e6f, 2.0e6f } };
                // The loop index is cast straight to the enum, and the `lay` calls below use the
                // same numbers: halo 0, frame 1, wash 2, scale 3. Reordering the enumerators would
                // mix up the extents above and the stacking below.
                if (backlit)
                    painter.backlitFace (r, (BacklitLayer) layer, 1.0f);
                else
                    painter.needleFace (r);
                face.layers[(size_t) layer] = image;
                face.origins[(size_t) layer] = origin;
            }
        }

        const float glow = juce::jlimit (0.0f, 1.0f, m.lampGlow);
        const auto lay = [&] (int layer, float opacity) {
            const auto origin = face.origins[(size_t) layer];
            g.setOpacity (opacity);
            g.drawImageTransformed (face.layers[(size_t) layer],
                                    juce::AffineTransform::scale (1.0f / scale).translated ((float) origin.x, (float) origin.y));
        };
        // The order gives the stack: halo behind the frame, wash on its glass, scale on top and
        // unaffected by the light. The two lit layers are skipped when too faint to see; the wash,
        // being stronger, is kept down to a lower light.
        if (backlit && glow > 0.01f) lay (0, glow);
        lay (1, 1.0f);
        if (backlit && glow > 0.002f) lay (2, glow);
        if (backlit) lay (3, 1.0f);
        // The lambda leaves its last opacity in g, so it is set back to full before the caller
        // draws on.
        g.setOpacity (1.0f);
    }

    float knobPositionOfPlain (const FaceplateKnob& e, float plain) const
    {
        const auto& range = e.knob->parameter->getNormalisableRange();
        return range.convertTo0to1 (range.snapToLegalValue (plain));
    }

    void knobLegend (const FaceplateKnob& e)
    {
        const float r = e.diameter * 0.5f;
        if (! meets ({ e.x - r - 16.0f, e.y - r - 14.0f, 2 * r + 32.0f, 2 * r + 28.0f }))
            return;
        const auto at = [&e] (float a, float radius) { return legend::aroundKnob (e, a, radius); };
        g.setColour (m.labelColour);
        const int n = e.scaleLabels.size();
        if (n > 0)
        {
            const auto font = legend::scaleFont (m);
            for (int i = 0; i < n; ++i)
            {
                const float a = legend::knobAngle (legend::scalePosition (e, i));
                g.setColour (m.labelColour);
                // The tick is drawn even when the label is an empty string. This is how
                // `applyTubeLimiterLabels` keeps four positions on the scale while naming two.
                g.drawLine (juce::Line<float> (at (a, r + 1.5f), at (a, r + 3.5f)), 0.9f);
                text (g, e.scaleLabels[i], legend::scaleLabelBox (m, e, i), m.labelColour, font);
            }
        }
        else
        {
            // The plain scale: the long ticks at both ends and the middle, short ones
            // between; each set stroked as one path.
            juce::Path majors, minors;
            // Eleven ticks over 270 degrees stand 27 degrees apart, with i = 5 straight up.
            for (int i = 0; i <= 10; ++i)
            {
                const float a = legend::knobAngle ((float) i / 10.0f);
                const bool major = i == 0 || i == 5 || i == 10;
                auto& path = major ? majors : minors;
                path.startNewSubPath (at (a, r + 2.0f));
                path.lineTo (at (a, major ? r + 5.0f : r + 3.8f));
            }
            g.strokePath (majors, juce::PathStrokeType (1.0f));
            g.strokePath (minors, juce::PathStrokeType (0.7f));
        }

        text (g, e.label, legend::captionBox (e), m.inkColour, legend::captionFont (e));
    }

    void legendLayer()
    {
        // This layer is drawn anew wherever a repaint touches it. Texts that follow a parameter,
        // and labels replaced by `applyFetRatioLabels` or `applyTubeLimiterLabels`, therefore show
        // at the next repaint of their area without touching the cached background.
        const int kind = m.kind;
        if (meets ({ 0, 17, w, 15 }))
            text (g, moduleModelCode ((unsigned) kind), R (0, 17, w, 15), m.inkColour, rackFont (12.5f, 0.06f));
        const juce::String category = moduleCategoryName ((unsigned) kind);
        // A category name of 16 characters or more is set smaller and tighter on an 80 px
        // faceplate; a 160 px one has room for the larger font.
        if (meets ({ 0, 32, w, 9 }))
            text (g, category, R (0, 32, w, 9), m.labelColour,
                  category.length() < 16 || m.twoUnit ? rackFont (6.2f, 0.12f) : rackFont (5.3f, 0.04f));
        if (meets ({ 12, 42.5f, w - 24, 0.6f }))
        {
            g.setColour (m.labelColour.withMultipliedAlpha (0.5f));
            g.fillRect (12.0f, 42.5f, w - 24.0f, 0.6f);
        }

        const auto& db = m.displayBounds;
        if (kind == ModuleKind::rms160Compressor && meets (db))
            meterFace (db, 0);
        if (isNeedleKind (kind))
        {
            if (meets (db)) meterFace (db, 0);
            // The second meter has its own cache slot. Sharing slot 0 would make the two areas
            // replace each other, and both faces would be redrawn at each repaint.
            if (kind == ModuleKind::dualComp && meets (m.display2Bounds)) meterFace (m.display2Bounds, 1);
        }
        if (kind == ModuleKind::cx3 && meets ({ 0, 179, w, 8 }))
            text (g, "MODE:  -  SOLO  MUTE  DIFF", R (0, 179, w, 8), m.labelColour, rackFont (5.0f, 0.1f));
        if (kind == ModuleKind::dualComp)
        {
            // Mid/side mode renames the two channels, and linking dims the caption of channel 2.
            // Both are read at paint time, so a change needs a repaint of the caption row at y =
            // 81 to become visible.
            const bool ms = m.paramValue ("d_ms") > 0.5f, link = m.paramValue ("d_link") > 0.5f;
            for (int i = 0; i < 2; ++i)
            {
                const R box (80.0f * (float) i, 81, 80, 8);
                if (! meets (box)) continue;
                const char* name = ms ? (i == 0 ? "MID" : "SIDE") : (i == 0 ? "LEFT" : "RIGHT");
                text (g, "CH " + juce::String (i + 1) + "  " + name, box,
                      i == 1 && link ? m.labelColour.withMultipliedAlpha (0.5f) : m.labelColour, rackFont (5.8f, 0.16f));
            }
            g.setColour (m.labelColour.withMultipliedAlpha (0.4f));
            if (meets ({ 79.7f, 48, 0.6f, 172 })) g.fillRect (79.7f, 48.0f, 0.6f, 172.0f);
            if (meets ({ 12, 224, w - 24, 0.6f })) g.fillRect (12.0f, 224.0f, w - 24.0f, 0.6f);
        }
        const auto thresholds = ledThresholds (kind);
        if (thresholds.count > 0)
        {
            const auto font = rackFont (kind == ModuleKind::xc8 ? 4.6f : 5.0f, -0.02f);
            // `valueLayer` divides the bar by the same count, so a number stands centred under its
            // segment: a 64 px bar with eight steps has 8 px cells, and label 3 starts 24 px from
            // the left.
            const float n = (float) thresholds.count, cell = db.getWidth() / n;
            for (int i = 0; i < thresholds.count; ++i)
            {
                const R box (db.getX() + (float) i * cell, db.getBottom() + 2.0f, cell, 7.0f);
                if (meets (box))
                    text (g, juce::String ((int) thresholds.db[i]), box, m.labelColour, font);
            }
            if (meets ({ 0, db.getY() - 9.0f, w, 7 }))
                text (g, "GAIN REDUCTION", R (0, db.getY() - 9.0f, w, 7), m.labelColour, font);
        }
        if (kind == ModuleKind::rms160Compressor)
        {
            const float y = m.lampBounds.getCentreY() - 4.0f;
            const float x1 = m.lampBounds.getX() + 4.0f, x2 = m.lampBounds.getRight() - 12.0f;
            if (meets ({ x1 + 10.0f, y, 26, 8 }))
                text (g, "BELOW", R (x1 + 10.0f, y, 26, 8), m.labelColour, rackFont (5.6f, 0.0f), juce::Justification::centredLeft);
            if (meets ({ x2 - 28.0f, y, 26, 8 }))
                text (g, "ABOVE", R (x2 - 28.0f, y, 26, 8), m.labelColour, rackFont (5.6f, 0.0f), juce::Justification::centredRight);
        }
        if (isLampKind (kind))
        {
            const juce::String caption = lampCaption (kind);
            if (kind == ModuleKind::nv73)
            {
                const R box (db.getCentreX() - 14.0f, db.getY() - 9.0f, 28, 7);
                if (meets (box)) text (g, caption, box, m.labelColour, rackFont (5.8f, 0.16f));
            }
            else if (caption.isNotEmpty())
            {
                const bool signal = caption == "SIGNAL";
                // The caption's text selects the box width, and since drawing cuts off what does
                // not fit, a new caption wider than 24 px needs its own case here.
                const float width = signal ? 28.0f : caption == "LIMIT" ? 26.0f : caption == "S DETECT" ? 40.0f : 24.0f;
                const R box (db.getRight() + (signal ? 3.0f : 4.0f), db.getCentreY() - 3.5f, width, 7);
                if (meets (box)) text (g, caption, box, m.labelColour, rackFont (5.8f, 0.16f), juce::Justification::centredLeft);
            }
        }
        if (kind == ModuleKind::multiband)
        {
            for (int i = 0; i < 4; ++i)
            {
                // The box is centred on its column: for i = 1 it spans 42.67 to 78.67, centre
                // 60.67, which is also the middle of the 8 px column starting at 56.67.
                const R box (38.67f * (float) i + 4.0f, db.getBottom() + 4.0f, 36, 8);
                if (meets (box)) text (g, "BAND " + juce::String (i + 1), box, m.labelColour, rackFont (5.8f, 0.08f));
            }
            g.setColour (m.labelColour.withMultipliedAlpha (0.4f));
            for (int i = 1; i <= 3; ++i)
            {
                // The rules fall halfway between neighbouring columns: the first starts at 38.67 *
                // 0.5 + 22 = 41.3, between the centres at 22 and 60.67.
                const R rule (38.67f * ((float) i - 0.5f) + 22.0f, 84, 0.6f, 180);
                if (meets (rule)) g.fillRect (rule);
            }
        }
        if (! m.modelBounds.isEmpty() && meets (m.modelBounds))
        {
            const auto t = modelText();
            const auto& mb = m.modelBounds;
            const auto font = rackFont (t.length() < 8 ? 7.6f : 6.6f, 0.06f);
            // The text is drawn twice: a faint copy, slightly lower, as the glow, then the sharp
            // one over it. The pale band that follows goes on last because it stands for the
            // reflection on the glass in front of the text.
            text (g, t, R (mb.getX() - 0.6f, mb.getY() + 0.4f, mb.getWidth() + 1.2f, mb.getHeight()), accent.withAlpha (0.18f), font);
            text (g, t, mb, accent.withAlpha (0.95f), font);
            g.setColour (white (0.06f));
            g.fillRect (mb.getX() + 1.0f, mb.getY() + 1.0f, mb.getWidth() - 2.0f, 0.42f * mb.getHeight());
        }
        for (const auto& e : m.knobEntries)
            knobLegend (e);
        for (const auto& e : m.switchEntries)
        {
            const auto b = e.sw->getBounds().toFloat();
            // The margins take in both labels: each is 7 px high with a 1 px gap, so they end 8 px
            // from the switch, within the 9 px allowed above and below.
            if (! meets ({ b.getX() - 16.0f, b.getY() - 9.0f, b.getWidth() + 32.0f, b.getHeight() + 18.0f }))
                continue;
            const auto font = legend::switchFont();
            text (g, e.upperLabel, legend::upperLabelBox (b), m.inkColour, font);
            text (g, e.lowerLabel, legend::lowerLabelBox (b), m.inkColour, font);
        }
        if (meets ({ 0, 266, w, 22 }))
        {
            text (g, "IN", R (22, 273, 14, 10), m.labelColour, rackFont (5.6f, 0.1f), juce::Justification::centredLeft);
            text (g, "EDIT", R (w - 40.0f, 272, 28, 12), juce::Colour (0xffecececu), rackFont (5.6f, 0.14f));
            if (m.twoUnit)
                text (g, "TAVI  500", R (0, 274, w, 8), m.labelColour.withAlpha ((juce::uint8) 0x8c), rackFont (4.8f, 0.3f));
        }
    }

    // --- Value layer -------------------------------------------------------------------------

    void segment (R cell, bool lit)
    {
        // Taking 1 px off each side leaves a 2 px gap between neighbouring segments, through which
        // the dark well shows.
        const auto r = cell.reduced (1.0f);
        if (lit)
        {
            const auto bottom = juce::Colour::fromFloatRGBA (accent.getFloatRed() * 25.0f / 28.0f, accent.getFloatGreen() * 25.0f / 28.0f,
                                                             accent.getFloatBlue() * 25.0f / 28.0f, 1.0f);
            g.setGradientFill (verticalIn (r, accent, bottom));
        }
        else
            g.setColour (juce::Colour (0xff1e1e1eu));
        g.fillRoundedRectangle (r, 1.0f);
    }

    void needle (R r, float p)
    {
        const NeedleMeter nm (r, 2.0f, 0.62f);
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (nm.window.getSmallestIntegerContainer());
        // The angle is limited to the printed scale, so a value that overshoots 0..1 leaves the
        // needle at the end of its swing.
        const float a = nm.angleOf (juce::jlimit (0.0f, 1.0f, p));
        // The needle brightens as it moves away from rest: 0.55 at position 1, 0.75 at 5 dB
        // (position 0.55) and 1 at 20 dB.
        const float f = (1.0f - p) * 0.45f + 0.55f;
        const auto line = nm.ray (a, 0.45f * nm.length, 0.98f * nm.length);
        // The glow is stacked from the widest stroke, 7.3 px, to the narrowest, 2.5 px. The wide
        // ones are the faintest, so the light gathers around the thin line drawn after them.
        for (int k = 4; k >= 1; --k)
        {
            g.setColour (accent.withAlpha ((1.0f - 0.15f * (float) k) * 0.08f * f));
            g.drawLine (line, 1.6f * (float) k + 0.9f);
        }
        g.setColour (accent.withAlpha (0.25f * f + 0.75f));
        g.drawLine (line, 1.0f);
        const auto& I = nm.window;
        g.setGradientFill (juce::ColourGradient (white (0.1f), 0, I.getY(), white (0.0f), 0, I.getCentreY(), false));
        g.fillRect (I.getX(), I.getY(), I.getWidth(), 0.45f * I.getHeight());
    }

    void backlitNeedle (R r)
    {
        const NeedleMeter nm (r, 2.5f, 0.55f);
        const float glow = juce::jlimit (0.0f, 1.0f, m.lampGlow);
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (nm.window.getSmallestIntegerContainer());
        // Unlike `needle()`, the line keeps its brightness over the swing; the halo around it
        // follows the lamp's light instead, its factor rising from 0.05 when dark to 0.12 at full
        // light.
        const auto line = nm.ray (nm.angleOf (juce::jlimit (0.0f, 1.0f, m.needle)), 0.48f * nm.length, 0.97f * nm.length);
        for (int k = 3; k >= 1; --k)
        {
            g.setColour (white ((1.0f - 0.2f * (float) k) * (0.07f * glow + 0.05f)));
            g.drawLine (line, 1.5f * (float) k + 0.9f);
        }
        g.setColour (white (0.95f));
        g.drawLine (line, 0.95f);
        const auto& I = nm.window;
        g.setGradientFill (juce::ColourGradient (white (0.22f), 0, I.getY(), white (0.0f), 0, I.getCentreY(), false));
        g.fillRect (I.getX(), I.getY(), I.getWidth(), 0.48f * I.getHeight());
    }

    void rmsLamp (float x, float y, bool lit, juce::Colour litColour)
    {
        const R disc (x, y, 8, 8);
        if (lit)
            g.setColour (litColour);
        else
        {
            // The unlit lens is a grey gradient derived from one base: 0x2c is 44, the lighter
            // tone 255 - 211 * 0.625 = 123 and the darker one 44 * 2 / 3 = 29. The small highlight
            // below is drawn in both states.
            const juce::Colour base (0xff2c2c2cu);
            const auto lighter = juce::Colour ((juce::uint8) (255 - (255 - base.getRed()) * 0.625f), (juce::uint8) (255 - (255 - base.getGreen()) * 0.625f),
                                               (juce::uint8) (255 - (255 - base.getBlue()) * 0.625f));
            const auto darker = juce::Colour ((juce::uint8) (base.getRed() * 2 / 3), (juce::uint8) (base.getGreen() * 2 / 3), (juce::uint8) (base.getBlue() * 2 / 3));
            g.setGradientFill (juce::ColourGradient (lighter, x + 4.0f, y + 2.0f, darker, x + 4.0f, y + 8.0f, true));
        }
        g.fillEllipse (disc);
        g.setColour (white (0.45f));
        g.fillEllipse (x + 1.8f, y + 1.4f, 2.4f, 1.6f);
    }

    void valueLayer()
    {
        const int kind = m.kind;
        // A module that is switched out shows no reduction: bars, band columns, the two small
        // lamps and the signal lamp are drawn as at rest, whatever readings are still held. The
        // needles are drawn at `needle` and `needle2` as they stand and do not consult this flag.
        const bool in = m.paramValue ("on") > 0.5f;
        const auto& db = m.displayBounds;
        const auto thresholds = ledThresholds (kind);
        if (thresholds.count > 0 && meets (db))
        {
            const float v = in ? m.gr : 0.0f, n = (float) thresholds.count, cell = db.getWidth() / n;
            for (int i = 0; i < thresholds.count; ++i)
                segment ({ db.getX() + (float) i * cell, db.getY(), cell, db.getHeight() }, thresholds.db[i] <= v);
        }
        if (kind == ModuleKind::multiband && meets (db))
            for (int i = 0; i < 4; ++i)
            {
                const float v = in ? m.bandGr[(size_t) i] : 0.0f, cell = db.getHeight() / 8.0f;
                // Segment 0 sits at the bottom and the column fills upwards: with a height of 80
                // px a cell is 10 px, so j = 0 starts 70 px below the top and j = 7 at the top
                // itself.
                for (int j = 0; j < 8; ++j)
                    segment ({ 38.67f * (float) i + 18.0f, db.getY() + db.getHeight() - (float) (j + 1) * cell, 8.0f, cell }, bandThresholds[j] <= v);
            }
        if (isNeedleKind (kind))
        {
            if (kind == ModuleKind::variMuCompressor && in && meets (db))
            {
                // A glow behind the needle, hence drawn before it. Its opacity rises from 0.04
                // without reduction to 0.12 at 10 dB and stays there beyond; 5 dB gives 0.08.
                g.setColour (accent.withAlpha (juce::jlimit (0.0f, 1.0f, m.gr / 10.0f) * 0.08f + 0.04f));
                g.fillRoundedRectangle (db.reduced (2.0f), 2.0f);
            }
            if (meets (db)) needle (db, m.needle);
            if (kind == ModuleKind::dualComp && meets (m.display2Bounds)) needle (m.display2Bounds, m.needle2);
        }
        if (kind == ModuleKind::rms160Compressor)
        {
            if (meets (db)) backlitNeedle (db);
            const float y = m.lampBounds.getCentreY() - 4.0f;
            // The two lamps divide at 0.05 dB of reduction, so they cannot both be lit. The left
            // one also needs an input above -70 dB, which leaves both dark in silence without
            // reduction.
            rmsLamp (m.lampBounds.getX() + 4.0f, y, in && m.gr <= 0.05f && m.inLevel > -70.0f, juce::Colour (0xffcfcfcfu));
            rmsLamp (m.lampBounds.getRight() - 12.0f, y, in && m.gr > 0.05f, juce::Colours::white);
        }
        if (isLampKind (kind) && meets (db))
        {
            const float h = in ? m.heat : 0.0f;
            const auto centre = juce::Colour (0xff2a2a2au).interpolatedWith (accent, h);
            const auto edgeAccent = juce::Colour::fromFloatRGBA (accent.getFloatRed() * 0.625f, accent.getFloatGreen() * 0.625f,
                                                                 accent.getFloatBlue() * 0.625f, 1.0f);
            const auto edge = juce::Colour (0xff0a0a0au).interpolatedWith (edgeAccent, h);
            g.setGradientFill (juce::ColourGradient (centre, db.getCentreX(), db.getCentreY() - 3.0f, edge, db.getRight(), db.getBottom(), true));
            g.fillEllipse (db);
            if (h > 0.02f)
                for (int k = 4; k >= 1; --k)
                {
                    // The halo grows with the heat as well as getting brighter: at 0.5 its
                    // outermost ring lies 3 * 4 * 0.5 = 6 px outside the lamp, at full heat 12 px.
                    // A repaint for a change of heat has to cover that margin, or parts of an old
                    // halo stay on screen.
                    g.setColour (accent.withAlpha ((1.0f - 0.15f * (float) k) * 0.09f * h));
                    g.fillEllipse (grown (db, 3.0f * (float) k * h));
                }
            g.setColour (white (0.22f));
            g.fillEllipse (db.getX() + 0.22f * db.getWidth(), db.getY() + 0.14f * db.getHeight(), 0.32f * db.getWidth(), 0.22f * db.getHeight());
        }
    }

    // --- Over the children -------------------------------------------------------------------

    void bubbles()
    {
        for (const auto& e : m.knobEntries)
        {
            auto* knob = e.knob;
            // A held knob keeps its bubble while it is being turned, even after the pointer has
            // left it.
            if (! (knob->isHeld() || knob->isMouseOverOrDragging()))
                continue;
            juce::String t;
            // The text comes from the knob's own position, converted to the parameter's value, and
            // the substring enforces the limit of 32 characters whatever the parameter returns. A
            // knob without a parameter gets an empty bubble.
            if (knob->parameter != nullptr)
                t = knob->parameter->getText (knob->parameterValueFor (knob->getValue()), 32).substring (0, 32);
            const auto font = rackFont (8.0f, 0.02f);
            const float d = (float) font.getStringWidthFloat (t) + 10.0f;
            // Centred under the knob but held 1 px inside the faceplate: on an 80 px module a 40
            // px bubble for a knob at x = 15 would start at -5 and is moved to 1. For a bubble
            // wider than the faceplate the inner maximum keeps the upper limit from falling below
            // the lower one, which `jlimit` requires.
            const float x = juce::jlimit (1.0f, juce::jmax (w - d - 1.0f, 1.0f), e.x - d * 0.5f);
            const float y = e.y + e.diameter * 0.5f + 2.0f;
            g.setColour (juce::Colour (0xf4080808u));
            g.fillRoundedRectangle (x, y, d, 12.0f, 2.0f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x40));
            g.drawRoundedRectangle (x + 0.3f, y + 0.3f, d - 0.6f, 11.4f, 2.0f, 0.6f);
            text (g, t, R (x, y, d, 12.0f), juce::Colour (0xfff4f4f4u), font);
        }
    }
};

// The order matters: the cached background covers the repainted area first, legends and live
// values go over it, and the IN lamp and the EDIT highlight come last. The knobs and switches are
// child components and are painted after this returns.
void RackModule::paint (juce::Graphics& g)
{
    const float w = (float) width();
    const float s = juce::jlimit (0.5f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    if (! background.image.isValid() || std::abs (s - background.scale) > 0.01f)
    {
        background.scale = s;
        // Sides are rounded to whole pixels and held to at least 1, as the image needs a real
        // size. It starts out transparent, which leaves the corners outside the rounded panel
        // see-through.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (w * s)), juce::jmax (1, juce::roundToInt (300.0f * s)), true);
        {
            // The inner block ends the drawing context before the image is stored in `background`,
            // so the picture is finished when it is first used.
            juce::Graphics ig (image);
            ig.addTransform (juce::AffineTransform::scale (s));
            RackModulePainter { *this, ig, w, { 0, 0, w, 300 } }.staticLayer();
        }
        background.image = image;
    }
    {
        // Only the part under the repainted area: a frame's small repaints then copy a few
        // rows of the cached picture instead of clipping the whole of it.
        const auto& image = background.image;
        // Taken from the image's real size, because rounding shifts the ratio: 80 px at scale 1.33
        // gives 106 pixels and so 1.325. Using `s` here would leave the picture slightly too small
        // or too large.
        const float sx = (float) image.getWidth() / w, sy = (float) image.getHeight() / 300.0f;
        const auto area = g.getClipBounds().getIntersection ({ 0, 0, width(), height });
        // Rounded outwards so that the partly covered pixels at the border are copied too, then
        // limited to the image, which the rounding could otherwise exceed.
        const auto source = juce::Rectangle<float> ((float) area.getX() * sx, (float) area.getY() * sy,
                                                    (float) area.getWidth() * sx, (float) area.getHeight() * sy)
                                .getSmallestIntegerContainer().getIntersection (image.getBounds());
        // The clipped image starts at (0, 0) again, so it is moved back to its place in the full
        // picture before being scaled down to faceplate pixels.
        if (! source.isEmpty())
            g.drawImageTransformed (image.getClippedImage (source),
                                    juce::AffineTransform::translation ((float) source.getX(), (float) source.getY())
                                        .scaled (1.0f / sx, 1.0f / sy));
    }

    RackModulePainter painter { *this, g, w, g.getClipBounds().toFloat() };
    painter.legendLayer();
    painter.valueLayer();

    g.setColour (paramValue ("on") > 0.5f ? painter.accent : juce::Colour (0xff1e1e1eu));
    g.fillEllipse (12.0f, 274.0f, 8.0f, 8.0f);
    if (hoverEdit)
    {
        g.setColour (white (0.18f));
        g.fillRoundedRectangle (w - 40.0f, 272.0f, 28.0f, 12.0f, 2.0f);
    }
}

void RackModule::paintOverChildren (juce::Graphics& g)
{
    const float w = (float) width();
    if (kind == ModuleKind::tp610)
    {
        // Shades the left half while the readout says 610-B and the right half while it says
        // 610-A. It is done here, over the children, so that the knobs and switches in that half
        // darken too, and ahead of the preview exit, so that a preview shows it as well.
        g.setColour (black (0.45f));
        g.fillRect (paramValue ("z_model") > 0.5f ? R (0, 128, 80, 138) : R (80, 128, 80, 138));
    }
    if (preview)
        return;
    RackModulePainter { *this, g, w, g.getClipBounds().toFloat() }.bubbles();
    // Drawn after the bubbles and so on top of them. The 14 px disc lies 2 px inside the 18 px
    // square of `removeArea()`, so the button reacts slightly beyond its visible edge.
    if (mouseOver)
    {
        g.setColour (black (hoverRemove ? 0.85f : 0.6f));
        g.fillEllipse (w / 2.0f - 7.0f, 2.0f, 14.0f, 14.0f);
        g.setColour (white (hoverRemove ? 1.0f : 0.7f));
        g.drawLine (w / 2.0f - 3.0f, 6.0f, w / 2.0f + 3.0f, 12.0f, 1.2f);
        g.drawLine (w / 2.0f - 3.0f, 12.0f, w / 2.0f + 3.0f, 6.0f, 1.2f);
    }
}

void RackModule::applyFetRatioLabels()
{
    static const char* const labels[3][5] { { "4", "8", "12", "20", "4+20" }, { "2", "4", "8", "20", "2+20" },
                                            { "4", "8", "12", "20", "ALL" } };
    // Models 0 and 1 share the first row, 2 has its own, and 3 to 5 use the last; the initial -1
    // counts as 0. `lastModel` must be set before the call, and the caller has to ask for the
    // repaint, as just the stored labels change here.
    const int model = juce::jlimit (0, 5, lastModel);
    const auto& row = labels[model <= 1 ? 0 : model == 2 ? 1 : 2];
    // The null test matters: a knob without a parameter also holds null, so when the lookup fails
    // a bare comparison would match such knobs and relabel them.
    auto* ratio = findParam ("f_ratio");
    for (auto& e : knobEntries)
        if (ratio != nullptr && e.knob->parameter == ratio)
            e.scaleLabels = juce::StringArray (row, 5);
}

void RackModule::applyTubeLimiterLabels()
{
    auto* pos = findParam ("u_pos");
    for (auto& e : knobEntries)
        if (pos != nullptr && e.knob->parameter == pos)
        {
            // Model 1 is the one that `modelText` calls 176; other values, including the initial
            // -1, take the GAIN labelling. Both lists have four entries, which keeps the number of
            // ticks, and on a knob without a parameter their spacing, the same for both models.
            if (lastModel == 1)
            {
                e.label = "RATIO";
                e.scaleLabels = juce::StringArray ("2", "4", "8", "12");
            }
            else
            {
                e.label = "GAIN";
                e.scaleLabels = juce::StringArray ("LOW", "HI", "", "");
            }
        }
}
