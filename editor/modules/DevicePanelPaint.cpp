// The module strip's painting: the backdrop (rendered in DevicePanelBackdrop.cpp, and at
// rest only in the squares DevicePanelRest.cpp finds moved) laid from its cache, the
// cards, the add slot, the scroll bar, the edge shades and the OFF shading.

#include "editor/modules/DevicePanel.h"
#include "editor/modules/StretchImage.h"

#include "editor/eq_display/BackdropTint.h"
#include "editor/eq_display/DirectRaster.h"
#include "editor/look/EditorSeams.h"
#include "editor/look/GradientFill.h"
#include "editor/look/PixelBlend.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    // Paints the strip in layers, back to front: the backdrop image, then the cards, add slot and
    // scroll bar. The backdrop is kept between paints and rendered again when its drift step,
    // size, pixel scale or renderer kind changes, while at rest the cards too are kept in a layer
    // of their own. The card passes share catalogue and placed for what to draw and drawnScroll
    // for where, so what they draw shifts together as the strip scrolls. The edge shades and the
    // OFF shading are separate passes that paint does not call, meant to lie over what is already
    // drawn.
    constexpr std::uint32_t dimText = 0xff8d8d8du, brightText = 0xffeeeeeeu;

    juce::Colour white (float alpha) { return juce::Colours::white.withAlpha (alpha); }

    // A component with no peer, or an engine index outside the list, counts as not software
    // rendered, so paint then picks a native image.
    bool softwareRendered (const juce::Component& c)
    {
        if (auto* peer = c.getPeer())
        {
            const auto engines = peer->getAvailableRenderingEngines();
            const int index = peer->getCurrentRenderingEngine();
            return juce::isPositiveAndBelow (index, engines.size()) && engines[index] == "Software Renderer";
        }
        return false;
    }

    // The stroke is one unit wide and centred on the outline, so half of it falls outside r;
    // callers inset the rectangle by half a unit to keep the line within the slot.
    void dashedRoundedRect (juce::Graphics& g, juce::Rectangle<float> r, float corner, float on, float off)
    {
        juce::Path outline, dashed;
        outline.addRoundedRectangle (r, corner);
        const float dashes[] = { on, off };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.fillPath (dashed);
    }
}

void DevicePanel::paint (juce::Graphics& g)
{
    // Never below 1: on a smaller display scale the images are made at logical size and the
    // context shrinks them as it draws.
    const float m = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    const int iw = juce::jmax (1, juce::roundToInt ((float) getWidth() * m));
    const int ih = juce::jmax (1, juce::roundToInt ((float) getHeight() * m));

    // At rest the squares repainted show the step they were asked for.
    const auto t = restingDrift() && restDrawStep >= 0 ? restDrawStep : shownStepAt (editorSeams().now());
    const bool native = ! softwareRendered (*this);
    const std::int64_t key = backdropKeyFor (t);

    // The renderer kind counts as part of the image's identity because it decides the image type,
    // so a change of engine makes a new image even at the same size.
    const bool sameImage = background.isValid() && background.getWidth() == iw && background.getHeight() == ih
                        && backgroundNative == native;
    if (! sameImage || key != backgroundKey || m != backgroundScale)
    {
        // At rest only the squares asked for are rendered again: the rest of the backdrop
        // keeps the picture the screen shows there.
        juce::RectangleList<int> pixels;
        // Squares alone will do only if the image already holds a full picture of this size, type
        // and scale. A fresh image starts clear, so rendering just a few squares of it would leave
        // the rest transparent.
        const bool squares = restingDrift() && sameImage && m == backgroundScale && backgroundStep >= 0 && ! restPending.isEmpty();
        if (squares)
            for (const auto& r : restPending)
                pixels.add (r.toFloat().transformedBy (juce::AffineTransform::scale (m)).getSmallestIntegerContainer()
                                .getIntersection (background.getBounds()));
        // Emptied only after the squares are copied above; a whole render covers them as well, so
        // none has to wait for a later paint.
        restPending.clear();
        if (! sameImage)
            background = juce::Image (juce::Image::ARGB, iw, ih, true,
                                      native ? (const juce::ImageType&) juce::NativeImageType()
                                             : (const juce::ImageType&) juce::SoftwareImageType());
        juce::Graphics bg (background);
        // The top fade and the glows are blended over what is there, so without this clip a
        // partial render would lay them a second time on pixels outside the squares. It is set
        // before the scale is added because the squares are in image pixels.
        if (squares)
            bg.reduceClipRegion (pixels);
        bg.addTransform (juce::AffineTransform::scale (m));
        // The step becomes seconds at fifteen steps a second: step 30 is 2.0 seconds. The backdrop
        // turns it back into the same step for its key, which is how it recognises a glow layer
        // already made for this step.
        renderBackdrop (bg, getWidth(), getHeight(), m, (double) t / 15.0, squares ? &pixels : nullptr);
        // After a partial render the key stands for the whole image, though pixels outside the
        // squares may come from earlier steps.
        backgroundKey = key;
        backgroundStep = t;
        backgroundScale = m;
        backgroundNative = native;
        ++backgroundRenders;
    }

    {
        // The backdrop is opaque all over: where the renderer allows, it is copied out.
        juce::Graphics::ScopedSaveState save (g);
        g.setOpacity (1.0f);
        // The image is in device pixels, so the context's scale is undone and each image pixel
        // lands on one device pixel.
        if (m != 1.0f)
            g.addTransform (juce::AffineTransform::scale (1.0f / m));
        if (! copyOpaqueImage (g, background))
            g.drawImageAt (background, 0, 0);
    }

    // At rest nothing on the cards changes (any change wakes the editor first), while the
    // drift under them moves on: the cards are drawn once into a clear layer, which lays
    // over the backdrop what drawing them there would, and each resting paint lays that.
    if (! restingDrift())
    {
        // Dropping the layer here is what keeps it current: the test below checks size and scale
        // but not the cards' contents, so the next rest must start from an empty layer.
        restCards = {};
        paintCards (g);
        return;
    }
    if (! restCards.isValid() || restCards.getWidth() != iw || restCards.getHeight() != ih || restCardsScale != m)
    {
        // Made clear, since the cards are partly transparent and whatever lay under them here
        // would be carried onto the backdrop.
        restCards = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType());
        restCardsScale = m;
        juce::Graphics layer (restCards);
        layer.addTransform (juce::AffineTransform::scale (m));
        paintCards (layer);
        // Goes with this layer's pixels, so it has to be worked out again whenever the layer is
        // redrawn.
        restCardsCovered = pixelblend::coveredAreas (restCards);
    }
    juce::Graphics::ScopedSaveState save (g);
    if (m != 1.0f)
        g.addTransform (juce::AffineTransform::scale (1.0f / m));
    // Laid only where the cards left anything in the layer (not the gaps between them).
    if (! directraster::blendImage (g, restCards, restCards.getBounds(), &restCardsCovered))
        g.drawImageAt (restCards, 0, 0);
}

// Called with either the screen's context or the resting layer's, so it works in logical units and
// leaves scaling to the caller.
void DevicePanel::paintCards (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (0, 0, juce::jmax (visibleWidth, 0), getHeight());

    // The slot the dragged card will drop into.
    if (draggedId >= 0)
    {
        // If the dragged card is not in placed, the search ends at its size and the slot falls
        // after the last card.
        const int index = (int) (std::find (placed.begin(), placed.end(), draggedId) - placed.begin());
        // The slot uses the laid-out place, while the card itself is drawn at its own x, so the
        // two can stand apart during a drag.
        const auto slot = juce::Rectangle<float> (slotX (index) - drawnScroll, (float) cardTop,
                                                  (float) catalogue[(size_t) draggedId].width, (float) cardHeight);
        g.setColour (white (0.045f));
        g.fillRoundedRectangle (slot, 8.0f);
        g.setColour (white (0.3f));
        dashedRoundedRect (g, slot.reduced (0.5f).withSize (juce::jmax (slot.getWidth() - 1.0f, 0.0f), juce::jmax (slot.getHeight() - 1.0f, 0.0f)),
                           8.0f, 4.0f, 4.0f);
    }

    for (int id : placed)
        if (id != draggedId)
            paintCard (g, id);
    // Drawn after the others so that it passes over them.
    if (draggedId >= 0)
        paintCard (g, draggedId);

    if (canAddAny())
        paintAddSlot (g);

    if (placed.empty())
    {
        g.setColour (juce::Colour (dimText));
        g.setFont (makeUiFont (10.5f, 0.1f, false));
        g.drawText ("No modules on this page. Use the empty slot.",
                    juce::Rectangle<float> (10.0f, (float) cardTop, (float) visibleWidth - 20.0f, (float) cardHeight),
                    juce::Justification::centred, true);
    }

    paintScrollBar (g);
}

void DevicePanel::paintCard (juce::Graphics& g, int id)
{
    const auto& spec = catalogue[(size_t) id];
    // Whole pixels keep the card's edges and hairlines sharp while it slides.
    const int cx = juce::roundToInt (spec.x - drawnScroll);
    // A lift of 1 raises the card by 3 pixels, and everything placed from cy rises with it.
    const int cy = cardTop - juce::roundToInt (spec.lift * 3.0f);
    const int width = spec.width;
    const auto card = juce::Rectangle<float> ((float) cx, (float) cy, (float) width, (float) cardHeight);

    // The margins leave room for the shadow, which reaches about 14 + 5 = 19 pixels below the
    // card: a card just out of sight may still cast a visible one.
    if (cx + width < -20 || cx > visibleWidth + 20 || ! g.clipRegionIntersects (card.toNearestInt().expanded (24)))
        return;

    const bool dragged = id == draggedId;
    const bool lit = dragged || hoveredHeader == id;

    // A card lying flat skips the shadow, whose blur is costly to draw.
    if (spec.lift > 0.01f)
    {
        juce::Path shape;
        shape.addRoundedRectangle (card, 8.0f);
        juce::DropShadow (juce::Colours::black.withAlpha (spec.lift * 0.55f), 14, { 0, 5 }).drawForPath (g, shape);
    }

    const BackdropTint neutral;
    const auto& tint = backdrop != nullptr ? *backdrop : neutral;
    // The body turns lighter and more solid as it lifts: its opacity goes from 0.28 at rest to
    // 0.83 at a lift of 1, replacing the alpha of the tinted colour.
    g.setColour (tint.tint (0xff1b1b1bu).interpolatedWith (tint.tint (0xff2a2a2au), spec.lift).withAlpha (0.28f + 0.55f * spec.lift));
    g.fillRoundedRectangle (card, 8.0f);

    g.setColour (white (0.07f + 0.26f * spec.lift));
    g.drawRoundedRectangle ((float) cx + 0.5f, (float) cy + 0.5f, (float) juce::jmax (width - 1, 0),
                            (float) juce::jmax (cardHeight - 1, 0), 8.0f, 1.0f);

    // The title's box ends 46 pixels before the card's right edge, 4 short of the close button.
    drawGlowText (g, *this, spec.title, { (float) cx + 10.0f, (float) cy + 4.0f, (float) width - 56.0f, 14.0f },
                  juce::Justification::centredLeft, makeUiFont (8.5f, 0.3f, true),
                  juce::Colour (lit ? brightText : dimText), true, 1.0f, 1);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 15));
    g.fillRect ((float) cx + 8.0f, (float) cy + 19.0f, (float) width - 16.0f, 1.0f);

    // Zero means no chip, 2 reads OFF and any other value reads AUTO.
    if (const int status = statusOf (id); status != 0)
    {
        // The chip is 32 wide: with a close button it ends 48 from the right edge, 6 before the
        // button at 42; without one it ends 28 from it, 8 before the grip dots at 20.
        const float bx = (float) (cx + width - (spec.removable ? 80 : 60));
        const bool off = status == 2;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (off ? 13 : 41)));
        g.fillRoundedRectangle (bx, (float) cy + 4.0f, 32.0f, 12.0f, 6.0f);
        g.setColour (white (off ? 0.3f : 0.65f));
        g.drawRoundedRectangle (bx + 0.5f, (float) cy + 4.5f, 31.0f, 11.0f, 6.0f, 0.8f);
        g.setColour (white (off ? 0.55f : 0.95f));
        g.setFont (makeUiFont (7.0f, 0.25f, true));
        g.drawText (off ? "OFF" : "AUTO", juce::Rectangle<float> (bx, (float) cy + 4.0f, 32.0f, 12.0f), juce::Justification::centred, false);
    }

    g.setColour (white (lit ? 0.55f : 0.2f));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            g.fillRect ((float) (cx + width - 20 + 5 * i), (float) cy + 5.5f + 4.0f * (float) j, 2.2f, 2.2f);

    if (spec.removable)
    {
        const float bx = (float) (cx + width - 42);
        // The same height as cy + 5, so the button rises with the card; the cross runs from 3.8 to
        // 10.2, centred in the 14-pixel disc.
        const float by = (float) (cardTop + 5 - juce::roundToInt (spec.lift * 3.0f));
        const bool hot = hoveredClose == id;
        if (hot)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 33));
            g.fillEllipse (bx, by, 14.0f, 14.0f);
        }
        g.setColour (white (hot ? 0.9f : 0.32f));
        g.drawLine (bx + 3.8f, by + 3.8f, bx + 10.2f, by + 10.2f, 1.2f);
        g.drawLine (bx + 3.8f, by + 10.2f, bx + 10.2f, by + 3.8f, 1.2f);
    }

    if (spec.description.isNotEmpty())
        drawGlowText (g, *this, spec.description,
                      { (float) cx + 10.0f, (float) (cy + spec.descriptionTop), (float) width - 20.0f, 70.0f },
                      juce::Justification::topLeft, makeUiFont (9.5f, 0.02f, false), juce::Colour (dimText), true, 0.7f, 5);

    for (size_t k = 0; k < spec.rows.size(); ++k)
    {
        // Rows are 22 apart, so the third starts 70 below the card's top. Labels end at 94, values
        // start at 96 and stop 8 short of the right edge.
        const float y = (float) cy + 26.0f + 22.0f * (float) k;
        drawGlowText (g, *this, spec.rows[k].first, { (float) cx + 10.0f, y, 84.0f, 18.0f }, juce::Justification::centredLeft,
                      makeUiFont (8.5f, 0.2f, true), juce::Colour (dimText), true, 1.0f, 1);
        drawGlowText (g, *this, spec.rows[k].second, { (float) cx + 96.0f, y, (float) width - 104.0f, 18.0f },
                      juce::Justification::centredLeft, makeUiFont (10.5f, 0.02f, false), juce::Colour (brightText), true, 1.0f, 1);
    }
}

void DevicePanel::paintAddSlot (juce::Graphics& g)
{
    const float px = (float) juce::roundToInt (addSlotX - drawnScroll);
    const float s = (float) cardHeight;
    const auto slot = juce::Rectangle<float> (px, (float) cardTop, s, s);
    const bool hot = addSlotHovered;

    g.setColour (white (hot ? 0.06f : 0.025f));
    g.fillRoundedRectangle (slot, 8.0f);
    g.setColour (white (hot ? 0.5f : 0.18f));
    // The corner is held to half the inset side, so a very small slot still gives a valid outline:
    // a side of 10 gets 4.5 rather than 8.
    dashedRoundedRect (g, slot.reduced (0.5f), juce::jmin (8.0f, (s - 1.0f) * 0.5f), 5.0f, 4.0f);

    // The plus sits 6 above the slot's middle to make room for the label, whose box begins 6 below
    // it.
    const float cx = px + s * 0.5f, cy = (float) cardTop + s * 0.5f - 6.0f;
    g.setColour (white (hot ? 0.85f : 0.36f));
    g.drawLine (cx - 8.0f, cy, cx + 8.0f, cy, 1.5f);
    g.drawLine (cx, cy - 8.0f, cx, cy + 8.0f, 1.5f);

    drawGlowText (g, *this, "ADD MODULE", { px, cy + 12.0f, s, 14.0f }, juce::Justification::centred,
                  makeUiFont (8.5f, 0.3f, true), juce::Colour (hot ? brightText : dimText), true, 1.0f, 1);
}

void DevicePanel::paintScrollBar (juce::Graphics& g)
{
    if (barAlpha <= 0.001f)
        return;
    // Eases the fade at both ends: a barAlpha of 0.25 gives about 0.16, and 0 and 1 stay as they
    // are.
    const float f = barAlpha * barAlpha * (3.0f - 2.0f * barAlpha);
    // The bar starts 3 pixels low and rises into place as it appears, while the track grows from 1
    // to 4 pixels, centred in a 4-pixel lane.
    const float slide = 3.0f * (1.0f - f);
    const float trackHeight = 3.0f * f + 1.0f;
    g.setColour (white (f * (0.04f + 0.03f * barHover)));
    g.fillRoundedRectangle (10.0f, (float) (cardTop + cardHeight + 3) + slide + (4.0f - trackHeight) * 0.5f,
                            (float) visibleWidth - 20.0f, trackHeight, 2.0f);

    const auto thumb = scrollThumbBounds();
    const float w = thumb.getWidth() * (0.92f + 0.08f * f);
    // The full thumb is 4 high, and 5 with barHover at 1; centring it in the same lane then lets
    // it stand out by half a pixel above and below.
    const float h = 1.5f + 2.5f * f + barHover;
    g.setColour (white (f * (0.26f + 0.29f * barHover)));
    g.fillRoundedRectangle (thumb.getX() + (thumb.getWidth() - w) * 0.5f, thumb.getY() + slide + (4.0f - h) * 0.5f, w, h, 2.5f);
}

void DevicePanel::paintEdgeShades (juce::Graphics& g)
{
    if (maxScroll() <= 0.0f)
        return;

    // Measured to the end of the cards rather than to the furthest scroll, so the right shade
    // fades out as the last card comes into view even if the add slot is still beyond the edge.
    const float cardsEnd = juce::jmax (slotX ((int) placed.size()) - (float) visibleWidth, 0.0f);
    const float leftAlpha = juce::jlimit (0.0f, 1.0f, smoothScroll / 40.0f);
    // Fades over the last 40 pixels of travel: with cardsEnd at 100 and a scroll of 80 the shade
    // is at 0.5.
    const float rightAlpha = juce::jlimit (0.0f, 1.0f, (cardsEnd - smoothScroll) / 40.0f);

    if (shadeHeight != cardHeight + 4)
    {
        shadeHeight = cardHeight + 4;
        leftShade = juce::Image (juce::Image::ARGB, 36, shadeHeight, true);
        rightShade = juce::Image (juce::Image::ARGB, 36, shadeHeight, true);
        juce::Graphics gl (leftShade), gr (rightShade);
        for (int i = 0; i < 36; ++i)
        {
            const float u = 1.0f - ((float) i + 0.5f) / 36.0f;
            // An eased falloff from the edge inwards: column 0 gets 255 and column 35 gets 0. The
            // right image takes the same columns mirrored.
            const auto alpha = (juce::uint8) juce::roundToInt (255.0f * u * u * (3.0f - 2.0f * u));
            // From the strip's top to its bottom, in the image's own coordinates.
            const float top = (float) (3 - cardTop), bottom = (float) (getHeight() + 3 - cardTop);
            const juce::ColourGradient column (juce::Colour ((juce::uint8) 0x17, (juce::uint8) 0x17, (juce::uint8) 0x19, alpha), 0.0f, top,
                                               juce::Colour ((juce::uint8) 0x09, (juce::uint8) 0x09, (juce::uint8) 0x0a, alpha), 0.0f, bottom, false);
            gl.setGradientFill (column);
            gl.fillRect (i, 0, 1, shadeHeight);
            gr.setGradientFill (column);
            gr.fillRect (35 - i, 0, 1, shadeHeight);
        }
    }

    if (leftAlpha > 0.0f)
    {
        g.setOpacity (leftAlpha);
        // The image is 4 taller than the cards and starts 3 above them, so it reaches 1 below.
        g.drawImageAt (leftShade, 0, cardTop - 3);
    }
    if (rightAlpha > 0.0f)
    {
        g.setOpacity (rightAlpha);
        g.drawImageAt (rightShade, visibleWidth - 36, cardTop - 3);
    }
    // Put back to full, as the opacity set for a shade would otherwise carry over to later drawing
    // in this context.
    g.setOpacity (1.0f);
}

void DevicePanel::paintOffShades (juce::Graphics& g)
{
    for (int id : placed)
        if (statusOf (id) == 2)
        {
            const auto& spec = catalogue[(size_t) id];
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
            // Starts 20 below the card's top, just under the header's dividing line, so the title,
            // chip and buttons keep their brightness while the body is darkened by about 45
            // percent.
            g.fillRoundedRectangle ((float) juce::roundToInt (spec.x - drawnScroll), (float) (cardTop + 20),
                                    (float) spec.width, (float) (cardHeight - 20), 8.0f);
        }
}
