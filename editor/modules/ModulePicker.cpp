// The card picker: filling the cards from the strip's catalogue, the fades, the row's
// scroll, the pick and its flight onto the add slot, and the painting.

#include "editor/modules/ModulePicker.h"

#include "editor/eq_display/DisplayInput.h"
#include "editor/look/UiFont.h"
#include "editor/modules/DevicePanel.h"

#include <cmath>

namespace
{
    constexpr std::uint32_t grey = 0xff8d8d8du, light = 0xffeeeeeeu;
    // Clamped here, so callers can pass a product of several fade factors without checking it.
    juce::Colour white (float alpha) { return juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)); }
    // Flat at both ends, so the flight starts and lands gently: 0.25 gives 0.156, 0.5 gives 0.5.
    // It does not clamp, so x must already lie in 0 to 1.
    float smoothStep (float x) { return x * x * (3.0f - 2.0f * x); }
}

ModulePicker::ModulePicker (DevicePanel& strip) : devicePanel (strip)
{
    // Escape reaches keyPressed only while this component holds the keyboard focus, which
    // openForStrip grabs.
    setWantsKeyboardFocus (true);
}

float ModulePicker::maxScroll() const
{
    // Zero when the whole row fits, and that zero is what turns off the scroll bar, the wheel and
    // dragging the row.
    return juce::jmax (contentWidth - visibleWidth(), 0.0f);
}

void ModulePicker::openForStrip (juce::Rectangle<float> anchor)
{
    entries.clear();
    // Both index into the entries just cleared, so a value left from the last opening would point
    // at the wrong card.
    confirmIndex = hoverIndex = -1;
    flash = 0.0f;

    const auto& catalogue = devicePanel.catalogue;
    const int cardHeight = devicePanel.cardHeight;
    // The loop index is the module id. A refused module leaves no gap in entries, so a card's
    // index and its id can differ: with id 1 refused, entry 1 holds id 2.
    for (int id = 0; id < (int) catalogue.size(); ++id)
    {
        if (! devicePanel.canAddModule (id))
            continue;
        const auto& spec = catalogue[(size_t) id];

        // A picture of the card's controls as they look on the strip, hidden ones too.
        Entry entry;
        entry.moduleId = id;
        // The minimum of 1 keeps the image valid for a card with no width or height; a 120 wide
        // card gets 240 pixels.
        entry.snapshot = juce::Image (juce::Image::ARGB, juce::jmax (1, 2 * spec.width), juce::jmax (1, 2 * cardHeight), true);
        {
            juce::Graphics g (entry.snapshot);
            // Set before the loop, so each control's origin and clip below can be given in card
            // units.
            g.addTransform (juce::AffineTransform::scale (2.0f));
            for (const auto& c : spec.controls)
            {
                if (c.component == nullptr)
                    continue;
                // paintEntireComponent draws at the component's current size, so it must match the
                // spec first. This resizes the control itself, not a copy.
                if (c.component->getWidth() != c.width || c.component->getHeight() != c.height)
                    c.component->setSize (c.width, c.height);
                juce::Graphics::ScopedSaveState save (g);
                g.setOrigin (c.x, c.y);
                g.reduceClipRegion (0, 0, c.width, c.height);
                // The true passed to paintEntireComponent makes it ignore the component's own
                // alpha, so the alpha is applied here through a layer, which fades overlapping
                // parts as one.
                const float alpha = c.component->getAlpha();
                if (alpha < 0.999f)
                    g.beginTransparencyLayer (alpha);
                c.component->paintEntireComponent (g, true);
                if (alpha < 0.999f)
                    g.endTransparencyLayer();
            }
        }
        entry.w = (float) spec.width;
        entry.h = (float) cardHeight;
        entries.push_back (std::move (entry));
    }

    // These bounds are relative to the panel's parent but serve as the picker's own coordinates,
    // so both need the same origin. A strip at x 20 and 900 wide gives a row from 34 to 862.
    const auto strip = devicePanel.getBounds().toFloat();
    rowLeft = strip.getX() + 14.0f;
    rowRight = strip.getX() + strip.getWidth() - 58.0f;
    rowTop = strip.getY() - 54.0f - (float) cardHeight;
    for (auto& e : entries)
        e.y = rowTop;

    contentWidth = 0.0f;
    // The 12 px gaps count only between cards: three cards 150 wide make 450 + 24 = 474.
    for (size_t i = 0; i < entries.size(); ++i)
        contentWidth += entries[i].w + (i > 0 ? 12.0f : 0.0f);

    float x0 = rowLeft;
    // A row that fits is centred on the anchor, then pushed back inside the row's ends. With a row
    // from 34 to 862, content of 474 and an anchor centred at 800, c is 563 and x0 becomes 388. A
    // row too long to fit starts at rowLeft and scrolls.
    if (contentWidth <= visibleWidth())
    {
        const float c = anchor.getX() + anchor.getWidth() * 0.5f - contentWidth * 0.5f;
        if (! (rowLeft > c))
            x0 = juce::jmin (rowRight - contentWidth, c);
    }
    for (auto& e : entries)
    {
        // Positions are stored unscrolled; cardAt and paint subtract scroll themselves.
        e.x = x0;
        x0 += e.w + 12.0f;
    }

    scroll = targetScroll = 0.0f;
    pressed = backgroundDragging = thumbDragging = false;
    pressedIndex = -1;
    open = true;
    // Reopening during a fade-out carries on from the present fade instead of blinking back to
    // nothing.
    if (! isVisible())
        fade = 0.0f;
    setVisible (true);
    toFront (false);
    // Comes after setVisible because a hidden component cannot take the focus.
    grabKeyboardFocus();

    // The add slot stays lit until finishClosing, so also through the fade-out or the flight.
    devicePanel.setAddSlotHovered (true);
    repaint();
}

void ModulePicker::finishClosing()
{
    setVisible (false);
    devicePanel.setAddSlotHovered (false);
}

// The result tells whether this frame changed anything; it is also false on the frame that hides
// the picker.
bool ModulePicker::tick (float dt)
{
    bool changed = false;

    if (open)
    {
        if (fade < 1.0f)
        {
            fade = juce::jmin (1.0f, fade + dt / 0.28f);
            changed = true;
        }
    }
    else if (confirmIndex < 0)
    {
        // Closing only runs down the fade here, over 0.16 s; the component stays visible until it
        // reaches zero. A pick in flight holds this back.
        fade -= dt / 0.16f;
        changed = true;
        if (fade <= 0.0f)
        {
            fade = 0.0f;
            finishClosing();
            return false;
        }
    }

    if (scroll != targetScroll)
    {
        // The exponential step makes the easing independent of the frame rate: 0.07 s covers about
        // 63 % of the way, in one frame or in several. Without the snap below, the tail would go
        // on reporting changes for far longer.
        scroll += (targetScroll - scroll) * (1.0f - std::exp (-dt / 0.07f));
        if (std::abs (scroll - targetScroll) < 0.3f)
            scroll = targetScroll;
        changed = true;
    }

    for (int i = 0; i < (int) entries.size(); ++i)
    {
        auto& e = entries[(size_t) i];
        // During a pick the goal is 0 for every card, so the picked one loses its glow as it
        // flies.
        const float goal = (i == hoverIndex && confirmIndex < 0) ? 1.0f : 0.0f;
        if (e.glow != goal)
        {
            e.glow += (goal - e.glow) * (1.0f - std::exp (-dt / 0.08f));
            if (std::abs (e.glow - goal) < 0.003f)
                e.glow = goal;
            changed = true;
        }
    }

    if (confirmIndex >= 0)
    {
        flash = juce::jmin (1.0f, flash + dt / 0.42f);
        changed = true;
        if (flash >= 1.0f)
        {
            // The id is copied and the pick state reset before addModule, so isOpen() and
            // picking() already answer false to anything that call sets off.
            const int moduleId = entries[(size_t) confirmIndex].moduleId;
            confirmIndex = -1;
            open = false;
            fade = 0.0f;
            devicePanel.addModule (moduleId);
            finishClosing();
            return false;
        }
    }

    if (changed)
        repaint();
    return changed;
}

void ModulePicker::setScroll (float x, bool animated)
{
    // Out of range positions are held to the ends: with a maxScroll of 300, 350 becomes 300. An
    // animated call only moves the target, and tick eases scroll towards it.
    targetScroll = x < 0.0f ? 0.0f : juce::jmin (maxScroll(), x);
    if (! animated)
        scroll = targetScroll;
    repaint();
}

int ModulePicker::cardAt (juce::Point<float> p) const
{
    // The parts of cards scrolled past the row's ends are not drawn, so they must not be hit
    // either. The result is an index into entries, not a module id; a gap gives -1.
    if (p.x < rowLeft || p.x > rowRight)
        return -1;
    for (int i = 0; i < (int) entries.size(); ++i)
    {
        const auto& e = entries[(size_t) i];
        if (juce::Rectangle<float> (e.x - scroll, e.y, e.w, e.h).contains (p))
            return i;
    }
    return -1;
}

juce::Rectangle<float> ModulePicker::thumbBounds() const
{
    const float visible = visibleWidth();
    // The thumb's share of the track is the visible share of the content, but at least 8 %, so a
    // very long row still leaves something to grab.
    const float f = contentWidth > 0.0f ? juce::jlimit (0.08f, 1.0f, visible / contentWidth) : 1.0f;
    const float tw = visible * f;
    const float m = maxScroll();
    // The thumb travels only the track left beside it, so at full scroll its right edge meets
    // rowRight. With 828 visible of 1656, the thumb is 414 wide and a scroll of 414 puts it 207
    // in.
    const float x = m > 0.0f ? rowLeft + (visible - tw) * scroll / m : rowLeft;
    return { x, rowTop + (float) devicePanel.cardHeight + 6.0f, tw, 3.0f };
}

void ModulePicker::confirm (int index)
{
    if (index < 0 || index >= (int) entries.size())
        return;
    auto& e = entries[(size_t) index];
    // Turns x into the position on screen, since paint draws the flying card without subtracting
    // scroll. A scroll still easing then cannot shift the flight.
    e.x -= scroll;
    confirmIndex = index;
    hoverIndex = -1;
    flash = 0.0f;
    // landingBounds is shifted by the panel's position to bring it into the coordinates the cards
    // use.
    flightTarget = devicePanel.landingBounds (e.moduleId) + devicePanel.getPosition().toFloat();
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void ModulePicker::dismiss()
{
    // A pick cannot be called back; otherwise tick does the fading and hiding once open is false.
    if (confirmIndex >= 0)
        return;
    open = false;
    hoverIndex = -1;
}

bool ModulePicker::inScrollBarBand (juce::Point<float> p) const
{
    // The band is 15 px high although the thumb is only 3, which makes it easier to grab.
    return maxScroll() > 0.0f
        && juce::Rectangle<float> (rowLeft, rowTop + (float) devicePanel.cardHeight, visibleWidth(), 15.0f).contains (p);
}

// --- Input -------------------------------------------------------------------------------

bool ModulePicker::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey
        && ! key.getModifiers().isAnyModifierKeyDown())
    {
        dismiss();
        return true;   // also during a pick, which goes on
    }
    return false;
}

void ModulePicker::mouseMove (const juce::MouseEvent& e)
{
    hoverIndex = confirmIndex >= 0 ? -1 : cardAt (e.position);
    setMouseCursor (hoverIndex >= 0 || inScrollBarBand (e.position) ? juce::MouseCursor::PointingHandCursor
                                                                   : juce::MouseCursor::NormalCursor);
}

void ModulePicker::mouseExit (const juce::MouseEvent&)
{
    hoverIndex = -1;
}

void ModulePicker::mouseDown (const juce::MouseEvent& e)
{
    if (confirmIndex >= 0)
        return;
    const auto p = e.position;
    // Taken from the target, so a drag begun while the row is still easing continues from where it
    // was heading.
    scrollAtPress = targetScroll;
    pressX = p.x;
    pressed = true;
    backgroundDragging = thumbDragging = false;
    // A right press picks no card but can still drag the row.
    pressedIndex = e.mods.isRightButtonDown() ? -1 : cardAt (p);

    // Tested before the closing test below, because the band reaches further down than the 6 px
    // margin there, and a press on its lower part would close the picker.
    if (inScrollBarBand (p))
    {
        thumbDragging = true;
        const auto thumb = thumbBounds();
        // A press on the thumb keeps the point it was grabbed at; a press beside it centres the
        // thumb on the pointer, which the mouseDrag call applies at once.
        thumbGrabOffset = p.x >= thumb.getX() && p.x < thumb.getRight() ? p.x - thumb.getX() : thumb.getWidth() * 0.5f;
        mouseDrag (e);
        return;
    }

    // Gaps between cards and a 6 px margin count as inside, so a drag can start there without
    // closing the picker.
    const bool inCardBand = p.x >= rowLeft && p.x <= rowRight && p.y >= rowTop - 6.0f
                         && p.y <= rowTop + (float) devicePanel.cardHeight + 6.0f;
    if (pressedIndex < 0 && ! inCardBand)
    {
        // With pressed cleared, the drag and release that follow this press do nothing.
        pressed = false;
        open = false;
        hoverIndex = -1;
    }
}

void ModulePicker::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressed || confirmIndex >= 0)
        return;
    const auto p = e.position;
    if (thumbDragging)
    {
        const float range = visibleWidth() - thumbBounds().getWidth();
        if (range > 0.0f)
        {
            // The reverse of thumbBounds: with 414 px of travel and a maxScroll of 828, moving the
            // thumb 207 px scrolls 414. Setting both values leaves tick nothing to ease, so the
            // thumb stays under the pointer.
            scroll = targetScroll = juce::jlimit (0.0f, maxScroll(), (p.x - thumbGrabOffset - rowLeft) / range * maxScroll());
            repaint();
        }
        return;
    }
    const float distance = (float) juce::roundToInt (p.x - pressX);
    // A move of up to 5 px still counts as a click. Once begun, a drag stays one even if the
    // pointer returns, so its release picks nothing.
    if (! backgroundDragging && std::abs (distance) > 5.0f && maxScroll() > 0.0f)
    {
        backgroundDragging = true;
        hoverIndex = -1;
    }
    if (backgroundDragging)
        setScroll (scrollAtPress - distance, false);
}

void ModulePicker::mouseUp (const juce::MouseEvent& e)
{
    if (! pressed)
        return;
    pressed = false;
    if (thumbDragging || backgroundDragging)
    {
        // The release ends a drag without picking, even over the card where it began.
        thumbDragging = backgroundDragging = false;
    }
    else if (pressedIndex >= 0 && cardAt (e.position) == pressedIndex)
    {
        // Reached only when press and release are on the same card, so sliding off a card cancels
        // the pick.
        confirm (pressedIndex);
    }
    pressedIndex = -1;
}

void ModulePicker::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& raw)
{
    if (confirmIndex >= 0 || maxScroll() <= 0.0f)
        return;
    // The same direction as the strip's own wheel, so that a sideways swipe moves both alike.
    const auto w = DisplayInput::normaliseWheel (raw);
    float delta = std::abs (w.deltaX) > std::abs (w.deltaY) ? w.deltaX : w.deltaY;
    if (w.isReversed)
        delta = -delta;
    // Added to the target, not to scroll, so quick wheel events add up while tick eases the row
    // after them. A delta of 0.25 moves it 100 px.
    targetScroll = juce::jlimit (0.0f, maxScroll(), targetScroll - 400.0f * delta);
    repaint();
}

// --- Painting ----------------------------------------------------------------------------

void ModulePicker::paint (juce::Graphics& g)
{
    // Fast at first, then slowing: a fade of 0.5 already shows 0.875.
    const float fadeE = 1.0f - std::pow (1.0f - juce::jlimit (0.0f, 1.0f, fade), 3.0f);
    const bool picked = confirmIndex >= 0;
    const float p = picked ? smoothStep (flash) : 0.0f;
    const float stripY = (float) devicePanel.getY();

    // The area above the strip darkens.
    const float k = (1.0f - juce::jlimit (0.0f, 1.0f, 1.4f * p)) * fadeE;
    if (k > 0.003f)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.52f * k), 0.0f, stripY,
                                                 juce::Colours::transparentBlack, 0.0f, stripY - 340.0f, false));
        g.fillRect (0.0f, stripY - 340.0f, (float) getWidth(), 340.0f);
    }

    for (int i = 0; i < (int) entries.size(); ++i)
    {
        // The picked card is drawn after this loop so that it flies above the others.
        if (i == confirmIndex)
            continue;
        const auto& e = entries[(size_t) i];
        const float x = e.x - scroll;
        if (x + e.w < rowLeft - 30.0f || x > rowRight + 30.0f)
            continue;
        // Cards appear one after another, each 0.06 of the fade later than the one before. The cap
        // of 5 makes the last ones start at 0.3 and finish exactly at 1, since (1 - 0.3) / 0.7 =
        // 1; a higher n would never become fully opaque.
        const int n = juce::jlimit (0, 5, i - (int) (scroll / 200.0f));
        const float appear = juce::jlimit (0.0f, 1.0f, (fade - 0.06f * (float) n) / 0.7f);
        const float eased = 1.0f - std::pow (1.0f - appear, 3.0f);
        // The cards not picked have vanished by a flash of about 0.56.
        const float dim = picked ? 1.0f - juce::jlimit (0.0f, 1.0f, 1.8f * flash) : 1.0f;
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (juce::roundToInt (rowLeft - 2.0f), 0, juce::roundToInt (visibleWidth() + 4.0f), getHeight());
        drawCard (g, e, { x, e.y + 14.0f * (1.0f - eased) + 8.0f * p, e.w, e.h }, 1.0f, dim * eased);
    }

    if (picked)
    {
        const auto& e = entries[(size_t) confirmIndex];
        const float x = e.x + (flightTarget.getX() - e.x) * p;
        const float y = e.y + (flightTarget.getY() - e.y) * p;
        // The look reaches 0 at a p of about 0.87, so the card has lost its glass before it
        // arrives.
        drawCard (g, e, { x, y, e.w, e.h }, 1.0f - juce::jlimit (0.0f, 1.0f, 1.15f * p), 1.0f);
    }

    if (maxScroll() > 0.0f && ! picked)
    {
        const auto thumb = thumbBounds();
        g.setColour (white (0.08f * fadeE));
        g.fillRoundedRectangle (rowLeft, thumb.getY(), visibleWidth(), 3.0f, 2.0f);
        g.setColour (white (fadeE * (thumbDragging ? 0.7f : 0.42f)));
        g.fillRoundedRectangle (thumb, 2.0f);
        if (scroll > 1.0f)
            drawScrollArrow (g, true, fadeE);
        if (scroll < maxScroll() - 1.0f)
            drawScrollArrow (g, false, fadeE);
    }
}

void ModulePicker::drawScrollArrow (juce::Graphics& g, bool left, float fadeE) const
{
    // dir mirrors the chevron, so its tip lies 4.8 px outside the row on either side. The wider
    // dark stroke goes first to keep the white one readable on bright cards.
    const float bx = left ? rowLeft - 2.0f : rowRight + 2.0f;
    const float cy = rowTop + (float) devicePanel.cardHeight * 0.5f;
    const float dir = left ? 1.0f : -1.0f;
    juce::Path chevron;
    chevron.startNewSubPath (bx + 4.2f * dir, cy - 7.0f);
    chevron.lineTo (bx - 2.8f * dir, cy);
    chevron.lineTo (bx + 4.2f * dir, cy + 7.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f * fadeE));
    g.strokePath (chevron, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (white (0.85f * fadeE));
    g.strokePath (chevron, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// a is the look, from 1 for the glassy popup card to 0 for the flat form it lands in, with b as
// its complement; F is the opacity of the whole card. Nearly every colour below blends by these,
// so the flight needs no second drawing routine.
void ModulePicker::drawCard (juce::Graphics& g, const Entry& entry, juce::Rectangle<float> r, float a, float F) const
{
    if (F <= 0.003f)
        return;
    const auto& spec = devicePanel.catalogue[(size_t) entry.moduleId];
    const float c = a * entry.glow, b = 1.0f - a;
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    if (c > 0.01f)
        for (int i = 1; i <= 7; ++i)
        {
            // Seven rings 1.7 px thick and 1.7 px apart join into one halo; the squared falloff
            // takes them from 0.77 of full strength down to 0.016.
            const float grow = 1.7f * (float) i;
            const float fall = 1.0f - (float) i / 8.0f;
            g.setColour (white (c * F * 0.085f * fall * fall));
            const auto halo = r.expanded (grow);
            g.drawRoundedRectangle (halo.withSize (juce::jmax (halo.getWidth(), 0.0f), juce::jmax (halo.getHeight(), 0.0f)),
                                    8.0f + grow, 1.7f);
        }

    if (b > 0.002f)
    {
        // The constant has no alpha byte and would be fully transparent; withAlpha supplies the
        // opacity.
        g.setColour (juce::Colour (0x101012u).withAlpha (F * b));
        g.fillRoundedRectangle (r, 8.0f);
        g.setColour (juce::Colour (0x1b1b1bu).withAlpha (F * 0.28f * b));
        g.fillRoundedRectangle (r, 8.0f);
    }

    if (a > 0.002f)
    {
        const float Fa = F * a;
        g.setGradientFill (juce::ColourGradient (white ((0.12f + 0.07f * c) * Fa), x, y,
                                                 white ((0.04f + 0.04f * c) * Fa), x, y + h, false));
        g.fillRoundedRectangle (r, 8.0f);

        juce::Path shape;
        shape.addRoundedRectangle (r, 8.0f);
        juce::Graphics::ScopedSaveState save (g);
        // The lines and rectangles below are square, so this clip keeps them inside the rounded
        // corners; the saved state lifts it again afterwards.
        g.reduceClipRegion (shape);
        if (! g.isClipEmpty())
        {
            g.setColour (white (0.03f * Fa));
            for (int k = 1; y + 3.0f * (float) k < y + h; ++k)
                g.fillRect (x, y + 3.0f * (float) k, w, 1.0f);
            g.setGradientFill (juce::ColourGradient (white ((0.1f + 0.06f * c) * Fa), x + w * 0.5f, y,
                                                     juce::Colours::white.withAlpha (0.0f), x + w * 0.5f, y + h * 0.5f, false));
            g.fillRect (r);
            if (c > 0.01f)
            {
                g.setColour (white (F * c * 0.05f));
                g.fillRect (r);
            }
        }
    }

    // The outline is 0.24 at rest, 0.5 at full glow and 0.07 in the flat form.
    g.setColour (white (((0.24f + 0.26f * c) * a + 0.07f * b) * F));
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 8.0f, 1.0f);

    g.setColour (juce::Colours::white.interpolatedWith (juce::Colour (grey), b).withAlpha ((0.72f + 0.28f * c) * F));
    g.setFont (makeUiFont (8.5f, 0.3f, true));
    g.drawText (spec.title, juce::Rectangle<float> (x + 10.0f, y + 4.0f, w - 56.0f, 14.0f), juce::Justification::centredLeft, true);

    g.setColour (white ((0.06f + 0.05f * a) * F));
    g.fillRect (x + 8.0f, y + 19.0f, w - 16.0f, 1.0f);

    // The dots and the cross belong to the flat form, so they show only as the card loses its
    // glass in flight.
    if (b > 0.01f)
    {
        g.setColour (white (0.2f * b * F));
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j)
                g.fillRect (x + w - 20.0f + 5.0f * (float) i, y + 5.5f + 4.0f * (float) j, 2.2f, 2.2f);
        const float cx = x + (float) spec.width - 35.0f, cy = y + 12.0f;
        g.setColour (white (0.32f * b * F));
        g.drawLine (cx - 3.2f, cy - 3.2f, cx + 3.2f, cy + 3.2f, 1.2f);
        g.drawLine (cx - 3.2f, cy + 3.2f, cx + 3.2f, cy - 3.2f, 1.2f);
    }

    // The contents are held back to 0.52 on a resting card, rise to 0.82 at full glow and reach 1
    // in the flat form.
    const float o = ((0.52f + 0.3f * c) * a + b) * F;
    {
        juce::Graphics::ScopedSaveState save (g);
        g.setOpacity (juce::jlimit (0.0f, 1.0f, o));
        // Half scale undoes the doubled snapshot, which leaves spare pixels for dense displays.
        g.drawImageTransformed (entry.snapshot, juce::AffineTransform::scale (0.5f).translated (x, y));
    }
    if (spec.description.isNotEmpty())
    {
        g.setColour (juce::Colour (grey).withAlpha (juce::jlimit (0.0f, 1.0f, o)));
        g.setFont (makeUiFont (9.5f, 0.02f, false));
        g.drawFittedText (spec.description, (int) x + 10, (int) y + spec.descriptionTop, (int) w - 20, 70,
                          juce::Justification::topLeft, 5, 0.7f);
    }
    for (size_t k = 0; k < spec.rows.size(); ++k)
    {
        // Rows are 22 px apart, so the third starts at y + 70. Labels end at x + 94 and values
        // start at x + 96.
        const float ry = y + 26.0f + 22.0f * (float) k;
        g.setColour (juce::Colour (grey).withAlpha (juce::jlimit (0.0f, 1.0f, o)));
        g.setFont (makeUiFont (8.5f, 0.2f, true));
        g.drawText (spec.rows[k].first, juce::Rectangle<float> (x + 10.0f, ry, 84.0f, 18.0f), juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (light).withAlpha (juce::jlimit (0.0f, 1.0f, o)));
        g.setFont (makeUiFont (10.5f, 0.02f, false));
        g.drawText (spec.rows[k].second, juce::Rectangle<float> (x + 96.0f, ry, w - 104.0f, 18.0f), juce::Justification::centredLeft, true);
    }
}
