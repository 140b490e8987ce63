// The interaction animations, one named step after another in the order the frame
// update runs them; each step reports whether something it moves changed.

#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/SoloChip.h"

#include "dsp/eq/BandTypes.h"
#include "editor/eq_display/BandValueEntry.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayInput.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/FrameUpdate.h"
#include "editor/eq_display/OverlayDrawing.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/RightClickRing.h"
#include "processor/EditorServices.h"

#include <algorithm>
#include <cmath>

using overlaydraw::ease;

namespace
{
    /** Linear ramp towards a target by rate per second; true when it moved. */
    bool ramp (float& value, float target, float amount) noexcept
    {
        const float before = value;
        // The amount is the distance for this frame: step / 0.28 crosses 0..1 in 0.28 s. The min
        // and max stop exactly on the target, so a resting value reports no movement.
        value = value < target ? std::min (target, value + amount) : std::max (target, value - amount);
        return value != before;
    }

    // Assigns only on a difference, so the result can be added to a step's changed flag. Slot and
    // value must have the same type, hence the casts at some calls.
    template <typename T>
    bool store (T& slot, T value) noexcept
    {
        if (slot == value)
            return false;
        slot = value;
        return true;
    }

    /** The shapes a click can create, low to high: Low cut, Low shelf, Bell, High shelf,
        High cut (the order of typePreviewFade). */
    constexpr int clickShapes[5] = { BandShape::lowCut, BandShape::lowShelf, BandShape::bell, BandShape::highShelf,
                                     BandShape::highCut };
}

InteractionAnimation::InteractionAnimation (DisplayContext& d)
    : display (d)
{
    // Takes over the current phase modes and places so that the first frame does not mistake them
    // for changes. A blend of 1 is a finished one.
    const auto& model = display.model();
    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        lastPhaseMode[i] = previousPhaseMode[i] = model.effectivePhaseMode (b);
        phaseModeBlend[i] = 1.0f;
        lastPlace[i] = model.place (b);
    }
}

int InteractionAnimation::typeForFrequency (float hz) const noexcept
{
    static constexpr float thresholds[4] = { 35.0f, 120.0f, 5000.0f, 15000.0f };
    constexpr float hysteresis = 1.06f;

    // Starts from the shape shown now, which is what makes the choice sticky; a hoverType outside
    // the list starts from the bell.
    int index = 2;
    for (int i = 0; i < 5; ++i)
        if (clickShapes[i] == hoverType)
            index = i;
    // A choice changes only 6 % beyond a threshold, so the preview does not flicker
    // while the pointer rests on one.
    while (index < 4 && hz >= thresholds[index] * hysteresis)
        ++index;
    // Around 5 kHz the bell gives way to the high shelf at 5300 Hz, and the shelf returns to the
    // bell below about 4717 Hz. Being loops, both directions can cross several thresholds when the
    // pointer jumps.
    while (index > 0 && hz < thresholds[index - 1] / hysteresis)
        --index;
    return clickShapes[index];
}

float InteractionAnimation::focusGlow() const noexcept
{
    // The product means that a band without activity or one still fading in does not glow; the
    // curve softens both ends.
    const float s = selectedBandActivity * focusFade;
    return s * s * (3.0f - 2.0f * s);
}

bool InteractionAnimation::animateInteraction (float step)
{
    // Each step runs whatever the earlier ones returned, since |= does not short-circuit. The
    // order matters: picking is settled before the hint, the hint's visibility before the type
    // preview, and the readout's band before the flashes that watch it.
    bool changed = false;
    changed |= animatePicking();
    changed |= animateAddHint (step);
    changed |= animateTypePreview (step);
    changed |= animateFocusBand (step);
    changed |= animateNodeAppearance (step);
    changed |= animateSoloChip (step);
    changed |= animateSaturationGlow (step);
    changed |= animateChannelFlash (step);
    changed |= animateDeletePrompt (step);
    changed |= display.ring().animate (step, display.frame().lastTickMs);
    changed |= animatePhaseView (step);
    changed |= animateNodeSizes (step);
    changed |= followValueEntry();
    changed |= animateReadout (step);
    changed |= animateChangeFlashes (step);
    changed |= animatePointerLine (step);
    // A decaying flash is not reported by its own step, so it is checked here to keep the frames
    // coming. Comparing with an empty array tests each band's place flash against 0.
    return changed || gainFlash > 0.0f || freqFlash > 0.0f || slopeFlash > 0.0f || placeFlash != decltype (placeFlash) {};
}

// --- Steps ------------------------------------------------------------------------------

bool InteractionAnimation::animatePicking()
{
    // Picking (Shift over the display, a box or picked bands) fades the new-band hint out
    // where it stands; the hint pops in again once picking ends.
    const auto& input = display.input();
    bool changed = false;
    const bool shiftPick
        = input.pointerInside && juce::ModifierKeys::currentModifiers.isShiftDown() && display.component.isMouseOver();
    // Picking with Shift counts before any box is drawn, so the hint gives way as soon as the key
    // is held over the display.
    const bool picking = input.boxActive || display.model().countPickedBands() > 0 || shiftPick;
    // Acts only on the frame in which picking begins and the hint is visible. Position and
    // visibility are copied there, so the fading hint stays put while the pointer moves on.
    if (picking && ! pickingActive && addHintRamp > 0.05f)
    {
        addHintFadingOut = true;
        addHintFadePoint = input.pointerAt;
        addHintFadeVisibility = addHintVisibility;
        changed = true;
    }
    // Stays set until the hint has fully grown again, where animateAddHint clears it.
    if (! picking && pickingActive)
        pickingEnded = true;
    changed |= store (pickingActive, picking);
    return changed;
}

bool InteractionAnimation::animateAddHint (float step)
{
    const auto& input = display.input();
    bool changed = false;
    const bool hintWanted = input.pointerInside && input.dragBand < 0 && input.hoverBand < 0 && ! input.deletePromptStands()
                         && input.hoverHarmonic < 0 && input.hoverResonance < 0 && ! pickingActive;
    // Counts down in seconds; as long as it is above 0 the hint may not grow.
    changed |= ramp (addHintHold, 0.0f, step);
    // A fade-out that has begun runs to 0 even if picking ends meanwhile, so the hint does not
    // jump from the old point to the pointer half visible.
    if (addHintFadingOut)
    {
        changed |= ramp (addHintRamp, 0.0f, step / 0.28f);
        if (addHintRamp <= 0.0f)
            addHintFadingOut = false;
    }
    else if (hintWanted && addHintHold <= 0.0f)
        changed |= ramp (addHintRamp, 1.0f, step / 0.42f);
    else
        changed |= ramp (addHintRamp, 0.0f, step / 0.16f);
    if (addHintRamp >= 1.0f)
        pickingEnded = false;
    const float r = addHintRamp;
    // Turns the linear ramp into a curve that is flat at both ends: 0.25 gives about 0.10 and 0.5
    // gives 0.5. The ramp itself stays linear so that its timing is exact.
    changed |= store (addHintVisibility, r * r * r * (r * (6.0f * r - 15.0f) + 10.0f));
    return changed;
}

bool InteractionAnimation::animateTypePreview (float step)
{
    const auto& input = display.input();
    bool changed = false;
    // When the pointer leaves, the last shape is kept, so a hint that is fading out does not
    // change its form.
    if (input.pointerInside)
        changed |= store (hoverType, (std::int32_t) typeForFrequency (display.model().xToFrequency (input.pointerAt.x)));
    for (int k = 0; k < 5; ++k)
    {
        const float target = hoverType == clickShapes[k] ? 1.0f : 0.0f;
        // With the hint practically invisible the fades jump to their targets, so it appears with
        // the right shape instead of blending over from an old one.
        if (addHintVisibility < 0.02f)
            changed |= store (typePreviewFade[(size_t) k], target);
        else
            changed |= ease (typePreviewFade[(size_t) k], target, step, 0.14f, 0.002f);
    }
    return changed;
}

bool InteractionAnimation::animateFocusBand (float step)
{
    // The selected band, on and used, becomes the focus band once the previous one has
    // faded out.
    const auto& model = display.model();
    bool changed = false;
    const int selected = model.selectedBand;
    // A band that is unused, off or bypassed gives -1, which fades the focus out without a
    // successor.
    const int candidate = selected >= 0 && model.isUsed (selected) && model.isOn (selected) && ! model.bypassed() ? selected : -1;
    // The old band keeps the focus until its fade is below 0.02; the new one then rises from 0 on
    // the next frame. If the selection returns before that, the fade climbs again from where it
    // stands.
    if (candidate != focusBand)
    {
        changed |= ease (focusFade, 0.0f, step, 0.55f, 0.0f);
        if (focusFade < 0.02f)
        {
            focusFade = 0.0f;
            focusBand = candidate;
            changed = true;
        }
    }
    else if (focusBand >= 0)
    {
        changed |= ease (focusFade, 1.0f, step, 0.55f, 0.0f);
        if (focusFade > 0.98f)
            changed |= store (focusFade, 1.0f);
    }
    // The glow depends on the band's activity as well as on the fade, so frames are needed even
    // when the fade rests.
    if (focusBand >= 0 && selectedBandActivity > 0.0f)
        changed = true;
    return changed;
}

bool InteractionAnimation::animateNodeAppearance (float step)
{
    auto& model = display.model();
    bool changed = false;
    for (int b = 0; b < numBands; ++b)
    {
        // A linear climb of 0.45 s from 0; animateChannelFlash treats a node as settled only once
        // this has reached 1.
        changed |= ramp (model.nodeAppear[(size_t) b], 1.0f, step / 0.45f);
        changed |= ease (model.nodeScale[(size_t) b], 1.0f, step, 0.09f, 0.01f);
    }
    return changed;
}

bool InteractionAnimation::animateSoloChip (float step)
{
    // Shown for 2.4 s after each change of the lane solo, not at start-up.
    const auto& processor = display.model().processor;
    bool changed = false;
    namespace SoloLane = solochip::SoloLane;
    // If more than one listen flag is set, the first in this order wins: mid, side, left, right.
    const int mode = processor.listenMid.load()     ? SoloLane::mid
                     : processor.listenSide.load()  ? SoloLane::side
                     : processor.listenLeft.load()  ? SoloLane::left
                     : processor.listenRight.load() ? SoloLane::right
                                                    : SoloLane::none;
    if (mode != soloMode)
    {
        // With soloMode at -1 the current mode is only recorded, so the chip does not appear for
        // the state the display opens with.
        if (soloMode != -1)
            soloChipTimer = 0.0f;
        soloMode = mode;
        changed = true;
    }
    // A negative timer means hidden; from 0 on it holds the seconds the chip has been shown.
    // Another change of solo restarts it at 0.
    if (soloChipTimer >= 0.0f)
    {
        soloChipTimer += step;
        if (soloChipTimer > 2.4f)
            soloChipTimer = -1.0f;
        changed = true;
    }
    return changed;
}

bool InteractionAnimation::animateSaturationGlow (float step)
{
    const auto& model = display.model();
    bool changed = false, anyGlow = false;
    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        const bool active = model.isUsed (b) && model.isOn (b) && model.saturationOn (b);
        // Maps a drive of -20..40 to 0..1, so 10 gives half the glow. Bands that are unused, off
        // or without saturation aim at 0 and fade out.
        const float target = active ? juce::jlimit (0.0f, 1.0f, (model.saturationDrive (b) + 20.0f) / 60.0f) : 0.0f;
        changed |= ease (satGlow[i], target, step, 0.12f, 0.003f);
        anyGlow |= satGlow[i] > 0.001f;
    }
    // The phase advances only while some band glows, so no frames are requested when none does.
    if (anyGlow)
    {
        satPhase += step;
        changed = true;
    }
    return changed;
}

bool InteractionAnimation::animateChannelFlash (float step)
{
    // A band whose channel changes shows its place tag for a moment.
    const auto& model = display.model();
    bool changed = false;
    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        const int place = juce::jlimit (0, 4, model.place (b));
        if (place != lastPlace[i])
        {
            // Recorded for unused bands as well, so a band taken into use later is not compared
            // with an outdated place.
            lastPlace[i] = place;
            // Only a node that has finished appearing and was in use on the last frame flashes;
            // giving a new band its place does not count as a change of channel.
            if (model.isUsed (b) && model.nodeAppear[i] >= 1.0f && model.usedLastFrame[i])
                placeFlash[i] = 1.0f;
            changed = true;
        }
        changed |= ramp (placeFlash[i], 0.0f, step / 1.6f);
    }
    return changed;
}

bool InteractionAnimation::animateDeletePrompt (float step)
{
    auto& prompt = display.input().deletePrompt;
    bool changed = false;
    // While a prompt exists each frame counts as changed, so the results of the ramps on its fade
    // are not needed.
    if (prompt.band >= 0)
    {
        // A band that has been removed can no longer be deleted, so its prompt is dismissed.
        if (! display.model().isUsed (prompt.band))
            prompt.dismissed = true;
        if (prompt.dismissed)
        {
            ramp (deletePromptFade, 0.0f, step / 0.13f);
            // The prompt is cleared only after its fade has reached 0, because its contents are
            // still needed while it fades out.
            if (deletePromptFade <= 0.0f)
            {
                prompt = {};
                deletePromptHoverFade = 0.0f;
            }
        }
        else
            ramp (deletePromptFade, 1.0f, step / 0.3f);
        changed = true;
    }
    changed |= ease (deletePromptHoverFade, prompt.pointerOver ? 1.0f : 0.0f, step, 0.06f, 0.01f);
    return changed;
}

bool InteractionAnimation::animatePhaseView (float step)
{
    const auto& model = display.model();
    bool changed = false;
    if (ease (phaseViewFade, phaseView ? 1.0f : 0.0f, step, 0.09f, 0.01f))
    {
        // Movement of the view fade also marks the layers dirty; the inversion fade below only
        // asks for a new frame.
        display.shared.layersDirty = true;
        changed = true;
    }
    {
        const bool moved = ease (phaseInvertFade, model.phaseInverted() ? 1.0f : 0.0f, step, 0.11f, 0.01f);
        // The inversion fade keeps moving while the phase view is hidden but counts as a change
        // only when the view can be seen.
        if (phaseViewFade > 0.0f && (moved || phaseInvertFade > 0.001f))
            changed = true;
    }
    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        const int mode = model.effectivePhaseMode (b);
        if (mode != lastPhaseMode[i])
        {
            // The previous mode is kept as the starting point of the blend. With the view hidden
            // there is nothing to blend, so the value goes straight to 1.
            previousPhaseMode[i] = lastPhaseMode[i];
            lastPhaseMode[i] = mode;
            phaseModeBlend[i] = phaseViewFade > 0.0f ? 0.0f : 1.0f;
            changed = true;
        }
        changed |= ramp (phaseModeBlend[i], 1.0f, step / 0.35f);
    }
    if (phaseViewFade > 0.0f)
    {
        // The phase scale doubles or halves to keep the largest phase shown in range.
        const float before = phaseScaleTarget;
        // With a scale of 45 and a largest phase of 100, 41.4 and then 82.8 are too small, so the
        // scale becomes 180. The upper bound ends the loop however large the phase is.
        while (phaseMaxShown > 0.92f * phaseScaleTarget && phaseScaleTarget < 5760.0f)
            phaseScaleTarget *= 2.0f;
        // Halving needs the phase below 40 % of the scale, which is 80 % of the halved one and so
        // under the 92 % that doubles it: the two loops cannot undo each other. A phase of 60
        // takes 180 down to 90 and stops there.
        while (phaseScaleTarget > 45.0f && 0.4f * phaseScaleTarget > phaseMaxShown)
            phaseScaleTarget *= 0.5f;
        changed |= phaseScaleTarget != before;
        // The logarithm needs a positive scale; with none shown yet the target is taken over at
        // once.
        if (phaseScaleShown > 0.0f)
        {
            // Moves by ratio instead of difference, so zooming from 90 to 180 looks as fast as
            // from 180 to 360. Within 0.2 % it lands on the target.
            const float l = std::log (phaseScaleTarget / phaseScaleShown);
            const float next = std::abs (l) < 0.002f ? phaseScaleTarget
                                                     : phaseScaleShown * std::exp ((1.0f - std::exp (-step / 0.12f)) * l);
            changed |= store (phaseScaleShown, next);
        }
        else
            changed |= store (phaseScaleShown, phaseScaleTarget);
    }
    return changed;
}

bool InteractionAnimation::animateNodeSizes (float step)
{
    // The selected node is larger; the hovered or dragged one grows a little more and glows.
    auto& model = display.model();
    const auto& input = display.input();
    bool changed = false;
    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        const bool active = b == input.hoverBand || b == input.dragBand;
        const bool selected = b == model.selectedBand;
        // Gives 5.5 px for a plain node, 6.5 when hovered or dragged, 7 when selected and 8 when
        // both apply.
        const float radius = (selected ? 7.0f : 5.5f) + (active ? 1.0f : 0.0f);
        changed |= ease (model.nodeRadius[i], radius, step, 0.05f, 0.01f);
        changed |= ease (model.nodeHighlight[i], (selected || active) ? 1.0f : 0.0f, step, 0.05f, 0.01f);
    }
    return changed;
}

bool InteractionAnimation::followValueEntry()
{
    // The value field closes when its band goes away and otherwise follows the card.
    auto& entry = display.entry();
    const int band = entry.valueEntryBand;
    if (band >= 0 && ! display.model().isUsed (band))
    {
        // Returns right after closing, so the field is not placed at a band that is no longer in
        // use.
        entry.commitValueEntry (false);
        return true;
    }
    if (band >= 0)
        entry.placeValueEntry();
    return false;
}

bool InteractionAnimation::animateReadout (float step)
{
    // The card shows the band being typed into, dragged or hovered, else the selected
    // band when it lies in a lane of this view.
    auto& model = display.model();
    const auto& input = display.input();
    const bool ringOpen = display.ring().ringOpen;
    bool changed = false;
    const int entryBand = display.entry().valueEntryBand;
    // The typed band comes first so that moving the pointer over other nodes does not take the
    // card away from the value field.
    int band = entryBand >= 0 ? entryBand : input.dragBand >= 0 ? input.dragBand : input.hoverBand;
    const int selected = model.selectedBand;
    if (band < 0 && selected >= 0 && model.isUsed (selected))
    {
        // In a mid/side or left/right view, a band placed in none of the shown lanes would have no
        // node there for the card to belong to.
        const int p = model.place (selected);
        const bool inLane = model.laneMode == DisplayView::midSide     ? (p == BandPlace::mid || p == BandPlace::side)
                            : model.laneMode == DisplayView::leftRight ? (p == BandPlace::left || p == BandPlace::right)
                                                                       : true;
        if (inLane)
            band = selected;
    }
    // Stored even as -1, since animateChangeFlashes compares this value to notice that the card
    // has changed bands.
    changed |= store (readoutBand, (std::int32_t) band);
    // An open ring hides the card and its hint but leaves the chosen band as it is.
    changed |= ease (readoutFade, band >= 0 && ! ringOpen ? 1.0f : 0.0f, step, 0.07f, 0.01f);
    changed |= ease (readoutHintFade, input.pointerInside && input.dragBand < 0 && ! ringOpen ? 1.0f : 0.0f, step, 0.07f, 0.01f);
    if (band >= 0)
    {
        const bool upperLane = model.hasTwoLanes() && model.laneOfBand (band) == 0;
        const float h = (float) model.getHeight();
        // The upper lane ends 5 px below half the plot's height; otherwise the plot's bottom is
        // the edge.
        const float edge = upperLane ? PlotArea::height (h) / 2.0f + 5.0f : PlotArea::bottom (h);
        // A node close to its lane's bottom edge gets its readout above it.
        const float target = model.nodeY (band) > edge - 58.0f ? -38.0f : 18.0f;
        // Within 58 px of the edge the offset changes from 18 to -38; it is eased, so the card
        // glides while a node is dragged across that limit.
        changed |= ease (model.readoutOffset, target, step, 0.07f, 0.01f);
    }
    return changed;
}

bool InteractionAnimation::animateChangeFlashes (float step)
{
    // A value of the card's band that changes flashes its cell: gain and slope light up,
    // the frequency sweeps a bar in the direction it moved.
    const auto& model = display.model();
    const int band = readoutBand;
    auto slopeStepOf = [&model] (int b)
    {
        // Types that are not cuts give -1, which the comparison below skips, so changing a band to
        // or from a cut does not count as a slope change.
        return isCutBandType (model.effectiveBandType (b)) ? slopePositionOf (model.slope (b)) : -1;
    };
    bool changed = false;
    // When the card moves to another band, that band's values are only recorded; comparing them
    // with the old band's would flash for a change nobody made.
    if (band != flashBand)
    {
        flashBand = band;
        gainFlash = freqFlash = 0.0f;
        if (band >= 0)
        {
            flashFreq = model.frequency (band);
            flashGain = model.gain (band);
            flashSlopeStep = slopeStepOf (band);
        }
        changed = true;
    }
    else if (band >= 0)
    {
        const float g = model.gain (band), f = model.frequency (band);
        // Compared with the last frame's value, so a steady drag keeps the flash at 1 and the
        // decay shows only after it stops. The sign holds the direction of the latest move.
        if (std::abs (g - flashGain) > 1e-4f)
        {
            gainFlash = 1.0f;
            gainFlashSign = g > flashGain ? 1.0f : -1.0f;
        }
        // Compares the ratio of the frequencies, so the threshold is equally fine at 50 Hz and 10
        // kHz; both must be positive for the logarithm.
        if (f > 0.0f && flashFreq > 0.0f && std::abs (std::log (f / flashFreq)) > 1e-5f)
        {
            freqFlash = 1.0f;
            freqFlashSign = f > flashFreq ? 1.0f : -1.0f;
        }
        flashGain = g;
        flashFreq = f;
        const int slopeStep = slopeStepOf (band);
        // Needs a valid step on both sides, which leaves out the -1 of types that are not cuts.
        if (slopeStep >= 0 && flashSlopeStep >= 0 && slopeStep != flashSlopeStep)
        {
            slopeFlash = 1.0f;
            slopeFlashSign = slopeStep > flashSlopeStep ? 1.0f : -1.0f;
        }
        flashSlopeStep = slopeStep;
    }
    // Slope and frequency fade from 1 to 0.01 in about 1.4 s, gain in about 1 s. The cut to
    // exactly 0 matters because animateInteraction asks for frames as long as a flash is above 0.
    slopeFlash *= std::exp (-step / 0.3f);
    if (slopeFlash < 0.01f) slopeFlash = 0.0f;
    freqFlash *= std::exp (-step / 0.3f);
    if (freqFlash < 0.01f) freqFlash = 0.0f;
    gainFlash *= std::exp (-step / 0.22f);
    if (gainFlash < 0.01f) gainFlash = 0.0f;
    // The bar moves at 1.5 cycles per second at full flash and slows as the flash fades, forwards
    // or backwards by the sign.
    freqFlashPhase += step * freqFlashSign * 1.5f * freqFlash;
    // Subtracting the floor wraps the phase into 0..1 in both directions: 1.2 becomes 0.2 and -0.1
    // becomes 0.9.
    freqFlashPhase -= std::floor (freqFlashPhase);
    return changed;
}

bool InteractionAnimation::animatePointerLine (float step)
{
    // The dashed line and the phase readout under the pointer fade in while the pointer
    // is over the plot and out when it leaves, as quickly as the readout's hover hint.
    const auto& model = display.model();
    const auto& input = display.input();
    const auto at = input.pointerAt;
    // A pointer inside the display but in the margin around the plot counts as having left, so the
    // line fades out there too.
    const bool overPlot = input.pointerInside && at.x >= PlotArea::leftEdge && at.x <= PlotArea::right ((float) model.getWidth())
                          && at.y >= PlotArea::topEdge && at.y <= PlotArea::bottom ((float) model.getHeight());
    return ease (pointerLineFade, overPlot ? 1.0f : 0.0f, step, 0.07f, 0.01f);
}
