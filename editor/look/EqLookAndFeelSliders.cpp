// Horizontal sliders, knobs and the horizontal value fields, and the layout of a knob
// whose value sits in a pill below it.

#include "editor/look/EqLookAndFeel.h"

#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

#include <cmath>

namespace
{
    // Alpha runs from 0 to 1; values written as a hex byte over 255 are the same scale, so 0x1a /
    // 255 is about 0.1.
    juce::Colour accentAt (float alpha) { return paletteWithAlpha (paletteAccent, alpha); }

    // Tests for presence rather than for a non-zero value, so a stored 0 is returned as 0 and does
    // not turn into the fallback.
    double propertyOr (const juce::NamedValueSet& props, const char* name, double fallback)
    {
        return props.contains (name) ? (double) props[name] : fallback;
    }

    // Angles run clockwise from twelve o'clock with y growing downwards: angle 0 gives (cx, cy -
    // radius) and a quarter turn gives (cx + radius, cy). Path::addCentredArc measures the same
    // way, so pointers and arcs drawn with one angle line up.
    juce::Point<float> polar (float cx, float cy, float radius, float angle)
    {
        return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
    }

    // The radius is that of the stroke's centre line, so the ring reaches half the thickness to
    // either side of it. The rounded caps also run a little past both end angles.
    void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float thickness)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
        g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void EqLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                      juce::Slider& slider)
{
    // The drawing below assumes a horizontal track with one thumb; every other style goes to the
    // base class unchanged.
    if (style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const auto& props = slider.getProperties();
    // The track is inset by 6 pixels at each end, close to the thumb's radius of 6.5. With x = 0
    // and width = 112 it runs from 6 to 106 and L is 100.
    const float x0 = (float) x + 6.0f, x1 = (float) (x + width) - 6.0f, L = x1 - x0;
    const float cy = (float) y + (float) height / 2.0f;
    // Where the value 0 falls on the track, through the slider's own range and skew. On an
    // unskewed range of -12 to 12 the proportion is 0.5, so the track above gives 56. Only the
    // bipolar drawing uses it.
    const float zeroX = x0 + L * (float) slider.valueToProportionOfLength (0.0);
    const bool bipolar = (bool) props.getWithDefault ("bipolar", false);

    if ((bool) props.getWithDefault ("rainbow", false))
    {
        juce::ColourGradient hues (juce::Colour::fromHSV (0.0f, 0.8f, 0.95f, 1.0f), x0, cy,
                                   juce::Colour::fromHSV (1.0f, 0.8f, 0.95f, 1.0f), x1, cy, false);
        // Hue 0 and hue 1 are the same red, so a gradient with just its two end stops would be red
        // throughout. Eleven inner stops, one twelfth of the hue circle apart, make it pass
        // through the other hues.
        for (int i = 1; i < 12; ++i)
            hues.addColour ((double) i / 12.0, juce::Colour::fromHSV ((float) i / 12.0f, 0.8f, 0.95f, 1.0f));
        g.setGradientFill (hues);
        g.fillRoundedRectangle (x0, cy - 3.0f, L, 6.0f, 3.0f);
    }
    else
    {
        g.setColour (accentAt (0x1a / 255.0f));
        g.fillRoundedRectangle (x0, cy - 1.5f, L, 3.0f, 1.5f);
        // Ordering the two ends lets the bar grow to either side of zero: with zero at 56 and the
        // thumb at 30 it covers 30 to 56.
        const float from = bipolar ? juce::jmin (sliderPos, zeroX) : x0;
        const float to = bipolar ? juce::jmax (sliderPos, zeroX) : sliderPos;
        g.setColour (juce::Colour (paletteHighlight));
        // A thumb position left of the inset start would give a negative width; it is held at zero
        // and nothing is filled.
        g.fillRoundedRectangle (from, cy - 1.5f, juce::jmax (to - from, 0.0f), 3.0f, 1.5f);
    }

    if (bipolar)
    {
        g.setColour (accentAt (0x59 / 255.0f));
        // The zero tick is rounded to a whole pixel so its one-pixel width stays sharp. It goes
        // over the bar but under the thumb, which hides it at zero.
        g.fillRect ((float) juce::roundToInt (zeroX), cy - 5.0f, 1.0f, 10.0f);
    }

    juce::Path thumb;
    thumb.addEllipse (sliderPos - 6.5f, cy - 6.5f, 13.0f, 13.0f);
    // The shadow has to come before the fill, because it is painted for the whole outline and
    // would otherwise darken the thumb.
    juce::DropShadow (juce::Colour (paletteShadow).withAlpha ((juce::uint8) 0xcc), 5, { 0, 1 }).drawForPath (g, thumb);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff2f2f2u), sliderPos, cy - 6.5f,
                                             juce::Colour (0xff8c8c90u), sliderPos, cy + 6.5f, false));
    g.fillPath (thumb);
    g.setColour (juce::Colour (paletteShadow).withAlpha ((juce::uint8) 0x73));
    g.strokePath (thumb, juce::PathStrokeType (1.0f));
}

namespace
{
    /** A slider drawn as a value field: the field, the bar from its origin to the value,
        the marker, the caption on the left and the value on the right. */
    void drawValueField (juce::Graphics& g, int width, int height, float sliderPosProportional, juce::Slider& slider)
    {
        const auto& props = slider.getProperties();
        const bool enabled = slider.isEnabled();
        const float h = (float) propertyOr (props, "hover", 0.0);
        // How active the field looks: full while the button is down, otherwise the hover amount.
        // Most alphas below are a resting value plus a share of this.
        const float a = juce::jmax (slider.isMouseButtonDown() ? 1.0f : 0.0f, h);
        const bool bipolar = (bool) props.getWithDefault ("bipolar", false);
        // One pixel is taken off each dimension and the field starts at 0.5, so the one-pixel
        // outline, centred on the edge, stays inside the component. At width 121 the field runs
        // from 0.5 to 120.5 and the outline from 0 to 121.
        const float fw = juce::jmax ((float) width - 1.0f, 0.0f), fh = juce::jmax ((float) height - 1.0f, 0.0f);
        const float r = fh / 2.0f;
        const juce::Rectangle<float> field (0.5f, 0.5f, fw, fh);
        // A "shown" property takes the place of the slider's own position for the bar and the
        // marker, while the text still comes from the real value.
        const float s = (float) propertyOr (props, "shown", sliderPosProportional);
        const float X = fw * juce::jlimit (0.0f, 1.0f, s) + 0.5f;
        // The bipolar origin is the middle of the field, not the place of the value 0 as in
        // drawLinearSlider, so the two agree only when 0 lies halfway along the slider's travel.
        const float o = bipolar ? fw / 2.0f + 0.5f : 0.5f;
        // Keeps the marker out of the rounded ends. At 121 by 21 pixels r is 10 and the marker
        // stays between 6 and 115, while the bar may still reach the very edge. The inner jmax
        // stops the upper limit dropping below the lower one in a very narrow field, which jlimit
        // does not accept.
        const float xh = juce::jlimit (0.55f * r + 0.5f, juce::jmax (0.55f * r + 0.5f, fw + 0.5f - 0.55f * r), X);
        juce::Path clip;
        clip.addRoundedRectangle (field, r);
        const auto caption = props.getWithDefault ("fieldLabel", juce::String()).toString();
        juce::Colour captionColour (paletteTextDim);
        // A non-empty override replaces the formatted value and is set like the caption, in its
        // font and dim colour.
        const auto override = props.getWithDefault ("valueOverride", juce::String()).toString();
        const auto captionFont = makeUiFont (8.0f, 0.2f, true);
        const auto valueFont = override.isNotEmpty() ? captionFont : makeUiFont (10.5f, 0.02f, false);
        const auto valueText = override.isNotEmpty() ? override : slider.getTextFromValue (slider.getValue());

        // The value marker passes behind the caption and the value: the glyph band of
        // each text is cut out of its clip, so a user never reads a bar through a letter
        // and still sees the marker above and below the words.
        const auto excludeTextBands = [&] (juce::Graphics& gg) {
            // Cuts one text's band out of the current clip: the font's height centred in the
            // field, two pixels wider on each side, rounded out to whole pixels. It changes the
            // graphics state, so it must be called between saveState and restoreState.
            const auto band = [&] (float left, float right, const juce::Font& f) {
                const float th = f.getHeight();
                const float top = 0.5f + (fh - th) / 2.0f;
                gg.excludeClipRegion (juce::Rectangle<float>::leftTopRightBottom (left - 2.0f, top, right + 2.0f, top + th)
                                          .getSmallestIntegerContainer());
            };
            if (caption.isNotEmpty())
                band (9.5f, 9.5f + juce::jmin (captionFont.getStringWidthFloat (caption), juce::jmax (fw - 9.0f, 0.0f)), captionFont);
            if (valueText.isNotEmpty())
            {
                // The same right edge as valueArea further down; the two must be changed together
                // or the gap in the marker no longer sits behind the value.
                const float right = 0.5f + juce::jmax (fw - 9.0f, 0.0f);
                band (juce::jmax (0.5f, right - valueFont.getStringWidthFloat (valueText)), right, valueFont);
            }
        };

        if (props.contains ("flat"))
        {
            g.setColour (accentAt (0.055f + 0.035f * h));
            g.fillRoundedRectangle (field, r);
            g.saveState();
            // The bar is a plain rectangle; this clip gives it the field's rounded ends.
            g.reduceClipRegion (clip);
            if (std::abs (X - o) > 0.5f)
            {
                g.setColour (accentAt (0.13f + 0.07f * a));
                g.fillRect (juce::Rectangle<float>::leftTopRightBottom (juce::jmin (X, o), 0.5f, juce::jmax (X, o), 0.5f + fh));
            }
            // Called after the bar and before the marker, so the bar's tint runs on behind the
            // words and only the marker is interrupted.
            excludeTextBands (g);
            g.setColour (accentAt (0.65f + 0.3f * a));
            g.fillRoundedRectangle (xh - 0.9f, 4.5f, 1.8f, fh - 8.0f, 0.9f);
            g.restoreState();
            g.setColour (accentAt (0.09f + 0.22f * a));
            g.drawRoundedRectangle (field, r, 1.0f);
            if (! enabled)
                captionColour = captionColour.withMultipliedAlpha (0.8f);
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (accentAt (0.035f + 0.02f * h), 0.0f, 0.5f,
                                                     accentAt (0.08f + 0.03f * h), 0.0f, fh + 0.5f, false));
            g.fillRoundedRectangle (field, r);
            g.saveState();
            g.reduceClipRegion (clip);
            // Besides leaving out an invisible sliver, this keeps the gradient below from getting
            // two end points that coincide.
            if (std::abs (X - o) > 0.5f)
            {
                // The gradient runs from the origin to the value, so the bar is strongest at the
                // value whichever side of the origin it lies on.
                g.setGradientFill (juce::ColourGradient (accentAt (0.03f), o, 0.0f, accentAt (0.17f + 0.09f * a), X, 0.0f, false));
                g.fillRect (juce::Rectangle<float>::leftTopRightBottom (juce::jmin (X, o), 0.5f, juce::jmax (X, o), 0.5f + fh));
            }
            if (bipolar)
            {
                g.setColour (accentAt (0.14f));
                g.fillRect (fw / 2.0f, 5.5f, 1.0f, fh - 10.0f);
            }
            excludeTextBands (g);
            g.setColour (accentAt (0.1f + 0.12f * a));
            // A soft halo 6.2 pixels wide, centred on the same xh as the 1.8-pixel marker drawn
            // over it.
            g.fillRoundedRectangle (xh - 3.1f, 3.5f, 6.2f, juce::jmax (fh - 6.0f, 0.0f), 3.0f);
            g.setColour (accentAt (0.6f + 0.35f * a));
            g.fillRoundedRectangle (xh - 0.9f, 4.5f, 1.8f, fh - 8.0f, 0.9f);
            g.restoreState();
            g.setColour (accentAt (0.14f + 0.36f * a));
            g.drawRoundedRectangle (field, r, 1.0f);
        }

        // Text must wait until restoreState: the clip in force before it has these very bands cut
        // out and would swallow the letters.
        drawGlowText (g, slider, caption, { 9.5f, 0.5f, juce::jmax (fw - 9.0f, 0.0f), fh }, juce::Justification::centredLeft,
                      captionFont, captionColour, enabled, 1.0f, 1);
        const juce::Rectangle<float> valueArea (0.5f, 0.5f, juce::jmax (fw - 9.0f, 0.0f), fh);
        drawGlowText (g, slider, valueText, valueArea, juce::Justification::centredRight, valueFont,
                      juce::Colour (override.isNotEmpty() ? paletteTextDim : paletteText), enabled, 1.0f, 1);
    }
}

// Draws either a value field or a knob, as the "valueField" property decides. The knob is built
// from back to front: glow, ring, value arc, body, cap, motion trail, pointer, star. The field
// ignores x and y and the two angles, and fills width by height from the component's origin.
void EqLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                      float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto& props = slider.getProperties();
    if (props.contains ("valueField"))
    {
        drawValueField (g, width, height, sliderPosProportional, slider);
        return;
    }

    const bool enabled = slider.isEnabled();
    const float h = (float) propertyOr (props, "hover", 0.0);
    const bool bipolar = (bool) props.getWithDefault ("bipolar", false);

    float v = sliderPosProportional;
    // With "blurPos" present the knob stays on the slider's own position and the trail below shows
    // the distance to blurPos; without it, "shown" may replace the position.
    if (props.contains ("shown") && ! props.contains ("blurPos"))
        v = (float) (double) props["shown"];

    // The knob.
    const float bw = juce::jmax ((float) width - 4.0f, 0.0f), bh = juce::jmax ((float) height - 4.0f, 0.0f);
    const float R = juce::jmin (bh, bw) / 2.0f;
    const float cx = (float) x + 2.0f + bw / 2.0f, cy = (float) y + 2.0f + bh / 2.0f;
    const float D = rotaryEndAngle - rotaryStartAngle;
    const float A = rotaryStartAngle + v * D;
    // The ring is at least 2 pixels thick and its outer edge lies exactly at R. For R = 20, tA is
    // 2, rA is 19 and the body radius k is 20 - 2 - 2.4 = 15.6.
    const float tA = juce::jmax (0.075f * R, 2.0f), rA = R - tA / 2.0f;
    const float k = R - tA - 0.12f * R;
    if (R <= 0.0f)
        return;

    // The glow reaches 1.35 R, beyond the knob, and is painted first so that the knob covers its
    // middle. Knobs with a "knobGap" show it faintly even without hover.
    if (enabled && (h > 0.01f || props.contains ("knobGap")))
    {
        g.setGradientFill (juce::ColourGradient (accentAt (0.045f + 0.13f * h), cx, cy, accentAt (0.0f), cx + 1.35f * R, cy, true));
        g.fillEllipse (cx - 1.35f * R, cy - 1.35f * R, 2.7f * R, 2.7f * R);
    }

    g.setColour (accentAt (0x1a / 255.0f));
    strokeArc (g, cx, cy, rA, rotaryStartAngle, rotaryEndAngle, tA);

    const float origin = bipolar ? (rotaryStartAngle + rotaryEndAngle) / 2.0f : rotaryStartAngle;
    // At the origin there is no arc to draw; skipping it also keeps a stroke of no length, with
    // its round caps, off the ring.
    if (std::abs (A - origin) > 1.0e-6f)
    {
        g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
        strokeArc (g, cx, cy, rA, juce::jmin (origin, A), juce::jmax (origin, A), tA);
    }

    juce::Path bodyCircle;
    bodyCircle.addEllipse (cx - k, cy - k, 2.0f * k, 2.0f * k);
    juce::DropShadow (paletteWithAlpha (paletteShadow, 0.85f), juce::roundToInt (0.45f * k), { 0, juce::roundToInt (0.14f * k) })
        .drawForPath (g, bodyCircle);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff6a6a6eu), cx - 0.55f * k, cy - 0.85f * k,
                                             juce::Colour (0xff0c0c0du), cx + 0.55f * k, cy + 0.95f * k, false));
    g.fillPath (bodyCircle);

    g.setColour (juce::Colour (paletteShadow).withAlpha ((juce::uint8) 0x59));
    // 48 grip marks, 7.5 degrees apart, on the rim. They start at 0.9 k, so the cap of radius 0.8
    // k drawn next leaves them visible.
    for (int i = 0; i < 48; ++i)
    {
        const float t = (float) i * juce::MathConstants<float>::twoPi / 48.0f;
        g.drawLine ({ polar (cx, cy, 0.9f * k, t), polar (cx, cy, 0.985f * k, t) }, 0.8f);
    }

    const float c = 0.8f * k;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff343437u), cx - 0.4f * c, cy - c,
                                             juce::Colour (0xff121213u), cx + 0.4f * c, cy + c, false));
    g.fillEllipse (cx - c, cy - c, 2.0f * c, 2.0f * c);

    g.setColour (accentAt (0x29 / 255.0f));
    g.drawEllipse (cx - k + 0.5f, cy - k + 0.5f, juce::jmax (2.0f * k - 1.0f, 0.0f), juce::jmax (2.0f * k - 1.0f, 0.0f), 1.0f);
    g.setColour (juce::Colour (paletteShadow).withAlpha ((juce::uint8) 0x99));
    g.drawEllipse (cx - c, cy - c, 2.0f * c, 2.0f * c, 1.0f);

    const float pointerWidth = juce::jmax (0.06f * R, 2.0f);
    // Any negative value means no trail, which is why the default is -1 and not 0: 0 is a valid
    // position.
    const float b = (float) propertyOr (props, "blurPos", -1.0);
    if (b >= 0.0f && enabled)
    {
        const float d = b - v;
        // The trail fades in with distance: a gap of 0.02 of the travel gives 0.28, and from about
        // 0.071 (1/14) on it has full strength.
        const float u = juce::jmin (14.0f * std::abs (d), 1.0f);
        if (u > 0.01f)
        {
            g.setColour (accentAt (0.2f * u));
            strokeArc (g, cx, cy, rA, rotaryStartAngle + juce::jmin (b, v) * D, rotaryStartAngle + juce::jmax (b, v) * D, tA + 3.0f);
            // Ghost pointers from the current position towards blurPos, thinner and fainter as
            // they go. The third has fj = 1/3, so its alpha is 0.42 u times 4/9, about 0.19 u; the
            // ninth ends at blurPos with alpha 0.
            for (int j = 1; j <= 9; ++j)
            {
                const float fj = (float) j / 9.0f;
                const float angle = rotaryStartAngle + (v + d * fj) * D;
                g.setColour (paletteWithAlpha (paletteText, 0.42f * u * (1.0f - fj) * (1.0f - fj)));
                g.drawLine ({ polar (cx, cy, 0.38f * k, angle), polar (cx, cy, 0.88f * k, angle) }, (1.0f - 0.3f * fj) * pointerWidth);
            }
        }
    }

    g.setColour (juce::Colour (paletteText));
    g.drawLine ({ polar (cx, cy, 0.38f * k, A), polar (cx, cy, 0.88f * k, A) }, pointerWidth);

    if ((bool) props.getWithDefault ("star", false) && enabled)
    {
        const auto tip = polar (cx, cy, rA, A);
        // Half the star's span. With tA = 2 it is 4 at rest and 5.4 under full hover; e, at 0.16
        // of it, pulls the sides inwards between the four points.
        const float z = 1.4f * tA + 1.2f + 1.4f * h, e = 0.16f * z;
        g.setGradientFill (juce::ColourGradient (accentAt (0x29 / 255.0f), tip.x, tip.y, accentAt (0.0f), tip.x + 1.8f * z, tip.y, true));
        g.fillEllipse (tip.x - 1.8f * z, tip.y - 1.8f * z, 3.6f * z, 3.6f * z);
        juce::Path star;
        star.startNewSubPath (0.0f, -z);
        star.quadraticTo (e, -e, z, 0.0f);
        star.quadraticTo (e, e, 0.0f, z);
        star.quadraticTo (-e, e, -z, 0.0f);
        star.quadraticTo (-e, -e, 0.0f, -z);
        star.closeSubPath();
        // The star is built around (0, 0), so it must be turned before it is moved to the arc's
        // tip; the other order would swing it around the component's corner. It turns at half the
        // pointer's rate.
        star.applyTransform (juce::AffineTransform::rotation (A / 2.0f).translated (tip.x, tip.y));
        g.setColour (accentAt (0xd9 / 255.0f));
        g.fillPath (star);
    }
}

juce::Label* EqLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    // The property is read when the label is made, so it has to be on the slider before its text
    // box is created. The slider takes ownership of the returned label.
    if (slider.getProperties().contains ("knobGap"))
    {
        label->getProperties().set ("pill", true);
        label->setFont (makeUiFont (10.5f, 0.02f, false));
    }
    return label;
}

juce::Slider::SliderLayout EqLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    auto layout = juce::LookAndFeel_V4::getSliderLayout (slider);
    const int gap = (int) slider.getProperties().getWithDefault ("knobGap", 0);
    const auto style = slider.getSliderStyle();
    const bool rotary = style == juce::Slider::Rotary || style == juce::Slider::RotaryHorizontalDrag
                        || style == juce::Slider::RotaryVerticalDrag || style == juce::Slider::RotaryHorizontalVerticalDrag;
    // A gap of 0 or a non-rotary style keeps the base class's layout.
    if (gap > 0 && rotary)
    {
        const int w = slider.getWidth(), h = slider.getHeight();
        const int tbw = juce::jmin (slider.getTextBoxWidth(), w), tbh = juce::jmin (slider.getTextBoxHeight(), h);
        // The text box is centred at the bottom and the knob gets the height above it less the
        // gap. A 60 by 80 slider with a 48 by 16 box and a gap of 4 gives the box (6, 64, 48, 16)
        // and a knob area of 60 by 60. The inner jmin shrinks the gap when there is too little
        // height, so the knob's height never goes negative.
        layout.textBoxBounds = { (w - tbw) / 2, h - tbh, tbw, tbh };
        layout.sliderBounds = { 0, 0, w, (h - tbh) - juce::jmin (h - tbh, gap) };
    }
    return layout;
}
