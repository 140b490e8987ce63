// The rack screen's painting: backdrop, rack body, empty bays, label strip, meter panel and
// meters, the drag overlay, and the ambient layers (glow, space, nameplate spectrum, badge).

#include "editor/rack/RackScreen.h"

#include "editor/eq_display/BackdropTint.h"
#include "editor/rack/RackNames.h"
#include "editor/rack/RackStyle.h"
#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"

#include <cmath>

namespace
{
    // The cast selects the byte overload of withAlpha. A plain int could convert to either the
    // byte or the float overload and would not compile. 0x40 gives 64/255, about a quarter opaque.
    juce::Colour withAlphaByte (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }

    // Replaces the colour's own alpha with one between 0.35 and 1, so a lamp at intensity 0 still
    // shows faintly and one at intensity 1 is solid.
    void fillLampGlow (juce::Graphics& g, juce::Rectangle<float> r, float intensity, juce::Colour c)
    {
        g.setColour (c.withAlpha (juce::jlimit (0.0f, 1.0f, 0.35f + 0.65f * intensity)));
        g.fillEllipse (r);
    }

    // Shades the bar from c at its top edge to 25/28 of c, about 89 percent, at its bottom. Alpha
    // is kept, so a translucent colour stays equally translucent down the bar.
    void fillGlowBar (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour c)
    {
        const auto bottom = juce::Colour::fromFloatRGBA (c.getFloatRed() * 25.0f / 28.0f, c.getFloatGreen() * 25.0f / 28.0f,
                                                         c.getFloatBlue() * 25.0f / 28.0f, c.getFloatAlpha());
        g.setGradientFill (juce::ColourGradient (c, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, corner);
    }

    // Sets both colour and font on the context, so a caller that draws shapes afterwards has to
    // set its own colour again. The false turns off the ellipsis for text that does not fit.
    void drawText (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> r, juce::Font f, juce::Colour c,
                   juce::Justification j = juce::Justification::centred)
    {
        g.setColour (c);
        g.setFont (f);
        g.drawText (s, r, j, false);
    }

    // True when the bounding box of the region being repainted lies wholly within area.
    // drawRackGlow and drawSpace use it to skip work that the opaque rack body is about to cover.
    bool clipInside (juce::Graphics& g, juce::Rectangle<float> area)
    {
        return area.contains (g.getClipBounds().toFloat());
    }
}

// Colours pass through unchanged while there is no backdrop, so callers need no null check of
// their own.
juce::Colour RackScreen::tinted (juce::Colour c) const
{
    return backdrop != nullptr ? backdrop->tint (c) : c;
}

// Takes the backdrop's hue but keeps the brightness and alpha of c, so panel shading survives the
// tint. The saturation cap applies before amount: a backdrop saturation of 0.8 gives 0.88, capped
// to 0.6, times 0.7 makes 0.42. The result is then mixed with c by the backdrop's strength.
juce::Colour RackScreen::tintPanel (juce::Colour c, float amount) const
{
    if (backdrop == nullptr || backdrop->strength <= 0.001f)
        return c;
    const auto to = juce::Colour::fromHSV (backdrop->hue,
                                           juce::jmin (backdrop->saturation * 1.1f, 0.6f) * juce::jlimit (0.0f, 1.0f, amount),
                                           c.getBrightness(), c.getFloatAlpha());
    return c.interpolatedWith (to, juce::jlimit (0.0f, 1.0f, backdrop->strength));
}

// Paints strictly back to front, since later layers cover earlier ones: the body hides the middle
// of the glow, and the separators in paintLabelStrip go over the bay edges. The clip box is passed
// down only so that parts outside the repainted area can be skipped.
void RackScreen::paint (juce::Graphics& g)
{
    const auto clip = g.getClipBounds().toFloat();
    paintBackdrop (g);
    paintRackBody (g, clip);
    // The add slot takes the index just after the last real bay. With four bays and the slot
    // shown, n is 5 and index 4 is the slot, which paintEmptyBay and paintLabelStrip recognise by
    // comparing with laidOutBays.
    const int n = laidOutBays + (laidOutAddSlot ? 1 : 0);
    for (int i = 0; i < n; ++i)
        paintEmptyBay (g, i, clip);
    paintLabelStrip (g, clip);
    paintMeterPanel (g, clip);
}

void RackScreen::paintBackdrop (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    if (! fillsEditor)
    {
        // A positive referenceWidth replaces the component's own width, so the highlight's centre
        // and the filmstrip keep their place when the component is wider or narrower than that
        // reference.
        const float wb = referenceWidth > 0.0f ? referenceWidth : W;
        g.setGradientFill (juce::ColourGradient (tinted (juce::Colour (0xff151516u)), 0.0f, 0.0f,
                                                 tinted (juce::Colour (0xff040404u)), 0.0f, H, false));
        g.fillAll();
        // A radial highlight centred a little above the middle. Its radius is the distance between
        // the two points, 1.1 H minus 0.35 H, so 0.75 H, and it fades from about 7 percent white
        // to nothing.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x12), wb / 2.0f, 0.35f * H,
                                                 juce::Colours::white.withAlpha (0.0f), wb / 2.0f, 1.1f * H, true));
        g.fillAll();
        if (backdrop != nullptr)
            backdrop->drawFilmstrip (g, { 0.0f, 0.0f, wb, H }, 0.9f, 0.0f, 1.0f);
        // Space and glow have to come before the rack body. Both return early when the repaint
        // lies inside the rack, relying on the body to cover that area afterwards.
        drawSpace (g);
        drawRackGlow (g);
    }
    else
    {
        g.fillAll (juce::Colour (0xff0a0a0bu));
    }
}

void RackScreen::paintRackBody (juce::Graphics& g, juce::Rectangle<float> clip)
{
    const float X = rack.getX(), Y = rack.getY(), R = rack.getWidth(), RH = rack.getHeight();
    // Body, rails, vent bar and other panel parts share the amount 0.7, so they take on the
    // backdrop's hue to the same degree.
    auto soft = [this] (std::uint32_t argb) { return tintPanel (juce::Colour (argb), 0.7f); };

    // 2. Shadow, 3. body.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    // One pixel wider than the body on both sides and reaching six pixels below it, so only a thin
    // rim and the lower edge remain visible once the body is drawn on top.
    g.fillRoundedRectangle ({ X - 1.0f, Y + 4.0f, R + 2.0f, RH + 2.0f }, 4.0f);
    g.setGradientFill (juce::ColourGradient (soft (0xff2e2e2eu), 0.0f, Y, soft (0xff1a1a1au), 0.0f, Y + RH, false));
    g.fillRoundedRectangle (rack, 3.0f);

    // 4. Dust, the same pattern every paint.
    {
        // The fixed seed makes the specks fall in the same places at each paint. A changing seed
        // would make the dust flicker, and partial repaints would not join up with what is already
        // on screen.
        juce::Random random (4711);
        for (int i = 0; i < 900; ++i)
        {
            // The three random numbers are drawn before the clip test on purpose. Skipping a speck
            // earlier would leave its numbers unused and shift the specks after it, so a partial
            // repaint would show a different pattern.
            const float a = 0.015f + 0.025f * random.nextFloat();
            const float y = Y + random.nextFloat() * RH;
            const float x = X + random.nextFloat() * R;
            if (! clip.intersects (juce::Rectangle<float> (x, y, 0.8f, 0.8f)))
                continue;
            g.setColour (juce::Colours::white.withAlpha (a));
            g.fillRect (x, y, 0.8f, 0.8f);
        }
    }

    // 5. Side rails.
    for (int side = 0; side < 2; ++side)
    {
        const float rx = side == 0 ? X : X + R - 30.0f;
        g.setGradientFill (juce::ColourGradient (soft (0xff3a3a3au), rx, 0.0f, soft (0xff222222u), rx + 30.0f, 0.0f, false));
        g.fillRoundedRectangle ({ rx, Y, 30.0f, RH }, 3.0f);
        // The dark seam lies on the rail's inner edge with the light line just outside it, so the
        // two swap order between sides: at 29 and 27.5 pixels from the left edge, and at 30 and 29
        // pixels from the right edge.
        const float blackX = side == 0 ? X + 29.0f : X + R - 30.0f;
        const float whiteX = side == 0 ? X + 27.5f : X + R - 29.0f;
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (blackX, Y + 2.0f, 1.0f, RH - 4.0f);
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.fillRect (whiteX, Y + 2.0f, 1.0f, RH - 4.0f);
        // Mounting slots at 12, 50 and 88 percent of the rack height. Subtracting 5 centres the 10
        // pixel slot on that position, so at a height of 400 the first covers 43 to 53 below the
        // top.
        for (float f : { 0.12f, 0.5f, 0.88f })
        {
            const juce::Rectangle<float> slot (rx + 8.0f, Y + f * RH - 5.0f, 14.0f, 10.0f);
            g.setColour (juce::Colour (0xff050505u));
            g.fillRoundedRectangle (slot, 5.0f);
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.drawLine (slot.getX() + 4.0f, slot.getBottom() + 0.5f, slot.getRight() - 4.0f, slot.getBottom() + 0.5f, 0.8f);
        }
    }

    // 6. Strip well and vent bar.
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.fillRoundedRectangle (strip, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawRoundedRectangle (strip.expanded (1.0f), 4.0f, 1.0f);
    g.setColour (soft (0xff1f1f1fu));
    g.fillRect (strip.getX() + 2.0f, strip.getY() + 2.0f, juce::jmax (strip.getWidth() - 4.0f, 0.0f), 18.0f);
    {
        // Holes may start up to this limit. For a strip 100 wide it lies 84 from the left: the
        // first row runs from 10 to 82 in steps of 12, and the second, shifted by half a step,
        // from 16 to 76. A strip under 20 wide gets no holes, because the limit then falls before
        // the first start.
        const float end = strip.getX() + 10.0f + juce::jmax (strip.getWidth() - 20.0f, 0.0f) - 6.0f;
        for (int row = 0; row < 2; ++row)
            for (float x = strip.getX() + 10.0f + (float) row * 6.0f; x < end; x += 12.0f)
            {
                const float y = strip.getY() + (row == 0 ? 4.0f : 11.0f);
                g.setColour (juce::Colours::black);
                g.fillRoundedRectangle ({ x, y, 7.0f, 3.0f }, 1.5f);
                g.setColour (juce::Colours::white.withAlpha (0.07f));
                g.fillRect (x + 1.0f, y + 3.0f - 0.6f, 5.0f, 0.6f);
            }
    }
}

// Draws bay i when no module owns it, when its module is being dragged away, or when i is the add
// slot. Other bays return at once and are left to whatever shows the module there.
void RackScreen::paintEmptyBay (juce::Graphics& g, int i, juce::Rectangle<float> clip)
{
    // Bay height. paintLabelStrip and paintOverChildren repeat this product to find the bottom of
    // the bays, so the three have to change together.
    const float h = 300.0f * scale;
    auto soft = [this] (std::uint32_t argb) { return tintPanel (juce::Colour (argb), 0.7f); };
    const bool isSlot = i == laidOutBays;
    // The slot's index is one past the real bays, so it is kept away from ownerOf and counted as
    // unowned.
    const int owner = isSlot ? -1 : ownerOf (i);
    // Compares the owner, not i, with dragBay, so both bays of a two-unit module look empty while
    // it is being dragged.
    const bool draggedHere = dragging && owner >= 0 && owner == dragBay;
    if (! isSlot && owner >= 0 && ! draggedHere)
        return;
    const float x = origin.x + (float) i * pitch, top = origin.y, bottom = top + h;
    // Leaves one pixel free on either side, where the separators from paintLabelStrip are later
    // centred on the bay boundaries.
    const juce::Rectangle<float> cell (x + 1.0f, top, pitch - 2.0f, h);
    if (! clip.intersects (cell.expanded (2.0f)))
        return;
    g.setGradientFill (juce::ColourGradient (tinted (juce::Colour (0xff121212u)), 0.0f, top, tinted (juce::Colour (0xff070707u)),
                                             0.0f, bottom, false));
    g.fillRect (cell);
    g.setColour (soft (0xff1f1f1fu));
    // Five pairs of strokes at 18, 33, 48, 63 and 78 percent of the bay width. The upper strokes
    // lean alternately, 4 to the left for even k and 6 to the right for odd k, times scale; the
    // lower ones are straight.
    for (int k = 0; k < 5; ++k)
    {
        const float cx = x + (0.18f + 0.15f * (float) k) * pitch;
        const float d = (k % 2 == 1 ? 6.0f : -4.0f) * scale;
        g.drawLine (cx, top + 0.15f * h, cx + d, top + 0.32f * h, 0.7f);
        g.drawLine (cx, bottom - 0.12f * h, cx, bottom - 0.28f * h, 0.7f);
    }
    const float mid = x + pitch / 2.0f;
    g.setColour (soft (0xff2a2a2au));
    g.fillRect (mid - 3.0f * scale, top + 2.0f, 6.0f * scale, 7.0f * scale);
    g.fillRect (mid - 3.0f * scale, bottom - 9.0f * scale, 6.0f * scale, 7.0f * scale);
    // The rail is 18 percent of the bay's width, centred, and spans the middle 40 percent of its
    // height.
    const juce::Rectangle<float> rail (mid - 0.09f * pitch, top + 0.3f * h, 0.18f * pitch, 0.4f * h);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4a4au), rail.getX(), 0.0f, juce::Colour (0xff262626u),
                                             rail.getRight(), 0.0f, false));
    g.fillRoundedRectangle (rail, 1.5f);
    g.setColour (juce::Colour (0xff0c0c0cu));
    g.fillRect (rail.getCentreX() - 0.18f * rail.getWidth(), rail.getY() + 3.0f, 0.36f * rail.getWidth(),
                rail.getHeight() - 6.0f);
    g.setColour (juce::Colour (0xffc8c8c8u).withAlpha (0.7f));
    // The 3.2 pixel step does not follow scale, so a smaller bay shows fewer dots, not tighter
    // ones. At scale 1 the rail is 120 high, giving about 36 rows. Subtracting 0.6 centres the 1.2
    // pixel dot on its column.
    for (float y = rail.getY() + 4.0f; y <= rail.getBottom() - 4.0f; y += 3.2f)
    {
        g.fillRect (rail.getX() + 0.18f * rail.getWidth() - 0.6f, y, 1.2f, 1.2f);
        g.fillRect (rail.getRight() - 0.18f * rail.getWidth() - 0.6f, y, 1.2f, 1.2f);
    }
    for (float sy : { top + 8.0f * scale, bottom - 8.0f * scale })
        for (float sx : { x + 10.0f * scale, x + pitch - 10.0f * scale })
        {
            g.setColour (juce::Colour (0xff3a3a3au));
            g.fillEllipse (sx - 3.4f * scale, sy - 3.4f * scale, 6.8f * scale, 6.8f * scale);
            g.setColour (juce::Colour (0xff050505u));
            g.fillEllipse (sx - 2.0f * scale, sy - 2.0f * scale, 4.0f * scale, 4.0f * scale);
        }

    // Hover marks are suppressed during a drag, so the bays uncovered by the dragged module never
    // offer ADD. The slot has its own flag, hoverAddBay, while real bays compare with hoverBay.
    const bool hovered = ! dragging && (isSlot ? hoverAddBay : i == hoverBay);
    if (hovered)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
        g.fillRect (cell);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x59));
        g.drawRect (juce::Rectangle<float> (x + 1.5f, top + 0.5f, pitch - 3.0f, h - 1.0f), 1.0f);
        const float cy = top + 0.16f * h;
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xb2));
        g.fillEllipse (mid - 11.0f, cy - 11.0f, 22.0f, 22.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
        g.drawEllipse (mid - 11.0f, cy - 11.0f, 22.0f, 22.0f, 1.0f);
        g.drawLine (mid - 5.0f, cy, mid + 5.0f, cy, 1.4f);
        g.drawLine (mid, cy - 5.0f, mid, cy + 5.0f, 1.4f);
        drawText (g, isSlot ? "ADD BAY" : "ADD", { x, cy + 13.0f, pitch, 8.0f }, rackFont (6.0f, 0.24f),
                  juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
        // The remove button appears only on a real, empty bay and only while more than one bay is
        // laid out, so the last bay is never offered for removal.
        if (! isSlot && laidOutBays > 1)
        {
            const auto b = removeButtonBounds (i);
            g.setColour (juce::Colours::black.withAlpha (0.7f));
            g.fillRoundedRectangle (b, 3.0f);
            const auto c = juce::Colours::white.withAlpha (hoverRemove ? 0.9f : 0.4f);
            g.setColour (c);
            g.drawRoundedRectangle (b.reduced (0.5f), 3.0f, 1.0f);
            // The multiplication sign is given as UTF-8 bytes, so it has to go through fromUTF8;
            // the plain char constructor of juce::String expects ASCII.
            drawText (g, juce::String::fromUTF8 ("\xc3\x97") + "  REMOVE BAY", b, rackFont (5.5f, 0.2f), c);
        }
    }
}

void RackScreen::paintLabelStrip (juce::Graphics& g, juce::Rectangle<float> clip)
{
    const float h = 300.0f * scale;
    const int n = laidOutBays + (laidOutAddSlot ? 1 : 0);
    auto soft = [this] (std::uint32_t argb) { return tintPanel (juce::Colour (argb), 0.7f); };

    // 8. Separators.
    g.setColour (soft (0xff2f2f2fu));
    // n bays have n + 1 boundaries, hence the inclusive end. Subtracting 0.75 centres the 1.5
    // pixel line on the boundary.
    for (int k = 0; k <= n; ++k)
        g.fillRect (origin.x + (float) k * pitch - 0.75f, origin.y, 1.5f, h);

    // 9. Label strip.
    if (clip.intersects (juce::Rectangle<float> (origin.x - 4.0f, origin.y + h + 5.0f, (float) n * pitch + 8.0f, 50.0f)))
    {
        const float ly = origin.y + h + 5.0f;
        const juce::Rectangle<float> labels (origin.x - 4.0f, ly, (float) n * pitch + 8.0f, 50.0f);
        g.setGradientFill (juce::ColourGradient (soft (0xff1d1d1du), 0.0f, ly, soft (0xff121212u), 0.0f, ly + 50.0f, false));
        g.fillRoundedRectangle (labels, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.09f));
        g.drawRoundedRectangle (labels.reduced (0.5f), 3.0f, 0.8f);
        const float t = origin.y + h + 8.0f;
        for (int o = 0; o < n; ++o)
        {
            const bool isSlot = o == laidOutBays;
            const float x = origin.x + (float) o * pitch;
            g.setColour (juce::Colour (0xffd9d9d9u).withAlpha (isSlot ? 0.4f : 1.0f));
            g.fillRoundedRectangle ({ x + 7.0f, t + 6.0f, 15.0f, 12.0f }, 1.5f);
            drawText (g, juce::String (o + 1), { x + 7.0f, t + 6.0f, 15.0f, 12.0f }, rackFont (8.0f, 0.0f), juce::Colour (0xff111111u));

            // For the second bay of a two-unit module, ownerOf gives the first bay's index. The
            // code below uses owner == o for the module's own bay, another non-negative owner for
            // a linked bay and a negative one for an empty bay.
            const int owner = isSlot ? -1 : ownerOf (o);
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            // This dark disc gets its place from stripLampArea, while the lamp on top of it is
            // placed by the numbers in the next line. Moving only one of them would pull the two
            // apart.
            g.fillEllipse (stripLampArea (o));
            const juce::Rectangle<float> lamp (x + 10.0f, t + 26.0f, 8.0f, 8.0f);
            // Only the owning bay of a module that is on gets the accent lamp. A module that is
            // off shows grey, and linked bays, empty bays and the slot show near black. A two-unit
            // module in bays 2 and 3 therefore lights one lamp, with bay 3 reading LINK.
            if (owner == o && bayOn (o))
                fillLampGlow (g, lamp, 1.0f, accent);
            else
            {
                g.setColour (juce::Colour (owner == o ? 0xff9a9a9au : 0xff1e1e1eu));
                g.fillEllipse (lamp);
            }
            const auto labelFont = rackFont (5.0f, 0.2f);
            const auto labelColour = juce::Colour (0xff8d8d8du);
            if (! isSlot)
                drawText (g, owner >= 0 && owner != o ? "LINK" : "IN", { x + 0.7f * pitch - 14.0f, t - 1.0f, 28.0f, 7.0f }, labelFont, labelColour);
            // Looks up the kind through the owner, so a linked bay repeats the model code of the
            // module that covers it.
            if (owner >= 0)
                drawText (g, moduleModelCode ((unsigned) kindAt (owner)), { x + 2.0f, t + 36.0f, 0.5f * pitch, 7.0f }, labelFont, labelColour);
            // Arrows sit on the boundaries between neighbouring bays, so the first bay has none on
            // its left. Each points right, from 3 pixels before the boundary to 2 pixels past it.
            if (o > 0)
            {
                g.setColour (juce::Colours::black.withAlpha (0.7f));
                g.fillRect (x, t + 2.0f, 1.0f, 40.0f);
                juce::Path arrow;
                arrow.addTriangle (x - 3.0f, t + 19.0f, x - 3.0f, t + 25.0f, x + 2.0f, t + 22.0f);
                g.setColour (juce::Colours::white.withAlpha (0.25f));
                g.fillPath (arrow);
            }
        }
    }
}

void RackScreen::paintMeterPanel (juce::Graphics& g, juce::Rectangle<float> clip)
{
    auto soft = [this] (std::uint32_t argb) { return tintPanel (juce::Colour (argb), 0.7f); };

    // 10. Meter panel.
    if (clip.intersects (panel))
    {
        const float px = panel.getX(), py = panel.getY(), pw = panel.getWidth(), ph = panel.getHeight();
        g.setGradientFill (juce::ColourGradient (soft (0xff222222u), 0.0f, py, soft (0xff171717u), 0.0f, py + ph, false));
        g.fillRoundedRectangle (panel, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.drawRoundedRectangle (panel.reduced (0.5f), 3.0f, 0.8f);
        // Inner width and height after a 10 pixel margin, with the plate taking the upper half.
        // For a panel 420 high, q is 400 and a is 200: the plate spans 10 to 210 and the well
        // below spans 220 to 410. The floors at zero keep a tiny panel from giving negative sizes.
        const float c = juce::jmax (pw - 20.0f, 0.0f), q = juce::jmax (ph - 20.0f, 0.0f), a = q / 2.0f;
        const juce::Rectangle<float> plate (px + 10.0f, py + 10.0f, c, a);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillRoundedRectangle (plate, 3.0f);
        if (fillsEditor)
        {
            // Subtracting this component's position turns the badge's bounds into local
            // coordinates, so the animation is centred on the badge even though the bounds are
            // given in the parent's space.
            const auto badge = badgeBounds() - getPosition().toFloat();
            drawBadge (g, plate.reduced (3.8f), badge.getCentre());
        }
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.drawRoundedRectangle (plate.reduced (3.0f), 3.0f, 0.8f);
        // The plate holds either the badge or the spectrum, never both, depending on fillsEditor.
        // The spectrum keeps 6 pixels clear at the left, right and bottom of the plate and 32 at
        // the top.
        if (nameplateSpectrum && ! fillsEditor)
            drawNameplateSpectrum (g, { px + 16.0f, py + 42.0f, juce::jmax (c - 12.0f, 0.0f),
                                        juce::jmax (juce::jmax (a - 12.0f, 0.0f) - 26.0f, 0.0f) });

        // The gap between plate and well is 10 pixels, but it shrinks with the lower half when the
        // panel is too short to spare that much.
        const float wellTop = py + 10.0f + a + juce::jmin (q - a, 10.0f);
        const juce::Rectangle<float> well (px + 10.0f, wellTop, c, juce::jmax (py + ph - 10.0f - wellTop, 0.0f));
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRoundedRectangle (well, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.18f));
        g.drawRoundedRectangle (well.reduced (2.5f), 3.0f, 0.6f);
        const auto titleFont = rackFont (5.6f, 0.3f);
        drawText (g, "RACK IN", { well.getX(), well.getY() + 6.0f, well.getWidth() / 2.0f, 8.0f }, titleFont, juce::Colour (0xff8d8d8du));
        drawText (g, "RACK OUT", { well.getCentreX(), well.getY() + 6.0f, well.getWidth() / 2.0f, 8.0f }, titleFont, juce::Colour (0xff8d8d8du));
        const float top = well.getY() + 18.0f, bottom = well.getBottom() - 22.0f;
        drawMeter (g, well.getX() + well.getWidth() * 0.25f, top, bottom, rackInLevel, rackInPeak);
        drawMeter (g, well.getX() + well.getWidth() * 0.75f, top, bottom, rackOutLevel, rackOutPeak);
        // The numbers use the same linear mapping as drawMeter, 48 dB over the same top and
        // bottom, so they line up with both meters. For example, -12 lands at 36/48, three
        // quarters of the way up. Change the range in both places together.
        for (int db : { 0, -12, -24, -48 })
        {
            const float y = bottom - (bottom - top) * ((float) db + 48.0f) / 48.0f;
            drawText (g, juce::String (db), { well.getCentreX() - 10.0f, y - 4.0f, 20.0f, 8.0f }, rackFont (5.0f, 0.0f), juce::Colour (0xff6d6d6du));
        }
        drawText (g, moduleCountText(), { well.getX(), well.getBottom() - 16.0f - 4.0f, well.getWidth(), 8.0f }, rackFont (5.6f, 0.2f),
                  juce::Colour (0xffb8b8b8u));
    }
}

// Draws one vertical meter centred on x. Level and peak are in decibels, with 0 at top and -48 at
// bottom: in a meter 96 pixels high, -12 lies 72 pixels above the bottom.
void RackScreen::drawMeter (juce::Graphics& g, float x, float top, float bottom, float level, float peak) const
{
    g.setColour (tintPanel (juce::Colour (0xff141414u), 0.7f));
    g.fillRect (x - 7.0f, top, 14.0f, bottom - top);
    auto yOf = [top, bottom] (float db) { return bottom - (bottom - top) * (db + 48.0f) / 48.0f; };
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
    for (float db : { -12.0f, -24.0f, -36.0f })
        g.fillRect (x - 7.0f, yOf (db), 14.0f, 1.0f);
    // At -48 dB or below there is no bar at all, which also prevents a rectangle with zero or
    // negative height.
    if (juce::jlimit (0.0f, 1.0f, (level + 48.0f) / 48.0f) > 0.0f)
    {
        // The narrowed clip applies only to the bar; leaving this block restores it, so the peak
        // marker and later drawing are unaffected.
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (juce::Rectangle<float> (x - 21.0f, top - 4.0f, 42.0f, bottom - top + 8.0f).getSmallestIntegerContainer());
        // A level above 0 dB maps to a point above the meter, so it is held at the top edge. The
        // peak marker below is held the same way.
        const float y = juce::jmax (yOf (level), top);
        fillGlowBar (g, { x - 7.0f, y, 14.0f, bottom - y }, 0.0f, accent);
    }
    if (juce::jlimit (0.0f, 1.0f, (peak + 48.0f) / 48.0f) > 0.0f)
    {
        const float y = juce::jmax (yOf (peak), top);
        g.setColour (withAlphaByte (accent, 0x40));
        g.fillRect (x - 8.0f, y - 1.5f, 16.0f, 3.0f);
        g.setColour (accent);
        g.fillRect (x - 7.0f, y - 0.5f, 14.0f, 1.0f);
    }
}

// JUCE calls this after the child components have painted, so the drop marking lies on top of the
// modules. It draws nothing unless a drag is running with both a source and a target bay.
void RackScreen::paintOverChildren (juce::Graphics& g)
{
    if (! dragging || dropBay < 0 || dragBay < 0)
        return;
    juce::Rectangle<float> target (origin.x + (float) dropBay * pitch, origin.y, pitch, 300.0f * scale);
    // The marking widens to two bays for a two-unit module only if there is a next bay; on the
    // last bay it stays one wide instead of running past the rack.
    if (isTwoUnitKind (kindAt (dragBay)) && dropBay + 1 < laidOutBays)
        target.setWidth (2.0f * pitch);
    const auto c = dropAllowed ? accent : juce::Colour (0xff6a6a6au);
    g.setColour (c.withAlpha (dropAllowed ? 0.1f : 0.05f));
    g.fillRect (target);
    // Three faint frames 4.5, 3 and 1.5 pixels outside the target. Each is 1.5 thick and drawn
    // inwards, so they sit edge to edge and read as a soft glow without doubling up.
    if (dropAllowed)
        for (int k = 3; k >= 1; --k)
        {
            g.setColour (withAlphaByte (c, 0x12));
            g.drawRect (target.expanded (1.5f * (float) k), 1.5f);
        }
    g.setColour (withAlphaByte (c, 0xd9));
    g.drawRect (target.reduced (0.5f), 1.5f);
    const auto label = dropLabel();
    if (label.isNotEmpty())
        drawText (g, label, target.withTrimmedTop (target.getHeight() - 16.0f), rackFont (6.5f, 0.2f), withAlphaByte (c, 0xd9));
}

// --- Ambience ---------------------------------------------------------------------------------

void RackScreen::drawRackGlow (juce::Graphics& g)
{
    if (clipInside (g, rack.reduced (2.0f)))
        return;
    // The 44 pixel margin leaves room for the widest shadow, with radius 34, to fade out before
    // the image edge.
    const auto area = rack.expanded (44.0f);
    // The image depends on the rack's area and the accent colour alone. Anything else that is to
    // alter its look must join this test, or the old image will stay in use.
    if (glow.image.isNull() || glow.area != area || glow.colour != accent)
    {
        glow.area = area;
        glow.colour = accent;
        glow.image = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (area.getWidth())),
                                  juce::jmax (1, juce::roundToInt (area.getHeight())), true);
        juce::Graphics ig (glow.image);
        juce::Path outline;
        // The outline is shifted so that the top left of area becomes the image's origin;
        // drawImageAt puts it back in place below.
        outline.addRoundedRectangle (rack.translated (-area.getX(), -area.getY()), 4.0f);
        juce::DropShadow (accent.withAlpha (0.55f), 34, {}).drawForPath (ig, outline);
        juce::DropShadow (accent.withAlpha (0.45f), 12, {}).drawForPath (ig, outline);
        juce::DropShadow (accent.withAlpha (0.5f), 3, {}).drawForPath (ig, outline);
    }
    // The sine makes the glow breathe between 70 and 100 percent of a base that rises with
    // loudness. In silence that gives about 0.50 to 0.72; at full loudness the peak of 1.12 is cut
    // to 1.
    const float opacity = juce::jlimit (0.0f, 1.0f, (0.72f + 0.4f * spectrum.loudness) * (0.85f + 0.15f * std::sin (0.9f * spaceClock)));
    g.setOpacity (opacity);
    g.drawImageAt (glow.image, juce::roundToInt (area.getX()), juce::roundToInt (area.getY()));
    g.setOpacity (1.0f);
}

// Clouds, stars and waves are computed from spaceClock, the loudness, the size and a fixed seed,
// with no state kept from one frame to the next. Any part repainted within one clock value
// therefore matches its surroundings.
void RackScreen::drawSpace (juce::Graphics& g)
{
    if (! space || clipInside (g, rack.reduced (2.0f)))
        return;
    const float W = (float) getWidth(), H = (float) getHeight(), t = spaceClock, G = spectrum.loudness, M = juce::jmax (W, H);
    auto colour = accent;
    if (backdrop != nullptr)
        colour = colour.interpolatedWith (backdropAccent (*backdrop), juce::jlimit (0.0f, 1.0f, backdrop->strength));

    // Three large clouds wander on slow sine paths with different speeds and phases, so they do
    // not move in step. The first keeps its centre between 8 and 92 percent of the width and 7 and
    // 83 percent of the height.
    for (int i = 0; i < 3; ++i)
    {
        const float fi = (float) i;
        const float x = (0.5f + 0.42f * std::sin ((0.031f + 0.013f * fi) * t + 2.1f * fi)) * W;
        const float y = (0.45f + 0.38f * std::cos ((0.023f + 0.011f * fi) * t + 1.3f * fi)) * H;
        const float r = (0.34f + 0.08f * fi) * M;
        // The gradient reaches zero alpha exactly at radius r, the radius of the ellipse filled
        // with it, so the cloud has no visible rim.
        g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.045f + 0.035f * G), x, y, colour.withAlpha (0.0f), x + r, y, true));
        g.fillEllipse (x - r, y - r, 2.0f * r, 2.0f * r);
    }

    const auto clip = g.getClipBounds().toFloat().expanded (3.0f);
    juce::Random random (2026);
    for (int j = 0; j < 170; ++j)
    {
        // All five values are drawn, in this order, before any star is skipped. That keeps the
        // sequence, and so the star field, the same whatever region is being repainted.
        const float v1 = random.nextFloat(), v2 = random.nextFloat(), v3 = random.nextFloat(), v4 = random.nextFloat(), v5 = random.nextFloat();
        // One value from 0.25 to 1 acts as nearness: it raises drift speed, size and brightness
        // together, so bright stars also move faster.
        const float o = 0.25f + 0.75f * v1;
        const float x = std::fmod (v2 - (0.004f + 0.012f * o) * t + 10.0f, 1.0f) * (W + 20.0f) - 10.0f;
        const float y = v3 * H;
        if (! clip.contains (x, y))
            continue;
        const float w = std::sin ((0.7f + 1.6f * v4) * t + 2.3f * (float) j);
        const float A = 0.5f + 1.3f * o * v5;
        // The twinkle scales brightness between 10 and 100 percent, so a star dims but does not go
        // out. With o at 1, b swings from about 0.058 to 0.58.
        const float b = (0.08f + 0.5f * o) * (0.55f + 0.45f * w);
        // o exceeds 0.85 when v1 exceeds 0.8, so roughly one star in five gets a halo.
        if (o > 0.85f)
        {
            g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.18f * b)));
            g.fillEllipse (x - 2.2f * A, y - 2.2f * A, 4.4f * A, 4.4f * A);
        }
        g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, b)));
        g.fillEllipse (x - A / 2.0f, y - A / 2.0f, A, A);
    }

    const float q = 0.7f + 0.9f * G;
    for (int u = 0; u < 6; ++u)
    {
        const float fu = (float) u;
        // The six waves rest at 10 to 90 percent of the height, and lower ones swing wider. The
        // sine weights below add up to 1, so a wave strays at most Q from its rest line: 6 q for
        // the first and 31 q for the last.
        const float P = (0.1f + 0.16f * fu) * H, Q = (6.0f + 5.0f * fu) * q;
        juce::Path line;
        for (int k = 0; k <= 96; ++k)
        {
            const float s = (float) k / 96.0f;
            const float y = P + Q * (0.55f * std::sin ((fu + 5.0f) * s + (0.21f + 0.05f * fu) * t + fu)
                                     + 0.3f * std::sin ((11.0f + 2.0f * fu) * s - (0.33f + 0.04f * fu) * t)
                                     + 0.15f * std::sin (23.0f * s + 0.7f * t + 3.0f * fu));
            if (k == 0) line.startNewSubPath (s * W, y); else line.lineTo (s * W, y);
        }
        const float c = 0.09f + 0.04f * std::sin (fu + 0.4f * t) + 0.08f * G;
        const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
        // The same path is stroked wide and faint first, then narrow and bright, which gives a
        // glow without a blur.
        for (auto [width, alpha] : { std::pair { 5.0f, 0.35f }, std::pair { 2.2f, 0.6f }, std::pair { 0.8f, 1.6f } })
        {
            g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha * c)));
            g.strokePath (line, juce::PathStrokeType (width, joint, juce::PathStrokeType::rounded));
        }
    }
}

// Advances the audio-driven state by one frame. It fills the smoothed bands and their history for
// drawNameplateSpectrum, and the loudness that drawSpace and drawRackGlow also read; the drawing
// code only reads these results.
void RackScreen::analyseNameplateSpectrum (float frameSeconds)
{
    auto& s = spectrum;
    // Limits the step to between 1 and 100 ms, so a stalled window does not make the animation
    // leap and a zero interval still moves on.
    const float dt = juce::jlimit (0.001f, 0.1f, frameSeconds);
    s.clock += dt;
    // The transform and its tables are built on first use. Order 11 means 2048 points, and JUCE's
    // frequency-only transform works in a buffer twice that long, hence 4096.
    if (s.fft == nullptr)
    {
        s.fft = std::make_unique<juce::dsp::FFT> (11);
        s.buffer.assign (4096, 0.0f);
        s.window.resize (2048);
        for (int i = 0; i < 2048; ++i)
            s.window[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / 2047.0f);
    }

    const auto& ring = processor.analysis.monoScopeRing;
    // The write position is read once, so the whole block is taken relative to one value even if
    // more audio arrives during the loop.
    const int write = processor.analysis.monoScopeWritePos.load (std::memory_order_acquire);
    double energy = 0.0;
    for (int i = 0; i < 2048; ++i)
    {
        // Reads the 2048 samples that end just before the write position. The mask wraps negative
        // indices too, which needs a power-of-two ring: with 4096 slots, a write position of 100
        // starts at -1948, which becomes 2148.
        const float v = ring[(size_t) ((write - 2048 + i) & (AnalysisData::monoScopeSize - 1))].load (std::memory_order_relaxed);
        // Energy is summed before the window is applied, so loudness reflects the real signal
        // level and not the tapered copy.
        energy += (double) v * v;
        s.buffer[(size_t) i] = v * s.window[(size_t) i];
    }
    // The previous transform worked in this same buffer, so its upper half is cleared before the
    // next one.
    std::fill (s.buffer.begin() + 2048, s.buffer.end(), 0.0f);
    s.fft->performFrequencyOnlyForwardTransform (s.buffer.data(), true);

    // A host that has not set a rate yet reports zero or less; 48000 then stands in, which makes a
    // bin about 23.4 Hz wide and avoids dividing by zero below.
    const double rate = processor.audioProcessor.getSampleRate() > 0.0 ? processor.audioProcessor.getSampleRate() : 48000.0;
    const float b = (float) (rate / 2048.0);
    for (int k = 0; k < 72; ++k)
    {
        // 72 bands spaced evenly in pitch from 30 Hz to 18 kHz, each about 9 percent higher than
        // the one before.
        const float lo = 30.0f * std::pow (600.0f, (float) k / 72.0f);
        const float hi = 30.0f * std::pow (600.0f, (float) (k + 1) / 72.0f);
        const float centre = std::sqrt (lo * hi);
        // Starting at bin 1 leaves out the constant offset, and stopping at 1023 stays below the
        // Nyquist bin. At 48 kHz the lowest band, 30 to 32.8 Hz, has first and last both at 1 and
        // so takes the interpolating branch.
        const int first = juce::jlimit (1, 1023, (int) (lo / b));
        const int last = juce::jmin ((int) (hi / b), 1023);
        float c = 0.0f;
        if (last > first)
        {
            // Takes the strongest bin, not the average, so a single tone is not diluted in the
            // wide upper bands.
            for (int i = first; i <= last; ++i)
                c = juce::jmax (c, s.buffer[(size_t) i]);
        }
        else
        {
            // A band narrower than a bin (or falling between two bins, where the bin range
            // is empty) reads the spectrum between the two bins around its centre.
            const float pos = centre / b;
            // The limit of 1022 keeps the neighbour i0 + 1 within the usable bins. At low sample
            // rates, bands beyond the top clamp f to 1 and read bin 1023.
            const int i0 = juce::jlimit (1, 1022, (int) pos);
            const float f = juce::jlimit (0.0f, 1.0f, pos - (float) i0);
            c = s.buffer[(size_t) i0] + (s.buffer[(size_t) i0 + 1] - s.buffer[(size_t) i0]) * f;
        }
        // Dividing by 512 puts a full-scale sine at 0 dB, since a Hann window passes a quarter of
        // 2048. The slope lifts highs by 4.5 dB per octave around 1 kHz, and -66 to -6 dB then
        // maps to 0 to 1. Near 1 kHz, a magnitude of 51.2 is -20 dB and gives 46/60, about 0.77.
        // The tiny offset avoids the logarithm of zero.
        s.bands[(size_t) k] = juce::jlimit (0.0f, 1.0f, (4.5f * std::log2 (centre / 1000.0f) + 20.0f * std::log10 (c / 512.0f + 1.0e-9f) + 66.0f) / 60.0f);
    }

    // Converts time constants of 25 ms up and 220 ms down into shares of the remaining distance,
    // so the motion looks alike at different frame rates. At 60 frames per second the shares are
    // about 0.49 and 0.07.
    const float rise = 1.0f - std::exp (-dt / 0.025f), fall = 1.0f - std::exp (-dt / 0.22f);
    const auto bands = s.bands;
    for (int k = 0; k < 72; ++k)
    {
        // The end bands count themselves as their missing neighbour, so the blend stays in range
        // and its weights still add up to 1.
        const float left = bands[(size_t) juce::jmax (0, k - 1)], right = bands[(size_t) juce::jmin (71, k + 1)];
        const float target = 0.25f * left + 0.5f * bands[(size_t) k] + 0.25f * right;
        auto& v = s.smoothed[(size_t) k];
        v += (target - v) * (target > v ? rise : fall);
    }

    // Mean square level in decibels, with -54 to -6 mapped to 0 to 1. A full-scale sine, at about
    // -3 dB, already gives 1. The tiny offset covers pure silence.
    const float loud = juce::jlimit (0.0f, 1.0f, (float) ((10.0 * std::log10 (energy / 2048.0 + 1.0e-12) + 54.0) / 48.0));
    s.loudness += (loud - s.loudness) * (loud > s.loudness ? 0.3f : 0.04f);

    s.rowPhase += dt;
    // Stores about 28 rows a second whatever the frame rate, so the ridges recede at a steady
    // pace. At most one row is added per call; fmod drops any further whole periods after a long
    // frame. historyIndex is left on the newest row.
    if (s.rowPhase >= 1.0f / 28.0f)
    {
        s.rowPhase = std::fmod (s.rowPhase, 1.0f / 28.0f);
        s.historyIndex = (s.historyIndex + 1) % 30;
        s.history[(size_t) s.historyIndex] = s.smoothed;
    }
    ++s.analyses;
}

void RackScreen::drawNameplateSpectrum (juce::Graphics& target, juce::Rectangle<float> plate)
{
    if (plate.isEmpty() || ! target.getClipBounds().toFloat().intersects (plate))
        return;
    // Drawn into an image of its own and then copied: its thirty ridges filled against the
    // window's dirty region (a list of rectangles) would cost several times as much.
    const auto box = plate.getSmallestIntegerContainer();
    auto& image = spectrumImage;
    // The image is reused while the size holds and wiped first, since the previous frame's
    // translucent strokes would otherwise build up.
    if (image.getWidth() != box.getWidth() || image.getHeight() != box.getHeight())
        image = juce::Image (juce::Image::ARGB, juce::jmax (1, box.getWidth()), juce::jmax (1, box.getHeight()), true);
    else
        image.clear (image.getBounds());
    juce::Graphics g (image);
    // Shifts the image's context so that the code below can go on using the target's coordinates.
    // The final drawImageAt places the result at the same box.
    g.addTransform (juce::AffineTransform::translation ((float) -box.getX(), (float) -box.getY()));
    const auto area = plate;
    g.reduceClipRegion (box);
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight(), cx = x + w / 2.0f;
    const float t = spectrum.clock, L = spectrum.loudness;
    const auto C = accent;

    g.setGradientFill (juce::ColourGradient (C.withAlpha (0.05f + 0.07f * L), cx, y + 0.82f * h, juce::Colour (0x000f0f0fu), cx, y, true));
    g.fillRect (area);

    juce::Random random (4321);
    for (int i = 0; i < 26; ++i)
    {
        const float v1 = random.nextFloat(), v2 = random.nextFloat(), v3 = random.nextFloat(), v4 = random.nextFloat(), v5 = random.nextFloat();
        const float d = 0.6f + 0.8f * v4;
        g.setColour (C.withAlpha (juce::jlimit (0.0f, 1.0f, 0.08f + 0.22f * v5 * (0.5f + 0.5f * std::sin ((0.6f + 1.4f * v3) * t + 1.7f * (float) i)))));
        g.fillEllipse (x + v1 * w - d / 2.0f, y + 0.55f * v2 * h - d / 2.0f, d, d);
    }

    // B0 is the front ridge's baseline, D the distance by which the rearmost baseline is raised
    // above it, and F the tallest peak before perspective scaling.
    const float B0 = y + h - 0.1f * h, D = B0 - (y + 0.26f * h), F = 0.62f * h;
    // Runs from the oldest ridge at the back to the live one in front, because each fill has to
    // hide what lies behind it. J narrows and flattens the ridges with distance, from full size in
    // front to 0.38 at the back.
    for (int n = 29; n >= 0; --n)
    {
        const float f = (float) n / 29.0f, p = std::pow (f, 0.8f), yn = B0 - D * p, J = 1.0f - 0.62f * p;
        // Row 0 is the live spectrum and row 1 the newest stored one. Adding 30 before the second
        // remainder handles negative values: with historyIndex 3 and n 5, the index is -1, which
        // becomes 29.
        const auto& row = n == 0 ? spectrum.smoothed : spectrum.history[(size_t) (((spectrum.historyIndex - n + 1) % 30 + 30) % 30)];
        juce::Path line, fill;
        for (int i = 0; i < 72; ++i)
        {
            const float s = (float) i / 71.0f;
            const float px = cx + (s - 0.5f) * 1.04f * w * J;
            // A small moving ripple, at most 0.018, serves as a floor, so the ridges keep stirring
            // in silence.
            const float v = juce::jmax (row[(size_t) i], 0.018f * (0.5f + 0.5f * std::sin (9.0f * s + 1.1f * t + 0.45f * (float) n)));
            // The sine factor falls from 1 in the middle to 0.25 at both ends, so the ridges taper
            // towards the sides.
            const float py = yn - (0.25f + 0.75f * std::sin (juce::MathConstants<float>::pi * s)) * v * J * F;
            // The fill runs along the same points as the line but starts and ends 2 pixels below
            // the baseline, giving a closed shape under the ridge.
            if (i == 0) { line.startNewSubPath (px, py); fill.startNewSubPath (px, yn + 2.0f); fill.lineTo (px, py); }
            else { line.lineTo (px, py); fill.lineTo (px, py); }
            if (i == 71) fill.lineTo (px, yn + 2.0f);
        }
        fill.closeSubPath();
        // About 94 percent opaque, so ridges behind are almost hidden and the stack reads as
        // solid.
        g.setColour (juce::Colour (0xf00f0f0fu));
        g.fillPath (fill);
        const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
        // Only the four front ridges get the three glow strokes, weakening from 1 to 0.25 of full
        // strength, which spares the extra strokes on the dim ones behind.
        if (n < 4)
        {
            const float k = (1.0f - 0.25f * (float) n) * (0.6f + 0.4f * L);
            for (auto [width, alpha] : { std::pair { 6.0f, 0.05f }, std::pair { 3.2f, 0.1f }, std::pair { 1.8f, 0.18f } })
            {
                g.setColour (C.withAlpha (juce::jlimit (0.0f, 1.0f, alpha * k)));
                g.strokePath (line, juce::PathStrokeType (width, joint, juce::PathStrokeType::rounded));
            }
        }
        if (n == 0)
        {
            g.setGradientFill (juce::ColourGradient (C.withAlpha (0.04f + 0.06f * L), 0.0f, yn, C.withAlpha (0.0f), 0.0f, y + h, false));
            g.fillRect (x, yn, w, y + h - yn);
        }
        g.setColour (C.withAlpha (juce::jlimit (0.0f, 1.0f, 0.06f + 0.86f * std::pow (1.0f - f, 1.35f))));
        g.strokePath (line, juce::PathStrokeType (n == 0 ? 1.3f : n <= 5 ? 0.9f : 0.7f, joint, juce::PathStrokeType::rounded));
    }

    // These fades come last so that they cover the finished ridges: the top 22 percent and 18
    // pixels at either side. Both ends of each gradient have the same RGB and differ only in
    // alpha, so no other hue appears in between.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0f0f0fu), 0.0f, y, juce::Colour (0x000f0f0fu), 0.0f, y + 0.22f * h, false));
    g.fillRect (x, y, w, 0.22f * h);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xe60f0f0fu), x, 0.0f, juce::Colour (0x000f0f0fu), x + 18.0f, 0.0f, false));
    g.fillRect (x, y, 18.0f, h);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xe60f0f0fu), x + w, 0.0f, juce::Colour (0x000f0f0fu), x + w - 18.0f, 0.0f, false));
    g.fillRect (x + w - 18.0f, y, 18.0f, h);

    target.drawImageAt (image, box.getX(), box.getY());
}

// Paints the animated light behind the badge from rackClock and outputGlow. The layers are
// translucent and build on one another, with the edge shading last, and the rounded clip lets rays
// and rings overshoot the area freely.
void RackScreen::drawBadge (juce::Graphics& g, juce::Rectangle<float> area, juce::Point<float> centre)
{
    if (area.isEmpty())
        return;
    juce::Graphics::ScopedSaveState save (g);
    juce::Path clip;
    clip.addRoundedRectangle (area, 3.0f);
    g.reduceClipRegion (clip);
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight(), b = y + h;
    const float cx = centre.x, cy = centre.y, t = rackClock, G = outputGlow;
    // Distance from the centre to the farthest corner, so rays and rings can reach the whole plate
    // even when the badge is off centre. For an area of 200 by 100 with the badge in the middle it
    // is about 112.
    const float D = std::hypot (juce::jmax (cx - x, x + w - cx), juce::jmax (cy - y, b - cy));
    auto K = accent;
    if (backdrop != nullptr)
        K = K.interpolatedWith (backdropAccent (*backdrop), juce::jlimit (0.0f, 1.0f, 0.6f * backdrop->strength));
    auto alpha = [] (float a) { return juce::jlimit (0.0f, 1.0f, a); };

    g.setGradientFill (juce::ColourGradient (K.withAlpha (alpha (0.13f + 0.06f * (0.5f + 0.5f * std::sin (0.9f * t)) + 0.1f * G)), cx, cy,
                                             K.withAlpha (0.0f), cx + 0.95f * D, cy, true));
    g.fillRect (area);

    for (int m = 0; m < 3; ++m)
    {
        const float fm = (float) m;
        const float hx = cx + 0.34f * w * std::sin ((0.23f + 0.07f * fm) * t + 2.1f * fm);
        const float hy = cy + 0.3f * h * std::cos ((0.17f + 0.05f * fm) * t + 1.4f * fm);
        const float r = (0.42f + 0.08f * std::sin (fm + 0.5f * t)) * w;
        g.setGradientFill (juce::ColourGradient (K.withAlpha (alpha (0.055f + 0.03f * G)), hx, hy, K.withAlpha (0.0f), hx + r, hy, true));
        g.fillEllipse (hx - r, hy - r, 2.0f * r, 2.0f * r);
    }

    // Fourteen evenly spaced wedges turn slowly together, while width and brightness pulse with a
    // different phase for each, so the burst does not blink as one.
    for (int i = 0; i < 14; ++i)
    {
        const float fi = (float) i;
        const float a = juce::MathConstants<float>::twoPi * fi / 14.0f + 0.06f * t;
        const float e = 0.07f + 0.03f * std::sin (1.3f * fi + 0.7f * t);
        juce::Path ray;
        ray.addTriangle (cx, cy, cx + D * std::cos (a - e), cy + D * std::sin (a - e), cx + D * std::cos (a + e), cy + D * std::sin (a + e));
        const float ra = (0.025f + 0.045f * (0.5f + 0.5f * std::sin ((0.9f + 0.13f * fi) * t + 2.7f * fi))) * (0.8f + 0.6f * G);
        g.setGradientFill (juce::ColourGradient (K.withAlpha (alpha (ra)), cx, cy, K.withAlpha (0.0f), cx + 0.85f * D, cy, true));
        g.fillPath (ray);
    }

    for (int k = 0; k < 3; ++k)
    {
        // The three rings are a third of a cycle apart, and each cycle takes 4.2 units of
        // rackClock. Radius grows from 30 to D while the squared fade falls to zero, so the jump
        // back to the start goes unseen at the outer end.
        const float p = std::fmod ((float) k / 3.0f + t / 4.2f, 1.0f);
        const float r = 30.0f + p * (D - 30.0f);
        const float base = (1.0f - p) * (1.0f - p) * (0.1f + 0.18f * G);
        g.setColour (K.withAlpha (alpha (0.5f * base)));
        g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 3.0f);
        g.setColour (K.withAlpha (alpha (base)));
        g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 0.8f);
    }

    juce::Random particles (777);
    for (int i = 0; i < 28; ++i)
    {
        const float v1 = particles.nextFloat(), v2 = particles.nextFloat(), v3 = particles.nextFloat(), v4 = particles.nextFloat(), v5 = particles.nextFloat();
        // Each particle climbs from the bottom edge to the top and wraps. The fade over the last
        // 18 pixels at either edge brings it to zero there, which hides the jump.
        const float p = std::fmod ((0.02f + 0.05f * v2) * t + v3, 1.0f);
        const float py = b - p * h, px = x + v1 * w + 4.0f * std::sin ((float) i + 0.8f * t);
        const float d = 0.6f + 1.1f * v4;
        const float edge = juce::jmin (py - y, b - py);
        g.setColour (K.withAlpha (alpha ((0.1f + 0.2f * v5) * juce::jlimit (0.0f, 1.0f, edge / 18.0f))));
        g.fillEllipse (px - d / 2.0f, py - d / 2.0f, d, d);
    }

    juce::Random sparkles (99);
    for (int i = 0; i < 11; ++i)
    {
        const float v1 = sparkles.nextFloat(), v2 = sparkles.nextFloat(), v3 = sparkles.nextFloat(), v4 = sparkles.nextFloat(), v5 = sparkles.nextFloat();
        const float sx = x + 8.0f + v1 * (w - 16.0f), sy = y + 18.0f + v2 * (h - 26.0f);
        // Keeps sparkles at least 34 pixels from the badge's centre. The random values are already
        // drawn by now, so skipping one leaves the others where they were.
        if (std::hypot (sx - cx, sy - cy) < 34.0f)
            continue;
        const float c = 2.4f + 2.6f * v3;
        // Phase within a cycle 2.4 to 5 long, offset per sparkle by v4. A sparkle shows only in
        // the first 40 percent: Q rises from 0 to 1 at q = 0.2 and returns to 0 at 0.4, so it
        // never pops in or out.
        const float q = std::fmod (v4 * c + t, c) / c;
        if (q > 0.4f)
            continue;
        const float Q = std::pow (std::sin (juce::MathConstants<float>::pi * q / 0.4f), 2.0f);
        const float R = (0.5f + 0.8f * Q) * (3.5f + 4.5f * v5);
        g.setGradientFill (juce::ColourGradient (K.withAlpha (alpha (0.16f * Q)), sx, sy, K.withAlpha (0.0f), sx + 1.4f * R, sy, true));
        g.fillEllipse (sx - 1.4f * R, sy - 1.4f * R, 2.8f * R, 2.8f * R);
        juce::Path needle;
        // Two curves bowed slightly to either side form a thin needle around the origin. It is
        // filled twice, a quarter turn apart, to make a four-pointed star that turns a little as q
        // grows.
        needle.startNewSubPath (0.0f, -R);
        needle.quadraticTo (0.07f * R, 0.0f, 0.0f, R);
        needle.quadraticTo (-0.07f * R, 0.0f, 0.0f, -R);
        needle.closeSubPath();
        g.setColour (K.withAlpha (alpha (0.65f * Q)));
        g.fillPath (needle, juce::AffineTransform::rotation (0.3f * q).translated (sx, sy));
        g.fillPath (needle, juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi + 0.3f * q).translated (sx, sy));
    }

    // Both colours share the same RGB, so the shading fades only in opacity. It is drawn over
    // everything else, darkening 14 pixels along each side so the light appears to sink into the
    // plate.
    const auto edge = juce::Colour (0xbf0a0a0au), clear = juce::Colour (0x000a0a0au);
    g.setGradientFill (juce::ColourGradient (edge, 0.0f, y, clear, 0.0f, y + 14.0f, false));
    g.fillRect (x, y, w, 14.0f);
    g.setGradientFill (juce::ColourGradient (edge, 0.0f, b, clear, 0.0f, b - 14.0f, false));
    g.fillRect (x, b - 14.0f, w, 14.0f);
    g.setGradientFill (juce::ColourGradient (edge, x, 0.0f, clear, x + 14.0f, 0.0f, false));
    g.fillRect (x, y, 14.0f, h);
    g.setGradientFill (juce::ColourGradient (edge, x + w, 0.0f, clear, x + w - 14.0f, 0.0f, false));
    g.fillRect (x + w - 14.0f, y, 14.0f, h);
}
