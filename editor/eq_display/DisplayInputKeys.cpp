// Editing without a drag: the display's keys (undo, stepping the selection, the delete
// prompt, picking, deleting, nudging with the arrows), the mouse wheel (dB range, value
// texts, slope and Q) and the double-click (back to a default). Each key press, wheel
// step and double-click is one host gesture per edited parameter.

#include "editor/eq_display/DisplayInput.h"

#include "dsp/eq/BandTypes.h"
#include "editor/eq_display/BandCurves.h"
#include "editor/eq_display/BandValueEntry.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/NodeAnimation.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/RightClickRing.h"
#include "processor/EditorServices.h"
#include "processor/EqHistory.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Forms one complete gesture, so it serves single steps and not a running drag. The value is
    // snapped to a legal step first, and a missing parameter is ignored.
    void writePlainGesture (juce::RangedAudioParameter* param, float plain)
    {
        if (param == nullptr)
            return;
        const auto& range = param->getNormalisableRange();
        param->beginChangeGesture();
        param->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plain)));
        param->endChangeGesture();
    }

    const char* valueSuffix (int kind) noexcept
    {
        return readoutParamSuffix (kind);
    }
}

// --- Keys ------------------------------------------------------------------------------------

bool DisplayInput::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const auto mods = key.getModifiers();
    const bool esc = code == juce::KeyPress::escapeKey;
    const bool ret = code == juce::KeyPress::returnKey;
    const bool erase = code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey;

    // Escape undoes one layer per press: first the open ring, then the delete prompt, and only
    // then the selection and picks. The order of these tests keeps one press from doing several at
    // once.
    if (esc && ring.ringOpen)
    {
        ring.closeRing();
        return true;
    }
    // Asked before any test of the selection, so undo keys work with no band selected.
    if (model.processor.history.handleUndoKey (key))
    {
        display.shared.needsRepaint = true;
        return true;
    }
    if (code == juce::KeyPress::tabKey)
    {
        selectNextUsedBand (mods.isShiftDown() ? -1 : 1);
        return true;
    }
    if (esc && deletePromptStands())
    {
        deletePrompt.dismissed = true;
        deletePrompt.pointerOver = false;
        display.shared.needsRepaint = true;
        return true;
    }
    if (esc)
    {
        model.selectedBand = -1;
        model.picked.fill (false);
        boxActive = false;
        display.shared.needsRepaint = true;
        return true;
    }
    if (ret && deletePromptStands())
    {
        // The prompt's own band is deleted, which need not be the selected one. If it is one of
        // several picked bands, all of them go.
        const int band = deletePrompt.band;
        deletePrompt.dismissed = true;
        deletePrompt.pointerOver = false;
        display.shared.needsRepaint = true;
        if (model.picked[(size_t) band] && model.countPickedBands() > 1)
            deletePickedBands();
        else
            deleteBand (band);
        return true;
    }
    if ((code == 'A' || code == 'a') && mods.isCommandDown() && ! mods.isShiftDown() && ! mods.isAltDown())
    {
        pickAllUsed();
        return true;
    }
    // Picks come before the selection here: even one picked band is deleted in place of the
    // selected one, and this works with nothing selected.
    if (erase && model.countPickedBands() > 0)
    {
        deletePickedBands();
        return true;
    }
    // Everything below acts on the selected band. False reports the key as unused, so JUCE can
    // offer it to a parent component.
    if (model.selectedBand < 0)
        return false;
    if (erase)
    {
        deleteBand (model.selectedBand);
        return true;
    }
    const int band = model.selectedBand;
    if (! model.isUsed (band))
        return false;

    // The arrows step from the parameter's own value, not the animated node.
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        // Steps are factors, so they are equally wide on the logarithmic axis, and left takes back
        // what right did: 1000 Hz goes to 1060 and back, apart from snapping and the limits.
        const float f = model.frequency (band);
        const float next = code == juce::KeyPress::rightKey ? f * 1.06f : f / 1.06f;
        writePlainGesture (model.findBandParameter (band, "freq"), juce::jlimit (10.0f, 25000.0f, next));
        return true;
    }
    // For a band without gain the up and down keys are not consumed and fall through to the final
    // false.
    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && model.bandHasGain (band))
    {
        const float g = model.gain (band) + (code == juce::KeyPress::upKey ? 0.5f : -0.5f);
        writePlainGesture (model.findBandParameter (band, "gain"), juce::jlimit (-25.0f, 25.0f, g));
        return true;
    }
    return false;
}

// --- Wheel -----------------------------------------------------------------------------------

float DisplayInput::platformWheelDeltaPerNotch() noexcept
{
    // What JUCE reports for one notch of an ordinary (not smooth-scrolling) wheel.
   #if JUCE_WINDOWS
    return 60.0f / 256.0f;   // half of WHEEL_DELTA (120) over 256
   #elif JUCE_MAC
    return 10.0f / 256.0f;   // one line of a line-based wheel
   #else
    return 50.0f / 256.0f;   // X11 buttons 4 and 5
   #endif
}

// Rescales the travel so that one ordinary notch gives wheelUnitsPerNotch on every platform, which
// lets the thresholds below be the same everywhere. Values that are not finite become 0, because a
// NaN would stay in the collected travel from then on.
juce::MouseWheelDetails DisplayInput::normaliseWheel (const juce::MouseWheelDetails& raw) noexcept
{
    const float scale = wheelUnitsPerNotch / platformWheelDeltaPerNotch();
    auto w = raw;
    w.deltaX = std::isfinite (raw.deltaX) ? raw.deltaX * scale : 0.0f;
    w.deltaY = std::isfinite (raw.deltaY) ? raw.deltaY * scale : 0.0f;
    return w;
}

// The first matching target takes the step: the dB scale, the camera, a node's depth, a value
// text, and last the slope or Q of a band. Each branch returns, so one wheel event changes one
// thing.
void DisplayInput::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& raw)
{
    const auto wheel = normaliseWheel (raw);
    // Undoes reversed scrolling, so dy follows the wheel itself and not the system setting.
    const float dy = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    const auto pos = e.position;
    const auto& mods = e.mods;
    const float w = (float) model.getWidth(), h = (float) model.getHeight();

    if (mods.isShiftDown())
        shiftUsedWithPointer = true;

    // The dB scale: travel is collected until it passes 0.2; a change of direction
    // starts the collection again.
    if (pos.x >= PlotArea::right (w) && pos.x < w - 76.0f && pos.y >= PlotArea::topEdge && pos.y <= PlotArea::bottom (h))
    {
        // A negative product means the direction changed. Travel of 0.15 and then 0.1 makes 0.25
        // and steps the range; 0.15 and then -0.1 leaves -0.1. At most one step is made per event,
        // and the excess is dropped.
        rangeWheelAccum = (rangeWheelAccum * dy < 0.0f ? 0.0f : rangeWheelAccum) + dy;
        if (std::abs (rangeWheelAccum) < 0.2f)
            return;
        if (display.shared.onRangeStep)
            display.shared.onRangeStep (rangeWheelAccum > 0.0f ? -1 : 1);
        rangeWheelAccum = 0.0f;
        return;
    }
    // Travel collected over the scale is forgotten once the wheel turns elsewhere, so it cannot
    // complete a step on a later visit.
    rangeWheelAccum = 0.0f;

    if (model.is3DActive() && mods.isCommandDown())
    {
        // Zooms the 3D camera about the pointer, even over a node.
        zoomCamera (pos, dy);
        return;
    }

    const int node = nodeAt (pos);
    if (model.view3D && mods.isAltDown() && node >= 0)
    {
        // Horizontal travel is added in, so a wheel whose movement arrives sideways works too.
        // Only the sign counts: any movement is 5 percent, for example from 40 to 45.
        const float f = dy + wheel.deltaX;
        if (f == 0.0f)
            return;
        const float depth = model.depthValue (node);
        writePlainGesture (model.findBandParameter (node, "sdepth"), juce::jlimit (0.0f, 100.0f, depth + (f > 0.0f ? 5.0f : -5.0f)));
        display.shared.needsRepaint = true;
        return;
    }

    if (node < 0)
    {
        int textBand = -1;
        if (const int kind = valueTextAt (pos, textBand); kind >= 0)
        {
            // The kind is the index into this table, so it must stay between 0 and 2. With the
            // factor 40, a dy of 0.2 becomes a delta of 8 and changes the gain by 0.4 dB.
            static constexpr float factors[3] = { 25.0f, 40.0f, 25.0f };
            if (auto* param = model.findBandParameter (textBand, valueSuffix (kind)))
            {
                // dragValueText writes without a gesture of its own, so the step is framed here to
                // reach the host as one edit.
                param->beginChangeGesture();
                dragValueText (textBand, kind, model.bandValue (textBand, valueSuffix (kind)), dy * factors[kind], mods.isCommandDown());
                param->endChangeGesture();
            }
            display.shared.needsRepaint = true;
            return;
        }
    }

    // A node under the pointer comes first; elsewhere the wheel acts on the selected band,
    // wherever the pointer is.
    const int band = node >= 0 ? node : model.selectedBand;
    if (band < 0 || ! model.isUsed (band))
        return;
    selectBand (band);

    const int code = model.effectiveBandType (band);
    if (isCutBandType (code))
    {
        // Cut bands step their slope along the list ordered by steepness.
        slopeWheelAccum += dy;
        // Whole steps are taken out and the rest is kept for the next event: 0.3 collected plus
        // 0.6 makes 0.9, which gives two steps and leaves 0.1.
        int n = 0;
        while (slopeWheelAccum >= 0.4f)
        {
            slopeWheelAccum -= 0.4f;
            ++n;
        }
        while (slopeWheelAccum <= -0.4f)
        {
            slopeWheelAccum += 0.4f;
            --n;
        }
        if (n == 0)
            return;
        // The parameter's values are not in order of steepness, so the step is made on the list
        // position and then translated back. The clamp matches a list of 18 entries, and at either
        // end no gesture is sent.
        const int p = slopePositionOf (model.slope (band));
        const int next = std::clamp (p + n, 0, 17);
        if (next != p)
            writePlainGesture (model.findBandParameter (band, "slope"), (float) slopeAtListPosition[(size_t) next]);
        return;
    }

    // Left-over slope travel is dropped here, so it does not count when the wheel next turns on a
    // cut band.
    slopeWheelAccum = 0.0f;
    const float q = model.q (band);
    // Q changes by a factor: a deltaY of 0.1 multiplies it by about 1.22, and the same travel back
    // divides it again. The result is held between 0.025 and 40.
    writePlainGesture (model.findBandParameter (band, "q"), juce::jlimit (0.025f, 40.0f, q * std::exp (2.0f * wheel.deltaY)));
    nodeAnimation.qFlash = 1.0f;
}

// --- Double-click ----------------------------------------------------------------------------

void DisplayInput::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (lastPressClosedPopup)
        return;   // the second click closed a popup menu
    const auto pos = e.position;
    const int node = nodeAt (pos);
    int textBand = -1;
    // Value texts are looked up only away from nodes, so a node lying over a text gets the
    // double-click.
    const int kind = node < 0 ? valueTextAt (pos, textBand) : -1;

    // In the active 3D scene a double-click on nothing creates a band; on a node or a value text
    // it goes on to the resets below, as in the flat display.
    if (model.is3DActive() && node < 0 && kind < 0)
    {
        createBandOnPlane (pos);
        return;
    }

    if (kind >= 0)
    {
        // JUCE gives the default already normalised, so it goes to the host without conversion.
        if (auto* param = model.findBandParameter (textBand, valueSuffix (kind)))
        {
            param->beginChangeGesture();
            param->setValueNotifyingHost (param->getDefaultValue());
            param->endChangeGesture();
        }
        display.shared.needsRepaint = true;
        return;
    }

    // A double-click right after a press created the band keeps the gain the press chose.
    if (node >= 0 && inputNowMs() - bandCreatedAt >= 600.0)
        writePlainGesture (model.findBandParameter (node, "gain"), 0.0f);
}
