// Node animation (eased frequency, gain and slope, a spring on Q, the processor's live
// per-band values), the interaction animations of the display, and the two small layers
// they feed: the box pick with its badge and the saturation aura around a node.

#include "editor/eq_display/EqDisplay.h"
#include "editor/look/UiFont.h"

#include "dsp/eq/BandTypes.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float twoPi = 6.283185307179586f;

    /** First-order approach with a snap; true when the value moved. */
    bool ease (float& value, float target, float step, float tau, float snap) noexcept
    {
        // The fraction covered depends on elapsed time and not on the frame rate: with tau 0.05
        // and a step of 0.02 s it is 1 - exp (-0.4), about 33 % of the remaining distance. Closer
        // than snap, the value lands exactly on the target, so that later calls can return false.
        // A snap of 0 turns the landing off, and the caller then needs an end condition of its
        // own.
        const float before = value;
        value += (target - value) * (1.0f - std::exp (-step / tau));
        if (std::abs (target - value) < snap)
            value = target;
        return value != before;
    }

    /** Linear ramp towards a target by rate per second; true when it moved. */
    bool ramp (float& value, float target, float amount) noexcept
    {
        // The min and max stop the ramp exactly on the target, so it can't overshoot. Callers pass
        // step / duration: step / 0.45f takes a value from 0 to 1 in 0.45 s.
        const float before = value;
        value = value < target ? std::min (target, value + amount) : std::max (target, value - amount);
        return value != before;
    }

    // T is deduced from both arguments, so slot and value must have the same type; that is why
    // call sites cast to std::int32_t or float. The comparison is exact, and the result says
    // whether anything has to be shown anew.
    template <typename T>
    bool store (T& slot, T value) noexcept
    {
        if (slot == value)
            return false;
        slot = value;
        return true;
    }
}

// --- Nodes ------------------------------------------------------------------------------

bool EqDisplay::springQ (float step, float& shown, float& velocity, float target) noexcept
{
    // The spring works on logarithms, so both values must be above zero. The negated tests also
    // catch NaN. In these cases the shown value jumps to the target and the spring is left at
    // rest.
    if (! (shown > 0.0f) || ! (target > 0.0f))
    {
        const bool moved = shown != target || velocity != 0.0f;
        shown = target;
        velocity = 0.0f;
        return moved;
    }
    double y = std::log ((double) shown);
    const double g = std::log ((double) target);
    // Being near the target is not enough to stop: the spring is underdamped and passes through
    // the target at speed. It comes to rest only when the distance in ln Q and the velocity are
    // both small.
    if (std::abs (g - y) < 2e-4 && std::abs (velocity) < 0.002f)
    {
        const bool moved = shown != target || velocity != 0.0f;
        shown = target;
        velocity = 0.0f;
        return moved;
    }
    // A spring of angular frequency 26 per second and damping ratio 0.62 on ln Q.
    const int n = juce::jlimit (1, 8, (int) std::ceil (240.0f * step));
    // The step is cut into parts of at most 1/240 s, up to eight of them: 10 ms gives ceil (2.4) =
    // 3 parts, while 100 ms is capped at 8 parts of 12.5 ms each.
    const double h = (double) step / n;
    double v = velocity;
    for (int i = 0; i < n; ++i)
    {
        // 26 * 26 is the stiffness and 32.24 = 2 * 0.62 * 26 the damping. The velocity is updated
        // first and the position then uses the new velocity; this order keeps the integration
        // steadier than using the old one.
        v += ((g - y) * 26.0 * 26.0 - v * 32.24) * h;
        y += h * v;
    }
    velocity = (float) v;
    shown = (float) std::exp (y);
    return true;
}

bool EqDisplay::animateNodes (float step)
{
    // Both factors are worked out once per tick and shared by the bands: c (30 ms) moves frequency
    // and gain, s (110 ms) the slower slope. Q has its spring instead.
    const float c = 1.0f - std::exp (-step / 0.03f);
    const float s = 1.0f - std::exp (-step / 0.11f);
    bool changed = false;

    // dragValueText sets this flash to 1. It falls below 0.01 after about 0.16 * ln 100 = 0.74 s
    // and is then cut to zero, as an exponential would not get there soon and the return value
    // below would stay true.
    qFlash *= std::exp (-step / 0.16f);
    if (qFlash < 0.01f)
        qFlash = 0.0f;

    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        const float targetF = bandValue (b, "freq");
        const float targetG = bandGainTarget (b);
        const float targetQ = bandValue (b, "q");
        const float targetS = (float) slopePositionOf (bandValue (b, "slope"));

        if (nodeSteepness[i] != targetS)
        {
            // The slope is eased as a position on the slope scale. The snap at 0.004 makes the
            // exact comparison above come out equal in the end, which stops the reports of change.
            const float d = targetS - nodeSteepness[i];
            nodeSteepness[i] = std::abs (d) < 0.004f ? targetS : nodeSteepness[i] + s * d;
            changed = true;
        }

        if (b == dragBand)
        {
            // The dragged node takes the parameter values without easing, so it does not lag
            // behind the pointer. The spring velocity is cleared so that Q starts from rest when
            // the drag ends. The |= operator does not short-circuit, so each of these calls runs
            // even when changed is already true; a || would skip them.
            changed |= store (nodeFrequency[i], targetF);
            changed |= store (nodeGain[i], targetG);
            changed |= store (nodeQ[i], targetQ);
            qVelocity[i] = 0.0f;
        }
        else
        {
            // Frequency is eased as a ratio, so equal musical intervals take equal time: from 100
            // Hz to 400 Hz with c = 0.5 the node goes to 200 Hz, not 250 Hz. Without two positive
            // values there is no logarithm and the node jumps.
            const float before = nodeFrequency[i];
            if (before > 0.0f && targetF > 0.0f)
            {
                const float l = std::log (targetF / before);
                nodeFrequency[i] = std::abs (l) < 2e-4f ? targetF : before * std::exp (c * l);
            }
            else
                nodeFrequency[i] = targetF;
            changed |= nodeFrequency[i] != before;

            if (nodeGain[i] != targetG)
            {
                const float d = targetG - nodeGain[i];
                nodeGain[i] = std::abs (d) < 0.004f ? targetG : nodeGain[i] + c * d;
                changed = true;
            }
            changed |= springQ (step, nodeQ[i], qVelocity[i], targetQ);
        }

        // The processor's live values of the band.
        const auto& live = processor.analysis.bands[i];
        const bool used = bandUsed (b);
        // The dynamic offset counts only for a used band whose shape has gain and whose "dyn" or
        // "spec" side is switched on. Otherwise 0 is stored, whatever value the processor last
        // published.
        const bool dynamic = (readRaw (dynParams[i]) > 0.5f || readRaw (specParams[i]) > 0.5f) && used
                          && shapeHasGain (effectiveBandType (b));
        changed |= store (dynGainOffset[i], dynamic ? live.dynGainDb.load (std::memory_order_relaxed) : 0.0f);

        float stageSum = 0.0f;
        // The count comes from an atomic of its own, so it is limited before it is used as an
        // index. The relaxed loads give no order between the values; each is taken on its own for
        // display.
        const int stages = std::min (live.specCount.load (std::memory_order_relaxed), BandDisplayValues::maxSpecParts);
        for (int j = 0; j < stages; ++j)
            stageSum += (float) (j + 1) * live.specGain[(size_t) j].load (std::memory_order_relaxed);
        // The weights j + 1 make the sum depend on which stage has the gain: gains of 2 and 0 give
        // 2, gains of 0 and 2 give 4. A plain sum would miss gain moving from one stage to
        // another.
        changed |= store (nodeStageSum[i], stageSum);

        // An unused band gets zero offsets, so modulation left over from an earlier band does not
        // move its node.
        changed |= store (modFreqOctaves[i], used ? live.modFreqOct.load (std::memory_order_relaxed) : 0.0f);
        changed |= store (modGainOffset[i], used ? live.modGainDb.load (std::memory_order_relaxed) : 0.0f);
        changed |= store (modQOctaves[i], used ? live.modQOct.load (std::memory_order_relaxed) : 0.0f);
    }
    return changed || qFlash > 0.0f;
}

// --- Interaction ------------------------------------------------------------------------

bool EqDisplay::animateInteraction (float step)
{
    // The numbered steps build on each other within one tick: picking decides whether the add-band
    // hint may show, the hint's visibility decides how the type preview moves, and the band found
    // for the readout is the one watched for change flashes. Keep this order, or a step works with
    // values of the previous tick.
    bool changed = false;
    // Ring timing uses the time of the current tick, so ringPressTime and lastTickMs must come
    // from the same clock.
    const double nowMs = lastTickMs;
    const int w = getWidth(), h = getHeight();

    // The lookup by parameter name is done once and the pointers are kept, so later ticks skip
    // building ID strings. It has to come before the saturation glow, which reads through these
    // pointers.
    if (! satPointersResolved)
    {
        for (int b = 0; b < numBands; ++b)
        {
            satOnParams[(size_t) b] = processor.parameters.getRawParameterValue (bandParamId (b, "sat_on"));
            satDriveParams[(size_t) b] = processor.parameters.getRawParameterValue (bandParamId (b, "sat_drive"));
        }
        satPointersResolved = true;
    }

    // 1. Picking
    const bool shiftPick = pointerInside && juce::ModifierKeys::currentModifiers.isShiftDown() && isMouseOver();
    const bool picking = boxActive || countPickedBands() > 0 || shiftPick;
    // Picking has just begun while the hint was visible. Its place and visibility are recorded
    // here so that it can fade out where it stood instead of following the pointer.
    if (picking && ! pickingActive && addHintRamp > 0.05f)
    {
        addHintFadingOut = true;
        addHintFadePoint = pointerAt;
        addHintFadeVisibility = addHintVisibility;
        changed = true;
    }
    if (! picking && pickingActive)
        pickingEnded = true;
    // This must follow the two tests above, which compare with the state of the previous tick to
    // find the start and the end of picking.
    changed |= store (pickingActive, picking);

    // 2. Add-band hint
    const bool promptShows = deletePrompt.band >= 0 && ! deletePrompt.dismissed;
    const bool hintWanted = pointerInside && dragBand < 0 && hoverBand < 0 && ! promptShows && hoverHarmonic < 0
                         && hoverResonance < 0 && ! picking;
    // addHintHold is a waiting time in seconds. While it runs down the hint may fade out but not
    // in.
    changed |= ramp (addHintHold, 0.0f, step);
    if (addHintFadingOut)
    {
        // A fade started by picking runs to zero within 0.28 s even if the hint is wanted again
        // meanwhile. The ordinary fades take 0.42 s in and 0.16 s out.
        changed |= ramp (addHintRamp, 0.0f, step / 0.28f);
        if (addHintRamp <= 0.0f)
            addHintFadingOut = false;
    }
    else if (hintWanted && addHintHold <= 0.0f)
        changed |= ramp (addHintRamp, 1.0f, step / 0.42f);
    else
        changed |= ramp (addHintRamp, 0.0f, step / 0.16f);
    // The mark that picking has ended stays set until the hint is fully back.
    if (addHintRamp >= 1.0f)
        pickingEnded = false;
    {
        // The linear ramp is shaped by 6r^5 - 15r^4 + 10r^3, which starts and ends with zero
        // slope: r = 0.25 gives about 0.10 and r = 0.5 gives 0.5. addHintRamp itself stays linear,
        // so the durations hold.
        const float r = addHintRamp;
        changed |= store (addHintVisibility, r * r * r * (r * (6.0f * r - 15.0f) + 10.0f));
    }

    // 3. Type preview
    if (pointerInside)
        changed |= store (hoverType, (std::int32_t) typeForFrequency (xToFrequency (pointerAt.x)));
    {
        // These are the codes of typeForFrequency in the same order, from low cut to high cut.
        // hoverType keeps its last value when the pointer leaves, and that value is the starting
        // point of the next choice.
        static constexpr int previewCodes[5] = { 3, 1, 0, 2, 4 };
        for (int k = 0; k < 5; ++k)
        {
            // While the hint is practically invisible the fades jump to their targets, so it
            // appears with the right shape and does not blend over from an old one.
            const float target = hoverType == previewCodes[k] ? 1.0f : 0.0f;
            if (addHintVisibility < 0.02f)
                changed |= store (typePreviewFade[(size_t) k], target);
            else
                changed |= ease (typePreviewFade[(size_t) k], target, step, 0.14f, 0.002f);
        }
    }

    // 4. Focus band
    {
        const bool bypassed = readRaw (bypassParam) > 0.5f;
        const int candidate = selectedBand >= 0 && bandUsed (selectedBand) && bandValue (selectedBand, "on") > 0.5f && ! bypassed
                                  ? selectedBand : -1;
        // A change of focus takes two phases: the old band fades out first, and only below 0.02
        // does focusBand change, after which the new one fades in. From full strength the fade-out
        // takes about 0.55 * ln 50 = 2.15 s. The snap is 0 here, so the limits 0.02 and 0.98 end
        // the fades.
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
        if (focusBand >= 0 && selectedBandActivity > 0.0f)
            changed = true;
    }

    // 5. Node appearance
    for (int b = 0; b < numBands; ++b)
    {
        // addBandAt sets both values to 0 for a new band, so its node appears and grows from
        // there. The channel flash below also reads nodeAppear.
        changed |= ramp (nodeAppear[(size_t) b], 1.0f, step / 0.45f);
        changed |= ease (nodeScale[(size_t) b], 1.0f, step, 0.09f, 0.01f);
    }

    // 6. Solo chip: shown for 2.4 s after each change of the lane solo, not at start-up.
    {
        // The flags are tested in a fixed order, so with more than one set the first wins: mid,
        // side, left, right. 0 means no solo, and going back to 0 also shows the chip.
        const int mode = processor.listenMid.load() ? 1 : processor.listenSide.load() ? 2
                       : processor.listenLeft.load() ? 3 : processor.listenRight.load() ? 4 : 0;
        if (mode != soloMode)
        {
            // -1 stands for a mode not read yet, so the first reading is stored without starting
            // the timer. A negative timer means that the chip is hidden.
            if (soloMode != -1)
                soloChipTimer = 0.0f;
            soloMode = mode;
            changed = true;
        }
        if (soloChipTimer >= 0.0f)
        {
            soloChipTimer += step;
            if (soloChipTimer > 2.4f)
                soloChipTimer = -1.0f;
            changed = true;
        }
    }

    // 7. Saturation glow
    {
        bool anyGlow = false;
        for (int b = 0; b < numBands; ++b)
        {
            const auto i = (size_t) b;
            const bool active = bandUsed (b) && bandValue (b, "on") > 0.5f && readRaw (satOnParams[i]) > 0.5f;
            // The drive range from -20 to 40 maps to 0 to 1, so a drive of 10 gives 0.5. A band
            // that is unused, off or without saturation heads for 0 and fades out.
            const float target = active ? juce::jlimit (0.0f, 1.0f, (readRaw (satDriveParams[i]) + 20.0f) / 60.0f) : 0.0f;
            changed |= ease (satGlow[i], target, step, 0.12f, 0.003f);
            anyGlow |= satGlow[i] > 0.001f;
        }
        if (anyGlow)
        {
            // The phase runs only while some node glows, so the display can come to rest without
            // saturation. drawSaturationAura turns its rings with it.
            satPhase += step;
            changed = true;
        }
    }

    // 8. Channel flash
    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        const int place = placeParams[i] != nullptr ? juce::jlimit (0, 4, (int) readRaw (placeParams[i])) : 2;
        if (place != lastPlace[i])
        {
            lastPlace[i] = place;
            // The flash marks a channel change of a band that was already there. A band still
            // appearing, or one not in use in the last frame, gets its place recorded without a
            // flash.
            if (bandUsed (b) && nodeAppear[i] >= 1.0f && usedLastFrame[i])
                placeFlash[i] = 1.0f;
            changed = true;
        }
        changed |= ramp (placeFlash[i], 0.0f, step / 1.6f);
    }

    // 9. Delete prompt
    if (deletePrompt.band >= 0)
    {
        // If the band goes away while its prompt is open, the prompt is dismissed too. Its data
        // stays until the fade reaches zero, since the fading prompt still needs it, and is reset
        // only then.
        if (! bandUsed (deletePrompt.band))
            deletePrompt.dismissed = true;
        if (deletePrompt.dismissed)
        {
            ramp (deletePromptFade, 0.0f, step / 0.13f);
            if (deletePromptFade <= 0.0f)
            {
                deletePrompt = {};
                deletePromptHoverFade = 0.0f;
            }
        }
        else
            ramp (deletePromptFade, 1.0f, step / 0.3f);
        changed = true;
    }
    changed |= ease (deletePromptHoverFade, deletePrompt.pointerOver ? 1.0f : 0.0f, step, 0.06f, 0.01f);

    // 10. Right-click ring: opens once the button has been held for 260 ms.
    if (ringArmed && ! ringOpen && nowMs - ringPressTime >= 260.0)
    {
        openRing();
        changed = true;
    }
    // The ring opens with a time constant of 60 ms and closes faster, with 35 ms.
    changed |= ringOpen ? ease (ringFade, 1.0f, step, 0.06f, 0.01f) : ease (ringFade, 0.0f, step, 0.035f, 0.01f);
    // The entries are also processed while the closed ring fades, so that their highlights run
    // down with it.
    if (ringOpen || ringFade > 0.0f)
    {
        const std::int32_t hovered[5] = { ringHoverType, ringHoverButton, ringHoverLabel, ringHoverChannel, ringHoverPhase };
        // The number of entries in each group, in the order of the hovered table and of
        // ringGroups. The three must stay in step, because one index serves them all.
        const int sizes[5] = { 10, 2, 2, 5, 4 };
        for (int gIndex = 0; gIndex < 5; ++gIndex)
        {
            auto& group = ringGroups[(size_t) gIndex];
            // The hover time is taken once, on entering an entry, and not renewed while the
            // pointer rests there. An index outside the group, such as a negative one, is
            // remembered as the last hovered but not used for access.
            if (hovered[gIndex] != group.lastHovered)
            {
                if (hovered[gIndex] >= 0 && hovered[gIndex] < sizes[gIndex])
                    group.hoverSince[(size_t) hovered[gIndex]] = nowMs;
                group.lastHovered = hovered[gIndex];
            }
            // Groups 3 and 4 are the channel and phase rows, which open and close on their own and
            // so have a row fade. The others count as open whenever the ring is.
            const bool rowOpen = gIndex == 3 ? ringChannelRowOpen : gIndex == 4 ? ringPhaseRowOpen : true;
            if (gIndex >= 3)
                changed |= ease (group.rowFade, rowOpen && ringOpen ? 1.0f : 0.0f, step, 0.05f, 0.01f);
            for (int e = 0; e < sizes[gIndex]; ++e)
            {
                const bool on = ringOpen && rowOpen && hovered[gIndex] == e;
                changed |= ease (group.fade[(size_t) e], on ? 1.0f : 0.0f, step, 0.05f, 0.01f);
            }
        }
        if (ringOpen)
            changed = true;
    }

    // 11. Phase view
    if (ease (phaseViewFade, phaseView ? 1.0f : 0.0f, step, 0.09f, 0.01f))
    {
        // Among the animations of this method, only the phase view fade marks the layers as dirty
        // as well as reporting a change.
        layersDirty = true;
        changed = true;
    }
    {
        // The fade follows the parameter even while the phase view is hidden, so it is up to date
        // when the view opens. It reports a change only while the view is visible.
        const bool moved = ease (phaseInvertFade, readRaw (phaseInvParam) > 0.5f ? 1.0f : 0.0f, step, 0.11f, 0.01f);
        if (phaseViewFade > 0.0f && (moved || phaseInvertFade > 0.001f))
            changed = true;
    }
    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        const int mode = effectivePhaseMode (b);
        if (mode != lastPhaseMode[i])
        {
            // The old mode is saved before it is overwritten, so both ends of the blend are known.
            // With the phase view hidden the blend is set to 1 at once, and nothing is left to
            // play when it opens.
            previousPhaseMode[i] = lastPhaseMode[i];
            lastPhaseMode[i] = mode;
            phaseModeBlend[i] = phaseViewFade > 0.0f ? 0.0f : 1.0f;
            changed = true;
        }
        changed |= ramp (phaseModeBlend[i], 1.0f, step / 0.35f);
    }
    if (phaseViewFade > 0.0f)
    {
        // The scale doubles above 92 % use and halves below 40 %. At a scale of 90, a maximum of
        // 100 exceeds 82.8 and gives 180; it goes back to 90 only when the maximum falls below 72.
        // The gap prevents flipping between two scales. The limits 5760 and 45 end the loops, and
        // phaseScaleTarget must be above zero for the doubling to get anywhere.
        const float before = phaseScaleTarget;
        while (phaseMaxShown > 0.92f * phaseScaleTarget && phaseScaleTarget < 5760.0f)
            phaseScaleTarget *= 2.0f;
        while (phaseScaleTarget > 45.0f && 0.4f * phaseScaleTarget > phaseMaxShown)
            phaseScaleTarget *= 0.5f;
        changed |= phaseScaleTarget != before;
        if (phaseScaleShown > 0.0f)
        {
            // The shown scale is eased as a ratio, so each doubling or halving looks like an even
            // zoom. A scale that is not yet positive takes the target directly.
            const float l = std::log (phaseScaleTarget / phaseScaleShown);
            const float next = std::abs (l) < 0.002f ? phaseScaleTarget
                                                     : phaseScaleShown * std::exp ((1.0f - std::exp (-step / 0.12f)) * l);
            changed |= store (phaseScaleShown, next);
        }
        else
            changed |= store (phaseScaleShown, phaseScaleTarget);
    }

    // 12. Node sizes
    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        const bool active = b == hoverBand || b == dragBand;
        // A plain node has radius 5.5 and a selected one 7; hovering or dragging adds 1, so a
        // selected node under the pointer reaches 8.
        const float radius = (b == selectedBand ? 7.0f : 5.5f) + (active ? 1.0f : 0.0f);
        changed |= ease (nodeRadius[i], radius, step, 0.05f, 0.01f);
        changed |= ease (nodeHighlight[i], (b == selectedBand || active) ? 1.0f : 0.0f, step, 0.05f, 0.01f);
    }

    // 13. Value field
    if (valueEntryBand >= 0 && ! bandUsed (valueEntryBand))
    {
        // The band can stop being used while its field is open. The field is dealt with before the
        // readout below picks its band, and placeValueEntry runs only for a used band.
        commitValueEntry (false);
        changed = true;
    }
    else if (valueEntryBand >= 0)
        placeValueEntry();

    // 14. Readout
    {
        // The order of precedence is value field, drag, hover and then the selected band.
        int band = valueEntryBand >= 0 ? valueEntryBand : dragBand >= 0 ? dragBand : hoverBand;
        if (band < 0 && selectedBand >= 0 && bandUsed (selectedBand))
        {
            const int p = placeParams[(size_t) selectedBand] != nullptr ? (int) readRaw (placeParams[(size_t) selectedBand]) : 2;
            // The selected band counts only if its place belongs to the current lane mode: 3 and 4
            // in mode 1, 0 and 1 in mode 2, any place otherwise. Place 2 thus gives no readout by
            // selection in modes 1 and 2.
            const bool inLane = laneMode == 1 ? (p == 3 || p == 4) : laneMode == 2 ? (p == 0 || p == 1) : true;
            if (inLane)
                band = selectedBand;
        }
        changed |= store (readoutBand, (std::int32_t) band);
        changed |= ease (readoutFade, band >= 0 && ! ringOpen ? 1.0f : 0.0f, step, 0.07f, 0.01f);
        changed |= ease (readoutHintFade, pointerInside && dragBand < 0 && ! ringOpen ? 1.0f : 0.0f, step, 0.07f, 0.01f);
        if (band >= 0)
        {
            const bool upperLane = hasTwoLanes() && laneOfBand (band) == 0;
            // With a height of 432 the upper lane ends at 205, so a node below y = 147 gets the
            // offset -38, and a higher one gets 18. In the other case the edge is 410 and the
            // limit 352.
            const float edge = upperLane ? ((float) h - 32.0f) / 2.0f + 5.0f : (float) h - 22.0f;
            // A node close to its lane's bottom edge gets its readout above it.
            const float target = nodeY (band) > edge - 58.0f ? -38.0f : 18.0f;
            changed |= ease (readoutOffset, target, step, 0.07f, 0.01f);
        }

        // 15. Change flashes
        if (band != flashBand)
        {
            // A different band only sets the values to compare with. Without this, the difference
            // between two bands would flash like an edit.
            flashBand = band;
            gainFlash = freqFlash = 0.0f;
            if (band >= 0)
            {
                flashFreq = bandValue (band, "freq");
                flashGain = bandValue (band, "gain");
                const int code = effectiveBandType (band);
                flashSlopeStep = (code == 3 || code == 4) ? slopePositionOf (bandValue (band, "slope")) : -1;
            }
            changed = true;
        }
        else if (band >= 0)
        {
            const float g = bandValue (band, "gain"), f = bandValue (band, "freq");
            // The comparison is with the previous tick, so the flash starts again at 1 as long as
            // the value keeps moving, and fades once it rests. The sign records the direction.
            // Frequency is compared as a ratio.
            if (std::abs (g - flashGain) > 1e-4f)
            {
                gainFlash = 1.0f;
                gainFlashSign = g > flashGain ? 1.0f : -1.0f;
            }
            if (f > 0.0f && flashFreq > 0.0f && std::abs (std::log (f / flashFreq)) > 1e-5f)
            {
                freqFlash = 1.0f;
                freqFlashSign = f > flashFreq ? 1.0f : -1.0f;
            }
            flashGain = g;
            flashFreq = f;
            const int code = effectiveBandType (band);
            const int slopeStep = (code == 3 || code == 4) ? slopePositionOf (bandValue (band, "slope")) : -1;
            // -1 means that the shape is not a cut. Both steps must be valid, so changing the type
            // to or from a cut does not count as a slope change.
            if (slopeStep >= 0 && flashSlopeStep >= 0 && slopeStep != flashSlopeStep)
            {
                slopeFlash = 1.0f;
                slopeFlashSign = slopeStep > flashSlopeStep ? 1.0f : -1.0f;
            }
            flashSlopeStep = slopeStep;
        }
        // Each flash fades exponentially and is cut to zero below 0.01, after about 1.4 s for
        // slope and frequency and 1.0 s for gain. Without the cut the return value would stay true
        // long after anything is visible.
        slopeFlash *= std::exp (-step / 0.3f);
        if (slopeFlash < 0.01f) slopeFlash = 0.0f;
        freqFlash *= std::exp (-step / 0.3f);
        if (freqFlash < 0.01f) freqFlash = 0.0f;
        gainFlash *= std::exp (-step / 0.22f);
        if (gainFlash < 0.01f) gainFlash = 0.0f;
        // The phase moves at up to 1.5 cycles per second in the direction of the change and slows
        // as the flash fades. Subtracting the floor keeps it from 0 up to 1 for negative values
        // too: -0.2 becomes 0.8.
        freqFlashPhase += step * freqFlashSign * 1.5f * freqFlash;
        freqFlashPhase -= std::floor (freqFlashPhase);
    }

    juce::ignoreUnused (w);
    // Fades still under way count as a change even if nothing else moved. placeFlash is compared
    // with an all-zero array, so one band still flashing is enough.
    return changed || gainFlash > 0.0f || freqFlash > 0.0f || slopeFlash > 0.0f || placeFlash != decltype (placeFlash) {};
}

// --- Layers -----------------------------------------------------------------------------

void EqDisplay::drawBoxPick (juce::Graphics& g) const
{
    if (! boxActive)
        return;
    // The box can be dragged in any direction, so the corners are sorted first; boxEnd stays
    // unsorted because the badge follows it.
    const auto area = juce::Rectangle<float>::leftTopRightBottom (std::min (boxStart.x, boxEnd.x), std::min (boxStart.y, boxEnd.y),
                                                                  std::max (boxStart.x, boxEnd.x), std::max (boxStart.y, boxEnd.y));
    // Both sides must be under one pixel to skip the drawing: a press without movement shows
    // nothing, while a flat or narrow box is still drawn.
    if (area.getWidth() < 1.0f && area.getHeight() < 1.0f)
        return;

    g.setColour (juce::Colour (0x0dffffff));
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (juce::Colour (0x8cffffff));
    // The inset of half a pixel puts the one-pixel line on pixel centres. The max keeps the size
    // from going negative for a box narrower than one pixel.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, std::max (0.0f, area.getWidth() - 1.0f),
                            std::max (0.0f, area.getHeight() - 1.0f), 3.0f, 1.0f);

    const int count = countPickedBands();
    if (count < 1)
        return;
    const auto font = makeUiFont (9.0f, 0.25f, true);
    const juce::String text = juce::String (count) + (count == 1 ? " BAND" : " BANDS");
    const float bw = std::ceil (font.getStringWidthFloat (text)) + 12.0f, bh = 15.0f;
    float x = boxEnd.x + 8.0f, y = boxEnd.y + 8.0f;
    // The badge flips to the other side of boxEnd where it would leave the plot, which ends 22 px
    // above the bottom and 114 px before the right edge. With a width of 1000 and a 60 px badge,
    // it moves left once boxEnd.x passes 818.
    if (y + bh > (float) getHeight() - 22.0f) y = boxEnd.y - 8.0f - bh;
    if (x + bw > (float) getWidth() - 114.0f) x = boxEnd.x - 8.0f - bw;
    const juce::Rectangle<float> badge (x, y, bw, bh);
    g.setColour (juce::Colour (0xe6101012));
    g.fillRoundedRectangle (badge, 7.5f);
    g.setColour (juce::Colour (0x73ffffff));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, bw - 1.0f, 14.0f, 7.5f, 1.0f);
    g.setColour (juce::Colour (0xffeeeeee));
    g.setFont (font);
    g.drawText (text, badge, juce::Justification::centred, false);
}

void EqDisplay::drawSaturationAura (juce::Graphics& g, int band, float x, float y, float r, float a) const
{
    if (band < 0 || band >= numBands)
        return;
    const float d = satGlow[(size_t) band];
    const auto smooth = [] (float v) { return v * v * (3.0f - 2.0f * v); };
    // The aura fades in over the first 0.15 of the glow: d = 0.075 gives half of a. Above that
    // only the other terms grow with d. The early return also covers a band without glow.
    const float k = a * smooth (juce::jlimit (0.0f, 1.0f, d / 0.15f));
    if (k <= 0.002f)
        return;
    // The offset of 0.37 per band keeps neighbouring nodes from moving in step.
    const float h = (float) band * 0.37f + satPhase;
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
        // The second ring turns the other way at 0.7 of the speed. At d = 1, E is 3, so the first
        // wave advances by 0.75 cycles for each unit of satPhase.
        const float H = E * (ring == 0 ? 1.0f : -0.7f) * h * twoPi * 0.25f;
        // The wave counts must be whole numbers, or the radius at the end of the turn would not
        // meet the one at its start and closing the path would leave a step.
        const float M = ring == 0 ? 7.0f : 11.0f, N = ring == 0 ? 17.0f : 25.0f;
        const float K = ring == 0 ? D : 0.8f * D;
        const float J = r + 8.0f + 4.0f * d + (5.0f * d + 6.0f) * (float) ring;
        juce::Path path;
        for (int j = 0; j <= 160; ++j)
        {
            const float t = twoPi * (float) j / 160.0f;
            // The tanh flattens the crests of the sine, and dividing by tanh (B) brings them back
            // to 1; B is at least 1, so the divisor is not zero. Dividing by F + 1 then keeps the
            // radius within K of J, at most 2.8 for the first ring at full glow.
            const float radius = J + K * (std::tanh (B * std::sin (M * t + H)) / std::tanh (B)
                                          + F * std::sin (N * t - 1.7f * H + (float) ring)) / (F + 1.0f);
            const float px = x + radius * std::cos (t), py = y + radius * std::sin (t);
            if (j == 0) path.startNewSubPath (px, py);
            else path.lineTo (px, py);
        }
        path.closeSubPath();
        const float p = ring == 0 ? (0.48f * d + 0.22f) * k : (0.3f * d + 0.1f) * k;
        // The wide stroke at 30 % of the strength goes first as a soft glow, and the thin line is
        // drawn on top of it.
        g.setColour (juce::Colours::white.withAlpha (alphaOf (0.3f * p)));
        g.strokePath (path, juce::PathStrokeType (2.5f * d + 4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (juce::Colours::white.withAlpha (alphaOf (p)));
        g.strokePath (path, juce::PathStrokeType (0.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}
