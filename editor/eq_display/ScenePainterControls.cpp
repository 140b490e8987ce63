// The 3D view's controls over the display: the row of camera buttons and the hint about
// band depth.

#include "editor/eq_display/ScenePainter.h"

#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayInput.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/SceneCamera.h"
#include "editor/eq_display/SceneDrawing.h"
#include "editor/look/UiFont.h"

#include <algorithm>
#include <cmath>

using namespace scenedraw;

// --- Camera buttons and depth hint ------------------------------------------------------------

std::array<juce::Rectangle<float>, 4> ScenePainter::buttonAreasFor (float W, float H) noexcept
{
    // The widths 58, 66, 72 and 80 with three gaps of 6 add up to 294, so the row ends 12 px left
    // of the plot's right edge. The offsets 64, 136 and 214 below are running sums of these, so
    // changing one width also moves the later offsets and the 294.
    const float x0 = PlotArea::right (W) - 12.0f - 294.0f, y = H - 56.0f;
    return { juce::Rectangle<float> (x0, y, 58.0f, 22.0f), juce::Rectangle<float> (x0 + 64.0f, y, 66.0f, 22.0f),
             juce::Rectangle<float> (x0 + 136.0f, y, 72.0f, 22.0f), juce::Rectangle<float> (x0 + 214.0f, y, 80.0f, 22.0f) };
}

void ScenePainter::drawCameraPresetButtons (juce::Graphics& g)
{
    const auto& model = display.model();
    const auto& input = display.input();
    // The areas are worked out again from the current size on each call and kept in the member, so
    // the stored rectangles match the buttons last drawn.
    cameraButtonAreas = buttonAreasFor ((float) model.getWidth(), (float) model.getHeight());
    const auto T = lighten (juce::Colour (model.analyzerColour()), 0.740741f);
    // The index ties these labels to cameraButtonAreas and buttonPresets, and the icon branches
    // below test it too, so a new order has to change them together.
    static constexpr const char* labels[4] { "3D", "TOP", "LEFT", "RIGHT" };

    for (int i = 0; i < 4; ++i)
    {
        const auto r = cameraButtonAreas[(size_t) i];
        const bool current = buttonPresets[(size_t) i] == display.camera().preset;
        // The pointer position counts only while pointerInside is set. The current button ignores
        // hover, as the colour choices below test current first.
        const bool hovered = input.pointerInside && r.contains (input.pointerAt);

        juce::Colour top = current ? T.withAlpha (0.36f) : white (hovered ? 0.17f : 0.09f);
        juce::Colour bottom = current ? T.withAlpha (0.1f) : white (hovered ? 0.06f : 0.02f);
        g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, 11.0f);
        if (current)
        {
            g.setColour (T.withAlpha (0.16f));
            // The glow lies 2 px outside the button, so its corner radius grows from 11 to 13 to
            // stay concentric.
            g.drawRoundedRectangle (r.expanded (2.0f), 13.0f, 3.0f);
        }
        g.setColour (current ? T.withAlpha (0.9f) : white (hovered ? 0.36f : 0.14f));
        // Half a pixel inwards puts the 1 px stroke inside the button's edge instead of astride
        // it.
        g.drawRoundedRectangle (r.reduced (0.5f), 11.0f, 1.0f);
        g.setColour (white (current ? 0.22f : 0.1f));
        g.drawLine (r.getX() + 8.8f, r.getY() + 1.5f, r.getRight() - 8.8f, r.getY() + 1.5f, 1.0f);

        // The icon in a 12 px cell.
        const float cx = r.getX() + 10.0f + 6.0f, cy = r.getCentreY();
        juce::Path icon;
        if (i == 0)
        {
            // A regular hexagon of radius 6 has a half width of 6 * cos 30 degrees = 5.196. Three
            // spokes from the centre to alternate corners make it read as a cube.
            const float hw = 5.196f, hh = 6.0f;
            icon.startNewSubPath (cx, cy - hh);
            icon.lineTo (cx + hw, cy - hh * 0.5f);
            icon.lineTo (cx + hw, cy + hh * 0.5f);
            icon.lineTo (cx, cy + hh);
            icon.lineTo (cx - hw, cy + hh * 0.5f);
            icon.lineTo (cx - hw, cy - hh * 0.5f);
            icon.closeSubPath();
            icon.startNewSubPath (cx, cy);
            icon.lineTo (cx, cy + hh);
            icon.startNewSubPath (cx, cy);
            icon.lineTo (cx + hw, cy - hh * 0.5f);
            icon.startNewSubPath (cx, cy);
            icon.lineTo (cx - hw, cy - hh * 0.5f);
        }
        else
        {
            // The other three presets share a 10 px square: TOP adds a cross here, LEFT and RIGHT
            // get a filled strip after the stroke.
            icon.addRoundedRectangle (cx - 5.0f, cy - 5.0f, 10.0f, 10.0f, 1.5f);
            if (i == 1)
            {
                icon.startNewSubPath (cx - 5.0f, cy);
                icon.lineTo (cx + 5.0f, cy);
                icon.startNewSubPath (cx, cy - 5.0f);
                icon.lineTo (cx, cy + 5.0f);
            }
        }
        const auto iconColour = current ? lighten (T, 0.714286f) : white (hovered ? 0.85f : 0.5f);
        g.setColour (iconColour);
        g.strokePath (icon, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        // The strip is 4 px wide and touches one side of the square: cx - 5 to cx - 1 for LEFT, cx
        // + 1 to cx + 5 for RIGHT.
        if (i >= 2)
            g.fillRect (juce::Rectangle<float> (i == 2 ? cx - 5.0f : cx + 1.0f, cy - 5.0f, 4.0f, 10.0f));

        g.setFont (makeUiFont (9.5f, 0.16f, true));
        g.setColour (current ? lighten (T, 0.645161f) : white (hovered ? 0.88f : 0.58f));
        // The text starts 3 px after the icon's cell and stops 13 px before the right edge, where
        // the current button's dot begins, so selecting a button doesn't shift its label. The 58
        // px button leaves 58 - 25 - 13 = 20 px.
        g.drawText (labels[i], juce::Rectangle<float> (r.getX() + 25.0f, r.getY(), std::max (0.0f, r.getRight() - 13.0f - (r.getX() + 25.0f)), r.getHeight()),
                    juce::Justification::centred, true);

        if (current)
        {
            const float dx = r.getRight() - 9.0f;
            g.setColour (T.withAlpha (0.35f));
            g.fillEllipse (dx - 4.0f, cy - 4.0f, 8.0f, 8.0f);
            g.setColour (lighten (T, 0.625f));
            g.fillEllipse (dx - 2.0f, cy - 2.0f, 4.0f, 4.0f);
        }
    }
}

void ScenePainter::drawDepthHint (juce::Graphics& g)
{
    const auto& model = display.model();
    // A depth drag keeps the hint lit even after Alt is released; a negative depthDragBand means
    // no band is being dragged.
    const bool active = model.altHeld3D || display.input().depthDragBand >= 0;
    const auto T = lighten (juce::Colour (model.analyzerColour()), 0.740741f);
    const auto font = makeUiFont (9.0f, 0.14f, true);
    const float wH = font.getStringWidthFloat ("HOLD"), wT = font.getStringWidthFloat ("TO ADJUST BAND DEPTH");
    const float y = (float) model.getHeight() - 56.0f;
    // From left to right: margin, HOLD, gap, key, gap, the rest of the text, margin; 64 px plus
    // the two measured texts. The positions below repeat these numbers (33 = 22 + 11, kx + 36 =
    // key and gap), so they must change together.
    const float w = wH + 11.0f + 6.0f + 30.0f + 6.0f + wT + 11.0f;
    const juce::Rectangle<float> pill (22.0f, y, w, 22.0f);

    g.setColour (black (0.45f));
    g.fillRoundedRectangle (pill, 11.0f);
    g.setGradientFill (juce::ColourGradient (active ? T.withAlpha (0.3f) : white (0.08f), 0.0f, y,
                                             active ? T.withAlpha (0.08f) : white (0.02f), 0.0f, y + 22.0f, false));
    g.fillRoundedRectangle (pill, 11.0f);
    if (active)
    {
        g.setColour (T.withAlpha (0.16f));
        g.drawRoundedRectangle (juce::Rectangle<float> (20.0f, y - 2.0f, w + 4.0f, 26.0f), 13.0f, 3.0f);
    }
    g.setColour (active ? T.withAlpha (0.85f) : white (0.13f));
    g.drawRoundedRectangle (juce::Rectangle<float> (22.5f, y + 0.5f, w - 1.0f, 21.0f), 11.0f, 1.0f);
    g.setColour (white (active ? 0.22f : 0.1f));
    g.drawLine (30.8f, y + 1.5f, 22.0f + w - 8.8f, y + 1.5f, 1.0f);

    const auto text = active ? lighten (T, 0.645161f) : white (0.58f);
    g.setFont (font);
    g.setColour (text);
    // The extra pixel of width keeps rounding from cutting the measured text, as ellipses are off.
    g.drawText ("HOLD", juce::Rectangle<float> (33.0f, y, wH + 1.0f, 22.0f), juce::Justification::centredLeft, false);

    const float kx = wH + 6.0f + 33.0f;
    g.setColour (active ? T.withAlpha (0.55f) : white (0.16f));
    g.fillRoundedRectangle (juce::Rectangle<float> (kx, y + 4.0f, 30.0f, 14.0f), 3.0f);
    g.setColour (active ? lighten (T, 0.666667f).withAlpha (0.9f) : white (0.38f));
    g.drawRoundedRectangle (juce::Rectangle<float> (kx + 0.5f, y + 4.5f, 29.0f, 13.0f), 3.0f, 1.0f);
    g.setColour (white (active ? 0.35f : 0.14f));
    g.drawLine (kx + 3.0f, y + 16.5f, kx + 27.0f, y + 16.5f, 1.0f);
    g.setFont (makeUiFont (8.0f, 0.12f, true));
    g.setColour (white (active ? 1.0f : 0.85f));
    g.drawText ("ALT", juce::Rectangle<float> (kx, y + 3.5f, 30.0f, 14.0f), juce::Justification::centred, false);

    // The key's label used a smaller font and another colour, so both are set back for the rest of
    // the sentence.
    g.setFont (font);
    g.setColour (text);
    g.drawText ("TO ADJUST BAND DEPTH", juce::Rectangle<float> (kx + 36.0f, y, wT + 1.0f, 22.0f), juce::Justification::centredLeft, false);
}
