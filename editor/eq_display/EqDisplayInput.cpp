// The display's pointer handling: what lies under the pointer (nodes, value texts, the
// readout panel, the delete prompt, marks), the press, drag, release, move and leave
// rules that choose one pointer activity at a time, and the band lookups that several
// of them share. Parameter changes are host gestures; a drag keeps its gestures open
// from press to release.

#include "editor/eq_display/EqDisplay.h"

#include "processor/TAVIAudioProcessor.h"
#include "editor/look/EditorSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float nodeHitRadius = 10.0f;

    // Names the parameter behind a readout cell's kind. Everything other than 0 and 1 becomes "q",
    // so the slope cell, kind 3, must not be passed in; valueTextAt filters it out.
    const char* valueSuffix (int kind) noexcept
    {
        return kind == 0 ? "freq" : kind == 1 ? "gain" : "q";
    }

    /** Readout cells and the panel answer presses a little beyond their drawn edges. */
    juce::Rectangle<float> pressArea (juce::Rectangle<float> r) noexcept
    {
        // Adds 7 px at either side and 4 px above and below, so a 40 by 12 cell answers over 54 by
        // 20.
        return { r.getX() - 7.0f, r.getY() - 4.0f, r.getWidth() + 14.0f, r.getHeight() + 8.0f };
    }
}

// mouseDrag subtracts lastTickMs from this time, so both must come from the same clock.
double EqDisplay::inputNowMs() const
{
    return editorSeams().now();
}

// --- What lies under the pointer ----------------------------------------------------------

int EqDisplay::nodeAt (juce::Point<float> p) const noexcept
{
    // In the turning 3D view nodes are hit through their projection into the scene,
    // which comes with the 3D view; the flat view uses the plot.
    if (is3DActive())
        return -1;

    // The search starts at the squared hit radius, so one comparison both rejects nodes beyond 10
    // px and finds the nearest. The result stays -1 when no used band is close enough.
    int best = -1;
    float bestDistance = nodeHitRadius * nodeHitRadius;
    for (int b = 0; b < numBands; ++b)
    {
        if (! bandUsed (b))
            continue;
        const auto node = nodePosition (b);
        const float dx = node.x - p.x, dy = node.y - p.y;
        const float d = dx * dx + dy * dy;
        // A later band is drawn over an earlier one, so it wins a tie.
        if (d <= bestDistance)
        {
            bestDistance = d;
            best = b;
        }
    }
    return best;
}

// Returns 0 for frequency, 1 for gain, 2 for Q, or -1 for no text; band is written in every case
// and is -1 on a miss.
int EqDisplay::valueTextAt (juce::Point<float> p, int& band) const
{
    band = -1;
    // A readout that is switched off, less than 0.3 faded in, or left on an unused band takes no
    // presses. readoutPanelContains and mouseDown repeat this test, so the three must change
    // together.
    if (! readoutsOn || readoutFade < 0.3f || readoutBand < 0 || ! bandUsed (readoutBand))
        return -1;
    juce::Rectangle<float> panel;
    std::array<ReadoutCell, 4> lines;
    const int n = buildBandReadout (readoutBand, panel, lines);
    for (int i = 0; i < n; ++i)
    {
        const auto& cell = lines[(size_t) i];
        if (cell.kind > 2)
            continue;   // the slope text opens its menu instead
        if (pressArea ({ cell.x, cell.y, cell.width, cell.height }).contains (p))
        {
            band = readoutBand;
            return cell.kind;
        }
    }
    return -1;
}

// Covers the whole panel including its value texts, so callers ask valueTextAt first when they
// need to tell the two apart.
bool EqDisplay::readoutPanelContains (juce::Point<float> p) const
{
    if (! readoutsOn || readoutFade < 0.3f || readoutBand < 0 || ! bandUsed (readoutBand))
        return false;
    juce::Rectangle<float> panel;
    std::array<ReadoutCell, 4> lines;
    buildBandReadout (readoutBand, panel, lines);
    return pressArea (panel).contains (p);
}

juce::Rectangle<float> EqDisplay::deletePromptBox() const noexcept
{
    constexpr float w = 148.0f, h = 34.0f;
    // The clamp keeps the node lookup on an existing band even if the prompt's band is out of
    // range.
    const auto node = nodeAnchor (std::clamp ((int) deletePrompt.band, 0, numBands - 1));
    float x = node.x + 14.0f, y = node.y + 12.0f;
    // Flips to the node's left when the box would cross the plot's right edge. At width 800 and
    // node x 600, 614 + 148 exceeds 686, so x becomes 438; the height check below flips it upwards
    // in the same way.
    if (x + w > (float) getWidth() - 114.0f)
        x = node.x - 14.0f - w;
    if (y + h > (float) getHeight() - 22.0f)
        y = node.y - 12.0f - h;
    return { x, y, w, h };
}

bool EqDisplay::harmonicMarkerAt (juce::Point<float>, std::int32_t& set, std::int32_t& number) const noexcept
{
    set = -1;
    number = 0;
    return false;
}

// --- Band lookup and resonance marks ---------------------------------------------------------

int EqDisplay::bandNearFrequency (float hz) const noexcept
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // values, none of which has a usable logarithm.
    if (! (hz > 0.0f))
        return -1;
    int best = -1;
    // The reach is a twenty-fourth of an octave, half a semitone: around 1000 Hz that is roughly
    // 972 to 1029 Hz. A band exactly at the limit does not count.
    float bestOctaves = 1.0f / 24.0f;
    for (int b = 0; b < numBands; ++b)
    {
        if (! bandUsed (b))
            continue;
        const float f = bandValue (b, "freq");
        if (! (f > 0.0f))
            continue;
        const float octaves = std::abs (std::log2 (f / hz));
        if (octaves < bestOctaves)   // strict: the lower band keeps a tie
        {
            bestOctaves = octaves;
            best = b;
        }
    }
    return best;
}

// Tells how far a band already treats this frequency, from 0 to 1. Without a nearby band, or with
// that band switched off, it is 0.
float EqDisplay::fixedAmountNear (float hz) const noexcept
{
    const int b = bandNearFrequency (hz);
    if (b < 0 || bandValue (b, "on") < 0.5f)
        return 0.0f;
    if (! bandHasGain (b))
        return 1.0f;   // a cut, notch or band pass removes the resonance whole
    // A gain of 0.25 dB or less counts as nothing and 1.75 dB or more as fully treated; 1 dB gives
    // (1 - 0.25) / 1.5 = 0.5.
    return juce::jlimit (0.0f, 1.0f, (std::abs (nodeGain[(size_t) b]) - 0.25f) / 1.5f);
}

// Unconfirmed marks stay invisible. For the others a smooth curve reaches 1 at a confidence of
// 0.625 and 0.5 at 0.3125; hit testing asks for 0.25 of this result and fixAllResonances for more
// than 0.5.
float EqDisplay::resonanceVisibility (const ResonanceMark& m) noexcept
{
    if (! m.confirmed)
        return 0.0f;
    const float c = juce::jlimit (0.0f, 1.0f, 1.6f * m.confidence);
    return c * c * (3.0f - 2.0f * c);
}

// Uses the same logarithmic scale as the grid's columns but without rounding. The 0.001 Hz floor
// keeps the logarithm finite for a zero frequency and puts such a mark far left of the plot.
float EqDisplay::resonanceMarkX (const ResonanceMark& m) const noexcept
{
    return 10.0f + std::log (std::max (m.frequency, 0.001f) / 10.0f) / std::log (2500.0f) * (float) (getWidth() - 124);
}

// The pointer refers into resonanceMarks itself, so it should be used at once and not kept until
// the marks have been refilled. An unknown id gives nullptr.
const EqDisplay::ResonanceMark* EqDisplay::findResonanceMark (std::int32_t id) const noexcept
{
    for (int i = 0; i < resonanceMarkCount; ++i)
        if (resonanceMarks[(size_t) i].id == id)
            return &resonanceMarks[(size_t) i];
    return nullptr;
}

bool EqDisplay::resonanceMarkAt (juce::Point<float> p, std::int32_t& id) const noexcept
{
    id = -1;
    const float w = (float) getWidth(), h = (float) getHeight();
    // Marks answer inside the plot alone, and once they are at least half faded in.
    if (resonanceFade < 0.5f || p.x < 10.0f || p.x > w - 114.0f || p.y < 10.0f || p.y > h - 22.0f)
        return false;
    // A mark's height follows the analyser trace under it; without a detector there is
    // no mark to place, so only the horizontal distance decides here.
    float best = 18.0f;
    for (int i = 0; i < resonanceMarkCount; ++i)
    {
        const auto& m = resonanceMarks[(size_t) i];
        if (resonanceVisibility (m) < 0.25f)
            continue;
        const float d = std::abs (resonanceMarkX (m) - p.x);
        // Within 18 px the nearest mark wins; on equal distance the later one in the array
        // replaces the earlier.
        if (d <= best)
        {
            best = d;
            id = m.id;
        }
    }
    // Success is read from the id itself, so real marks must carry ids of zero or more.
    return id >= 0;
}

// Returns the band now standing for the mark, or -1 if the mark is gone or no band could be added.
// mouseDown uses that band for the drag that may follow.
int EqDisplay::pressResonance (std::int32_t id, juce::Point<float> p)
{
    needsRepaint = true;
    const auto* m = findResonanceMark (id);
    if (m == nullptr)
        return -1;
    const int near = bandNearFrequency (m->frequency);
    // A band already within reach is selected and left unchanged, which avoids stacking a second
    // one on the same resonance.
    if (near >= 0)
    {
        selectedBand = near;
        if (onBandSelected)
            onBandSelected (near);
        return near;
    }
    // The cut matches the mark's depth within 3 to 12 dB: a depth of 20 gives -12 dB and a depth
    // of 1 gives -3 dB.
    return addBandAt (p, BandSpec { m->frequency, -juce::jlimit (3.0f, 12.0f, m->depth), m->q, 0 });
}

// Adds a cutting band for every clearly visible mark that has no band near it and returns how many
// were made, which may be fewer than the marks found.
int EqDisplay::fixAllResonances()
{
    // Holds indices into resonanceMarks, not copies; the marks that qualify must not exceed its 64
    // places.
    std::array<int, 64> candidates {};
    int n = 0;
    for (int i = 0; i < resonanceMarkCount; ++i)
    {
        const auto& m = resonanceMarks[(size_t) i];
        if (resonanceVisibility (m) > 0.5f && bandNearFrequency (m.frequency) < 0)
            candidates[(size_t) n++] = i;
    }
    // Highest score first, so the strongest resonances get the remaining slots if these run out.
    // Equal scores keep their array order.
    std::stable_sort (candidates.begin(), candidates.begin() + n,
                      [this] (int a, int b) { return resonanceMarks[(size_t) a].score > resonanceMarks[(size_t) b].score; });

    int created = 0;
    for (int k = 0; k < n; ++k)
    {
        const auto& m = resonanceMarks[(size_t) candidates[(size_t) k]];
        const BandSpec spec { m.frequency, -juce::jlimit (3.0f, 12.0f, m.depth), m.q, 0 };
        if (addBandAt ({ resonanceMarkX (m), 22.0f }, spec) < 0)
            break;   // no free slot left
        ++created;
    }
    return created;
}

// --- Press ----------------------------------------------------------------------------------

void EqDisplay::mouseDown (const juce::MouseEvent& e)
{
    // The tests below stand in order of priority, and the first one to claim the press returns.
    // Moving one changes what a press does where nodes, prompt, readout and marks overlap.
    const auto pos = e.position;
    const auto& mods = e.mods;
    const bool right = mods.isRightButtonDown(), middle = mods.isMiddleButtonDown();
    const bool shift = mods.isShiftDown(), ctrl = mods.isCommandDown(), alt = mods.isAltDown();

    if (shift)
        shiftUsedWithPointer = true;
    emptyPressPending = false;

    // While the sticky ring is open it takes every press, even one that lies on a node.
    if (ringSticky && ringOpen)
    {
        ringClick (pos);
        return;
    }

    // A press during value entry goes to commitValueEntry and is then used up, so it cannot also
    // create or move a band.
    if (valueEntryBand >= 0)
    {
        commitValueEntry (true);
        return;
    }

    // JUCE expects a component to be showing when it asks for keyboard focus.
    if (isShowing())
        grabKeyboardFocus();

    // Any press dismisses the prompt. Inside the box it deletes; outside, a left press is used up
    // by closing it, while a right press carries on to the node beneath.
    if (deletePromptStands())
    {
        const int promptBand = deletePrompt.band;
        const bool inside = deletePromptBox().contains (pos);
        deletePrompt.dismissed = true;
        deletePrompt.pointerOver = false;
        needsRepaint = true;
        if (inside)
        {
            // When the prompt's band is one of several picked bands, the whole group goes.
            if (picked[(size_t) promptBand] && countPickedBands() > 1)
                deletePickedBands();
            else
                deleteBand (promptBand);
            return;
        }
        if (! right)
            return;
    }

    // In the 3D view nodeAt reports -1, so the panel test below sees no node in the way.
    int band = nodeAt (pos);

    // The camera buttons, the camera turn, the node drag in the scene and the depth drag
    // along the view ray belong to the turning 3D view. There only a press on the value
    // readout and a right press on a node act.
    if (is3DActive())
    {
        const bool panelPress = band < 0 && ! right && ! shift && ! middle && readoutPanelContains (pos);
        if (! panelPress && ! (right && band >= 0))
            return;
    }
    else if (view3D && band >= 0 && (ctrl || alt) && ! right)
    {
        // The flat 3D view: Ctrl or Alt on a node drags its depth.
        if (auto* depth = findBandParameter (band, "sdepth"))
        {
            // From here mouseDrag and mouseUp recognise the depth drag by depthDragBand. The
            // gesture opened below stays open until mouseUp closes it for the same band.
            depthDragBand = band;
            depthDrag.startY = pos.y;
            depthDrag.depth = readRaw (sdepthParams[(size_t) band]);
            depthDrag.mode3D = false;
            depthDrag.last = pos;
            depth->beginChangeGesture();
            if (band != selectedBand)
            {
                selectedBand = band;
                picked.fill (false);
            }
            needsRepaint = true;
        }
        return;
    }

    if (shift && ! ctrl && ! alt && ! right)
    {
        if (band >= 0)
        {
            // The first Shift click takes the selected band into the group: with band 2 selected,
            // a Shift click on band 5 picks both.
            if (countPickedBands() == 0 && selectedBand >= 0 && selectedBand != band && bandUsed (selectedBand))
                picked[(size_t) selectedBand] = true;
            picked[(size_t) band] = ! picked[(size_t) band];
            // Keeps the selection within the group: a selected band that was just unpicked loses
            // its selection while other picks remain.
            if (selectedBand >= 0 && ! picked[(size_t) selectedBand] && countPickedBands() > 0)
                selectedBand = -1;
        }
        else
        {
            boxActive = true;
            boxStart = boxEnd = pos;
            // Remembers the picks as they stood before the box, because updateBoxPick runs again
            // on every move.
            pickedAtBoxStart = picked;
        }
        needsRepaint = true;
        return;
    }

    if (band < 0)
    {
        const bool readoutLive = readoutsOn && readoutFade >= 0.3f && readoutBand >= 0 && bandUsed (readoutBand);

        // Effective types 3 and 4 are the ones whose kind 3 cell opens the slope menu. This comes
        // before valueTextAt, which ignores that cell.
        if (! right && readoutLive && (effectiveBandType (readoutBand) == 3 || effectiveBandType (readoutBand) == 4))
        {
            juce::Rectangle<float> panel;
            std::array<ReadoutCell, 4> lines;
            const int n = buildBandReadout (readoutBand, panel, lines);
            for (int i = 0; i < n; ++i)
            {
                const auto& cell = lines[(size_t) i];
                const juce::Rectangle<float> area { cell.x, cell.y, cell.width, cell.height };
                if (cell.kind == 3 && pressArea (area).contains (pos))
                {
                    // The menu receives the cell's area in screen coordinates, widened by 8 px on
                    // either side. The press is used up even if no callback is set.
                    if (onSlopeMenu)
                        onSlopeMenu (readoutBand, localAreaToGlobal (area.expanded (8.0f, 0.0f)).toNearestInt());
                    return;
                }
            }
        }

        if (right)
            return;

        int textBand = -1;
        if (const int kind = valueTextAt (pos, textBand); kind >= 0)
        {
            // Records the starting value and opens the host gesture; mouseUp closes it and, if the
            // pointer was not dragged, opens text entry for the same value.
            valueDragKind = kind;
            valueDragBand = textBand;
            lastDragAt = pos;
            valueDragValue = bandValue (textBand, valueSuffix (kind));
            if (auto* param = findBandParameter (textBand, valueSuffix (kind)))
                param->beginChangeGesture();
            needsRepaint = true;
            return;
        }

        if (is3DActive())
            return;

        std::int32_t markId = -1, harmonicSet = -1, harmonicNumber = 0;
        if (resonanceMarkAt (pos, markId))
        {
            needsRepaint = true;
            if (findResonanceMark (markId) == nullptr)
                return;
            // May select an existing band or add one, so startGain has to be read afterwards to
            // hold that band's gain. No gesture opens yet, as the press may turn out to be a plain
            // click.
            band = pressResonance (markId, pos);
            if (band < 0)
                return;
            markerDrag = {};
            markerDrag.band = band;
            markerDrag.resonanceId = markId;
            markerDrag.active = true;
            markerDrag.pressAt = pos;
            markerDrag.startGain = bandValue (band, "gain");
            return;
        }
        if (harmonicMarkerAt (pos, harmonicSet, harmonicNumber))
            return;   // harmonic markers take their presses once harmonic sets are detected

        // The rest of the panel swallows presses, so no band appears behind it.
        if (readoutPanelContains (pos))
            return;

        if ((selectedBand >= 0 && bandUsed (selectedBand)) || countPickedBands() > 0)
        {
            // The release deselects; moving 4 px creates the band instead.
            emptyPressPending = true;
            emptyPressAt = pos;
            return;
        }

        // With nothing selected or picked the band is created at once, and the same press goes on
        // to drag it.
        band = addBandAt (pos);
        if (band < 0)
            return;
    }

    // Pressing a band outside the group dissolves the group; pressing a picked one keeps it so
    // that all of them can be dragged together.
    if (! picked[(size_t) band])
    {
        const bool anyPicked = std::any_of (picked.begin(), picked.end(), [] (bool p) { return p; });
        picked.fill (false);
        boxActive = false;
        if (anyPicked)
            needsRepaint = true;
    }

    if (right)
    {
        selectedBand = band;
        if (onBandSelected)
            onBandSelected (band);
        // Only arms the ring. mouseDrag opens it once the pointer is more than 9 px away, and a
        // release before that becomes a right click on the band.
        ringArmed = true;
        ringOpen = false;
        ringBand = band;
        ringPressAt = pos;
        ringPressTime = inputNowMs();
        needsRepaint = true;
        return;
    }

    beginBandDrag (band, pos);
}

// --- Drag -----------------------------------------------------------------------------------

void EqDisplay::mouseDrag (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    const bool fine = e.mods.isCommandDown();

    if (depthDragBand >= 0)
    {
        // Upwards deepens; Shift moves a tenth as fast.
        const float f = e.mods.isShiftDown() ? 0.1f : 1.0f;
        // Each pixel is worth two thirds of a unit: 30 px up adds 20, or 2 with Shift. Working
        // from the previous event lets Shift be pressed or released midway without a jump.
        depthDrag.depth = juce::jlimit (0.0f, 100.0f, depthDrag.depth - f * (pos.y - depthDrag.last.y) * (2.0f / 3.0f));
        depthDrag.last = pos;
        setBandParameter (depthDragBand, "sdepth", depthDrag.depth);
        needsRepaint = true;
        return;
    }

    if (boxActive)
    {
        boxEnd = pos;
        updateBoxPick();
        needsRepaint = true;
        return;
    }

    if (emptyPressPending)
    {
        // Below 4 px the press may still become a deselecting click, so nothing changes yet.
        if (pos.getDistanceFrom (emptyPressAt) < 4.0f)
            return;
        emptyPressPending = false;
        picked.fill (false);
        boxActive = false;
        // The band is created where the press began, not where the pointer has got to, and its
        // drag starts from that point as well.
        const int band = addBandAt (emptyPressAt);
        if (band < 0)
        {
            selectedBand = -1;
            picked.fill (false);
            needsRepaint = true;
            return;
        }
        // The new band follows the pointer from this event on.
        beginBandDrag (band, emptyPressAt);
    }

    if (markerDrag.active)
    {
        const int b = markerDrag.band;
        // Bands without gain have nothing to drag vertically, so the movement is ignored.
        if (b < 0 || ! bandUsed (b) || ! bandHasGain (b))
            return;
        if (! markerDrag.gestureOpen)
        {
            // Waits for 3 px of vertical movement, so a click on a mark leaves the gain alone.
            // gestureOpen then tells mouseUp that there is a gesture to close.
            if (std::abs (pos.y - markerDrag.pressAt.y) < 3.0f)
                return;
            if (auto* gain = findBandParameter (b, "gain"))
                gain->beginChangeGesture();
            markerDrag.gestureOpen = true;
        }
        const int lane = laneOfBand (b);
        const float f = fine ? 0.1f : 1.0f;
        // Works from the gain and position at the press, so errors do not build up from event to
        // event. Both conversions must use the same lane, as each lane has its own vertical scale.
        const float gain = juce::jlimit (-25.0f, 25.0f,
                                         yToGain (gainToY (markerDrag.startGain, lane) + (pos.y - markerDrag.pressAt.y) * f, lane));
        setBandParameter (b, "gain", gain);
        hoverBand = b;
        pointerInside = true;
        needsRepaint = true;
        pointerAt = pos;
        return;
    }

    if (ringArmed || ringOpen)
    {
        // mouseUp tests ringArmed before ringOpen, so a release reaches ringClick only if openRing
        // has cleared ringArmed.
        if (ringArmed && pos.getDistanceFrom (ringPressAt) > 9.0f)
            openRing();
        if (ringOpen)
        {
            ringHover (pos);
            needsRepaint = true;
        }
        pointerInside = true;
        pointerAt = pos;
        return;
    }

    if (valueDragKind >= 0)
    {
        // Right and up increase.
        const float delta = (pos.x - lastDragAt.x) - (pos.y - lastDragAt.y);
        // Moving 5 px right and 3 px up gives a delta of 8, while equal steps right and down
        // cancel. The returned value is kept as the start for the next event.
        valueDragValue = dragValueText (valueDragBand, valueDragKind, valueDragValue, delta, fine);
        lastDragAt = pos;
        needsRepaint = true;
        return;
    }

    if (dragBand >= 0)
    {
        pointerAt = pos;
        pointerInside = true;
        const float f = fine ? 0.1f : 1.0f;
        // Moves a separate point by the pointer's steps, so switching fine mode midway causes no
        // jump. In fine mode 10 px of travel move the point by 1 px.
        dragPoint += (pos - lastDragAt) * f;
        lastDragAt = pos;

        const int lane = laneOfBand (dragBand);
        // Limits the drag to 25 dB either way even when the plot shows a wider range.
        const float r = std::min (dbRange, 25.0f);
        // The inner maximum keeps the upper limit from falling below the lower one in a narrow
        // component, which jlimit does not allow.
        dragPoint.x = juce::jlimit (10.0f, std::max ((float) getWidth() - 114.0f, 10.0f), dragPoint.x);
        dragPoint.y = juce::jlimit (gainToY (r, lane), gainToY (-r, lane), dragPoint.y);

        // Parameters change at most once per frame: the frame update applies the drag,
        // unless no frame ran for 40 ms.
        dragApplyPending = true;
        if (inputNowMs() - lastTickMs > 40.0)
        {
            applyBandDrag();
            dragApplyPending = false;
            needsRepaint = true;
        }
    }
}

// --- Release --------------------------------------------------------------------------------

void EqDisplay::mouseUp (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    const bool dragged = e.mouseWasDraggedSinceMouseDown();

    // Ends the gesture before the index is reset, since the index is what finds the parameter.
    if (depthDragBand >= 0)
    {
        if (auto* depth = findBandParameter (depthDragBand, "sdepth"))
            depth->endChangeGesture();
        depthDragBand = -1;
        needsRepaint = true;
        return;
    }

    if (ringSticky)
        return;   // the sticky ring acts on presses

    if (boxActive)
    {
        boxActive = false;
        if (pos.getDistanceFrom (boxStart) < 4.0f)
            picked.fill (false);   // a Shift click on empty area clears the picks
        // If the box picked other bands and left the selected one out, the selection is dropped,
        // as it is after a Shift click.
        if (selectedBand >= 0 && ! picked[(size_t) selectedBand] && countPickedBands() > 0)
            selectedBand = -1;
        pointerAt = pos;
        needsRepaint = true;
        return;
    }

    if (ringArmed)
    {
        // The ring's state is cleared before the callback runs, so whatever it opens finds no ring
        // still armed.
        ringArmed = ringOpen = ringSticky = false;
        ringHoverType = ringHoverButton = ringHoverChannel = ringHoverPhase = ringHoverLabel = -1;
        needsRepaint = true;
        if (ringBand >= 0 && onBandRightClick)
            onBandRightClick (ringBand);
        pointerAt = pos;
        return;
    }
    // Releasing over the open ring acts as a click there, so one press, drag and release can
    // choose an entry.
    if (ringOpen)
    {
        ringClick (pos);
        pointerAt = pos;
        needsRepaint = true;
        return;
    }

    if (valueDragKind >= 0)
    {
        // Copied first because valueDragKind is reset before openValueEntry needs it. The drag's
        // gesture is closed by then too.
        const int kind = valueDragKind, band = valueDragBand;
        if (auto* param = findBandParameter (band, valueSuffix (kind)))
            param->endChangeGesture();
        valueDragKind = -1;
        pointerAt = pos;
        needsRepaint = true;
        if (! dragged && ! e.mods.isRightButtonDown())
            openValueEntry (band, kind);
        return;
    }

    // The pointer never moved far enough to create a band, so the press counts as a click on empty
    // area and clears selection and picks.
    if (emptyPressPending)
    {
        emptyPressPending = false;
        selectedBand = -1;
        picked.fill (false);
        boxActive = false;
        needsRepaint = true;
        return;
    }

    if (markerDrag.active)
    {
        const int b = markerDrag.band;
        // gestureOpen is set once the drag has passed its 3 px threshold; without that there is no
        // gesture to end.
        if (markerDrag.gestureOpen && b >= 0)
        {
            if (auto* gain = findBandParameter (b, "gain"))
                gain->endChangeGesture();
        }
        else if (markerDrag.defaultGain && b >= 0 && bandUsed (b))
        {
            // A band made on a harmonic and released without dragging cuts a little.
            if (auto* gain = findBandParameter (b, "gain"))
            {
                gain->beginChangeGesture();
                setBandParameter (b, "gain", -6.0f);
                gain->endChangeGesture();
            }
        }
        markerDrag = {};
        needsRepaint = true;
        return;
    }

    if (dragBand >= 0)
    {
        // Applies the last movement that no frame has picked up yet. It has to happen before the
        // gestures end, or the final change would fall outside them.
        if (dragApplyPending)
        {
            applyBandDrag();
            dragApplyPending = false;
        }
        auto endGesture = [this] (int band, const char* suffix)
        {
            if (auto* param = findBandParameter (band, suffix))
                param->endChangeGesture();
        };
        endGesture (dragBand, "freq");
        // Gain gestures end only where the drag moves gain; every end must match a begin on the
        // same parameter.
        if (dragMovesGain)
            endGesture (dragBand, "gain");
        if (groupDrag)
        {
            for (int b = 0; b < numBands; ++b)
            {
                // The dragged band's gestures were ended above, so it is skipped here to avoid
                // ending them twice.
                if (b == dragBand || ! picked[(size_t) b] || bandValue (b, "used") < 0.5f)
                    continue;
                endGesture (b, "freq");
                if (dragMovesGain && bandHasGain (b))
                    endGesture (b, "gain");
            }
            if (! dragged)
            {
                // A click on one band of a group leaves that band selected alone.
                picked.fill (false);
                boxActive = false;
            }
        }
        groupDrag = false;
        dragBand = -1;
        pointerAt = pos;
        // Hovering was held on the dragged band, so it is worked out afresh from where the pointer
        // was released.
        hoverBand = nodeAt (pos);
        needsRepaint = true;
    }
}

// --- Move and leave -------------------------------------------------------------------------

void EqDisplay::mouseMove (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    // The sticky ring takes all movement, leaving hover state and cursor for the plot untouched.
    if (ringSticky && ringOpen)
    {
        ringHover (pos);
        needsRepaint = true;
        return;
    }

    pointerAt = pos;
    pointerInside = true;
    const int node = nodeAt (pos);
    hoverBand = node;
    hoverValueKind = -1;
    if (node < 0)
    {
        // Value texts are looked for only when no node is under the pointer. Elsewhere on the
        // panel, the readout's band counts as hovered.
        hoverValueKind = valueTextAt (pos, hoverValueBand);
        if (readoutPanelContains (pos))
            hoverBand = readoutBand;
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
    // Marks are considered last, after nodes, value texts and the prompt, so a hover does not
    // light up something those would cover.
    if (node < 0 && hoverValueKind < 0 && ! overPrompt)
    {
        std::int32_t set = -1, number = 0, id = -1;
        if (harmonicMarkerAt (pos, set, number))
        {
            hoverHarmonic = set;
            hoverHarmonicNumber = number;
            overHarmonic = true;
        }
        if (resonanceMarkAt (pos, id))
        {
            hoverResonance = id;
            // A resonance wins over a harmonic marker at the same place, in the same order as
            // mouseDown tests them.
            hoverHarmonic = -1;
            hoverHarmonicNumber = 0;
            overHarmonic = false;
            overResonance = true;
            const auto* m = findResonanceMark (id);
            // Highlights the nearby band only if it treats the mark by more than half, for a band
            // with gain more than 1 dB. Otherwise the hover is cleared, even if the panel had set
            // it.
            hoverBand = m != nullptr && fixedAmountNear (m->frequency) > 0.5f ? bandNearFrequency (m->frequency) : -1;
        }
        else
            hoverResonance = -1;
    }
    else
        hoverResonance = -1;

    // The cursor follows the same priority as the hover tests, with the value texts first.
    if (hoverValueKind >= 0)
        setMouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor);
    else if (node >= 0 || overPrompt || overResonance)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else if (overHarmonic)
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);

    needsRepaint = true;
}

void EqDisplay::mouseExit (const juce::MouseEvent&)
{
    // A band or value drag continues while the pointer is outside the component, so its hover
    // state has to survive until the release.
    if (dragBand >= 0 || valueDragKind >= 0)
        return;
    pointerInside = false;
    hoverBand = -1;
    hoverValueKind = -1;
    hoverHarmonic = -1;
    hoverHarmonicNumber = 0;
    hoverResonance = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    needsRepaint = true;
}
