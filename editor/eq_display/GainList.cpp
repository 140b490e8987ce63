// The gain list: four rows of global level controls with their drags, wheel steps,
// double-clicks and switches, each written to the host as gestures.

#include "editor/eq_display/GainList.h"

#include "editor/look/PopupPress.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "processor/EditorServices.h"

#include <cmath>

namespace
{
    // Draws four parameters as rows and turns pointer input into parameter writes. The row number
    // is the shared key: it indexes these tables and rowParams, and the code tests for rows 1 and
    // 2 (gains) and 3 (auto gain), so a new order has to change all of them together. A press on a
    // gain row only arms dragRow; mouseDrag opens the gesture and mouseUp closes it, while toggle
    // and setWithGesture open and close theirs in one call. refresh has to be called repeatedly
    // for changes made elsewhere to reach the screen. A row without a parameter draws as zero and
    // ignores edits.
    constexpr const char* rowIds[4] = { "bypass", "in_gain", "out_gain", "auto_gain" };
    constexpr const char* rowNames[4] = { "Bypass", "Input", "Output", "Auto gain" };
    constexpr const char* rowTips[4] = {
        "Bypass the EQ, its output gain and auto gain (the input gain stays on)",
        "Input gain, before the EQ: drag up / right to raise it (Shift: fine), wheel, double-click: 0 dB",
        "Output gain, after the EQ (bypassed while Bypass is on): drag up / right to raise it (Shift: fine), wheel, double-click: 0 dB",
        "Auto gain: keeps the loudness the same as the EQ curve changes"
    };
    constexpr juce::uint32 dimText = 0xff8d8d8d, brightText = 0xffeeeeee, white = 0xffffffff;

    // Values within 0.05 of zero are set to zero first, so a tiny negative does not print as
    // "-0.0": -0.04 gives "+0.0" and -1.26 gives "-1.3".
    juce::String oneDecimal (float v)
    {
        if (std::abs (v) < 0.05f)
            v = 0.0f;
        return (v >= 0.0f ? "+" : "") + juce::String (v, 1);
    }
}

GainList::GainList (const EditorServices& p)
    : processor (p)
{
    for (int r = 0; r < 4; ++r)
        rowParams[(size_t) r] = p.parameters.getParameter (rowIds[r]);
    bypass = rowParams[0];
    inGain = rowParams[1];
    outGain = rowParams[2];
    autoGain = rowParams[3];
}

juce::String GainList::autoGainText (float db) { return oneDecimal (db); }

juce::String GainList::gainText (float u)
{
    // Zero carries no sign here, unlike in oneDecimal: 0.04 gives "0.0 dB", 1.5 gives "+1.5 dB",
    // and a negative brings its own minus. paint uses the same 0.05 limit to choose the dim
    // colour, so text and colour change together.
    return (std::abs (u) >= 0.05f ? (u > 0.0f ? "+" : "") + juce::String (u, 1) : juce::String ("0.0")) + " dB";
}

// Relaxed order is enough because this one number is read alone and no other data depends on when
// it was written.
float GainList::liveAutoGain() const noexcept { return processor.autoGainDb.load (std::memory_order_relaxed); }

int GainList::rowAt (juce::Point<float> at) const noexcept
{
    if (at.x < 6.0f || at.x >= (float) getWidth() - 6.0f)
        return -1;
    // Rows are 22 px high below a 6 px margin, and each owns its top edge but not its bottom one,
    // so no point falls in two rows: y = 28 is row 1, y = 94 is outside. paint repeats these
    // numbers and must stay in step.
    for (int r = 0; r < 4; ++r)
        if (at.y >= 6.0f + 22.0f * (float) r && at.y < 6.0f + 22.0f * (float) r + 22.0f)
            return r;
    return -1;
}

void GainList::setRowValue (int row, float plain)
{
    if (row < 0 || row > 3)
        return;
    if (auto* param = rowParams[(size_t) row])
    {
        const auto& range = param->getNormalisableRange();
        // The limits and the snap work on plain units, so they come before the conversion to the 0
        // to 1 value that the host call takes.
        param->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (juce::jlimit (range.start, range.end, plain))));
    }
}

// Callers check the row and its parameter for null first; only the inner setRowValue would
// tolerate a bad row.
void GainList::setWithGesture (int row, float plain)
{
    auto* param = rowParams[(size_t) row];
    param->beginChangeGesture();
    setRowValue (row, plain);
    param->endChangeGesture();
}

void GainList::refresh()
{
    std::array<float, 5> now {};
    for (int r = 0; r < 4; ++r)
        now[(size_t) r] = rowParams[(size_t) r] != nullptr ? rowParams[(size_t) r]->getValue() : 0.0f;
    // The live gain is compared in tenths of a dB, the precision it is drawn with, so jitter below
    // that causes no repaint: 1.52 and 1.54 both become 15.
    now[4] = (float) juce::roundToInt (liveAutoGain() * 10.0f);
    // shownValues starts at -1, which no normalised value takes, so the first call repaints.
    if (now != shownValues)
    {
        shownValues = now;
        repaint();
    }
}

void GainList::toggle (int row)
{
    auto* param = rowParams[(size_t) row];
    param->beginChangeGesture();
    // The 0.5 limit is the one paint and the tooltip use for "on", so a click flips the state that
    // is shown.
    param->setValueNotifyingHost (param->getValue() > 0.5f ? 0.0f : 1.0f);
    param->endChangeGesture();
}

// --- Pointer ---------------------------------------------------------------------------------

void GainList::mouseMove (const juce::MouseEvent& e)
{
    const int r = rowAt (e.position);
    // Text and repaint follow a change of row only, so the auto gain quoted in the tip is the one
    // at the moment the pointer entered the row.
    if (r == hoverRow)
        return;
    hoverRow = r;
    juce::String tip = r >= 0 ? rowTips[r] : "";
    if (r == 3 && autoGain != nullptr && autoGain->getValue() > 0.5f)
        tip << "  (now " << oneDecimal (liveAutoGain()) << " dB)";
    setTooltip (tip);
    repaint();
}

void GainList::mouseExit (const juce::MouseEvent&)
{
    if (hoverRow != -1)
    {
        hoverRow = -1;
        repaint();
    }
}

void GainList::mouseDown (const juce::MouseEvent& e)
{
    if (popupPress::pressClosedPopup())
        return;   // the click closed a popup menu: no row toggles or drags
    const int r = rowAt (e.position);
    if (r < 0 || rowParams[(size_t) r] == nullptr)
        return;
    if (r == 1 || r == 2)
    {
        // The press only records where the drag starts. No gesture opens yet, so a click without
        // movement writes nothing to the host.
        dragRow = r;
        auto* param = rowParams[(size_t) r];
        dragValue = param->convertFrom0to1 (param->getValue());
        lastDragAt = e.position;
        dragStarted = false;
        return;
    }
    toggle (r);
    repaint();
}

void GainList::mouseDrag (const juce::MouseEvent& e)
{
    if (dragRow < 0)
        return;
    // Right and up both raise the value and the two add up: 3 px right and 2 px up give 5, while
    // equal moves right and down cancel out. Measuring from the last event, not from the press,
    // lets Shift be pressed mid-drag without a jump.
    const float d = (e.position.x - lastDragAt.x) + (lastDragAt.y - e.position.y);
    lastDragAt = e.position;
    if (d == 0.0f)
        return;
    auto* param = rowParams[(size_t) dragRow];
    const auto& range = param->getNormalisableRange();
    // 240 px cross the whole range, or 2400 px in fine mode, so 24 px move a tenth or a hundredth
    // of it.
    const double s = e.mods.isShiftDown() || e.mods.isCtrlDown() ? 2400.0 : 240.0;
    // dragValue keeps the unsnapped position, so moves smaller than the parameter's step add up
    // instead of being rounded away. Limiting it here means that turning back at an end takes
    // effect at once, with no overshoot to undo.
    dragValue = juce::jlimit ((double) range.start, (double) range.end, dragValue + (range.end - range.start) / s * d);
    if (! dragStarted)
    {
        param->beginChangeGesture();
        dragStarted = true;
    }
    setRowValue (dragRow, (float) dragValue);
    repaint();
}

void GainList::mouseUp (const juce::MouseEvent&)
{
    // Only a drag that moved has an open gesture to close, which keeps begin and end calls paired.
    if (dragRow >= 0 && dragStarted)
        rowParams[(size_t) dragRow]->endChangeGesture();
    dragRow = -1;
    dragStarted = false;
    repaint();
}

void GainList::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int r = rowAt (e.position);
    // The two presses of a double-click have already gone through mouseDown, where a switch row
    // toggles on both, so only the gain rows act here.
    if ((r != 1 && r != 2) || rowParams[(size_t) r] == nullptr)
        return;
    setWithGesture (r, 0.0f);
    repaint();
}

void GainList::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    const int r = rowAt (e.position);
    if ((r != 1 && r != 2) || rowParams[(size_t) r] == nullptr)
        return;
    // Some systems turn a wheel movement with Shift held into a horizontal one, so deltaX stands
    // in when deltaY is zero.
    const float amount = w.deltaY != 0.0f ? w.deltaY : w.deltaX;
    if (amount == 0.0f)
        return;
    // Only the direction of the wheel counts, not its size: an event moves the gain by 0.5, or 0.1
    // with Shift, before setRowValue limits and snaps it.
    float step = e.mods.isShiftDown() ? 0.1f : 0.5f;
    if (amount < 0.0f) step = -step;
    if (w.isReversed) step = -step;
    auto* param = rowParams[(size_t) r];
    setWithGesture (r, param->convertFrom0to1 (param->getValue()) + step);
    repaint();
}

// --- Paint -----------------------------------------------------------------------------------

void GainList::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    // 1. The card. (A plain dark card until the editor's shared card drawing exists.)
    const juce::Rectangle<float> card (4.5f, 4.5f, std::max (w - 9.0f, 0.0f), std::max (h - 9.0f, 0.0f));
    g.setColour (juce::Colour (0xf2141416u));
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawRoundedRectangle (card, 8.0f, 1.0f);

    const bool bypassed = bypass != nullptr && bypass->getValue() > 0.5f;
    // W is the width inside the 6 px margins. Gain texts and switches both end at x = W - 2, which
    // lines up the right-hand column.
    const float W = (float) juce::roundToInt (w - 12.0f);
    const auto labelFont = makeUiFont (11.0f, 0.0f, false);
    const auto smallBold = makeUiFont (8.0f, 0.2f, true);
    const auto valueFont = makeUiFont (10.5f, 0.02f, false);
    for (int r = 0; r < 4; ++r)
    {
        const float top = 22.0f * (float) r + 6.0f;
        // The dragged row stays lit even when the pointer has left it, since a drag goes on
        // outside the row.
        const bool lit = r == hoverRow || r == dragRow;
        if (lit)
        {
            g.setColour (juce::Colour (0x17ffffffu));
            g.fillRoundedRectangle (9.0f, top + 1.0f, std::max (w - 18.0f, 0.0f), 20.0f, 5.0f);
        }
        auto* param = rowParams[(size_t) r];
        const float v = param != nullptr ? juce::jlimit (0.0f, 1.0f, param->getValue()) : 0.0f;
        auto pick = [lit] (bool bright) { return juce::Colour (lit ? white : bright ? brightText : dimText); };

        if (r == 1 || r == 2)
        {
            const float u = param != nullptr ? param->convertFrom0to1 (v) : 0.0f;
            const float L = std::max (W - 16.0f, 0.0f);
            const juce::Rectangle<float> content (14.0f, top, L, 22.0f);
            bool shownBright = false;
            // Bypass replaces the output and auto gain readings but leaves the input gain's, which
            // stays in effect.
            if (r == 2 && bypassed)
            {
                g.setFont (smallBold);
                g.setColour (pick (false));
                g.drawText ("BYPASSED", content, juce::Justification::centredRight, false);
            }
            else
            {
                shownBright = std::abs (u) >= 0.05f;
                const auto text = gainText (u);
                g.setFont (valueFont);
                g.setColour (pick (shownBright));
                g.drawText (text, content, juce::Justification::centredRight, false);
            }
            g.setFont (labelFont);
            g.setColour (pick (shownBright));
            // The label stops 50 px short of the value's right edge to leave room for the number.
            g.drawText (rowNames[r], juce::Rectangle<float> (14.0f, top, std::max (L - 50.0f, 0.0f), 22.0f), juce::Justification::centredLeft, false);
        }
        else
        {
            const bool on = v > 0.5f;
            g.setFont (labelFont);
            g.setColour (pick (on));
            g.drawText (rowNames[r], juce::Rectangle<float> (14.0f, top, std::max (W - 36.0f, 0.0f), 22.0f), juce::Justification::centredLeft, false);
            if (r == 3 && on)
            {
                // The reading ends at x = W - 24, 6 px before the switch.
                const juce::Rectangle<float> area (14.0f, top, std::max (W - 38.0f, 0.0f), 22.0f);
                g.setColour (lit ? juce::Colour (white) : juce::Colour (bypassed ? dimText : brightText));
                if (bypassed)
                {
                    g.setFont (smallBold);
                    g.drawText ("BYPASSED", area, juce::Justification::centredRight, false);
                }
                else
                {
                    g.setFont (valueFont);
                    g.drawText (oneDecimal (liveAutoGain()) + " dB", area, juce::Justification::centredRight, false);
                }
            }
            // The switch is 9 px high in a 22 px row, so 6.5 px above it centre it. The 5 px knob
            // sits 2 px from the left end when off and 2 px from the right end when on.
            const float x0 = W - 18.0f, y0 = top + 6.5f;
            g.setColour (juce::Colours::white.withAlpha (on ? 0.32f : 0.1f));
            g.fillRoundedRectangle (x0, y0, 16.0f, 9.0f, 4.5f);
            g.setColour (juce::Colours::white.withAlpha (on ? 0.65f : 0.3f));
            g.drawRoundedRectangle (x0 + 0.5f, y0 + 0.5f, 15.0f, 8.0f, 4.0f, 1.0f);
            g.setColour (on ? juce::Colour (brightText) : juce::Colour (0x8cffffffu));
            g.fillEllipse (on ? x0 + 9.0f : x0 + 2.0f, y0 + 2.0f, 5.0f, 5.0f);
        }
    }
}
