// The right-click ring: opening and closing, its animation, which element a point
// hovers, what a click chooses, and its drawing.

#include "editor/eq_display/RightClickRing.h"

#include "dsp/eq/BandTypes.h"
#include "editor/eq_display/BandShapeDrawing.h"
#include "editor/eq_display/DisplayInput.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/DisplayShared.h"
#include "editor/eq_display/FrameUpdate.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Distance from the ring's centre to each item's. At 36 degrees apart, neighbours stand 2 *
    // 106 * sin 18 = 65.5 px from each other, just more than the 64 px box drawn for each.
    constexpr float itemRadius = 106.0f;
    // Larger than the 20 px circle drawn at the centre. The buttons reach in to 42 - 17 = 25 px,
    // so they overlap this by 1 px and ringHover tests them first.
    constexpr float cancelRadius = 26.0f;
    constexpr float buttonOffset = 42.0f, buttonHitRadius = 17.0f;

    constexpr int itemShapes[10] = { BandShape::bell, BandShape::highShelf, BandShape::highCut, BandShape::tiltShelf,
                                     BandShape::bandPass, BandShape::customFilter, BandShape::notch, BandShape::flatTilt,
                                     BandShape::lowCut, BandShape::lowShelf };
    constexpr const char* itemLabels[10] = { "BELL", "HIGH SHELF", "HIGH CUT", "TILT", "BAND PASS",
                                             "CUSTOM", "NOTCH", "FLAT TILT", "LOW CUT", "LOW SHELF" };
    constexpr const char* channelNames[5] = { "STEREO", "LEFT", "RIGHT", "MID", "SIDE" };
    // Turns a chip's position in the row into the place handed to onRingChannelChosen; it must
    // stay in step with channelNames.
    constexpr int channelPlaces[5] = { BandPlace::stereo, BandPlace::left, BandPlace::right, BandPlace::mid, BandPlace::side };
    // Phases have no such table: a chip's position is itself the phase value passed on and read
    // back from the model.
    constexpr const char* phaseNames[4] = { "GLOBAL", "ZERO LAT", "NATURAL", "LINEAR" };

    // Groups of the ring's hover fades (RightClickRing::ringGroups).
    constexpr int groupItems = 0, groupButtons = 1, groupPills = 2, groupChannels = 3, groupPhases = 4;

    constexpr juce::uint32 ringBackdrop = paletteShadow, glow = paletteAccent, brightText = paletteText,
                           dimText = paletteTextDim, darkFill = 0xff141414u, lightFill = 0xffdcdcdcu;

    juce::Colour withAlpha (juce::uint32 argb, float alpha) { return paletteWithAlpha (argb, alpha); }

    juce::Rectangle<float> channelChip (juce::Point<float> c, int k)
    {
        return { c.x - 148.0f + 60.0f * (float) k, c.y + 140.0f, 56.0f, 24.0f };
    }

    juce::Rectangle<float> phaseChip (juce::Point<float> c, int k)
    {
        return { c.x - 134.0f + 68.0f * (float) k, c.y + 168.0f, 64.0f, 24.0f };
    }

    /** A chip answers above and below its face, not in the gaps beside it: a press
        between two chips is a near miss that leaves the ring open. */
    juce::Rectangle<float> chipPressArea (juce::Rectangle<float> chip)
    {
        return { chip.getX(), chip.getY() - 6.0f, chip.getWidth(), 36.0f };
    }

    // An open channel row reaches 170 px below the centre and the PHASE pill's area starts at 165.
    // ringHover tests open rows before pills, so the row wins the shared strip.
    juce::Rectangle<float> channelRowArea (juce::Point<float> c) { return { c.x - 150.0f, c.y + 134.0f, 300.0f, 36.0f }; }
    juce::Rectangle<float> phaseRowArea (juce::Point<float> c) { return { c.x - 136.0f, c.y + 162.0f, 272.0f, 36.0f }; }
    juce::Rectangle<float> channelPillArea (juce::Point<float> c) { return { c.x - 68.0f, c.y + 137.0f, 136.0f, 30.0f }; }
    juce::Rectangle<float> phasePillArea (juce::Point<float> c) { return { c.x - 68.0f, c.y + 165.0f, 136.0f, 30.0f }; }

    /** Rounded layers that soften the edge of a hovered element. */
    void drawShadowLayers (juce::Graphics& g, juce::Rectangle<float> box, float corner, float strength)
    {
        // Largest layer first, and fainter the larger it is: n = 6 grows 14.4 px at 1/49 of the
        // strength, n = 1 grows 2.4 px at 36/49. The layers overlap, so the shade builds up
        // towards the box.
        for (int n = 6; n >= 1; --n)
        {
            const float grow = 2.4f * (float) n;
            const float k = 1.0f - (float) n / 7.0f;
            g.setColour (withAlpha (glow, strength * k * k));
            g.fillRoundedRectangle (box.expanded (grow), corner + grow);
        }
    }

    void drawCentredText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                          const juce::Font& font, juce::Colour colour)
    {
        g.setColour (colour);
        g.setFont (font);
        g.drawFittedText (text, area.toNearestInt(), juce::Justification::centred, 1, 0.7f);
    }
}

RightClickRing::RightClickRing (const DisplayModel& modelIn, DisplayInput& inputIn, const FrameUpdate& frameIn,
                                DisplayShared& sharedIn)
    : model (modelIn),
      input (inputIn),
      frame (frameIn),
      shared (sharedIn)
{
}

// Scale of a hovered element: it rises to 1.1 with the fade, plus a wobble that dies out. At full
// fade, 0.065 s in, it is 1.1 + 0.09 * 0.63 = 1.157.
float RightClickRing::ringPulse (float amount, float seconds) noexcept
{
    if (amount <= 0.01f)
        return 1.0f;
    return 1.0f + 0.1f * amount + 0.09f * amount * std::exp (-7.0f * seconds) * std::sin (24.0f * seconds);
}

// --- Opening and closing -------------------------------------------------------------------

void RightClickRing::openRing()
{
    // ringBand must be set before the call. A held ring opens 260 ms after its press, so the band
    // may have gone by then; disarming here stops animate from trying again on every tick.
    if (ringBand < 0 || ringBand >= DisplayModel::numBands || ! model.isUsed (ringBand))
    {
        ringArmed = false;
        return;
    }
    ringArmed = false;
    ringOpen = true;
    ringSticky = false;
    ringHoverType = ringHoverButton = ringHoverChannel = ringHoverPhase = ringHoverLabel = -1;
    ringChannelRowOpen = ringPhaseRowOpen = false;
    // Fades left over from an earlier opening would light elements that are no longer hovered.
    // lastHovered goes to -1 so that the first hover counts as a change and gets its own start
    // time.
    for (auto& group : ringGroups)
    {
        group.fade.fill (0.0f);
        group.rowFade = 0.0f;
        group.lastHovered = -1;
    }

    // The ring and its rows stay inside the plot.
    const auto node = model.nodeAnchor (ringBand);
    const float w = (float) model.getWidth(), h = (float) model.getHeight();
    // The upper y limit is 198 px above the display's bottom, the reach of the phase row's press
    // area: in a 600 px high display a node at y 500 puts the centre at 402. The inner max keeps
    // each range from turning inside out in a small display, where the lower limit then wins.
    ringCentre = { juce::jlimit (166.0f, std::max (PlotArea::right (w) - 156.0f, 166.0f), node.x),
                   juce::jlimit (126.0f, std::max (h - 126.0f - 72.0f, 126.0f), node.y) };

    if (shared.onRingOpened)
        shared.onRingOpened();
    shared.needsRepaint = true;
}

void RightClickRing::openSticky()
{
    openRing();
    // Without a button held the ring has no release to choose on: it waits for a press.
    ringSticky = ringOpen;
}

// Leaves ringBand and the fades alone: ringClick still needs the band after closing, and animate
// fades the drawing out from where it stands.
void RightClickRing::closeRing() noexcept
{
    ringHoverType = ringHoverButton = ringHoverChannel = ringHoverPhase = ringHoverLabel = -1;
    ringArmed = ringOpen = ringSticky = false;
    ringChannelRowOpen = ringPhaseRowOpen = false;
    shared.needsRepaint = true;
}

// Moves the fades one step towards their targets and returns whether the picture may have changed.
// step is in the unit of the time constants below, while nowMs is in milliseconds on the same
// clock as ringPressTime.
bool RightClickRing::animate (float step, double nowMs)
{
    auto ease = [step] (float& value, float target, float tau, float snap)
    {
        const float before = value;
        // The exponential makes the result independent of how time is cut up: apart from the snap,
        // two steps of 8 ms land where one of 16 ms does. With tau 0.06 a 16 ms step covers 23
        // percent of the way.
        value += (target - value) * (1.0f - std::exp (-step / tau));
        // Without the snap a fade would creep towards 0, and drawRing, which stops at 0, would go
        // on painting a closed ring.
        if (std::abs (target - value) < snap)
            value = target;
        return value != before;
    };

    bool changed = false;
    // A held ring opens once the button has been down for 260 ms.
    if (ringArmed && ! ringOpen && nowMs - ringPressTime >= 260.0)
    {
        openRing();
        changed = true;
    }
    changed |= ringOpen ? ease (ringFade, 1.0f, 0.06f, 0.01f) : ease (ringFade, 0.0f, 0.035f, 0.01f);
    if (ringOpen || ringFade > 0.0f)
    {
        const std::int32_t hovered[5] = { ringHoverType, ringHoverButton, ringHoverLabel, ringHoverChannel, ringHoverPhase };
        const int sizes[5] = { 10, 2, 2, 5, 4 };
        for (int gIndex = 0; gIndex < 5; ++gIndex)
        {
            auto& group = ringGroups[(size_t) gIndex];
            // The start time is taken when the hover changes, not on each tick. Moving from item 2
            // to item 5 stamps 5 and leaves 2's time alone, so 2's wobble runs on smoothly while
            // it fades.
            if (hovered[gIndex] != group.lastHovered)
            {
                if (hovered[gIndex] >= 0 && hovered[gIndex] < sizes[gIndex])
                    group.hoverSince[(size_t) hovered[gIndex]] = nowMs;
                group.lastHovered = hovered[gIndex];
            }
            const bool rowOpen = gIndex == groupChannels ? ringChannelRowOpen : gIndex == groupPhases ? ringPhaseRowOpen : true;
            if (gIndex >= groupChannels)
                changed |= ease (group.rowFade, rowOpen && ringOpen ? 1.0f : 0.0f, 0.05f, 0.01f);
            for (int e = 0; e < sizes[gIndex]; ++e)
            {
                const bool on = ringOpen && rowOpen && hovered[gIndex] == e;
                changed |= ease (group.fade[(size_t) e], on ? 1.0f : 0.0f, 0.05f, 0.01f);
            }
        }
        // The wobble and the icon's sway run on time alone, so an open ring needs repainting even
        // when all fades have settled.
        if (ringOpen)
            changed = true;
    }
    return changed;
}

// --- Hover and choosing ------------------------------------------------------------------------

void RightClickRing::ringHover (juce::Point<float> p)
{
    // Everything is cleared first and each path below sets at most one index, which lets ringClick
    // read them as a single choice. Order matters: the item sectors have no outer limit, so a
    // point outside the centre circle that no earlier test claims lands on an item, however far
    // away it is.
    ringHoverType = ringHoverButton = ringHoverChannel = ringHoverPhase = ringHoverLabel = -1;
    const auto c = ringCentre;

    if (ringChannelRowOpen)
    {
        for (int k = 0; k < 5; ++k)
            if (chipPressArea (channelChip (c, k)).contains (p))
            {
                ringHoverChannel = k;
                return;
            }
        if (channelRowArea (c).contains (p))
            return;
    }
    if (ringPhaseRowOpen)
    {
        for (int k = 0; k < 4; ++k)
            if (chipPressArea (phaseChip (c, k)).contains (p))
            {
                ringHoverPhase = k;
                return;
            }
        if (phaseRowArea (c).contains (p))
            return;
    }
    // A pill answers while its own row is closed. The two pills' areas share the strip from 165 to
    // 167 px below the centre, where CHANNEL wins by coming first.
    if (! ringChannelRowOpen && channelPillArea (c).contains (p))
    {
        ringHoverLabel = 0;
        return;
    }
    if (! ringPhaseRowOpen && phasePillArea (c).contains (p))
    {
        ringHoverLabel = 1;
        return;
    }
    if (p.getDistanceFrom ({ c.x - buttonOffset, c.y }) <= buttonHitRadius)
    {
        ringHoverButton = 0;
        return;
    }
    if (p.getDistanceFrom ({ c.x + buttonOffset, c.y }) <= buttonHitRadius)
    {
        ringHoverButton = 1;
        return;
    }
    if (p.getDistanceFrom (c) <= cancelRadius)
        return;

    // Each item owns the 36 degrees centred on its direction, clockwise from the top.
    // The angle is taken to a thousandth of a degree so that a pointer placed exactly on
    // a boundary falls on the boundary's clockwise side.
    double angle = std::atan2 ((double) (p.y - c.y), (double) (p.x - c.x)) * 180.0 / juce::MathConstants<double>::pi;
    // atan2 gives -90 straight up, because y grows downwards. Adding 90 puts the top at 0, 18
    // moves the sector edges onto multiples of 36, and 360 keeps fmod's input positive. Straight
    // right gives 0 + 468, folded to 108, and 108 / 36 = 3, so the edge between items 2 and 3 goes
    // to 3, TILT.
    angle = std::fmod (angle + 90.0 + 360.0 + 18.0, 360.0);
    angle = std::round (angle * 1000.0) / 1000.0;
    // Rounding can lift 359.9996 to 360, which would give index 10; the clamp returns it to item
    // 9, where it belongs.
    ringHoverType = std::clamp ((int) std::floor (angle / 36.0), 0, 9);
}

// Resolves a click in three stages: a pill opens its row, a near miss changes nothing, and
// anything else closes the ring and reports the choice, if there is one. The hover is worked out
// afresh for this point, so an earlier pointer position has no say.
void RightClickRing::ringClick (juce::Point<float> p)
{
    ringHover (p);

    if (ringHoverLabel >= 0)
    {
        // A pill opens its row and keeps the ring (a held ring becomes sticky).
        ringSticky = true;
        ringChannelRowOpen = ringHoverLabel == 0;
        ringPhaseRowOpen = ringHoverLabel == 1;
        ringArmed = false;
        // The chips now lie where the pill was, so the hover is taken again: a click on the middle
        // of CHANNEL leaves chip 2, RIGHT, hovered but not chosen.
        ringHover (p);
        shared.needsRepaint = true;
        return;
    }

    // A press in an open row between its chips is a near miss, not a cancel: the ring
    // stays as it is.
    if (ringHoverChannel < 0 && ringHoverPhase < 0
        && ((ringChannelRowOpen && channelRowArea (ringCentre).contains (p))
            || (ringPhaseRowOpen && phaseRowArea (ringCentre).contains (p))))
    {
        shared.needsRepaint = true;
        return;
    }

    // The choice is copied out first because closeRing sets the hover indexes back to -1. Closing
    // before the callbacks means they find the ring already shut.
    const int channel = ringChannelRowOpen ? ringHoverChannel : -1;
    const int phase = ringPhaseRowOpen ? ringHoverPhase : -1;
    const int button = ringHoverButton, item = ringHoverType;
    closeRing();

    const int band = ringBand;
    if (band < 0 || band >= DisplayModel::numBands || ! model.isUsed (band))
        return;

    // At most one of these is set; with none, as at the centre, the ring has closed and nothing
    // else happens.
    if (channel >= 0)
    {
        if (shared.onRingChannelChosen)
            shared.onRingChannelChosen (band, channelPlaces[channel]);
    }
    else if (phase >= 0)
    {
        if (shared.onRingPhaseChosen)
            shared.onRingPhaseChosen (band, phase);
    }
    else if (button == 0)
    {
        if (shared.onToggleBandOn)
            shared.onToggleBandOn (band);
    }
    else if (button == 1)
    {
        // DELETE takes the whole selection if the ring's band belongs to a selection of two or
        // more. With bands 1 and 2 picked and the ring on 3, band 3 alone goes.
        if (model.picked[(size_t) band] && model.countPickedBands() > 1)
            input.deletePickedBands();
        else
            input.deleteBand (band);
    }
    else if (item >= 0)
    {
        if (shared.onRingTypeChosen)
            shared.onRingTypeChosen (band, itemShapes[item]);
    }
}

// --- Drawing -------------------------------------------------------------------------------

void RightClickRing::drawRing (juce::Graphics& g) const
{
    // ringFade, not ringOpen, decides whether to draw, so a closed ring stays visible until its
    // fade reaches 0.
    if (ringFade <= 0.0f)
        return;

    const float o = ringFade, e = easeOutBack (o);
    const auto c = ringCentre;
    // The values read here pick names and band data for painting, so they are brought into range
    // first; presentPhase, for one, indexes phaseNames directly.
    const int band = std::clamp ((int) ringBand, 0, DisplayModel::numBands - 1);
    const int presentShape = model.effectiveBandType (band);
    const int presentPlace = std::clamp (model.place (band), 0, 4);
    const int presentPhase = std::clamp (model.bandPhase (band), 0, 3);
    const auto& items = ringGroups[(size_t) groupItems];

    // 1. Backdrop and the faint circle of the items.
    {
        const float radius = (0.2f * e + 0.8f) * 164.0f;
        juce::ColourGradient shade (withAlpha (ringBackdrop, 0.62f * o), c.x, c.y, withAlpha (ringBackdrop, 0.0f), c.x + radius, c.y, true);
        g.setGradientFill (shade);
        g.fillEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius);
        const float r = itemRadius * e;
        g.setColour (withAlpha (glow, 0.08f * o));
        g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, 1.0f);
    }

    // 2. The line to the hovered item.
    if (ringHoverType >= 0 && ringHoverType < 10)
    {
        const auto to = ringItemCentre (ringHoverType, e);
        g.setColour (withAlpha (glow, 0.3f * o * items.fade[(size_t) ringHoverType]));
        g.drawLine (c.x, c.y, to.x, to.y, 1.2f);
    }

    // 3. The centre.
    {
        g.setColour (withAlpha (ringBackdrop, 0.75f * o));
        g.fillEllipse (c.x - 20.0f, c.y - 20.0f, 40.0f, 40.0f);
        g.setColour (withAlpha (glow, (ringHoverType >= 0 ? 0.2f : 0.55f) * o));
        g.drawEllipse (c.x - 20.0f, c.y - 20.0f, 40.0f, 40.0f, 1.0f);
        const bool typing = ringHoverType >= 0 || ringHoverButton >= 0 || ringChannelRowOpen || ringPhaseRowOpen;
        drawCentredText (g, typing ? "TYPE" : "CANCEL", { c.x - 20.0f, c.y - 6.0f, 40.0f, 12.0f },
                         makeUiFont (6.8f, 0.12f, true), withAlpha (brightText, 0.9f * o));
    }

    drawRingShapes (g, o, e, presentShape);
    drawRingRows (g, o, e, presentPlace, presentPhase);
    drawRingButtons (g, o, band);
}

// Seconds since element k was hovered, on the clock of the last tick. A stamp later than that tick
// gives 0; a negative time would make the decaying exponentials grow instead.
float RightClickRing::ringSince (const RingGroup& group, int k) const
{
    return (float) std::max (0.0, (frame.lastTickMs - group.hoverSince[(size_t) k]) / 1000.0);
}

// Item k's centre, 36 degrees further clockwise for each step from the top. At e = 0 the items sit
// on the ring's centre and they fly outwards as it rises. Item 2 at e = 1 lies 100.8 px right and
// 32.8 px up.
juce::Point<float> RightClickRing::ringItemCentre (int k, float e) const
{
    const auto c = ringCentre;
    const float a = juce::degreesToRadians (36.0f * (float) k - 90.0f);
    return juce::Point<float> (c.x + itemRadius * e * std::cos (a), c.y + itemRadius * e * std::sin (a));
}

// Draws the items from their hover fades v, which blend each box from dark to light. Icon and
// label colours don't blend but switch at v = 0.5, so they keep their contrast with the box behind
// them.
void RightClickRing::drawRingShapes (juce::Graphics& g, float o, float e, int presentShape) const
{
    const auto& items = ringGroups[(size_t) groupItems];
    // 4. The ten shapes.
    for (int k = 0; k < 10; ++k)
    {
        const float v = items.fade[(size_t) k];
        const float t = ringSince (items, k);
        const float A = ringPulse (v, t) * (0.4f * e + 0.6f);
        const auto centre = ringItemCentre (k, e);
        const juce::Rectangle<float> box (centre.x - 32.0f * A, centre.y - 18.0f * A, 64.0f * A, 36.0f * A);
        const float corner = 8.0f * A;
        const bool present = itemShapes[k] == presentShape;

        if (v > 0.01f)
            drawShadowLayers (g, box, corner, 0.075f * v * o);
        g.setColour (juce::Colour (darkFill).withAlpha (0.88f * o).interpolatedWith (juce::Colour (lightFill).withAlpha (0.88f * o), v));
        g.fillRoundedRectangle (box, corner);
        if (v > 0.01f)
            drawSoftGlow (g, box, corner, 0.9f * v * o, 6.0f);
        g.setColour (withAlpha (glow, (present ? 0.55f : 0.16f) * o * (1.0f - v)));
        g.drawRoundedRectangle (box, corner, present ? 1.4f : 1.0f);

        float bob = 0.0f;
        // Negative values lift the icon. The first part is a run of hops up to 4 px high that die
        // out; the second grows into a steady sway of 0.9 px. Both are 0 at t = 0, so the hover
        // starts without a jump, and v takes the motion out again on leaving.
        if (v > 0.0f)
            bob = (std::exp (-4.0f * t) * (-4.0f * std::abs (std::sin (10.0f * t))) - (1.0f - std::exp (-3.0f * t)) * 0.9f * std::sin (4.2f * t)) * v * A;
        const float iconOpacity = (v <= 0.5f && ! present) ? 0.8f * o : o;
        const juce::Rectangle<float> icon (centre.x - 13.0f * A, box.getY() + 13.0f * A - 5.5f * A + bob, 26.0f * A, 11.0f * A);
        drawBandTypeIcon (g, itemShapes[k], icon, iconOpacity, juce::Colour (v > 0.5f ? darkFill : glow));

        const juce::Colour labelColour = v > 0.5f ? juce::Colour (darkFill).withAlpha (o)
                                                  : withAlpha (present ? brightText : dimText, o);
        drawCentredText (g, itemLabels[k], { box.getX() + 2.0f, box.getY() + 21.0f * A, box.getWidth() - 4.0f, 11.0f * A },
                         makeUiFont (std::min (A, 1.0f) * 7.0f, 0.1f, true), labelColour);
    }
}

// Draws both rows with one lambda, which fades a pill out by the same amount as its chips fade in:
// at a rowFade of 0.25 the pill keeps 0.75 of its opacity.
void RightClickRing::drawRingRows (juce::Graphics& g, float o, float e, int presentPlace, int presentPhase) const
{
    const auto c = ringCentre;
    const auto& pills = ringGroups[(size_t) groupPills];

    // 5. The CHANNEL and PHASE rows: a pill while closed, chips flying out while open.
    auto drawRow = [&] (int pillIndex, const RingGroup& chips, const char* title, const char* presentName,
                        float pillY, float chipY, int count, float chipWidth, float spacing, float firstX,
                        const char* const* names, int presentChip)
    {
        const float b = (1.0f - chips.rowFade) * o * juce::jlimit (0.0f, 1.0f, e);
        if (b > 0.01f)
        {
            const float w = pills.fade[(size_t) pillIndex];
            const float t = ringSince (pills, pillIndex);
            const float s = 1.0f + 0.06f * w + 0.07f * w * std::exp (-7.0f * t) * std::sin (24.0f * t);
            const juce::Rectangle<float> pill (c.x - 64.0f * s, pillY + 11.0f - 11.0f * s, 128.0f * s, 22.0f * s);
            if (w > 0.01f)
            {
                drawShadowLayers (g, pill, 11.0f, 0.06f * w * b);
                drawSoftGlow (g, pill, 11.0f, 0.8f * w * b, 6.0f);
            }
            g.setColour (juce::Colour (darkFill).withAlpha (0.88f * b));
            g.fillRoundedRectangle (pill, 11.0f);
            g.setColour (withAlpha (glow, (0.45f * w + 0.28f) * b));
            g.drawRoundedRectangle (pill, 11.0f, 1.0f);
            const auto font = makeUiFont (7.5f, 0.15f, true);
            g.setFont (font);
            g.setColour (withAlpha (dimText, b));
            g.drawText (title, pill.withTrimmedLeft (11.0f), juce::Justification::centredLeft, false);
            // The present name and a small down arrow against the right edge (drawn: the
            // interface font has no arrow glyph).
            g.setColour (withAlpha (brightText, b));
            const float arrowX = pill.getRight() - 11.0f - 5.0f, arrowY = pill.getCentreY();
            juce::Path arrow;
            arrow.addTriangle (arrowX, arrowY - 1.5f, arrowX + 5.0f, arrowY - 1.5f, arrowX + 2.5f, arrowY + 1.8f);
            g.fillPath (arrow);
            g.drawText (presentName, pill.withTrimmedRight (11.0f + 5.0f + 6.0f), juce::Justification::centredRight, false);
        }

        const float r = chips.rowFade;
        // Returns from the lambda alone, so the other row is still drawn.
        if (r <= 0.01f)
            return;
        const float q = r * o;
        for (int k = 0; k < count; ++k)
        {
            const float f = chips.fade[(size_t) k];
            const float t = ringSince (chips, k);
            const float P = ringPulse (f, t);
            const float ownCentre = firstX + spacing * (float) k + chipWidth / 2.0f;
            // Chips fly out from the ring's vertical axis. The first channel chip belongs 120 px
            // to the left, so at r = 0.5 it is drawn 60 px to the left. ringHover tests the final
            // places from the start.
            const float x = c.x + r * (ownCentre - c.x);
            const float cw = (0.3f * r + 0.7f) * chipWidth * P, ch = 24.0f * P;
            const juce::Rectangle<float> chip (x - cw / 2.0f, chipY - ch / 2.0f, cw, ch);
            const float corner = 7.0f * P;
            const bool present = k == presentChip;
            if (f > 0.01f)
            {
                drawShadowLayers (g, chip, corner, 0.075f * f * q);
                drawSoftGlow (g, chip, corner, 0.9f * f * q, 6.0f);
            }
            g.setColour (juce::Colour (darkFill).withAlpha (0.9f * q).interpolatedWith (juce::Colour (lightFill).withAlpha (q), f));
            g.fillRoundedRectangle (chip, corner);
            g.setColour (withAlpha (glow, (present ? 0.55f : 0.18f) * q * (1.0f - f)));
            g.drawRoundedRectangle (chip, corner, present ? 1.4f : 1.0f);
            const float bob = f > 0.0f ? (std::exp (-4.0f * t) * (-3.0f * std::abs (std::sin (10.0f * t))) - (1.0f - std::exp (-3.0f * t)) * 0.7f * std::sin (4.2f * t)) * f
                                       : 0.0f;
            const juce::Colour text = f > 0.5f ? juce::Colour (darkFill).withAlpha (q) : withAlpha (present ? brightText : dimText, q);
            drawCentredText (g, names[k], chip.translated (0.0f, bob), makeUiFont (std::min (P, 1.08f) * 7.5f, 0.12f, true), text);
        }
    };
    int presentChannel = 0;
    // The model holds a place, the row needs a position. A place that matches no chip leaves
    // STEREO marked.
    for (int k = 0; k < 5; ++k)
        if (channelPlaces[k] == presentPlace)
            presentChannel = k;
    // These numbers repeat channelChip's: 140 + 24 / 2 = 152 is the chips' middle, and start,
    // width and spacing are the same. Change both together or clicks will miss the drawn chips.
    // The phase row pairs with phaseChip in the same way.
    drawRow (0, ringGroups[(size_t) groupChannels], "CHANNEL", channelNames[presentChannel], c.y + 141.0f, c.y + 152.0f, 5,
             56.0f, 60.0f, c.x - 148.0f, channelNames, presentChannel);
    drawRow (1, ringGroups[(size_t) groupPhases], "PHASE", phaseNames[presentPhase], c.y + 169.0f, c.y + 180.0f, 4, 64.0f, 68.0f,
             c.x - 134.0f, phaseNames, presentPhase);
}

// Draws both buttons in one loop, k = 0 for on/off at the left and k = 1 for DELETE at the right.
// The 26 px discs are smaller than their 34 px press areas, which the pulse doesn't alter.
void RightClickRing::drawRingButtons (juce::Graphics& g, float o, int band) const
{
    const auto c = ringCentre;
    const auto& buttons = ringGroups[(size_t) groupButtons];
    // 6. The on/off and DELETE buttons.
    {
        const bool on = model.isOn (band);
        for (int k = 0; k < 2; ++k)
        {
            const float f = buttons.fade[(size_t) k];
            const float P = ringPulse (f, ringSince (buttons, k));
            const float x = c.x + (k == 0 ? -buttonOffset : buttonOffset), d = 26.0f * P;
            const bool hovered = ringHoverButton == k;
            g.setColour (juce::Colour (darkFill).withAlpha (0.88f * o).interpolatedWith (juce::Colour (lightFill).withAlpha (0.88f * o), f));
            g.fillEllipse (x - d / 2.0f, c.y - d / 2.0f, d, d);
            g.setColour (withAlpha (glow, (0.45f * f + 0.28f) * o));
            g.drawEllipse (x - d / 2.0f, c.y - d / 2.0f, d, d, 1.0f);

            const auto mark = juce::Colour (f > 0.5f ? darkFill : glow).withAlpha ((k == 0 && ! on && ! hovered ? 0.5f : 0.9f) * o);
            g.setColour (mark);
            if (k == 0)
            {
                juce::Path power;
                const float radius = 5.2f * P;
                // JUCE measures arc angles clockwise from the top, so 35 to 325 degrees leaves a
                // 70 degree gap there for the symbol's upright stroke.
                power.addCentredArc (x, c.y + 0.5f, radius, radius, 0.0f, juce::degreesToRadians (35.0f), juce::degreesToRadians (325.0f), true);
                g.strokePath (power, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
                g.drawLine (x, c.y - radius - 1.2f, x, c.y - 0.5f, 1.5f);
            }
            else
            {
                const float a = 4.2f * P;
                g.drawLine (x - a, c.y - a, x + a, c.y + a, 1.5f);
                g.drawLine (x - a, c.y + a, x + a, c.y - a, 1.5f);
            }

            // The label names the band's present state, not what a click will do.
            const juce::String label = k == 1 ? "DELETE" : on ? "ON" : "OFF";
            const float alpha = (k == 0 && ! on && ! hovered) ? 0.6f * o : o;
            drawCentredText (g, label, { x - 32.0f, c.y + 15.0f, 64.0f, 10.0f }, makeUiFont (6.5f, 0.15f, true),
                             withAlpha (hovered ? brightText : dimText, alpha));
        }
    }
}
