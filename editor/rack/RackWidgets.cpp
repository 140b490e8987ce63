/*
 * Draws the rack's lamps, knobs and switches with vector shapes, and carries mouse input to the
 * parameter or callbacks behind them. A knob holds a position from 0 to 1, which paint turns into
 * an angle; the drawing helpers take their measures from one geometry value built there. Knob
 * bodies that stay still come from a cached image, with the pointers drawn over it. Parameter
 * changes reach the host from the slider's callbacks, and a flag keeps positions set by code from
 * being sent back. A switch holds no state of its own to toggle: it asks its getter on painting
 * and on a click.
 */
#include "editor/rack/RackWidgets.h"

#include <cmath>

void drawRackLamp (juce::Graphics& g, juce::Rectangle<float> area, float intensity, juce::Colour colour)
{
    // Intensity 0 still leaves an alpha of 0.35, so an unlit lamp remains faintly visible; 0.9
    // gives 0.935 and 1 gives full opacity. The result replaces the alpha that the colour came
    // with.
    g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.65f * intensity + 0.35f)));
    g.fillEllipse (area);
}

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    juce::Colour white (float alpha) { return juce::Colours::white.withAlpha (alpha); }
    juce::Colour black (float alpha) { return juce::Colours::black.withAlpha (alpha); }

    /** The drawing frame of a knob: its centre, size and pointer angle. */
    struct KnobGeometry
    {
        // The centre is cx, cy; s is the knob's diameter and r half of it, in pixels; a is the
        // pointer angle in radians. The helpers scale their radii from r and their pointer widths
        // from s.
        float cx, cy, s, r, a;

        juce::Point<float> at (float angle, float radius) const
        {
            // Angle 0 points straight up and angles grow clockwise, because y runs downwards on
            // screen: a quarter turn at radius 10 gives (cx + 10, cy).
            return { cx + std::sin (angle) * radius, cy - std::cos (angle) * radius };
        }

        juce::Rectangle<float> circle (float radius, float dy = 0.0f) const
        {
            return { cx - radius, cy - radius + dy, 2.0f * radius, 2.0f * radius };
        }

        juce::ColourGradient vertical (juce::Colour top, juce::Colour bottom, float q) const
        {
            // The gradient runs from q above the centre to q below it, so passing the radius of
            // the circle being filled spreads the two colours over its full height.
            return juce::ColourGradient (top, cx, cy - q, bottom, cx, cy + q, false);
        }
    };

    void pointer (juce::Graphics& g, const KnobGeometry& k, float inner, float outer, juce::Colour c, float thickness)
    {
        g.setColour (c);
        g.drawLine (juce::Line<float> (k.at (k.a, inner), k.at (k.a, outer)), thickness);
    }

    void tickRing (juce::Graphics& g, const KnobGeometry& k, int n, float r1, float r2, juce::Colour c, float thickness)
    {
        g.setColour (c);
        for (int i = 0; i < n; ++i)
        {
            // Dividing by n, not n - 1, keeps the last tick from landing on the first: 30 ticks
            // stand 12 degrees apart. The angle k.a plays no part, which lets the ring belong to
            // the cached body.
            const float b = (float) i / (float) n * 2.0f * pi;
            g.drawLine (juce::Line<float> (k.at (b, r1), k.at (b, r2)), thickness);
        }
    }

    void fillCircle (juce::Graphics& g, const KnobGeometry& k, float radius, juce::ColourGradient grad)
    {
        g.setGradientFill (grad);
        g.fillEllipse (k.circle (radius));
    }

    void rings (juce::Graphics& g, const KnobGeometry& k, std::initializer_list<float> fractions, float base, juce::Colour c)
    {
        g.setColour (c);
        for (auto f : fractions)
            g.drawEllipse (k.circle (f * base), 0.5f);
    }

    // Each style in two parts: the body, which does not turn (cached by the knob), and
    // the pointers, drawn over it at the knob's angle.

    void knurledBody (juce::Graphics& g, const KnobGeometry& k, juce::Colour body)
    {
        const float q = 0.97f * k.r;
        fillCircle (g, k, q, k.vertical (juce::Colour (0xff2c2c2cu), juce::Colour (0xff050505u), q));
        tickRing (g, k, 30, 0.82f * q, 0.97f * q, white (0.07f), 0.6f);
        // The cap's radius. knurledPointer works out the same q and e for itself, so a change to
        // these proportions has to be made in both places.
        const float e = 0.72f * q;
        g.setGradientFill (juce::ColourGradient (body.brighter (0.5f), k.cx - 0.3f * e, k.cy - e,
                                                 body.darker (0.5f), k.cx + 0.3f * e, k.cy + e, false));
        g.fillEllipse (k.circle (e));
        g.setColour (white (0.14f));
        g.drawEllipse (k.circle (e), 0.6f);
    }

    void knurledPointer (juce::Graphics& g, const KnobGeometry& k, bool wide)
    {
        const float q = 0.97f * k.r, e = 0.72f * q;
        // The line starts near the centre and crosses the cap's edge onto the ticked rim. At size
        // 40 the wide form is 2.8 pixels thick and the other 2.4; the floor of 1.3 takes over on
        // small knobs.
        pointer (g, k, 0.12f * e, 0.94f * q, white (0.95f), juce::jmax ((wide ? 0.07f : 0.06f) * k.s, 1.3f));
    }

    void silverSkirtBody (juce::Graphics& g, const KnobGeometry& k)
    {
        const float d = 0.98f * k.r;
        fillCircle (g, k, d, k.vertical (juce::Colour (0xffeeeeeeu), juce::Colour (0xff767676u), d));
        rings (g, k, { 0.72f, 0.79f, 0.86f, 0.93f }, d, black (0.1f));
        const float e = 0.62f * k.r;
        fillCircle (g, k, e, k.vertical (juce::Colour (0xff3a3a3au), juce::Colour (0xff070707u), e));
        g.setColour (white (0.1f));
        g.drawEllipse (k.circle (e), 0.6f);
    }

    void silverSkirtPointers (juce::Graphics& g, const KnobGeometry& k)
    {
        const float d = 0.98f * k.r, e = 0.62f * k.r;
        // Two lines at the same angle make one pointer: a white one on the dark cap and a dark one
        // on the silver skirt, with a gap around the cap's edge at radius e. The radii d and e
        // must match those in silverSkirtBody.
        pointer (g, k, 0.2f * e, 0.92f * e, white (0.92f), juce::jmax (0.055f * k.s, 1.2f));
        pointer (g, k, 1.06f * e, 0.96f * d, juce::Colour (0xff111111u), juce::jmax (0.05f * k.s, 1.2f));
    }

    void paintPointerKnob (juce::Graphics& g, const KnobGeometry& k, juce::Colour body)
    {
        const float m = 0.52f * k.r, r = k.r;
        juce::Path shape;
        // The outline is built around the origin with its tip pointing up, which is angle 0. That
        // is why the transform below must rotate first and move to the centre second; the other
        // way round, the shape would swing about the component's corner.
        shape.startNewSubPath (-0.75f * m, 0.0f);
        shape.quadraticTo (-0.32f * m, -0.92f * r, 0.0f, -0.98f * r);
        shape.quadraticTo (0.32f * m, -0.92f * r, 0.75f * m, 0.0f);
        shape.quadraticTo (0.0f, 0.62f * r, -0.75f * m, 0.0f);
        shape.closeSubPath();
        shape.applyTransform (juce::AffineTransform::rotation (k.a).translated (k.cx, k.cy));
        // The circle and the pointer shape run the same way round, so the two fill as one.
        juce::Path bodyPath;
        bodyPath.addEllipse (k.circle (m));
        bodyPath.addPath (shape);
        // With the even-odd rule, the overlap of circle and pointer would be left as a hole.
        bodyPath.setUsingNonZeroWinding (true);
        g.setGradientFill (k.vertical (body.brighter (0.35f), body.darker (0.6f), r));
        g.fillPath (bodyPath);
        g.setColour (white (0.12f));
        g.strokePath (bodyPath, juce::PathStrokeType (0.6f));
        pointer (g, k, 0.6f * m, 0.86f * r, white (0.9f), juce::jmax (0.04f * k.s, 1.0f));
    }

    void colouredKnurledBody (juce::Graphics& g, const KnobGeometry& k, juce::Colour body)
    {
        const float q = 0.97f * k.r;
        fillCircle (g, k, q, k.vertical (body.brighter (0.25f), body.darker (0.85f), q));
        tickRing (g, k, 20, 0.8f * q, 0.99f * q, black (0.45f), 0.9f);
        const float e = 0.78f * q;
        fillCircle (g, k, e, k.vertical (body.brighter (0.15f), body.darker (0.7f), e));
        g.setColour (white (0.16f));
        // A faint highlight left of and above the centre. It stays put while the pointer turns, as
        // light from a fixed source would.
        g.fillEllipse (k.cx - 0.7f * e, k.cy - 0.85f * e, 1.1f * e, 0.6f * e);
    }

    void colouredKnurledPointer (juce::Graphics& g, const KnobGeometry& k)
    {
        const float q = 0.97f * k.r, e = 0.78f * q;
        pointer (g, k, 0.25f * e, 0.92f * q, juce::Colour (0xfff2f2f2u), juce::jmax (0.06f * k.s, 1.4f));
    }

    void silverCapBody (juce::Graphics& g, const KnobGeometry& k)
    {
        const float d = 0.98f * k.r;
        fillCircle (g, k, d, k.vertical (juce::Colour (0xff2e2e2eu), juce::Colour (0xff040404u), d));
        tickRing (g, k, 40, 0.84f * d, 0.98f * d, white (0.09f), 0.5f);
        const float j = 0.78f * k.r;
        g.setColour (black (0.5f));
        // The cap's shadow, shifted down by a tenth of the cap's radius. It has to be drawn before
        // the cap, which then covers everything but a crescent at the bottom.
        g.fillEllipse (k.circle (j, 0.1f * j));
        // A radial gradient: the first point is the bright centre, up and to the left, and the
        // distance to the second point sets how far the shading reaches.
        juce::ColourGradient cap (juce::Colour (0xfffbfbfbu), k.cx - 0.38f * j, k.cy - 0.52f * j,
                                  juce::Colour (0xff7e7e7eu), k.cx + 0.55f * j, k.cy + 0.85f * j, true);
        cap.addColour (0.45, juce::Colour (0xffdadadau));
        cap.addColour (0.8, juce::Colour (0xffa6a6a6u));
        fillCircle (g, k, j, cap);
        rings (g, k, { 0.22f, 0.33f, 0.44f, 0.55f, 0.66f, 0.77f, 0.88f }, j, black (0.07f));
        g.setColour (white (0.55f));
        g.fillEllipse (k.cx - 0.52f * j, k.cy - 0.62f * j, 0.42f * j, 0.22f * j);
        g.setColour (black (0.4f));
        g.drawEllipse (k.circle (j), 0.7f);
    }

    void silverCapPointers (juce::Graphics& g, const KnobGeometry& k)
    {
        const float d = 0.98f * k.r, j = 0.78f * k.r;
        // As on the silver skirt, the pointer is split in two for contrast: dark on the bright
        // cap, white on the dark rim. The radii d and j repeat those of silverCapBody.
        pointer (g, k, 0.12f * j, 0.94f * j, juce::Colour (0xff111111u), juce::jmax (0.06f * k.s, 1.3f));
        pointer (g, k, 1.04f * j, 0.97f * d, white (0.85f), juce::jmax (0.045f * k.s, 1.0f));
    }

    void knobShadow (juce::Graphics& g, const KnobGeometry& k)
    {
        g.setColour (black (0.45f));
        g.fillEllipse (k.cx - 0.96f * k.r, k.cy + 0.14f * k.r - 0.96f * k.r, 1.92f * k.r, 1.92f * k.r);
    }

    void knobBody (juce::Graphics& g, const KnobGeometry& k, int style, juce::Colour body)
    {
        // The shadow goes first so that the body covers its middle. The wide-pointer style has no
        // case here because its body is the plain knurled one; the two differ only in
        // knobPointers.
        knobShadow (g, k);
        switch (style)
        {
            case knobstyle::silverSkirt:
                silverSkirtBody (g, k);
                break;
            case knobstyle::colouredKnurled:
                colouredKnurledBody (g, k, body);
                break;
            case knobstyle::silverCap:
                silverCapBody (g, k);
                break;
            default: knurledBody (g, k, body); break;
        }
    }

    void knobPointers (juce::Graphics& g, const KnobGeometry& k, int style)
    {
        switch (style)
        {
            case knobstyle::silverSkirt:
                silverSkirtPointers (g, k);
                break;
            case knobstyle::colouredKnurled:
                colouredKnurledPointer (g, k);
                break;
            case knobstyle::silverCap:
                silverCapPointers (g, k);
                break;
            case knobstyle::knurledWidePointer:
                knurledPointer (g, k, true);
                break;
            default: knurledPointer (g, k, false); break;
        }
    }
}

// --- RackKnob --------------------------------------------------------------------------------

RackKnob::RackKnob()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // The slider works in knob positions from 0 to 1, not in the parameter's own units; an
    // interval of 0 leaves it stepless, and snapValue does the stepping where it is wanted.
    setRange (0.0, 1.0, 0.0);
    setMouseDragSensitivity (200);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setPaintingIsUnclipped (true);

    onValueChange = [this] {
        // A position set from the parameter must not go back to the host as a new edit, hence the
        // updating flag. A preview knob can be turned without touching the parameter.
        if (! updating && ! preview && parameter != nullptr)
            parameter->setValueNotifyingHost (parameterValueFor (getValue()));
    };
    onDragStart = [this] {
        // The begin and end calls bracket a drag, so that the host can treat its changes as one
        // gesture. Both callbacks use the same condition to keep the calls paired.
        if (parameter != nullptr && ! preview)
            parameter->beginChangeGesture();
    };
    onDragEnd = [this] {
        if (parameter != nullptr && ! preview)
            parameter->endChangeGesture();
    };
}

void RackKnob::bindParameter (juce::RangedAudioParameter* p, bool isReversed, std::vector<float> snaps, bool isPreview)
{
    // The callbacks read these members when they run, so binding again needs no new callbacks. The
    // parameter must outlive its use here; passing null detaches the knob and leaves its position
    // as it was.
    parameter = p;
    reversed = isReversed;
    snapValues = std::move (snaps);
    preview = isPreview;
    if (parameter == nullptr)
        return;

    // Defaults are normalised, so reversing is a subtraction from 1: a default of 0.25 puts the
    // knob at 0.75. Double-click and alt-click return to this position, except in a preview.
    const float d = reversed ? 1.0f - parameter->getDefaultValue() : parameter->getDefaultValue();
    setDoubleClickReturnValue (! preview, d, juce::ModifierKeys::altModifier);

    // A preview shows the default, not the parameter's current value.
    const float x = preview ? parameter->getDefaultValue() : parameter->getValue();
    setPositionFromParameter (reversed ? 1.0f - x : x);
}

void RackKnob::setPositionFromParameter (double position)
{
    // The flag is restored when the function returns. The call below asks for no notification
    // either, so the flag is a second guard against sending the position back.
    const juce::ScopedValueSetter<bool> raised (updating, true);
    setValue (position, juce::dontSendNotification);
}

double RackKnob::snapValue (double v, DragMode)
{
    if (snapValues.empty() || parameter == nullptr)
        return v;

    const auto& range = parameter->getNormalisableRange();
    // Snap values are in the parameter's own units, so the position is converted before comparing.
    // With a linear range of 0 to 10, snaps 0, 5 and 10 and a reversed knob, position 0.8 becomes
    // 0.2, then 2.0; the nearest entry is 0, and the knob goes to 1.0.
    const float plain = range.convertFrom0to1 ((float) juce::jlimit (0.0, 1.0, reversed ? 1.0 - v : v));
    float best = snapValues.front();
    for (auto s : snapValues)
        if (std::abs (s - plain) < std::abs (best - plain))
            best = s;   // strictly closer: on a tie the earlier entry stays
    // Making the entry legal first keeps a snap value that is off the range's steps or ends from
    // giving a position outside 0 to 1.
    const double n = range.convertTo0to1 (range.snapToLegalValue (best));
    return reversed ? 1.0 - n : n;
}

bool RackKnob::hitTest (int x, int y)
{
    // Inside excludedArea, in the knob's own coordinates, the mouse goes to whatever lies behind
    // the knob.
    return ! excludedArea.contains (x, y) && juce::Slider::hitTest (x, y);
}

void RackKnob::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float s = juce::jmin (w, h) - 2.0f;
    const float p = (float) getValue();
    // Positions 0, 0.5 and 1 give -135, 0 and +135 degrees, a sweep of 270 degrees with the gap at
    // the bottom.
    const KnobGeometry k { w * 0.5f, h * 0.5f, s, s * 0.5f, p * 1.5f * pi - 0.75f * pi };

    if (style == knobstyle::pointer)
    {
        // The pointer knob's body turns with it: drawn whole every time.
        knobShadow (g, k);
        paintPointerKnob (g, k, bodyColour);
        return;
    }

    // The body does not turn: it is drawn once per size, style, colour and screen scale,
    // and only the pointers are drawn each time the knob is painted.
    const float scale = juce::jlimit (0.5f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    auto& c = bodyCache;
    // The knob's value is left out of this test on purpose, since turning moves just the pointers.
    // Anything new that changes the look of a body must be added here and stored below, or the old
    // image would stay on screen.
    if (! c.image.isValid() || std::abs (c.scale - scale) > 0.01f || c.style != style || c.colour != bodyColour
        || c.width != getWidth() || c.height != getHeight())
    {
        // The image is in physical pixels and starts transparent: a 42-pixel knob at scale 1.5
        // gets 63 by 63. The minimum of 1 keeps the image valid for a knob with no size yet.
        c.image = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (w * scale)),
                               juce::jmax (1, juce::roundToInt (h * scale)), true);
        juce::Graphics ig (c.image);
        // With this transform the body is drawn in the component's coordinates, so the same
        // geometry serves the image and the pointers.
        ig.addTransform (juce::AffineTransform::scale (scale));
        knobBody (ig, k, style, bodyColour);
        c.scale = scale;
        c.style = style;
        c.colour = bodyColour;
        c.width = getWidth();
        c.height = getHeight();
    }
    // Scaling by the real image size, not by 1 / scale, makes up for rounding: 41 pixels at scale
    // 1.25 give an image 51 wide, and 41 / 51 brings it back to exactly 41.
    g.drawImageTransformed (c.image, juce::AffineTransform::scale (w / (float) c.image.getWidth(), h / (float) c.image.getHeight()));
    knobPointers (g, k, style);
}

// --- RackSwitch ------------------------------------------------------------------------------

RackSwitch::RackSwitch()
{
    // Hover repaints are requested by mouseEnter and mouseExit instead.
    setRepaintsOnMouseActivity (false);
}

void RackSwitch::mouseUp (const juce::MouseEvent& e)
{
    // The switch acts on release, and a press that turned into a drag does not count.
    if (! enabled || e.mouseWasDraggedSinceMouseDown())
        return;
    // JUCE sends the release to the component where the press began, even when the mouse has since
    // left it.
    if (e.x < 0 || e.y < 0 || e.x >= getWidth() || e.y >= getHeight())
        return;
    if (! getter || ! setter)
        return;
    // The new state is derived from the getter at this moment, so a change made elsewhere since
    // the last paint is respected.
    setter (! getter());
    repaint();
}

void RackSwitch::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void RackSwitch::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void RackSwitch::paint (juce::Graphics& g)
{
    const bool on = getter ? getter() : false;
    // A record of what was painted, not the state itself; a switch without a getter is drawn as
    // off.
    lastDrawnState = on;
    // Multiplying the alpha keeps translucent layers in proportion when disabled: a shadow at 0.5
    // falls to 0.175.
    const float k = enabled ? 1.0f : 0.35f;
    const auto faded = [k] (juce::Colour c) { return c.withMultipliedAlpha (k); };
    const float w = (float) getWidth(), h = (float) getHeight();
    const float cx = w * 0.5f, cy = h * 0.5f;
    const bool hot = hovered && enabled;

    if (style == switchstyle::lampButton)
    {
        // The floor of 0 avoids negative sizes when the switch is smaller than its margins.
        const float t = juce::jmax (w - 2.0f, 0.0f), u = juce::jmax (h - 2.0f, 0.0f);
        g.setColour (faded (black (0.5f)));
        g.fillRoundedRectangle (1.0f, 2.0f, t, u, 2.0f);
        g.setGradientFill (juce::ColourGradient (faded (juce::Colour (0xff3a3a3au)), 1.0f, 1.0f,
                                                 faded (juce::Colour (0xff141414u)), 1.0f, u + 1.0f, false));
        g.fillRoundedRectangle (1.0f, 1.0f, t, u, 2.0f);
        const float q = 0.18f * juce::jmin (t, u);
        const juce::Rectangle<float> lamp (cx - q, cy - q, 2.0f * q, 2.0f * q);
        // A disabled switch shows a dark lamp even when its state is on.
        if (on && enabled)
            drawRackLamp (g, lamp, 1.0f, colour);
        else
        {
            g.setColour (faded (juce::Colour (0xff1e1e1eu)));
            g.fillEllipse (lamp);
        }
        return;
    }

    if (style == switchstyle::pushButton)
    {
        const float t = juce::jmax (w - 1.0f, 0.0f), u = juce::jmax (h - 1.0f, 0.0f);
        g.setColour (faded (black (0.55f)));
        g.fillRoundedRectangle (0.5f, 1.5f, t, u, 2.0f);
        g.setColour (faded (juce::Colour (0xff030303u)));
        g.fillRoundedRectangle (0.5f, 0.5f, t, u, 2.0f);
        // When on, the cap sits 0.7 pixels lower and takes darker greys, so it looks pressed in.
        // The edge line, lamp and hover tint are placed from y0 and move with it.
        const float y0 = 2.1f + (on ? 0.7f : 0.0f);
        const float cw = juce::jmax (t - 3.2f, 0.0f), ch = juce::jmax (u - 3.2f, 0.0f);
        juce::ColourGradient cap (faded (juce::Colour (on ? 0xffc4c4c4u : 0xfff4f4f4u)), 2.1f, y0,
                                  faded (juce::Colour (on ? 0xff6a6a6au : 0xff8e8e8eu)), 2.1f, y0 + ch, false);
        cap.addColour (0.4, faded (juce::Colour (on ? 0xffa8a8a8u : 0xffd6d6d6u)));
        g.setGradientFill (cap);
        g.fillRoundedRectangle (2.1f, y0, cw, ch, 1.2f);
        if (! on)
        {
            g.setColour (faded (white (0.7f)));
            g.fillRect (3.1f, y0 + 0.4f, cw - 2.0f, 0.6f);
        }
        g.setColour (faded (black (0.35f)));
        g.drawRoundedRectangle (2.1f, y0, cw, ch, 1.2f, 0.5f);
        const float q = 0.16f * juce::jmin (cw, ch);
        const juce::Rectangle<float> lamp (2.1f + cw * 0.5f - q, y0 + ch * 0.5f - q, 2.0f * q, 2.0f * q);
        if (on && enabled)
            drawRackLamp (g, lamp, 0.9f, juce::Colours::white);
        else
        {
            g.setColour (faded (juce::Colour (0xff2a2a2au).withAlpha (0.8f)));
            g.fillEllipse (lamp);
        }
        if (hot)
        {
            // No fading is needed here, as hot already requires the switch to be enabled.
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 31));
            g.fillRoundedRectangle (2.1f, y0, cw, ch, 1.2f);
        }
        return;
    }

    // The lever toggle: a hexagonal nut with the lever up for on, down for off.
    const float n = 0.3f * juce::jmin (w, h);
    juce::Path nut;
    for (int i = 0; i < 6; ++i)
    {
        // Starting at 30 degrees puts flat edges at the top and bottom and corners at the left and
        // right.
        const float b = (float) i / 6.0f * 2.0f * pi + pi / 6.0f;
        const juce::Point<float> pt (cx + std::sin (b) * n, cy - std::cos (b) * n);
        if (i == 0) nut.startNewSubPath (pt); else nut.lineTo (pt);
    }
    nut.closeSubPath();
    g.setColour (faded (black (0.5f)));
    g.fillPath (nut, juce::AffineTransform::translation (0.0f, 1.0f));
    g.setGradientFill (juce::ColourGradient (faded (juce::Colour (0xffdededeu)), cx, cy - n,
                                             faded (juce::Colour (0xff6e6e6eu)), cx, cy + n, false));
    g.fillPath (nut);
    g.setColour (faded (juce::Colour (0xff202020u)));
    g.fillEllipse (cx - 0.45f * n, cy - 0.45f * n, 0.9f * n, 0.9f * n);

    // Smaller y is higher up: at height 40 the lever ends at 4 when on and at 36 when off.
    const float end = on ? cy - 0.4f * h : cy + 0.4f * h;
    juce::Path lever;
    lever.startNewSubPath (cx - 0.32f * n, cy);
    lever.lineTo (cx - 0.2f * n, end);
    lever.lineTo (cx + 0.2f * n, end);
    lever.lineTo (cx + 0.32f * n, cy);
    lever.closeSubPath();
    g.setGradientFill (juce::ColourGradient (faded (juce::Colour (0xfff4f4f4u)), cx - 0.3f * n, cy,
                                             faded (juce::Colour (0xff8a8a8au)), cx + 0.3f * n, cy, false));
    g.fillPath (lever);
    // The lever's round tip uses the gradient still set from the line before, so a fill change
    // between the two would recolour it.
    g.fillEllipse (cx - 0.32f * n, end - 0.32f * n, 0.64f * n, 0.64f * n);
    if (hot)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 26));
        g.fillEllipse (1.0f, 1.0f, w - 2.0f, h - 2.0f);
    }
}
