// The module strip's order, geometry, hit tests, input and animation. Its painting is in
// DevicePanelPaint.cpp, DevicePanelBackdrop.cpp and DevicePanelRest.cpp.

#include "editor/modules/DevicePanel.h"

#include "editor/eq_display/DisplayInput.h"
#include "editor/look/EditorSeams.h"
#include "editor/modules/KeptLayer.h"
#include "editor/modules/StripLayoutText.h"

#include <algorithm>
#include <cmath>

namespace
{
    // One approach step of a value towards its goal; true when it moved.
    bool approach (float& v, float target, float frameSeconds, float tau, float snap)
    {
        // Reporting no movement at the goal lets the caller stop repainting.
        if (v == target)
            return false;
        // The step depends on elapsed time, not on the number of frames: after tau seconds 63 % of
        // the distance is covered.
        v += (target - v) * (1.0f - std::exp (-frameSeconds / tau));
        // The exponential alone would creep towards the goal for a long time; the snap ends it.
        // The frame that snaps still returns true, so the final value is painted.
        if (std::abs (v - target) < snap)
            v = target;
        return true;
    }
}

void DevicePanel::RightClicks::mouseDown (const juce::MouseEvent& e)
{
    // This listens to the row and its nested controls, so the event's position belongs to the
    // control and is converted to the panel's coordinates. Events from the row itself are left
    // out: the row takes no clicks of its own, and a press between controls reaches the panel's
    // own mouseDown.
    if (panel != nullptr && e.mods.isRightButtonDown() && e.originalComponent != &panel->row)
        panel->rightClickAt (e.getEventRelativeTo (panel).position);
}

DevicePanel::DevicePanel()
{
    rightClicks.panel = this;
    // The backdrop fills every pixel: a step of its drift never repaints the editor behind.
    setOpaque (true);
}

DevicePanel::~DevicePanel()
{
    // The row must not keep a pointer to the listener while the members are being destroyed.
    row.removeMouseListener (&rightClicks);
}

// --- Queries -----------------------------------------------------------------------------

int DevicePanel::indexOf (int moduleId) const
{
    const auto it = std::find (placed.begin(), placed.end(), moduleId);
    return it == placed.end() ? -1 : (int) (it - placed.begin());
}

bool DevicePanel::containsModule (int moduleId) const
{
    return inCatalogue (moduleId) && indexOf (moduleId) >= 0;
}

bool DevicePanel::canAddModule (int moduleId) const
{
    if (! inCatalogue (moduleId))
        return false;
    const auto& spec = catalogue[(size_t) moduleId];
    // A card already placed can be added again only if it is repeatable; addModule then asks
    // duplicateModule for another id.
    return spec.offered && (indexOf (moduleId) < 0 || spec.repeatable);
}

bool DevicePanel::canAddAny() const
{
    for (int id = 0; id < (int) catalogue.size(); ++id)
        if (canAddModule (id))
            return true;
    return false;
}

// The resting left edge of the nth placed card, in strip coordinates before scrolling. Widths of
// 200 and 150 give 10, 220 and 380. An n past the end gives the place after the last card, where
// the add slot stands.
float DevicePanel::slotX (int n) const
{
    float x = 10.0f;
    for (int i = 0; i < juce::jmin (n, (int) placed.size()); ++i)
        x += (float) catalogue[(size_t) placed[(size_t) i]].width + 10.0f;
    return x;
}

float DevicePanel::contentWidth() const
{
    // The add slot counts as a square of the card height, and only while there is something to
    // add, so the scroll range shrinks when the last module is placed.
    return slotX ((int) placed.size()) + (canAddAny() ? (float) cardHeight + 10.0f : 0.0f);
}

float DevicePanel::maxScroll() const
{
    return juce::jmax (contentWidth() - (float) visibleWidth, 0.0f);
}

juce::String DevicePanel::layoutString() const
{
    return striplayout::write (placed, (int) catalogue.size());
}

juce::Rectangle<float> DevicePanel::landingBounds (int moduleId) const
{
    const float w = inCatalogue (moduleId) ? (float) catalogue[(size_t) moduleId].width : 0.0f;
    // The result is in panel coordinates and may lie beyond the visible width, since adding a card
    // scrolls afterwards.
    return { slotX ((int) placed.size()) - drawnScroll, (float) cardTop, w, (float) cardHeight };
}

juce::Rectangle<float> DevicePanel::scrollThumbBounds() const
{
    const float track = (float) visibleWidth - 20.0f;
    // The thumb's share of the track is the visible share of the content, but at least 30 px. With
    // 620 px visible of 1240, the track is 600 and the thumb 300; a scroll of 310 out of 620 puts
    // it at 10 + 300 * 0.5 = 160.
    const float thumb = juce::jmax (track * juce::jmin ((float) visibleWidth / juce::jmax (contentWidth(), 1.0f), 1.0f), 30.0f);
    const float m = maxScroll();
    const float x = m > 0.0f ? 10.0f + (track - thumb) * juce::jlimit (0.0f, 1.0f, smoothScroll / m) : 10.0f;
    return { x, (float) (cardTop + cardHeight + 3), thumb, 4.0f };
}

bool DevicePanel::animates() const
{
    return true;   // the backdrop drifts, a step 15 times a second
}

std::int64_t DevicePanel::driftStepAt (double nowMs)
{
    // Milliseconds times 0.015 is 15 steps a second, truncated to whole steps.
    return (std::int64_t) (nowMs * 0.015);
}

void DevicePanel::setRestingDrift (bool resting, double nowMs)
{
    // A repeated call with the same state changes nothing, so the anchor and the squares already
    // drawn survive it.
    if (resting == restingDrift())
        return;
    // A negative anchor means awake, which is why the resting one is kept at 0 or above.
    restAnchor = resting ? juce::jmax ((std::int64_t) 0, driftStepAt (nowMs)) : -1;
    // The screen shows the step last rendered; the rest goes on from there.
    restDrawStep = resting ? (backgroundStep >= 0 ? backgroundStep : restAnchor) : -1;
    restLookedStep = restDrawStep;
    restCards = {};
    // At rest nothing on the row changes until something wakes the editor: its controls
    // are kept in a layer of their own, so a square of the drift drawn again lays that
    // layer rather than painting every control over it again. Awake they paint as usual.
    row.setCachedComponentImage (resting ? new KeptLayer (row) : nullptr);
    // Every square shows the step last rendered, when the glow layer is still that render.
    restTileSteps.clear();
    restPending.clear();
    // Work prepared for an earlier rest belongs to other steps, so it is dropped on both entering
    // and leaving.
    dueGlow = {};
    spareGlow = {};
    dueGlowCopied = false;
    dueGlowRendered.clear();
    // The glow layer is a quarter of the panel's size, rounded up: 1001 px needs 251. A layer of
    // another size is from before a resize and cannot be reused.
    const int sw = juce::jmax (1, (getWidth() + 3) / 4), sh = juce::jmax (1, (getHeight() + 3) / 4);
    if (resting && glowLayer.isValid() && backgroundStep >= 0 && glowLayer.getWidth() == sw && glowLayer.getHeight() == sh)
        layRestSquares (backgroundStep);
}

std::int64_t DevicePanel::shownStepAt (double nowMs) const
{
    const auto step = driftStepAt (nowMs);
    if (restAnchor < 0)
        return step;
    if (step <= restAnchor)
        return restAnchor;
    // At rest the step advances in strides counted from the anchor: with a stride of 5 and an
    // anchor of 100, step 112 shows as 110. Times before the anchor show the anchor itself.
    return step - (step - restAnchor) % restStride;
}

// --- Hit tests ---------------------------------------------------------------------------

int DevicePanel::closeButtonAt (juce::Point<float> p) const
{
    // Does not check the visible width, so callers reject points beyond it themselves.
    for (int id : placed)
    {
        const auto& spec = catalogue[(size_t) id];
        if (! spec.removable)
            continue;
        // The button is a 20 px square that starts 45 px left of the card's right edge. It follows
        // the card's animated position, so it can be hit during a glide.
        const float bx = (float) (spec.width + juce::roundToInt (spec.x - drawnScroll) - 45);
        if (p.x >= bx && p.x < bx + 20.0f && p.y >= (float) (cardTop + 2) && p.y < (float) (cardTop + 22))
            return id;
    }
    return -1;
}

int DevicePanel::headerAt (juce::Point<float> p) const
{
    // The close button is cut out of the header, so pressing it cannot begin a drag.
    if (p.x >= (float) visibleWidth || p.y < (float) cardTop || p.y >= (float) (cardTop + 24) || closeButtonAt (p) >= 0)
        return -1;
    for (int id : placed)
    {
        const auto& spec = catalogue[(size_t) id];
        const float left = spec.x - drawnScroll;
        if (left < (float) visibleWidth && p.x >= left && p.x < left + (float) spec.width)
            return id;
    }
    return -1;
}

bool DevicePanel::onAddSlot (juce::Point<float> p) const
{
    if (! canAddAny())
        return false;
    // Uses the slot's gliding position rather than its goal, so the hit area moves with what is
    // drawn.
    const float px = (float) juce::roundToInt (addSlotX - drawnScroll);
    return p.x >= px && p.x < px + (float) cardHeight && p.y >= (float) cardTop && p.y < (float) (cardTop + cardHeight)
        && p.x < (float) visibleWidth;
}

bool DevicePanel::inScrollBarZone (juce::Point<float> p) const
{
    // A bar that has faded to 0.3 or less takes no presses. The zone is 12 px high around a 4 px
    // thumb, which makes it easier to grab.
    return maxScroll() > 0.0f && barAlpha > 0.3f && p.x >= 10.0f
        && p.x < (float) juce::jmax (visibleWidth - 20, 0) + 10.0f
        && p.y >= (float) (cardTop + cardHeight - 1) && p.y < (float) (cardTop + cardHeight + 11);
}

// --- Operations --------------------------------------------------------------------------

void DevicePanel::scrollTo (float x, bool animated)
{
    // The target is held within the content. An animated call sets the goal and leaves the motion
    // to tick; a direct one must bring the drawn scroll, speed and controls along itself, because
    // tick would find nothing left to move.
    targetScroll = x < 0.0f ? 0.0f : juce::jmin (x, maxScroll());
    if (! animated)
    {
        smoothScroll = targetScroll;
        drawnScroll = (float) juce::roundToInt (targetScroll);
        scrollVelocity = 0.0f;
        positionCards();
    }
    repaint();
}

// Brings the controls in line with the cards' current positions and the whole-pixel scroll. It
// must run after any change to either, or to the order; otherwise the controls stay behind the
// painted cards.
void DevicePanel::positionCards()
{
    const int scroll = juce::roundToInt (drawnScroll);
    for (const auto& spec : catalogue)
    {
        // The id is the entry's index, found from its address, so the loop has to go by reference.
        // Cards wholly outside the visible width count as not shown.
        const bool shown = indexOf ((int) (&spec - catalogue.data())) >= 0
                        && (spec.x - drawnScroll) < (float) visibleWidth && (spec.x - drawnScroll) + (float) spec.width > 0.0f;
        for (const auto& c : spec.controls)
        {
            if (c.component == nullptr)
                continue;
            // Controls join the row the first time they are met, hidden, and become visible below
            // once they have bounds.
            if (c.component->getParentComponent() != &row)
                row.addChildComponent (c.component);
            // A fully lifted card rises 3 px; its controls rise with it.
            if (shown)
                c.component->setBounds (juce::roundToInt (spec.x) - scroll + c.x,
                                        cardTop - juce::roundToInt (spec.lift * 3.0f) + c.y, c.width, c.height);
            c.component->setVisible (shown);
        }
    }
}

// Puts cards and add slot straight on their slots, without the glide tick would give them.
void DevicePanel::placeCardsAtSlots()
{
    for (size_t i = 0; i < placed.size(); ++i)
        catalogue[(size_t) placed[i]].x = slotX ((int) i);
    addSlotX = slotX ((int) placed.size());
    positionCards();
    repaint();
}

void DevicePanel::addModule (int moduleId)
{
    if (! canAddModule (moduleId))
        return;

    if (indexOf (moduleId) >= 0)
    {
        if (! duplicateModule)
            return;
        // The hook may append to the catalogue, so no reference into it is held across the call,
        // and the new id is checked against the catalogue afterwards. An id that is unknown or
        // already placed ends the addition.
        moduleId = duplicateModule (moduleId);
        if (! inCatalogue (moduleId) || indexOf (moduleId) >= 0)
            return;
    }

    placed.push_back (moduleId);
    // The new card starts on its slot; its stored x may be left from an earlier placement, and it
    // would glide in from there.
    catalogue[(size_t) moduleId].x = slotX ((int) placed.size() - 1);

    // Scrolls only when the end of the content, the add slot included, lies past the visible part.
    if (contentWidth() - targetScroll > (float) visibleWidth)
        scrollTo (contentWidth() - (float) visibleWidth, true);

    positionCards();
    repaint();
    if (onLayoutChanged)
        onLayoutChanged();
}

// Changes the order alone: positions stay as they were until placeCardsAtSlots or tick moves the
// cards, and onLayoutChanged is not called. The flags are listed in catalogue order, so an entry's
// index is its module id.
void DevicePanel::restoreLayout (const juce::String& text)
{
    std::vector<striplayout::EntryFlags> entryFlags;
    for (const auto& spec : catalogue)
        entryFlags.push_back ({ spec.removable });
    placed = striplayout::read (text, entryFlags, defaultOrder);
}

void DevicePanel::removeCard (int moduleId)
{
    placed.erase (std::remove (placed.begin(), placed.end(), moduleId), placed.end());
    if (hoveredHeader == moduleId)
        hoveredHeader = -1;
    hoveredClose = -1;
    // The same target is passed again to hold it within the shorter content.
    scrollTo (targetScroll, true);
    // The card is no longer in the order, so this hides its controls.
    positionCards();
    repaint();
    // The order is already updated when the callbacks run, so they see the strip without the card.
    if (onModuleRemoved)
        onModuleRemoved (moduleId);
    if (onLayoutChanged)
        onLayoutChanged();
}

void DevicePanel::rightClickAt (juce::Point<float> p)
{
    if (p.x >= (float) visibleWidth || p.y < (float) cardTop || p.y > (float) (cardTop + cardHeight))
        return;
    for (int id : placed)
    {
        const auto& spec = catalogue[(size_t) id];
        const float x0 = (float) juce::roundToInt (spec.x - drawnScroll);
        if (p.x >= x0 && p.x < x0 + (float) spec.width)
        {
            if (onCardRightClick)
                onCardRightClick (id);
            return;
        }
    }
}

void DevicePanel::setAddSlotHovered (bool hovered)
{
    if (addSlotHovered != hovered)
    {
        addSlotHovered = hovered;
        repaint();
    }
}

void DevicePanel::attachRow()
{
    if (row.getParentComponent() == this)
        return;
    addAndMakeVisible (row);
    // The row lets presses through where it has no control, so headers, gaps and the add slot work
    // on the panel beneath it.
    row.setInterceptsMouseClicks (false, true);
    row.paintOver = [this] (juce::Graphics& g) {
        paintOffShades (g);
        paintEdgeShades (g);
    };
    row.addMouseListener (&rightClicks, true);
}

void DevicePanel::resized()
{
    // The row ends at the visible width, which cuts off the controls of a card that is partly
    // scrolled out.
    row.setBounds (0, 0, juce::jmax (visibleWidth, 0), getHeight());
}

// --- Mouse -------------------------------------------------------------------------------

void DevicePanel::updateHover (juce::Point<float> p)
{
    const int header = headerAt (p);
    const int close = p.x < (float) visibleWidth ? closeButtonAt (p) : -1;
    const bool slot = onAddSlot (p);
    const bool bar = inScrollBarZone (p);
    // Repaints only when a hovered part changes, not on every mouse move.
    if (header != hoveredHeader || close != hoveredClose || slot != addSlotHovered || bar != barHovered)
    {
        hoveredHeader = header;
        hoveredClose = close;
        addSlotHovered = slot;
        barHovered = bar;
        repaint();
    }
    setMouseCursor (close >= 0 || slot || bar ? juce::MouseCursor::PointingHandCursor
                    : header >= 0             ? juce::MouseCursor::DraggingHandCursor
                                              : juce::MouseCursor::NormalCursor);
}

void DevicePanel::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.position);
}

void DevicePanel::mouseExit (const juce::MouseEvent&)
{
    // During a card drag the pointer may leave the panel; the hover stays with the dragged card.
    if (draggedId >= 0)
        return;
    if (hoveredHeader >= 0 || hoveredClose >= 0 || addSlotHovered || barHovered)
    {
        hoveredHeader = hoveredClose = -1;
        addSlotHovered = barHovered = false;
        repaint();
    }
}

void DevicePanel::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (e.mods.isRightButtonDown())
    {
        rightClickAt (p);
        return;
    }

    // Tested before the cards because the bar's zone overlaps their lowest pixel row.
    if (inScrollBarZone (p))
    {
        barDragging = true;
        const auto thumb = scrollThumbBounds();
        // A press on the thumb keeps its grab point. A press beside it takes the thumb by its
        // middle, and the drag call below moves it there at once.
        barGrabOffset = p.x >= thumb.getX() && p.x < thumb.getRight() ? p.x - thumb.getX() : thumb.getWidth() * 0.5f;
        mouseDrag (e);
        return;
    }

    if (p.x >= (float) visibleWidth)
        return;

    if (onAddSlot (p))
    {
        if (onAddClicked)
            onAddClicked ({ juce::roundToInt (addSlotX - drawnScroll), cardTop, cardHeight, cardHeight });
        return;
    }

    const int close = closeButtonAt (p);
    if (close >= 0 && catalogue[(size_t) close].removable)
    {
        removeCard (close);
        return;
    }

    const int header = headerAt (p);
    if (header >= 0)
    {
        draggedId = hoveredHeader = header;
        // The distance from the card's left edge to the pointer, kept so the card does not jump
        // when the drag begins.
        dragGrabOffset = p.x - (catalogue[(size_t) header].x - drawnScroll);
        // Kept to tell at release whether the order changed, for both the click and the saving.
        layoutAtDragStart = layoutString();
        for (const auto& c : catalogue[(size_t) header].controls)
            if (c.component != nullptr)
                c.component->toFront (false);
        repaint();
        return;
    }

    // What is left is neither header, button nor slot; it pans the strip, if there is anything to
    // scroll.
    if (maxScroll() > 0.0f)
    {
        panning = true;
        panStartScroll = smoothScroll;
        scrollVelocity = 0.0f;
        panLastTimeMs = editorSeams().now();
        panLastX = panDownX = p.x;
        panVelocity = 0.0f;
    }
}

void DevicePanel::dragCardTo (float pointerX)
{
    auto& spec = catalogue[(size_t) draggedId];
    const float wanted = pointerX + drawnScroll - dragGrabOffset;
    // The card stays between 6 px and the end of the content; a card wider than the content rests
    // at 6.
    spec.x = wanted < 6.0f ? 6.0f : juce::jmin (wanted, juce::jmax (contentWidth() - (float) spec.width, 6.0f));

    std::vector<int> others;
    for (int id : placed)
        if (id != draggedId)
            others.push_back (id);

    // Finds the slot nearest to the card's left edge among those the other cards leave. With
    // others 200 and 100 wide the slots are 10, 220 and 330; x = 250 is nearest to 220, so the
    // card goes in at index 1. A tie keeps the earlier slot.
    int best = 0;
    float h = 10.0f, bestDistance = std::abs (h - spec.x);
    for (size_t k = 0; k < others.size(); ++k)
    {
        h += (float) catalogue[(size_t) others[k]].width + 10.0f;
        const float d = std::abs (h - spec.x);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = (int) k + 1;
        }
    }
    others.insert (others.begin() + best, draggedId);
    // Only the order changes here; the other cards glide to their new slots in tick.
    if (others != placed)
        placed = others;
}

void DevicePanel::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (barDragging)
    {
        const float range = (float) visibleWidth - 20.0f - scrollThumbBounds().getWidth();
        // The inverse of scrollThumbBounds: with 300 px of travel and a maximum scroll of 620, a
        // thumb at 160 gives 150 / 300 * 620 = 310.
        if (range > 0.0f)
            scrollTo ((p.x - barGrabOffset - 10.0f) / range * maxScroll(), false);
    }
    else if (panning)
    {
        const double now = editorSeams().now();
        // At least 1 ms, since two events can carry the same time and the next line divides by it.
        const float dt = (float) juce::jmax (now - panLastTimeMs, 1.0) * 0.001f;
        // A speed in pixels per second, smoothed over about 50 ms. The sign is turned because
        // pulling the strip left raises the scroll.
        panVelocity += (-(p.x - panLastX) / dt - panVelocity) * juce::jmin (dt / 0.05f, 1.0f);
        panLastTimeMs = now;
        panLastX = p.x;
        // Measured from where the press began, so rounding does not add up over many moves.
        scrollTo (panStartScroll - (float) juce::roundToInt (p.x - panDownX), false);
    }
    else if (draggedId >= 0)
    {
        dragCardTo (p.x);
        positionCards();
        repaint();
    }
}

void DevicePanel::mouseUp (const juce::MouseEvent& e)
{
    // A header let go where it was pressed, the order unchanged, is a click on the card's
    // title rather than a drag.
    const int clicked = draggedId;
    const bool still = e.getDistanceFromDragStart() <= 4;
    const bool sameOrder = layoutString() == layoutAtDragStart;
    endPress();
    if (clicked >= 0 && still && sameOrder && onHeaderClicked)
        onHeaderClicked (clicked);
}

void DevicePanel::endPress()
{
    // Only a pan still moving at release throws the strip: its last move under 80 ms ago and
    // faster than 60 px a second. At 500 px a second the goal lies 80 px ahead.
    if (panning && editorSeams().now() - panLastTimeMs < 80.0 && std::abs (panVelocity) > 60.0f)
    {
        scrollVelocity = panVelocity;
        scrollTo (smoothScroll + 0.16f * panVelocity, true);
    }
    barDragging = panning = false;

    if (draggedId >= 0)
    {
        // Cleared before the callback, so the callback finds no drag in progress. A second
        // endPress finds the flags reset and does nothing.
        draggedId = -1;
        if (layoutString() != layoutAtDragStart && onLayoutChanged)
            onLayoutChanged();
        repaint();
    }
}

void DevicePanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& raw)
{
    if (maxScroll() <= 0.0f)
        return;
    lastScrollActivityMs = editorSeams().now();
    const auto w = DisplayInput::normaliseWheel (raw);
    // The stronger axis scrolls, so a vertical wheel moves this horizontal strip too.
    float delta = std::abs (w.deltaX) > std::abs (w.deltaY) ? w.deltaX : w.deltaY;
    if (w.isReversed)
        delta = -delta;
    // Added to the goal rather than the current position, so quick notches add up while the strip
    // is still gliding.
    targetScroll = juce::jlimit (0.0f, maxScroll(), targetScroll - (w.isSmooth ? 260.0f : 380.0f) * delta);
    repaint();
}

// --- Animation ---------------------------------------------------------------------------

bool DevicePanel::tick (float dt)
{
    // The share of the remaining distance cards cover this frame, with a time constant of 75 ms.
    const float k = 1.0f - std::exp (-dt / 0.075f);
    bool changed = draggedId >= 0;
    const float m = maxScroll();
    const double now = editorSeams().now();
    bool barChanged = false;
    // Noted before the spring runs, so the frame in which it settles still counts as movement.
    const bool gliding = smoothScroll != targetScroll || scrollVelocity != 0.0f;

    // A press whose release never arrived (a window system under load can lose it) ends
    // with the first frame that finds no button held, as its release would have ended it:
    // no card stays lifted under a pointer that let go.
    if ((draggedId >= 0 || panning || barDragging) && ! editorSeams().currentModifiers().isAnyMouseButtonDown())
    {
        endPress();
        changed = true;
    }

    // The card dragged near an edge scrolls the strip under it.
    if (draggedId >= 0 && m > 0.0f)
    {
        auto& spec = catalogue[(size_t) draggedId];
        const float left = spec.x - drawnScroll;
        const float right = (left + (float) spec.width) - ((float) visibleWidth - 40.0f);
        // Negative near the left edge, positive near the right, and larger the further in: 20 px
        // over scrolls at 240 px a second.
        const float over = left < 40.0f ? left - 40.0f : (right > 0.0f ? right : 0.0f);
        if (over != 0.0f)
        {
            const float old = targetScroll;
            scrollTo (old + over * 12.0f * dt, false);
            // The card moves by the scroll actually gained after clamping, so it stays under the
            // pointer and stops when the strip reaches its end.
            spec.x += targetScroll - old;
        }
    }

    // The scroll bar fades in while anything scrolls and out 900 ms after.
    {
        // Hovering keeps a visible bar alive but does not bring back one that has fully faded.
        if (m > 0.0f && (barDragging || panning || smoothScroll != targetScroll || scrollVelocity != 0.0f
                         || (barHovered && barAlpha > 0.0f)))
            lastScrollActivityMs = now;
        const bool recent = m > 0.0f && now - lastScrollActivityMs < 900.0;
        barChanged = approach (barAlpha, recent ? 1.0f : 0.0f, dt, recent ? 0.07f : 0.16f, 0.004f);
        barChanged |= approach (barHover, (barHovered || barDragging || panning) ? 1.0f : 0.0f, dt, 0.08f, 0.004f);
        if (barChanged)
            repaint (8, cardTop + cardHeight - 4, juce::jmax (visibleWidth - 16, 0), 18);
    }

    // The content may have become shorter since the goal was set.
    targetScroll = juce::jlimit (0.0f, m, targetScroll);

    // The scroll glides on a critically damped spring.
    if (smoothScroll != targetScroll || scrollVelocity != 0.0f)
    {
        constexpr float omega = 1.0f / 0.07f;
        const float change = smoothScroll - targetScroll;
        const float x = omega * dt;
        const float temp = (scrollVelocity + omega * change) * dt;
        const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        scrollVelocity = (scrollVelocity - omega * temp) * e;
        const float next = targetScroll + (change + temp) * e;
        // Both distance and speed must be small, or the strip could stop while passing the goal.
        if (std::abs (next - targetScroll) < 0.05f && std::abs (scrollVelocity) < 2.0f)
        {
            scrollVelocity = 0.0f;
            smoothScroll = targetScroll;
        }
        else
        {
            smoothScroll = next;
        }
        // Cards move in whole pixels. A smaller step leaves them alone and repaints just the strip
        // of the scroll bar.
        const float drawn = (float) juce::roundToInt (smoothScroll);
        if (drawn != drawnScroll)
        {
            drawnScroll = drawn;
            changed = true;
        }
        else
        {
            repaint (8, cardTop + cardHeight + 1, juce::jmax (visibleWidth - 16, 0), 8);
        }
    }

    // The cards glide to their slots; the dragged one rises.
    const float liftK = 1.0f - std::exp (-dt / 0.06f);
    for (size_t i = 0; i < placed.size(); ++i)
    {
        auto& spec = catalogue[(size_t) placed[i]];
        const bool dragged = placed[i] == draggedId;
        if (! dragged)
        {
            const float slot = slotX ((int) i);
            if (spec.x != slot)
            {
                // Snaps within 0.3 px, so the glide ends and changed can become false.
                spec.x = std::abs (slot - spec.x) < 0.3f ? slot : spec.x + (slot - spec.x) * k;
                changed = true;
            }
        }
        const float goal = dragged ? 1.0f : 0.0f;
        if (spec.lift != goal)
        {
            spec.lift += (goal - spec.lift) * liftK;
            if (std::abs (spec.lift - goal) < 0.01f)
                spec.lift = goal;
            changed = true;
        }
    }

    const float slotGoal = slotX ((int) placed.size());
    if (addSlotX != slotGoal)
    {
        // A value below 1 means the slot was not placed yet, since slots start at 10; it jumps to
        // its goal instead of sliding in from the left.
        addSlotX = (std::abs (slotGoal - addSlotX) < 0.3f || addSlotX < 1.0f) ? slotGoal : addSlotX + (slotGoal - addSlotX) * k;
        changed = true;
    }

    // Records more than the return value tells: a fading bar or a glide under one pixel counts
    // here, while true is returned only when cards, slot or drawn scroll changed.
    movedLastTick = changed || barChanged || gliding;
    if (changed)
    {
        positionCards();
        repaint();
        return true;
    }
    return false;
}
