/*
 * Paints the menu's panel, key list and swatch row, and handles the wheel and the mouse. The key
 * list learns its content height only by painting; the wheel handler, the scroll step and the
 * thumb clamp against that stored height, so until a first paint the list cannot scroll. The wheel
 * moves a target, and a timer eases the drawn offset towards it and stops itself on arrival. The
 * swatch row keeps no layout: painting and hit-testing both divide the current width into ten
 * equal cells.
 */
#include "editor/shell/MenuPanels.h"

#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

#include <cmath>

void MenuPanel::paint (juce::Graphics& g)
{
    // The panel leaves a 14 px margin on every side, so a 300 x 200 component gets a 272 x 172
    // panel. The clamp keeps a component under 28 px from giving a negative size.
    const juce::Rectangle<float> area (14.0f, 14.0f, (float) juce::jmax (getWidth() - 28, 0), (float) juce::jmax (getHeight() - 28, 0));
    drawPanelBackground (g, *this, area, backdropSource);
}

// --- Key list -------------------------------------------------------------------------------

const std::vector<KeybindList::Section>& KeybindList::sections()
{
    static const std::vector<Section> table {
        { "KEYBOARD", { { "Ctrl+Z / Ctrl+Y", "Undo / redo" },
                        { "Ctrl+A", "Pick every band" },
                        { "Delete", "Delete the selected / picked bands" },
                        { "Tab / Shift+Tab", "Next / previous band" },
                        { "Arrow keys", "Band Hz (left / right), gain (up / down)" },
                        { "Shift (tap)", "Solo the selected band" },
                        { "1 / 2 / 3 / 4", "Solo Mid / Side / Left / Right" },
                        { "Ctrl+Shift (tap)", "Flat: all bands off" } } },
        { "ANALYZER", { { "Click / drag", "Add / move a band" },
                        { "Ctrl + drag", "Fine move" },
                        { "Shift + click / drag", "Pick bands (drag: a box)" },
                        { "Double-click", "Reset band gain" },
                        { "Wheel", "Q (cuts: slope)" },
                        { "Right-click", "Band menu (hold: filter types)" } } },
        { "BAND READ-OUT (hover a band)", { { "Drag a value", "Change it (Ctrl: fine)" },
                                            { "Click a value", "Type a number" },
                                            { "Double-click value", "Reset it" } } },
        { "3D VIEW", { { "Drag empty space", "Turn the camera" },
                       { "Ctrl + wheel", "Zoom" },
                       { "Alt + drag a point", "Its depth" } } },
        { "MODULES", { { "Drag a header", "Move a module" },
                       { "Drag from a jack", "Run a cable to a knob" },
                       { "Drag a cable", "Its amount" },
                       { "Right-click cable", "Invert / remove it" } } },
    };
    return table;
}

void KeybindList::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Clipping comes before the scroll transform, so the clip stays on the component's own bounds
    // instead of moving with the rows.
    g.reduceClipRegion (getLocalBounds());
    g.addTransform (juce::AffineTransform::translation (0.0f, -scrollOffset));

    const auto titleFont = makeUiFont (8.0f, 0.2f, true);
    const auto keyFont = makeUiFont (8.5f, 0.02f, false);
    const auto descriptionFont = makeUiFont (9.5f, 0.02f, false);
    float y = 0.0f;
    for (const auto& section : sections())
    {
        g.setFont (titleFont);
        g.setColour (juce::Colour (paletteTextDim).withAlpha (0.75f));
        g.drawText (section.title, juce::Rectangle<float> (0.0f, y, juce::jmax (w - 6.0f, 0.0f), 11.0f),
                    juce::Justification::centredLeft, true);
        y += 11.0f;
        for (const auto& row : section.rows)
        {
            const juce::Rectangle<float> chip (0.0f, y + 1.0f, 98.0f, 9.0f);
            g.setColour (juce::Colour (0x12ffffffu));
            g.fillRoundedRectangle (chip, 4.5f);
            g.setColour (juce::Colour (paletteText));
            g.setFont (keyFont);
            g.drawText (row.key, chip, juce::Justification::centred, true);
            // Text starts at 105, 7 px past the chip, and ends 6 px before the right edge, clear
            // of the thumb: 105 + 6 = 111. A list no wider than that shows the chips alone.
            const float descriptionWidth = w - 111.0f;
            if (descriptionWidth > 0.0f)
            {
                g.setColour (juce::Colour (paletteTextDim));
                g.setFont (descriptionFont);
                g.drawText (row.description, juce::Rectangle<float> (105.0f, y, descriptionWidth, 11.0f),
                            juce::Justification::centredLeft, true);
            }
            y += 11.0f;
        }
        y += 2.0f;
    }

    // Each section takes 11 px for its title, 11 per row and 2 below; five sections with 24 rows
    // make 55 + 264 + 10 = 329. Offset and target are then pulled back into range, as a taller
    // list has less to scroll: at height 200 the limit is 129.
    contentHeight = y;
    const float m = juce::jmax (contentHeight - h, 0.0f);
    scrollOffset = juce::jmin (scrollOffset, m);
    scrollTarget = juce::jmin (scrollTarget, m);

    const auto thumb = thumbArea();
    if (! thumb.isEmpty())
    {
        g.setColour (juce::Colour (paletteAccent).withAlpha (isTimerRunning() ? 0.36f : 0.22f));
        // The graphics context is still shifted up by the scroll offset; adding it back keeps the
        // thumb fixed to the component.
        g.fillRoundedRectangle (thumb.translated (0.0f, scrollOffset), 1.0f);
    }
}

// Thumb length is the visible share of the content, at least 18 px, and its position maps the
// scroll range onto the remaining travel. With height 200 and content 329 it is about 121.6 long
// and moves 78.4 px. The early return also avoids dividing by a zero range.
juce::Rectangle<float> KeybindList::thumbArea() const
{
    const float h = (float) getHeight();
    const float m = juce::jmax (contentHeight - h, 0.0f);
    if (m <= 0.0f)
        return {};
    const float thumbHeight = juce::jmax (h * h / contentHeight, 18.0f);
    return { (float) getWidth() - 3.0f, (h - thumbHeight) * scrollOffset / m, 2.0f, thumbHeight };
}

void KeybindList::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A wheel turned up (positive delta) moves the list towards its top.
    const float delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    // A delta of 0.1 moves the target by 9 px. The drawn offset is left to scrollStep.
    scrollTarget = juce::jlimit (0.0f, juce::jmax (contentHeight - (float) getHeight(), 0.0f), scrollTarget - 90.0f * delta);
    if (! isTimerRunning())
    {
        // Restarting the step clock only when idle keeps the pause since the last scroll out of
        // the first step; during a running scroll the elapsed time must still count.
        lastStepMs = nowMs();
        startTimer (8);
    }
}

void KeybindList::scrollStep()
{
    const double now = nowMs();
    // A clock that jumps back counts as no time, and a stall counts as at most 50 ms.
    const float dt = (float) juce::jlimit (0.0, 0.05, (now - lastStepMs) / 1000.0);
    lastStepMs = now;
    scrollTarget = juce::jlimit (0.0f, juce::jmax (contentHeight - (float) getHeight(), 0.0f), scrollTarget);
    // Exponential easing with an 80 ms time constant: an 8 ms step covers about 9.5 % of the
    // remaining way, and two 4 ms steps cover the same, so the speed does not depend on the
    // timer's regularity.
    scrollOffset += (1.0f - std::exp (-dt / 0.08f)) * (scrollTarget - scrollOffset);
    // Easing alone would only approach the target, so the last 0.2 px are jumped and the timer can
    // stop.
    if (std::abs (scrollTarget - scrollOffset) <= 0.2f)
    {
        scrollOffset = scrollTarget;
        stopTimer();
    }
    repaint();
}

void KeybindList::visibilityChanged()
{
    if (! isVisible())
    {
        stopTimer();
        // Finishing the scroll at once means a list shown again rests at its target rather than
        // halfway.
        scrollOffset = scrollTarget;
    }
}

// --- Swatches -------------------------------------------------------------------------------

bool SwatchRow::matches (juce::Colour swatch, juce::Colour current) noexcept
{
    const int d = std::abs ((int) swatch.getRed() - (int) current.getRed()) + std::abs ((int) swatch.getGreen() - (int) current.getGreen())
                + std::abs ((int) swatch.getBlue() - (int) current.getBlue());
    // The limit is exclusive: against 0xeeeeee, 0xe8e8e8 differs by 18 and matches, while 0xe6e6e6
    // differs by exactly 24 and does not.
    return d < 24;
}

int SwatchRow::swatchAt (float x) const noexcept
{
    const float cell = (float) getWidth() / 10.0f;
    if (cell <= 0.0f)
        return 0;
    // At width 200 a cell is 20 px, so x = 45 gives swatch 2 and x = 250 gives 12, clamped to 9.
    return juce::jlimit (0, 9, (int) (x / cell));
}

void SwatchRow::paint (juce::Graphics& g)
{
    const float cell = (float) getWidth() / 10.0f;
    // Taking 6 px off the cell leaves 3 px on either side of the circle, which gives the ring,
    // centred 2.5 px outside it, its room.
    const float d = juce::jmin (cell - 6.0f, (float) getHeight());
    if (d <= 0.0f)
        return;
    for (int i = 0; i < 10; ++i)
    {
        const juce::Colour swatch (swatches[i]);
        const juce::Rectangle<float> circle ((float) i * cell + (cell - d) * 0.5f, ((float) getHeight() - d) * 0.5f, d, d);
        g.setColour (swatch);
        g.fillEllipse (circle);
        if (matches (swatch, currentColour))
        {
            g.setColour (juce::Colours::white.withAlpha (0.95f));
            g.drawEllipse (circle.expanded (2.5f), 1.6f);
        }
        else
        {
            g.setColour (juce::Colours::white.withAlpha (0.18f));
            g.drawEllipse (circle, 1.0f);
        }
    }
}

void SwatchRow::mouseDown (const juce::MouseEvent& e)
{
    // Hit-testing goes by cell, so a press in the gap beside a circle still picks that swatch.
    if (onPick)
        onPick (juce::Colour (swatches[swatchAt (e.position.x)]));
}
