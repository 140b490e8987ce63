// The display's pointer rules: the press, drag, release, move and leave rules that
// choose one pointer activity at a time (the ring, a value text, a marker, a box, a node
// or a new band). Parameter changes are host gestures; a drag keeps its gestures open
// from press to release.

#include "editor/eq_display/DisplayInput.h"

#include "dsp/eq/BandTypes.h"
#include "editor/eq_display/BandValueEntry.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/FrameUpdate.h"
#include "editor/eq_display/HarmonicMarkers.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/NodeAnimation.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/RightClickRing.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Gives the parameter suffix for a readout cell kind. Press and release of a value drag both
    // go through it with the same stored kind, so the gesture is closed on the parameter it was
    // opened on.
    const char* valueSuffix (int kind) noexcept
    {
        return readoutParamSuffix (kind);
    }

    /** Readout cells and the panel answer presses a little beyond their drawn edges. */
    juce::Rectangle<float> pressArea (juce::Rectangle<float> r) noexcept
    {
        // The offsets are half the added size, so the area stays centred on the cell: a 40 by 12
        // cell at (100, 50) answers from (93, 46) over 54 by 20. valueTextAt uses the same margins
        // for the value cells. Change both together, or the slope text will answer at a different
        // distance from its neighbours.
        return { r.getX() - 7.0f, r.getY() - 4.0f, r.getWidth() + 14.0f, r.getHeight() + 8.0f };
    }
}

// --- Press ----------------------------------------------------------------------------------

void DisplayInput::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    const auto& mods = e.mods;
    const bool right = mods.isRightButtonDown();
    const bool shift = mods.isShiftDown(), ctrl = mods.isCommandDown(), alt = mods.isAltDown();

    // The checks from here down form a priority list: a rule that takes the press returns, so
    // moving one changes what wins where targets overlap. mouseDrag and mouseUp ask
    // ownPress.owns() before they act.
    lastPressClosedPopup = ! ownPress.begin();
    if (lastPressClosedPopup)
        return;   // the click closed a popup menu, and that is all it did
    if (shift)
        shiftUsedWithPointer = true;
    // mouseDrag tests this flag before the marker, ring, value and band drags, so a leftover from
    // an earlier press would create a band at the old position.
    emptyPressPending = false;

    // While the ring is sticky it takes the press wherever it lands; mouseUp ignores the matching
    // release.
    if (ring.ringSticky && ring.ringOpen)
    {
        ring.ringClick (pos);
        return;
    }

    // The press that ends typing commits the value and does nothing else, so it cannot also move
    // or create a band.
    if (entry.valueEntryBand >= 0)
    {
        entry.commitValueEntry (true);
        return;
    }

    // JUCE expects a component to be on screen when it takes keyboard focus, hence the check.
    if (display.component.isShowing())
        display.component.grabKeyboardFocus();

    // A press anywhere dismisses a standing prompt. Inside the box it also deletes, outside a left
    // press is used up by the dismissal, and a right press goes on to the rules below so it can
    // still reach a node.
    if (deletePromptStands())
    {
        const int promptBand = deletePrompt.band;
        const bool inside = deletePromptBox().contains (pos);
        deletePrompt.dismissed = true;
        deletePrompt.pointerOver = false;
        display.shared.needsRepaint = true;
        if (inside)
        {
            // The whole group goes only when the prompt's band is picked together with at least
            // one other. With bands 2 and 5 picked, a prompt on 2 deletes both, while a prompt on
            // band 3 deletes 3 alone.
            if (model.picked[(size_t) promptBand] && model.countPickedBands() > 1)
                deletePickedBands();
            else
                deleteBand (promptBand);
            return;
        }
        if (! right)
            return;
    }

    int band = nodeAt (pos);

    // The camera buttons, the camera turn, the node drag in the scene and the depth drag
    // belong to the 3D view (DisplayInput3D.cpp).
    if (press3D (pos, mods, band))
        return;

    if (shift && ! ctrl && ! alt && ! right)
    {
        if (band >= 0)
        {
            // The first Shift click after a plain selection takes the selected band into the
            // group: with 2 selected and nothing picked, Shift clicking 5 picks both 2 and 5. This
            // has to run before the toggle, which makes the pick count nonzero.
            if (model.countPickedBands() == 0 && model.selectedBand >= 0 && model.selectedBand != band && model.isUsed (model.selectedBand))
                model.picked[(size_t) model.selectedBand] = true;
            model.picked[(size_t) band] = ! model.picked[(size_t) band];
            // While picks exist, the selected band must be one of them. Shift clicking 2 again in
            // that group leaves 5 picked and clears the selection; the box release in mouseUp
            // keeps the same rule.
            if (model.selectedBand >= 0 && ! model.picked[(size_t) model.selectedBand] && model.countPickedBands() > 0)
                model.selectedBand = -1;
        }
        else
        {
            boxActive = true;
            boxStart = boxEnd = pos;
            // Keeps the picks as they were before the box starts changing them.
            pickedAtBoxStart = model.picked;
        }
        display.shared.needsRepaint = true;
        return;
    }

    if (band < 0)
    {
        // These are the conditions valueTextAt and readoutPanelContains apply, so the slope text
        // starts to answer at the same fade level as the rest of the readout.
        const bool readoutLive = model.readoutsOn && animation.readoutFade >= 0.3f && animation.readoutBand >= 0 && model.isUsed (animation.readoutBand);

        // valueTextAt skips cells beyond q, so the slope text needs its own test, and it is tried
        // for cut bands only.
        if (! right && readoutLive && isCutBandType (model.effectiveBandType (animation.readoutBand)))
        {
            juce::Rectangle<float> panel;
            std::array<ReadoutCell, 4> lines;
            const int n = model.buildBandReadout (animation.readoutBand, panel, lines);
            for (int i = 0; i < n; ++i)
            {
                const auto& cell = lines[(size_t) i];
                const juce::Rectangle<float> area { cell.x, cell.y, cell.width, cell.height };
                if (cell.kind == ReadoutKind::slope && pressArea (area).contains (pos))
                {
                    // The callback gets screen coordinates, with the cell widened by 8 px on the
                    // left and right.
                    if (display.shared.onSlopeMenu)
                        display.shared.onSlopeMenu (
                            animation.readoutBand,
                            display.component.localAreaToGlobal (area.expanded (8.0f, 0.0f)).toNearestInt());
                    return;
                }
            }
        }

        if (right)
            return;

        int textBand = -1;
        if (const int kind = valueTextAt (pos, textBand); kind >= 0)
        {
            valueDragKind = kind;
            valueDragBand = textBand;
            lastDragAt = pos;
            // The drag works on this running value, which starts from the band's current one. The
            // gesture opened next stays open until mouseUp closes it through the stored kind and
            // band, so both must stay unchanged during the drag.
            valueDragValue = model.bandValue (textBand, valueSuffix (kind));
            if (auto* param = model.findBandParameter (textBand, valueSuffix (kind)))
                param->beginChangeGesture();
            display.shared.needsRepaint = true;
            return;
        }

        // The marks, the panel and the empty area below are handled here for the flat view alone.
        if (model.is3DActive())
            return;

        std::int32_t markId = -1, harmonicSet = -1, harmonicNumber = 0;
        // Resonance marks come before harmonic markers, the same priority mouseMove uses, so the
        // press acts on what the hover showed.
        if (resonanceMarkAt (pos, markId))
        {
            display.shared.needsRepaint = true;
            if (findResonanceMark (markId) == nullptr)
                return;
            // Selects the band already within 1/24 octave of the mark, or creates a bell cut
            // there. The cut is the mark's depth held between 3 and 12 dB, so a depth of 15 gives
            // -12 and a depth of 2 gives -3. A negative result leaves nothing to drag.
            band = pressResonance (markId, pos);
            if (band < 0)
                return;
            // Starting from an empty record keeps the harmonic set and default gain of an earlier
            // press out of this drag. The start gain is read after the band exists, because the
            // drag measures from it.
            markerDrag = {};
            markerDrag.band = band;
            markerDrag.resonanceId = markId;
            markerDrag.active = true;
            markerDrag.pressAt = pos;
            markerDrag.startGain = model.gain (band);
            return;
        }
        if (harmonicMarkerAt (pos, harmonicSet, harmonicNumber))
        {
            bool created = false;
            band = display.harmonics().pressHarmonic (harmonicSet, harmonicNumber, pos, created);
            if (band < 0)
                return;
            markerDrag = {};
            markerDrag.band = band;
            markerDrag.harmonicSet = harmonicSet;
            // Lets mouseUp tell a band made by this press from one that was already there, whose
            // gain a plain click must leave alone.
            markerDrag.defaultGain = created;
            markerDrag.active = true;
            markerDrag.pressAt = pos;
            markerDrag.startGain = model.gain (band);
            return;
        }

        // Swallows presses between the panel's cells, which would otherwise deselect or create a
        // band behind the panel.
        if (readoutPanelContains (pos))
            return;

        if ((model.selectedBand >= 0 && model.isUsed (model.selectedBand)) || model.countPickedBands() > 0)
        {
            // The release deselects; moving 4 px creates the band instead.
            emptyPressPending = true;
            emptyPressAt = pos;
            return;
        }

        // With nothing selected or picked there is nothing to deselect, so the band is created at
        // once and the press continues below as a press on that band.
        band = addBandAt (pos);
        if (band < 0)
            return;
    }

    // Pressing a band outside the group dissolves the group. Pressing a picked band keeps it, so
    // that the group can be dragged together.
    if (! model.picked[(size_t) band])
    {
        const bool anyPicked = std::any_of (model.picked.begin(), model.picked.end(), [] (bool p) { return p; });
        model.picked.fill (false);
        boxActive = false;
        if (anyPicked)
            display.shared.needsRepaint = true;
    }

    // Arming does not open the ring yet. Moving more than 9 px opens it in mouseDrag; a release
    // before that goes to onBandRightClick instead.
    if (right)
    {
        selectBand (band);
        ring.ringArmed = true;
        ring.ringOpen = false;
        ring.ringBand = band;
        ring.ringPressAt = pos;
        ring.ringPressTime = inputNowMs();
        display.shared.needsRepaint = true;
        return;
    }

    beginBandDrag (band, pos);
}

// --- Drag -----------------------------------------------------------------------------------

void DisplayInput::mouseDrag (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    const bool fine = e.mods.isCommandDown();

    if (! ownPress.owns())
        return;
    if (drag3D (pos, e.mods))
        return;

    if (boxActive)
    {
        boxEnd = pos;
        updateBoxPick();
        display.shared.needsRepaint = true;
        return;
    }

    if (emptyPressPending)
    {
        if (pos.getDistanceFrom (emptyPressAt) < 4.0f)
            return;
        emptyPressPending = false;
        model.picked.fill (false);
        boxActive = false;
        // The band is placed where the press was, not where the pointer is now, and the same event
        // then runs on into the band drag below.
        const int band = addBandAt (emptyPressAt);
        if (band < 0)
        {
            // Without a band to drag, the result is the same as a click on empty area: nothing
            // stays selected or picked. The pending flag is already cleared, so later drag events
            // do not try again.
            model.selectedBand = -1;
            model.picked.fill (false);
            display.shared.needsRepaint = true;
            return;
        }
        // The new band follows the pointer from this event on.
        beginBandDrag (band, emptyPressAt);
    }

    if (markerDrag.active)
    {
        const int b = markerDrag.band;
        if (b < 0 || ! model.isUsed (b) || ! model.bandHasGain (b))
            return;
        if (! markerDrag.gestureOpen)
        {
            // Movement under 3 px opens no gesture and changes no gain. A slightly shaky click on
            // a harmonic therefore still counts as undragged in mouseUp.
            if (std::abs (pos.y - markerDrag.pressAt.y) < 3.0f)
                return;
            if (auto* gain = model.findBandParameter (b, "gain"))
                gain->beginChangeGesture();
            markerDrag.gestureOpen = true;
        }
        const int lane = model.laneOfBand (b);
        const float f = fine ? 0.1f : 1.0f;
        // The gain is worked out from the start gain and the whole distance since the press, so
        // rounding does not add up over events. The start gain becomes a height, the distance is
        // added, and the sum is turned back into gain: 40 px down with the fine modifier moves
        // that height by 4 px.
        const float gain = juce::jlimit (-25.0f, 25.0f,
                                         model.yToGain (model.gainToY (markerDrag.startGain, lane) + (pos.y - markerDrag.pressAt.y) * f, lane));
        model.setBandParameter (b, "gain", gain);
        hoverBand = b;
        pointerInside = true;
        display.shared.needsRepaint = true;
        pointerAt = pos;
        return;
    }

    if (ring.ringArmed || ring.ringOpen)
    {
        if (ring.ringArmed && pos.getDistanceFrom (ring.ringPressAt) > 9.0f)
            ring.openRing();
        if (ring.ringOpen)
        {
            ring.ringHover (pos);
            display.shared.needsRepaint = true;
        }
        pointerInside = true;
        pointerAt = pos;
        return;
    }

    if (valueDragKind >= 0)
    {
        // Right and up increase.
        const float delta = (pos.x - lastDragAt.x) - (pos.y - lastDragAt.y);
        // Moving 3 px right and 2 px up gives a delta of 3 - (-2) = 5. The result is stored so
        // that the next event continues from it.
        valueDragValue = dragValueText (valueDragBand, valueDragKind, valueDragValue, delta, fine);
        lastDragAt = pos;
        display.shared.needsRepaint = true;
        return;
    }

    if (dragBand >= 0)
    {
        pointerAt = pos;
        pointerInside = true;
        const float f = fine ? 0.1f : 1.0f;
        // dragPoint is separate from the pointer and collects scaled steps, so 20 px with the fine
        // modifier moves it 2 px, and switching the modifier during a drag causes no jump.
        dragPoint += (pos - lastDragAt) * f;
        lastDragAt = pos;

        const int lane = model.laneOfBand (dragBand);
        // The band stays inside the visible range but never beyond 25 dB: a range of 12 allows -12
        // to 12, a range of 30 allows -25 to 25.
        const float r = std::min (model.dbRange, 25.0f);
        // The inner maximum keeps the upper limit from falling below the left edge in a very
        // narrow display, since jlimit needs ordered limits.
        dragPoint.x = juce::jlimit (PlotArea::leftEdge, std::max (PlotArea::right ((float) model.getWidth()), PlotArea::leftEdge),
                                    dragPoint.x);
        // Screen y grows downwards, so the highest gain gives the lower limit.
        dragPoint.y = juce::jlimit (model.gainToY (r, lane), model.gainToY (-r, lane), dragPoint.y);

        // Parameters change at most once per frame: the frame update applies the drag,
        // unless no frame ran for 40 ms.
        dragApplyPending = true;
        if (inputNowMs() - display.frame().lastTickMs > 40.0)
        {
            applyBandDrag();
            dragApplyPending = false;
            display.shared.needsRepaint = true;
        }
    }
}

// --- Release --------------------------------------------------------------------------------

void DisplayInput::mouseUp (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    const bool dragged = e.mouseWasDraggedSinceMouseDown();

    // Ownership is read before end() closes the press, as the rest of the release depends on it.
    const bool own = ownPress.owns();
    ownPress.end();
    if (! own)
        return;
    if (release3D (e))
        return;

    if (ring.ringSticky)
        return;   // the sticky ring acts on presses

    if (boxActive)
    {
        boxActive = false;
        if (pos.getDistanceFrom (boxStart) < 4.0f)
            model.picked.fill (false);   // a Shift click on empty area clears the picks
        if (model.selectedBand >= 0 && ! model.picked[(size_t) model.selectedBand] && model.countPickedBands() > 0)
            model.selectedBand = -1;
        pointerAt = pos;
        display.shared.needsRepaint = true;
        return;
    }

    // Still armed means the pointer never went beyond 9 px, so this was a right click. The ring
    // state is reset before the callback runs, so the callback finds the ring closed.
    if (ring.ringArmed)
    {
        ring.ringArmed = ring.ringOpen = ring.ringSticky = false;
        ring.ringHoverType = ring.ringHoverButton = ring.ringHoverChannel = ring.ringHoverPhase = ring.ringHoverLabel = -1;
        display.shared.needsRepaint = true;
        if (ring.ringBand >= 0 && display.shared.onBandRightClick)
            display.shared.onBandRightClick (ring.ringBand);
        pointerAt = pos;
        return;
    }
    if (ring.ringOpen)
    {
        ring.ringClick (pos);
        pointerAt = pos;
        display.shared.needsRepaint = true;
        return;
    }

    if (valueDragKind >= 0)
    {
        const int kind = valueDragKind, band = valueDragBand;
        // The drag's gesture ends before the value entry can open, so the two edits do not share
        // one gesture.
        if (auto* param = model.findBandParameter (band, valueSuffix (kind)))
            param->endChangeGesture();
        valueDragKind = -1;
        pointerAt = pos;
        display.shared.needsRepaint = true;
        if (! dragged && ! e.mods.isRightButtonDown())
            entry.openValueEntry (band, kind);
        return;
    }

    if (emptyPressPending)
    {
        emptyPressPending = false;
        model.selectedBand = -1;
        model.picked.fill (false);
        boxActive = false;
        display.shared.needsRepaint = true;
        return;
    }

    if (markerDrag.active)
    {
        const int b = markerDrag.band;
        // A dragged marker just closes its gesture. An undragged one changes the gain only for a
        // band this press created, and otherwise the click has done its work by selecting.
        if (markerDrag.gestureOpen && b >= 0)
        {
            if (auto* gain = model.findBandParameter (b, "gain"))
                gain->endChangeGesture();
        }
        else if (markerDrag.defaultGain && b >= 0 && model.isUsed (b))
        {
            // A band made on a harmonic and released without dragging cuts a little.
            if (auto* gain = model.findBandParameter (b, "gain"))
            {
                gain->beginChangeGesture();
                model.setBandParameter (b, "gain", -6.0f);
                gain->endChangeGesture();
            }
        }
        markerDrag = {};
        display.shared.needsRepaint = true;
        return;
    }

    if (dragBand >= 0)
    {
        // The last movement may still be waiting for a frame. It has to be applied before the
        // gestures end, or the final value would be lost or reach the host outside its gesture.
        if (dragApplyPending)
        {
            applyBandDrag();
            dragApplyPending = false;
        }
        auto endGesture = [this] (int band, const char* suffix)
        {
            if (auto* param = model.findBandParameter (band, suffix))
                param->endChangeGesture();
        };
        endGesture (dragBand, "freq");
        if (dragMovesGain)
            endGesture (dragBand, "gain");
        if (groupDrag)
        {
            for (int b = 0; b < numBands; ++b)
            {
                // The dragged band is skipped because its gestures were ended above, and ending
                // them twice would unbalance the host's begin and end calls.
                if (b == dragBand || ! model.picked[(size_t) b] || ! model.isUsed (b))
                    continue;
                endGesture (b, "freq");
                if (dragMovesGain && model.bandHasGain (b))
                    endGesture (b, "gain");
            }
            if (! dragged)
            {
                // A click on one band of a group leaves that band selected alone.
                model.picked.fill (false);
                boxActive = false;
            }
        }
        groupDrag = false;
        dragBand = -1;
        pointerAt = pos;
        hoverBand = nodeAt (pos);
        display.shared.needsRepaint = true;
    }
}

// --- Move and leave -------------------------------------------------------------------------

void DisplayInput::mouseMove (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    if (ring.ringSticky && ring.ringOpen)
    {
        ring.ringHover (pos);
        display.shared.needsRepaint = true;
        return;
    }

    pointerAt = pos;
    pointerInside = true;
    const int node = nodeAt (pos);
    hoverBand = node;
    hoverValueKind = -1;
    if (node < 0)
    {
        hoverValueKind = valueTextAt (pos, hoverValueBand);
        // Pointing at the panel counts as pointing at the band it describes.
        if (readoutPanelContains (pos))
            hoverBand = animation.readoutBand;
    }

    bool overPrompt = false;
    if (deletePromptStands())
    {
        overPrompt = deletePromptBox().contains (pos);
        deletePrompt.pointerOver = overPrompt;
    }

    hoverHarmonic = -1;
    hoverHarmonicNumber = 0;
    bool overHarmonic = false, overResonance = false;
    // A node, a value text and the delete prompt hide the marks beneath them, matching the order
    // of the press rules.
    if (node < 0 && hoverValueKind < 0 && ! overPrompt)
    {
        std::int32_t set = -1, number = 0, id = -1;
        if (harmonicMarkerAt (pos, set, number))
        {
            hoverHarmonic = set;
            hoverHarmonicNumber = number;
            overHarmonic = true;
            // A harmonic a band already treats lights that band.
            if (const auto* s = display.harmonics().finder.findSet (set); s != nullptr)
            {
                const float f = s->slots[(size_t) number].frequency;
                // For a band with gain, an amount above 0.5 means more than 1 dB of boost or cut:
                // 0.9 dB gives (0.9 - 0.25) / 1.5 = 0.43 and lights nothing, 2 dB is limited to 1
                // and lights the band. A band that is off gives 0, and an active one without gain
                // gives 1.
                hoverBand = fixedAmountNear (f) > 0.5f ? bandNearFrequency (f) : -1;
            }
            else
                hoverBand = -1;
        }
        if (resonanceMarkAt (pos, id))
        {
            // A resonance mark overrides a harmonic found at the same place, so the harmonic hover
            // set above is taken back.
            hoverResonance = id;
            hoverHarmonic = -1;
            hoverHarmonicNumber = 0;
            overHarmonic = false;
            overResonance = true;
            const auto* m = findResonanceMark (id);
            hoverBand = m != nullptr && fixedAmountNear (m->frequency) > 0.5f ? bandNearFrequency (m->frequency) : -1;
        }
        else
            hoverResonance = -1;
    }
    else
        hoverResonance = -1;

    if (hoverValueKind >= 0)
        display.component.setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    else if (node >= 0 || overPrompt || overResonance)
        display.component.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else if (overHarmonic)
        display.component.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else
        display.component.setMouseCursor (juce::MouseCursor::NormalCursor);

    display.shared.needsRepaint = true;
}

void DisplayInput::mouseExit (const juce::MouseEvent&)
{
    // JUCE keeps sending drag events to the component where the press began, even outside its
    // bounds, so the hover state has to survive until the release.
    if (dragBand >= 0 || valueDragKind >= 0)
        return;
    pointerInside = false;
    hoverBand = -1;
    hoverValueKind = -1;
    hoverHarmonic = -1;
    hoverHarmonicNumber = 0;
    hoverResonance = -1;
    display.component.setMouseCursor (juce::MouseCursor::NormalCursor);
    display.shared.needsRepaint = true;
}
