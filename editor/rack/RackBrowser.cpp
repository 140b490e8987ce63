/*
 * Shows a scrolling row of module cards over the rack and hands the picked kind to the rack
 * screen, either for a bay or in place of the module there. buildModuleList() makes the cards and
 * decides which can be picked, layout() gives them unscrolled positions, and moveCards() shifts
 * these by the scroll into the bounds that hovering, clicking and painting share. The wheel and a
 * fling move only scrollTarget; tick() has to run regularly to ease the scroll after it, while a
 * drag sets both at once.
 */
#include "editor/rack/RackBrowser.h"

#include "editor/rack/RackNames.h"
#include "editor/rack/RackScreen.h"
#include "editor/rack/RackStyle.h"
#include "editor/units/RackKindRows.h"
#include "processor/EditorServices.h"
#include "processor/RackServices.h"

#include <cmath>

namespace
{
    rackkinds::BrowserGroup groupOf (const std::vector<BrowserCard>& cards, size_t i)
    {
        return rackkinds::row (cards[i].kind).browser.group;
    }

    /** A card after the first whose group differs from the card before it: a gap and its
        group's heading come before it. */
    bool startsGroup (const std::vector<BrowserCard>& cards, size_t i)
    {
        // The check for the first card comes first, so there is always a card before to compare
        // with. paint() draws the first group's heading separately.
        return i > 0 && groupOf (cards, i) != groupOf (cards, i - 1);
    }
}

int BrowserCard::units() const { return isTwoUnitKind (kind) ? 2 : 1; }

RackBrowser::RackBrowser (RackScreen& o) : owner (o)
{
    // Needed for keyPressed() to receive Escape.
    setWantsKeyboardFocus (true);
    setVisible (false);
}

// Built on the first call and shared from then on, so the returned reference stays valid.
const std::vector<int>& RackBrowser::offeredKinds()
{
    // In the order of the kinds' rows; the plain compressor, its three early variants and
    // one retired unit have no place.
    static const std::vector<int> kinds (rackkinds::offeredKinds(), rackkinds::offeredKinds() + rackkinds::offeredKindCount());
    return kinds;
}

juce::String RackBrowser::title() const
{
    // Bays count from 0 in the code and from 1 on screen: bay 2 reads "BAY 3".
    return juce::String (replace ? "REPLACE THE MODULE IN BAY " : "ADD A MODULE TO BAY ") + juce::String (bay + 1);
}

juce::Rectangle<float> RackBrowser::doneBounds() const
{
    // Ends 20 pixels inside the panel's right edge. Painting, hovering and clicking all use this
    // rectangle, so they agree.
    return { panel.getRight() - 94.0f, panel.getY() + 12.0f, 74.0f, 19.0f };
}

void RackBrowser::buildModuleList()
{
    cards.clear();
    auto& bays = owner.getProcessorBays();
    const int shown = owner.shownBays();
    const int ownerBay = replace ? bays.findBayOwner (bay) : -1;
    // A module that vanished while the browser was opening (automation, undo) leaves
    // nothing to replace: the browser then adds at the bay.
    const bool replacing = replace && ownerBay >= 0;
    const int current = replacing ? getBayKind (owner.getProcessor(), ownerBay) : 0;

    for (int k : offeredKinds())
    {
        BrowserCard card;
        card.kind = k;
        const int units = card.units();
        bool room = true;
        if (replacing)
        {
            const int next = ownerBay + 1;
            // The next bay is no obstacle when it is empty or when the module being replaced
            // already covers it.
            const bool nextBlocked = next >= 8 || (bays.findBayOwner (next) >= 0 && bays.findBayOwner (next) != ownerBay);
            // With fewer than eight bays shown a blocked neighbour is no hindrance, because pick()
            // can ask for a bay to be inserted. For a module in bay 7 the next would be 8, so with
            // all eight shown a two-unit kind has no room.
            room = ! (units == 2 && nextBlocked && shown >= 8);
            card.available = k != current && room;
            card.state = k == current ? "IN THIS BAY NOW" : card.available ? "" : "NO ROOM IN THE RACK";
        }
        else
        {
            // Room is judged where the next module would go: opened at bay 2 with one unit placed,
            // that is bay 3.
            card.available = owner.hasRoomFor (bay + placed, units);
            card.state = card.available ? "" : "NO ROOM IN THE RACK";
        }
        card.picture = owner.moduleThumbnail (k);
        cards.push_back (std::move (card));
    }
    // Before the first layout the panel has no size; resized() then places the cards.
    if (panel.getWidth() > 0.0f && panel.getHeight() > 0.0f)
        layout();
}

void RackBrowser::resized() { layout(); }

void RackBrowser::layout()
{
    const auto F = owner.rackArea();
    const float W = (float) getWidth();
    // Up to 1000 pixels wide with 30 free on either side, but never narrower than the rack area
    // less 48. In a window 1300 wide, a rack area 800 wide at x 200 gives a panel of 1000 at x
    // 100, centred on the rack and wider than it.
    const float pw = juce::jmax (juce::jmin (1000.0f, W - 60.0f), juce::jmax (F.getWidth() - 48.0f, 0.0f));
    float px = (juce::jmax (F.getWidth() - 48.0f, 0.0f) - pw) / 2.0f + F.getX() + 24.0f;
    // The right-hand limit is applied last, so it wins where both margins cannot be kept.
    px = juce::jmin (juce::jmax (px, 30.0f), W - 30.0f - pw);
    panel = { px, F.getY() + 10.0f, pw, juce::jmax (F.getHeight() - 20.0f, 0.0f) };
    if (cards.empty())
        return;

    const float top = panel.getY() + 52.0f;
    // Starts 16 pixels above the cards to take in the headings and ends 4 below them, where the
    // scroll bar is drawn.
    list = { panel.getX() + 12.0f, top - 16.0f, panel.getWidth() - 24.0f, panel.getBottom() - 22.0f - top + 20.0f };
    // The picture part of a card's height; the other 36 pixels hold the two lines of text and the
    // spacing.
    const float a = panel.getBottom() - 22.0f - top - 36.0f;
    float x = 0.0f;
    for (size_t i = 0; i < cards.size(); ++i)
    {
        auto& c = cards[i];
        if (startsGroup (cards, i))
            x += 26.0f;
        // A unit is 80 wide for every 300 of height. With a at 300, a one-unit card would be 100
        // wide and is raised to 120, and a two-unit card is 180.
        const float w = juce::jmax (a * 80.0f / 300.0f * (float) c.units() + 20.0f, 120.0f);
        // Positions count from 0 for now, because centring the row needs its full width first.
        c.base = { x, top, w, a + 36.0f };
        x += w + 8.0f;
    }
    const float rowWidth = x - 8.0f;
    maxScroll = juce::jmax (rowWidth - list.getWidth(), 0.0f);
    // A row that overflows starts at the list's left edge; one that fits is centred in the panel.
    const float start = maxScroll > 0.0f ? list.getX() : panel.getX() + panel.getWidth() / 2.0f - rowWidth / 2.0f;
    for (auto& c : cards)
        c.base.setX (c.base.getX() + start);
    // A larger window shortens the scroll range, so both values are brought back into it before
    // the cards move.
    scrollTarget = juce::jlimit (0.0f, maxScroll, scrollTarget);
    scroll = juce::jlimit (0.0f, maxScroll, scroll);
    moveCards();
}

void RackBrowser::moveCards()
{
    // Whole pixels only, and always from base, so rounding never adds up over many moves.
    const float dx = (float) juce::roundToInt (scroll);
    for (auto& c : cards)
        c.bounds = c.base.translated (-dx, 0.0f);
}

void RackBrowser::updateHover()
{
    int found = -1;
    // A card is cut off at the list's edge, so the part outside must not react to the mouse.
    if (list.contains (mousePos))
        for (int i = 0; i < (int) cards.size(); ++i)
            if (cards[(size_t) i].bounds.contains (mousePos))
                found = i;
    if (found != hoveredCard)
    {
        hoveredCard = found;
        repaint();
    }
}

void RackBrowser::tick (float dt)
{
    scrollTarget = juce::jlimit (0.0f, maxScroll, scrollTarget);
    if (scroll == scrollTarget && scrollVelocity == 0.0f)
        return;
    // Limited to 1 to 50 ms, so a long pause between frames does not turn into one big jump.
    const float t = juce::jlimit (0.001f, 0.05f, dt);
    // A critically damped spring: it approaches the target without swinging, and scrollVelocity
    // carries the motion over when the target changes midway.
    const float w = 1.0f / 0.07f, k = w * t;
    // Approximates exp(-k). For a 16 ms frame k is about 0.229 and e about 0.796.
    const float e = 1.0f / (1.0f + k + 0.48f * k * k + 0.235f * k * k * k);
    const float change = scroll - scrollTarget;
    const float temp = (scrollVelocity + w * change) * t;
    scrollVelocity = (scrollVelocity - w * temp) * e;
    const float next = scrollTarget + (change + temp) * e;
    const int before = juce::roundToInt (scroll);
    // The spring only ever gets closer, so it is snapped at the end; the exact comparison at the
    // top can then stop the work.
    if (std::abs (next - scrollTarget) < 0.05f && std::abs (scrollVelocity) < 2.0f)
    {
        scrollVelocity = 0.0f;
        scroll = scrollTarget;
    }
    else
        scroll = next;
    // Movement within the same rounded pixel changes nothing on screen and needs no repaint.
    if (juce::roundToInt (scroll) != before)
    {
        moveCards();
        // The cards move under a resting mouse, so the hovered one can change without a mouse
        // event.
        updateHover();
        repaint();
    }
}

// --- Mouse and keys ---------------------------------------------------------------------------

void RackBrowser::mouseMove (const juce::MouseEvent& e)
{
    mousePos = e.position;
    updateHover();
    if (! replace && placed > 0)
    {
        const bool over = doneBounds().contains (e.position);
        if (over != doneHovered)
        {
            doneHovered = over;
            repaint();
        }
    }
    // A card that cannot be picked still counts as hovered, but keeps the normal cursor.
    const bool hand = (hoveredCard >= 0 && cards[(size_t) hoveredCard].available) || doneHovered;
    setMouseCursor (hand ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void RackBrowser::mouseExit (const juce::MouseEvent&)
{
    if (hoveredCard != -1)
    {
        hoveredCard = -1;
        repaint();
    }
}

void RackBrowser::mouseDown (const juce::MouseEvent& e)
{
    dragged = false;
    pressX = e.position.x;
    // A drag is measured from the press, not from event to event, so the row follows the pointer
    // exactly.
    scrollAtPress = scrollTarget;
    flingVelocity = 0.0f;
    lastDragMs = now();
}

void RackBrowser::mouseDrag (const juce::MouseEvent& e)
{
    if (maxScroll <= 0.0f)
        return;
    if (! dragged)
    {
        // Up to 4 pixels sideways still count as a click, so a slightly unsteady press can pick a
        // card.
        if (std::abs (e.position.x - pressX) <= 4.0f)
            return;
        dragged = true;
    }
    const float previous = scrollTarget;
    // Pulling 50 pixels to the left raises the scroll by 50.
    scrollTarget = juce::jlimit (0.0f, maxScroll, scrollAtPress - (e.position.x - pressX));
    // Set directly, with no velocity left, so tick() has nothing to ease while dragging.
    scroll = scrollTarget;
    scrollVelocity = 0.0f;
    moveCards();
    repaint();
    const double t = now();
    // Pixels per second, mixed as 40% new and 60% old to even out single events: 10 pixels in 10
    // ms is 1000 and adds 400. Counting at least 1 ms avoids a division by zero.
    flingVelocity = (scrollTarget - previous) * 0.4f / (float) (juce::jmax (t - lastDragMs, 1.0) / 1000.0) + flingVelocity * 0.6f;
    lastDragMs = t;
    mousePos = e.position;
    updateHover();
}

void RackBrowser::mouseUp (const juce::MouseEvent& e)
{
    if (dragged)
    {
        dragged = false;
        // Flings only if the pointer was still moving in the last 80 ms. The speed is capped at
        // 1500, so a fling adds at most 375 pixels, which tick() then eases through.
        if (now() - lastDragMs < 80.0)
            scrollTarget = juce::jlimit (0.0f, maxScroll, scrollTarget + juce::jlimit (-1500.0f, 1500.0f, flingVelocity) * 0.25f);
        // The end of a scroll must not also pick the card under the pointer.
        return;
    }
    // Catches drags that did not scroll, such as vertical ones or those over a row that fits, as
    // dragged is not set for them.
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    if (! replace && placed > 0 && doneBounds().contains (e.position))
    {
        owner.closeBrowser();
        return;
    }
    if (list.contains (e.position))
        for (int i = (int) cards.size() - 1; i >= 0; --i)
            if (cards[(size_t) i].bounds.contains (e.position))
            {
                // A card without room still takes the click, and the browser stays open.
                if (cards[(size_t) i].available)
                    pick (cards[(size_t) i]);
                return;
            }
    // Inside the panel but beside the cards a click does nothing; outside it closes the browser.
    if (! panel.contains (e.position))
        owner.closeBrowser();
}

void RackBrowser::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (maxScroll <= 0.0f)
        return;
    // The stronger axis counts, so an ordinary vertical wheel moves the row sideways.
    float d = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    if (wheel.isReversed)
        d = -d;
    scrollTarget = juce::jlimit (0.0f, maxScroll, scrollTarget - d * (wheel.isSmooth ? 260.0f : 380.0f));
}

bool RackBrowser::keyPressed (const juce::KeyPress& key)
{
    const auto m = key.getModifiers();
    // Escape with Shift, Ctrl or Alt is not taken, and like other keys is passed on by returning
    // false.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! m.isShiftDown() && ! m.isCtrlDown() && ! m.isAltDown())
    {
        owner.closeBrowser();
        return true;
    }
    return false;
}

void RackBrowser::pick (const BrowserCard& card)
{
    // Copied first, because card refers into the list and must not be needed once the browser has
    // been closed.
    const int k = card.kind;
    const int units = card.units();
    auto& bays = owner.getProcessorBays();
    // Looked up again, since the module may have gone after the cards were made.
    const int ownerBay = replace ? bays.findBayOwner (bay) : -1;

    if (replace && ownerBay >= 0)
    {
        // Only growing from one unit to two needs the neighbouring bay.
        if (units == 2 && bays.bayUnitCount (ownerBay) == 1)
        {
            const int next = ownerBay + 1;
            // When the neighbour is taken or not shown, a bay has to be inserted there. If that
            // fails, the old module stays and the browser remains open.
            if (next >= owner.shownBays() || next >= 8 || bays.findBayOwner (next) >= 0)
                if (! owner.insertBayAt (next))
                    return;
        }
        owner.closeBrowser();
        owner.placeModule (ownerBay, k, true);
        return;
    }

    // Add mode (also a replace whose module has gone).
    const int start = bay + placed;
    if (owner.insertModuleAt (start, k))
    {
        // Counts units, not modules, so the next start lies behind what was added: bay 2 plus a
        // two-unit module gives 4. A failed insertion counts nothing and leaves the browser open.
        placed += units;
        owner.closeBrowser();
    }
}

// --- Painting ---------------------------------------------------------------------------------

void RackBrowser::paint (juce::Graphics& g)
{
    // Turns a fraction into an 8-bit alpha: 0.55 becomes 140.
    auto a = [] (float f) { return (juce::uint8) juce::roundToInt (f * 255.0f); };
    auto text = [&g] (const juce::String& s, juce::Rectangle<float> r, juce::Font f, juce::Colour c, juce::Justification j) {
        g.setColour (c);
        g.setFont (f);
        g.drawText (s, r, j, false);
    };

    g.fillAll (juce::Colours::black.withAlpha (a (0.55f)));
    g.setColour (juce::Colours::black.withAlpha (a (0.6f)));
    g.fillRoundedRectangle (panel.translated (0.0f, 4.0f), 8.0f);
    g.setGradientFill (juce::ColourGradient (owner.tintPanel (juce::Colour (0xf41a1a1au), 0.7f), 0.0f, panel.getY(),
                                             owner.tintPanel (juce::Colour (0xf40c0c0cu), 0.7f), 0.0f, panel.getBottom(), false));
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (juce::Colours::white.withAlpha (a (0.14f)));
    g.drawRoundedRectangle (panel.getX() + 0.5f, panel.getY() + 0.5f, juce::jmax (panel.getWidth() - 1.0f, 0.0f),
                            juce::jmax (panel.getHeight() - 1.0f, 0.0f), 8.0f, 1.0f);
    text (title(), { panel.getX() + 20.0f, panel.getY() + 13.0f, panel.getWidth() - 40.0f, 17.0f }, rackFont (13.0f, 0.3f),
          juce::Colour (0xffeeeeeeu), juce::Justification::centredLeft);

    if (! replace && placed > 0)
    {
        const auto b = doneBounds();
        g.setColour (juce::Colours::white.withAlpha (a (doneHovered ? 0.2f : 0.08f)));
        g.fillRoundedRectangle (b, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (a (doneHovered ? 0.8f : 0.35f)));
        g.drawRoundedRectangle ({ b.getX() + 0.5f, b.getY() + 0.5f, 73.0f, 18.0f }, 3.0f, 1.0f);
        text ("DONE", b, rackFont (8.0f, 0.3f), juce::Colour (0xffeeeeeeu), juce::Justification::centred);
    }

    // Cuts off cards that are partly scrolled out. It applies to everything drawn from here on, so
    // the title and the Done button have to come before it.
    g.reduceClipRegion (list.getSmallestIntegerContainer());
    if (cards.empty())
        return;
    const auto& first = cards.front().bounds;
    text (rackkinds::browserHeading (groupOf (cards, 0)), { first.getX(), first.getY() - 13.0f, 200.0f, 9.0f },
          rackFont (7.5f, 0.34f), juce::Colour (0xff9a9a9au), juce::Justification::centredLeft);
    for (size_t i = 0; i < cards.size(); ++i)
        if (startsGroup (cards, i))
        {
            const auto& c = cards[i];
            text (rackkinds::browserHeading (groupOf (cards, i)), { c.bounds.getX(), c.bounds.getY() - 13.0f, 100.0f, 9.0f },
                  rackFont (7.5f, 0.34f), juce::Colour (0xff9a9a9au), juce::Justification::centredLeft);
        }

    for (int i = 0; i < (int) cards.size(); ++i)
    {
        const auto& c = cards[(size_t) i];
        const auto& r = c.bounds;
        if (! r.intersects (list))
            continue;
        const bool hot = i == hoveredCard && c.available;
        g.setColour (owner.tintPanel (juce::Colour (hot ? 0xff262626u : 0xff171717u), 0.7f).withAlpha (1.0f));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (juce::Colours::white.withAlpha (a (hot ? 0.38f : 0.08f)));
        g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.0f);
        // Taking off the 36 gives layout()'s picture height again: a card 336 high has a picture
        // 80 wide per unit, even where the card was widened to its minimum.
        const float P = (r.getHeight() - 36.0f) * 80.0f / 300.0f * (float) c.units();
        juce::Rectangle<float> box (r.getCentreX() - P / 2.0f, r.getY() + 8.0f - (hot ? 2.0f : 0.0f), P, r.getHeight() - 44.0f);
        g.setColour (juce::Colours::black.withAlpha (a (0.5f)));
        g.fillRoundedRectangle (box.translated (2.0f, 4.0f), 2.0f);
        if (c.picture.isValid())
        {
            g.setOpacity (c.available ? 1.0f : 0.32f);
            g.drawImage (c.picture, box, juce::RectanglePlacement::stretchToFit);
            g.setOpacity (1.0f);
        }
        text (moduleModelCode ((unsigned) c.kind), { r.getX(), r.getBottom() - 34.0f, r.getWidth(), 17.0f }, rackFont (14.0f, 0.08f),
              juce::Colour (c.available ? 0xfff2f2f2u : 0xff666666u), juce::Justification::centred);
        // A card that cannot be picked shows the reason in place of its category.
        text (c.available ? juce::String (moduleCategoryName ((unsigned) c.kind)) : c.state,
              { r.getX() + 4.0f, r.getBottom() - 16.0f, r.getWidth() - 8.0f, 11.0f }, rackFont (8.0f, 0.14f),
              juce::Colour (c.available ? 0xffbdbdbdu : 0xff7a7a7au), juce::Justification::centred);
    }

    if (maxScroll > 0.0f)
    {
        // A fade appears only on a side where more cards are hidden, so both are gone when
        // everything has been reached.
        if (scroll > 0.5f)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff111111u), list.getX(), 0.0f, juce::Colour (0x00111111u), list.getX() + 36.0f, 0.0f, false));
            g.fillRect (list.getX(), list.getY(), 36.0f, list.getHeight());
        }
        if (scroll < maxScroll - 0.5f)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff111111u), list.getRight(), 0.0f, juce::Colour (0x00111111u), list.getRight() - 36.0f, 0.0f, false));
            g.fillRect (list.getRight() - 36.0f, list.getY(), 36.0f, list.getHeight());
        }
        g.setColour (juce::Colours::white.withAlpha (a (0.06f)));
        g.fillRoundedRectangle ({ list.getX() + 20.0f, list.getBottom() - 3.0f, list.getWidth() - 40.0f, 2.0f }, 1.0f);
        // The thumb is to its track as the list is to the whole row: a list 800 wide with 800 more
        // to scroll has a track of 760 and a thumb of 380. At least 24 keeps it visible on a long
        // row.
        const float L = juce::jmax (list.getWidth() / (list.getWidth() + maxScroll) * (list.getWidth() - 40.0f), 24.0f);
        // The thumb travels the track less its own length; in that example a scroll of 400 puts it
        // 190 along.
        const float x = list.getX() + 20.0f + (list.getWidth() - 40.0f - L) * juce::jlimit (0.0f, 1.0f, scroll / maxScroll);
        g.setColour (juce::Colours::white.withAlpha (a (0.35f)));
        g.fillRoundedRectangle ({ x, list.getBottom() - 3.0f, L, 2.0f }, 1.0f);
    }
}
