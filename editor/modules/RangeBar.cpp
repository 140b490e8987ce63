/*
 * Draws a logarithmic frequency bar and turns pointer moves into parameter changes. A press picks
 * a handle and opens a gesture, each drag step writes through that handle's attachment, and the
 * release closes the gesture. The mouse code never sets low or high itself: the attachment
 * callbacks do, then repaint, so the bar shows what the parameters hold. xOf and hzAt are inverse
 * maps between pixels and hertz, shared by painting and the mouse.
 */
#include "editor/modules/RangeBar.h"

#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

#include <cmath>

namespace
{
    // 20 Hz to 20 kHz is a factor of 1000, so ln (hz / 20) divided by this runs from 0 to 1.
    const float lnThousand = std::log (1000.0f);

    float hoverOf (juce::Component& c)
    {
        if (! c.isEnabled())
            return 0.0f;
        // A hover property, when set, takes precedence over the plain mouse test.
        const auto& v = c.getProperties()["hover"];
        if (! v.isVoid())
            return (float) v;
        return c.isMouseOver() ? 1.0f : 0.0f;
    }
}

void RangeBar::bindParameters (juce::RangedAudioParameter* lo, juce::RangedAudioParameter* hi)
{
    lowAttachment.reset();
    highAttachment.reset();
    lowParam = lo;
    highParam = hi;
    if (lo != nullptr)
    {
        lowAttachment = std::make_unique<juce::ParameterAttachment> (*lo, [this] (float v) { low = v; repaint(); });
        // Calls the callback with the parameter's present value, so the bar is right before
        // anything changes.
        lowAttachment->sendInitialUpdate();
    }
    if (hi != nullptr)
    {
        highAttachment = std::make_unique<juce::ParameterAttachment> (*hi, [this] (float v) { high = v; repaint(); });
        highAttachment->sendInitialUpdate();
    }
}

float RangeBar::xOf (float hz) const
{
    // The 9 px margins keep the end handles clear of the rounded ends. At a width of 218, 200 Hz
    // lies a third along: 9 + 200 / 3, about 75.7.
    return 9.0f + (float) (getWidth() - 18) * std::log (juce::jlimit (20.0f, 20000.0f, hz) / 20.0f) / lnThousand;
}

float RangeBar::hzAt (float x) const
{
    // The minimum of 1 avoids dividing by zero on a bar no wider than its margins.
    const float t = juce::jlimit (0.0f, 1.0f, (x - 9.0f) / (float) juce::jmax (getWidth() - 18, 1));
    return 20.0f * std::pow (1000.0f, t);
}

int RangeBar::handleAt (float x) const
{
    const float dl = std::abs (x - xOf (low)), dh = std::abs (x - xOf (high));
    // With both handles on one spot, the side of the press decides, so each is taken in the
    // direction it is free to move.
    if (std::abs (dl - dh) < 0.5f)
        return x < xOf (low) ? 0 : 1;
    return dl < dh ? 0 : 1;
}

juce::String RangeBar::frequencyText (float hz)
{
    if (juce::roundToInt (hz) < 1000)
        return juce::String (juce::roundToInt (hz));
    const float k = hz / 1000.0f;
    // Two decimals below 10k, one from there up, decided after rounding so 9996 Hz reads 10.0k.
    if (std::round (k * 100.0f) / 100.0f < 10.0f)
        return juce::String (k, 2) + "k";
    return juce::String (k, 1) + "k";
}

void RangeBar::paint (juce::Graphics& g)
{
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    const juce::Rectangle<float> pill (0.5f, 0.5f, w, h);
    const float corner = h / 2.0f;
    const float hover = hoverOf (*this);
    const auto white = juce::Colours::white;

    g.setColour (white.withAlpha (0.055f + 0.035f * hover));
    g.fillRoundedRectangle (pill, corner);
    {
        juce::Graphics::ScopedSaveState clip (g);
        juce::Path p;
        p.addRoundedRectangle (pill, corner);
        g.reduceClipRegion (p);
        g.setColour (white.withAlpha (0.13f + 0.05f * hover));
        g.fillRect (juce::Rectangle<float> (xOf (low), 0.5f, xOf (high) - xOf (low), h));
    }
    g.setColour (white.withAlpha (0.09f + 0.2f * hover));
    g.drawRoundedRectangle (pill, corner, 1.0f);
    drawHoverFade (g, *this, pill, corner, hover);

    for (int handle = 0; handle < 2; ++handle)
    {
        const float x = xOf (handle == 0 ? low : high);
        g.setColour (white.withAlpha (dragged == handle ? 1.0f : 0.7f + 0.25f * hover));
        g.fillRoundedRectangle (x - 1.0f, 3.5f, 2.0f, juce::jmax (h - 6.0f, 0.0f), 1.0f);
    }

    const bool glow = isEnabled();
    drawGlowText (g, *this, "RANGE", pill, juce::Justification::centred, makeUiFont (7.5f, 0.2f, true),
                  juce::Colour (0xff8d8d8du), glow, 1.0f, 1);
    const auto bright = juce::Colour (0xffeeeeeeu);
    const auto font = makeUiFont (9.0f, 0.02f, false);
    drawGlowText (g, *this, frequencyText (low), { corner + 2.5f, 0.5f, 40.0f, h }, juce::Justification::centredLeft, font, bright, glow, 1.0f, 1);
    const float right0 = w + 0.5f - corner - 42.0f, right1 = juce::jmax (w - corner - 2.0f, 0.0f) + 0.5f;
    drawGlowText (g, *this, frequencyText (high), { right0, 0.5f, juce::jmax (right1 - right0, 0.0f), h },
                  juce::Justification::centredRight, font, bright, glow, 1.0f, 1);
}

void RangeBar::mouseDown (const juce::MouseEvent& e)
{
    // The second press of a double-click moves nothing: the double-click resets instead.
    if (! isEnabled() || e.getNumberOfClicks() > 1)
        return;
    dragged = handleAt (e.position.x);
    if (auto* a = attachmentOf (dragged))
        a->beginGesture();
    // The handle jumps to the pointer on the press, without waiting for a move.
    mouseDrag (e);
}

void RangeBar::mouseDrag (const juce::MouseEvent& e)
{
    if (dragged < 0)
        return;
    float f = hzAt (e.position.x);
    // 1.26 is about the cube root of 2, a third of an octave: with low at 1000 Hz, high stops at
    // 1260.
    if (dragged == 1)
        f = juce::jmax (f, low * 1.26f);
    else
        f = juce::jmin (f, high / 1.26f);
    if (auto* a = attachmentOf (dragged))
        a->setValueAsPartOfGesture (juce::jlimit (20.0f, 20000.0f, f));
}

void RangeBar::mouseUp (const juce::MouseEvent&)
{
    // dragged is still -1 after an ignored press, so no gesture is ended that was never begun.
    if (dragged >= 0)
        if (auto* a = attachmentOf (dragged))
            a->endGesture();
    dragged = -1;
    repaint();
}

void RangeBar::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    const int handle = handleAt (e.position.x);
    // A complete gesture of its own, because the second press opened none.
    if (auto* a = attachmentOf (handle))
        a->setValueAsCompleteGesture (handle == 0 ? 20.0f : 20000.0f);
}
